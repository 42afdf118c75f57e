// Render passes: their attributes and command, their camera, reflection actor and target, the renderer's
// pass list and its commands, and the running of one pass in the frame.
#include <cstring>

#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "materials/Texture.h"
#include "render/RCBBlur.h"
#include "render/Renderer.h"
#include "render/RenderToTexturer.h"
#include "resources/Resources.h"
#include "scripting/KernelCommands.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scripting/Scripts.h"

// Keeps the renderer's ordered list of passes and runs one pass: camera choice, target start,
// drawing, target end and callbacks. The list is doubly linked behind m_headPass, an anchor that
// lookups, counting and deletion step over. Script attributes store names; cameras, reflection
// actors and render targets are looked up on first use and then remembered by safe id, so a setter
// that changes such a name must also drop the id. A pass holds one reference on its render target
// and one on each auxiliary texture it acquired, and it owns its callback.
int RENDERPASS::s_passesMade = 0;

// The word lists for the enum rows of the attribute table; each ends with an empty word.
const CMDENUMWORD RENDERPASSMODESTRINGS[] = {"Default",    "ShadowMap", "Reflection",        "Blooming",
                                             "ShadowBlur", "FocusBlur", "BloomAndFocusBlur", "CubeReflection",
                                             "Special",    ""};
const CMDENUMWORD RENDEROPTIONSSTRINGS[] = {"NONE",     "SHADOWMAP", "PPL", "SPECULAR",    "ENVIROMENT",
                                            "BLOOM",    "FOCUSBLUR", "FOG", "VERTICALFOG", "SPOTLIGHTS",
                                            "EMISSIVE", "LIGHTMAP",  ""};
const CMDENUMWORD RENDERORDERSTRINGS[] = {"ZSortIncrement", "ZSortDecrement", "DistanceIncrement",
                                          "DistanceDecrement", ""};
const CMDENUMWORD RENDEROBJECTFILTERSTRINGS[] = {"All", "Solids", "NotSolids", ""};
const CMDENUMWORD RENDERPASSDIFFUSEMODESTRINGS[] = {"Yes", "No", "OnlyIfAlphaPresent", ""};
const CMDENUMWORD TGALPHABLENDINGSTRINGS[] = {"Invalid",  "Disabled", "Blend",       "Replace",
                                              "Multiply", "Add",      "WeightedAdd", ""};

using namespace KERNELCOMMANDSUTIL;

namespace
{
// The bound shared by the attribute row, the getter and the setter; m_auxTextures and
// m_auxTextureSlots must both hold at least this many entries.
constexpr int AUX_TEXTURES = 10;
// Shorter names are not looked up in GetCamera: a one-letter name gives null there, and
// RunRenderPass then uses the main camera.
constexpr size_t MIN_CAMERA_NAME = 2;

// The view axes for one side of a cube map; RunRenderPass builds the face camera's rotation from
// them.
struct CUBEFACE
{
    VECTOR3 m_forward;
    VECTOR3 m_up;
};

// Indexed by the face number that is also passed to the platform calls, so the order matters: +X,
// -X, +Y, -Y, +Z, -Z. The two Y faces take their up vector along Z, because an up vector parallel
// to the view direction would not define a rotation.
const CUBEFACE s_cubeFaces[6] = {
    {VECTOR3(1, 0, 0), VECTOR3(0, 1, 0)},  {VECTOR3(-1, 0, 0), VECTOR3(0, 1, 0)},
    {VECTOR3(0, 1, 0), VECTOR3(0, 0, -1)}, {VECTOR3(0, -1, 0), VECTOR3(0, 0, 1)},
    {VECTOR3(0, 0, 1), VECTOR3(0, 1, 0)},  {VECTOR3(0, 0, -1), VECTOR3(0, 1, 0)},
};

} // namespace

KORVAN_CMD_DEFINE(RENDERPASS, CMDBASE)

CMDINFO RENDERPASS::_CMD_RENDERPASS[] = {
    CmdRow("SetNullTarget", 0, 0, &RENDERPASS::SetNullTarget),
    KORVAN_CMD_END_ROW,
};

// Besides exposing the attributes by name, this table drives DoCloneAttributes, which walks it in
// order up to the row with a null name. A row added here is therefore cloned too, and its setter
// runs after those of the rows above it.
ATTINFO RENDERPASS::_ATT_RENDERPASS[] = {
    AttRow<ATTTYPE_BOOL>("Enabled", &RENDERPASS::GetEnabled, &RENDERPASS::SetEnabled),
    AttRow<ATTTYPE_STRING>("CameraName", &RENDERPASS::GetCameraName, &RENDERPASS::SetCameraName),
    AttRow<ATTTYPE_STRING>("RenderToTextureName", &RENDERPASS::GetRenderToTextureName,
                           &RENDERPASS::SetRenderToTextureName),
    AttRow<ATTTYPE_INT>("RenderToTextureSurface", &RENDERPASS::GetRenderToTextureSurface,
                        &RENDERPASS::SetRenderToTextureSurface),
    AttRow<ATTTYPE_INT>("RenderFlag", &RENDERPASS::GetRenderFlag, &RENDERPASS::SetRenderFlag),
    AttRow<ATTTYPE_INT>("ZsortMin", &RENDERPASS::GetZsortMin, &RENDERPASS::SetZsortMin),
    AttRow<ATTTYPE_INT>("ZsortMax", &RENDERPASS::GetZsortMax, &RENDERPASS::SetZsortMax),
    AttRow<ATTTYPE_V2>("Size", &RENDERPASS::GetSize, &RENDERPASS::SetSize),
    AttRow<ATTTYPE_V2>("Offset", &RENDERPASS::GetOffset, &RENDERPASS::SetOffset),
    AttEnumRow("Requires", RENDEROPTIONSSTRINGS, &RENDERPASS::GetRequires, &RENDERPASS::SetRequires),
    AttEnumRow("Mode", RENDERPASSMODESTRINGS, &RENDERPASS::GetMode, &RENDERPASS::SetMode),
    AttRow<ATTTYPE_BOOL>("UseAppBackgroundColor", &RENDERPASS::GetUseAppBackgroundColor,
                         &RENDERPASS::SetUseAppBackgroundColor),
    AttRow<ATTTYPE_RGB>("BackgroundColor", &RENDERPASS::GetBackgroundColor, &RENDERPASS::SetBackgroundColor),
    AttRow<ATTTYPE_BOOL>("EraseOnStart", &RENDERPASS::GetEraseOnStart, &RENDERPASS::SetEraseOnStart),
    AttRow<ATTTYPE_BOOL>("EraseZBuffer", &RENDERPASS::GetEraseZBuffer, &RENDERPASS::SetEraseZBuffer),
    AttRow<ATTTYPE_BOOL>("EraseStencil", &RENDERPASS::GetEraseStencil, &RENDERPASS::SetEraseStencil),
    AttRow<ATTTYPE_BOOL>("UpdateMeshes", &RENDERPASS::GetUpdateMeshes, &RENDERPASS::SetUpdateMeshes),
    AttRow<ATTTYPE_BOOL>("UpdateDecals", &RENDERPASS::GetUpdateDecals, &RENDERPASS::SetUpdateDecals),
    AttRow<ATTTYPE_BOOL>("CheckDecalUpdate", &RENDERPASS::GetCheckDecalUpdate,
                         &RENDERPASS::SetCheckDecalUpdate),
    AttRow<ATTTYPE_STRING>("Callback", &RENDERPASS::GetCallback, &RENDERPASS::SetCallback),
    AttRow<ATTTYPE_STRING>("CallbackString1", &RENDERPASS::GetCallbackString1,
                           &RENDERPASS::SetCallbackString1),
    AttRow<ATTTYPE_STRING>("CallbackString2", &RENDERPASS::GetCallbackString2,
                           &RENDERPASS::SetCallbackString2),
    AttRow<ATTTYPE_STRING>("CallbackString3", &RENDERPASS::GetCallbackString3,
                           &RENDERPASS::SetCallbackString3),
    AttRow<ATTTYPE_STRING>("CallbackString4", &RENDERPASS::GetCallbackString4,
                           &RENDERPASS::SetCallbackString4),
    AttRow<ATTTYPE_BOOL>("UseBloomColor", &RENDERPASS::GetUseBloomColor, &RENDERPASS::SetUseBloomColor),
    AttRow<ATTTYPE_BOOL>("UseNormalMaps", &RENDERPASS::GetUseNormalMaps, &RENDERPASS::SetUseNormalMaps),
    AttRow<ATTTYPE_BOOL>("UseSpecular", &RENDERPASS::GetUseSpecular, &RENDERPASS::SetUseSpecular),
    AttRow<ATTTYPE_BOOL>("UseEnviroment", &RENDERPASS::GetUseEnviroment, &RENDERPASS::SetUseEnviroment),
    AttRow<ATTTYPE_BOOL>("UseEmissive", &RENDERPASS::GetUseEmissive, &RENDERPASS::SetUseEmissive),
    AttRow<ATTTYPE_BOOL>("UseSpotLights", &RENDERPASS::GetUseSpotLights, &RENDERPASS::SetUseSpotLights),
    AttRow<ATTTYPE_BOOL>("UseShadows", &RENDERPASS::GetUseShadows, &RENDERPASS::SetUseShadows),
    AttRow<ATTTYPE_STRING>("ReflectionActor", &RENDERPASS::GetReflectionActor,
                           &RENDERPASS::SetReflectionActor),
    AttArrayRow<ATTTYPE_STRING>("AuxTextures", AUX_TEXTURES, &RENDERPASS::GetAuxTextures,
                                &RENDERPASS::SetAuxTextures),
    AttRow<ATTTYPE_FLOAT>("GaussianDeviation", &RENDERPASS::GetGaussianDeviation,
                          &RENDERPASS::SetGaussianDeviation),
    AttRow<ATTTYPE_FLOAT>("GaussianMultiplier", &RENDERPASS::GetGaussianMultiplier,
                          &RENDERPASS::SetGaussianMultiplier),
    AttRow<ATTTYPE_FLOAT>("GaussianMean", &RENDERPASS::GetGaussianMean, &RENDERPASS::SetGaussianMean),
    AttRow<ATTTYPE_BOOL>("UseFocusBlur", &RENDERPASS::GetUseFocusBlur, &RENDERPASS::SetUseFocusBlur),
    AttRow<ATTTYPE_FLOAT>("GlobalDiffuseOpacity", &RENDERPASS::GetGlobalDiffuseOpacity,
                          &RENDERPASS::SetGlobalDiffuseOpacity),
    AttEnumRow("RenderOrder", RENDERORDERSTRINGS, &RENDERPASS::GetRenderOrder, &RENDERPASS::SetRenderOrder),
    AttEnumRow("RenderFilter", RENDEROBJECTFILTERSTRINGS, &RENDERPASS::GetRenderFilter,
               &RENDERPASS::SetRenderFilter),
    AttRow<ATTTYPE_STRING>("VertexShader", &RENDERPASS::GetVertexShader, &RENDERPASS::SetVertexShader),
    AttRow<ATTTYPE_STRING>("PixelShader", &RENDERPASS::GetPixelShader, &RENDERPASS::SetPixelShader),
    AttEnumRow("RequiresDiffuseTexture", RENDERPASSDIFFUSEMODESTRINGS, &RENDERPASS::GetRequiresDiffuseTexture,
               &RENDERPASS::SetRequiresDiffuseTexture),
    AttEnumRow("BlendAlphaBlending", TGALPHABLENDINGSTRINGS, &RENDERPASS::GetBlendAlphaBlending,
               &RENDERPASS::SetBlendAlphaBlending),
    AttEnumRow("ReplaceAlphaBlending", TGALPHABLENDINGSTRINGS, &RENDERPASS::GetReplaceAlphaBlending,
               &RENDERPASS::SetReplaceAlphaBlending),
    AttEnumRow("MultiplyAlphaBlending", TGALPHABLENDINGSTRINGS, &RENDERPASS::GetMultiplyAlphaBlending,
               &RENDERPASS::SetMultiplyAlphaBlending),
    AttEnumRow("AddAlphaBlending", TGALPHABLENDINGSTRINGS, &RENDERPASS::GetAddAlphaBlending,
               &RENDERPASS::SetAddAlphaBlending),
    AttEnumRow("WeightedAddAlphaBlending", TGALPHABLENDINGSTRINGS, &RENDERPASS::GetWeightedAddAlphaBlending,
               &RENDERPASS::SetWeightedAddAlphaBlending),
    AttEnumRow("GlobalAlphaBlending", TGALPHABLENDINGSTRINGS, &RENDERPASS::GetGlobalAlphaBlending,
               &RENDERPASS::SetGlobalAlphaBlending),
    KORVAN_ATT_END_ROW,
};

// The id comes from a count of passes made, not of passes alive, so deleting a pass does not free
// its number for a later one.
RENDERPASS::RENDERPASS()
{
    m_safeId = SAFEID(s_passesMade++, 0, SAFEIDTYPE_RENDERPASS);
}

// Gives back the references and the callback but does not touch the neighbours' links: whoever
// deletes a pass must take it out of the list first.
RENDERPASS::~RENDERPASS()
{
    ReleaseAuxTextures();
    ReleaseRenderTarget();
    delete m_callback;
}

// Returns the reference taken in GetRenderTarget; a valid id is the sign that one was taken. The
// id is left as it is, so a caller that keeps the pass alive has to reset it afterwards, or the
// same reference would be returned twice.
void RENDERPASS::ReleaseRenderTarget()
{
    if (!g_resources || !m_renderTargetId.Valid())
        return;
    if (auto* target = dynamic_cast<RENDERTOTEXTUREMASTER*>(g_resources->GetMaster(m_renderTargetId)))
        target->ReleaseRef();
}

CMDBASE* RENDERPASS::GetCmdParent()
{
    return g_renderer;
}

CMDBASE* RENDERPASS::FindObjectInMyContext(const char*)
{
    return nullptr;
}

// Copies attribute by attribute instead of member by member, so this pass resolves its own camera,
// target, textures and callback and shares no owned pointer with the source. A source of another
// class still counts as success once the base class has accepted it.
bool RENDERPASS::DoCloneAttributes(CMDBASE* source)
{
    if (!CMDBASE::DoCloneAttributes(source))
        return false;
    RENDERPASS* pass = dynamic_cast<RENDERPASS*>(source);
    if (!pass)
        return true;
    for (CONSTANTSTRING<char>& name : m_main.m_auxTextures)
        name = CONSTANTSTRING<char>::EMPTY;
    for (const ATTINFO* row = _ATT_RENDERPASS; row->m_name; ++row)
    {
        // An array attribute is copied element by element: AuxTextures takes ten rounds, one for
        // each index.
        for (unsigned int i = 0; i < row->m_count; ++i)
        {
            SRESULT value = pass->GetAttributeAsSRESULT(const_cast<ATTINFO*>(row), i);
            SetAttributeFromSREULT(const_cast<ATTINFO*>(row), &value, i);
        }
    }
    return true;
}

// An empty name or "main" selects the main camera and "guicam" the GUI camera, both compared with
// case. The pointer is taken at the time of this call. Other names leave m_fixedCamera null, and
// GetCamera searches for them when the pass needs a camera.
void RENDERPASS::SetCameraName(const CONSTANTSTRING<char>& name)
{
    m_main.m_cameraName = name;
    m_cameraId = SAFEID::NOTVALID;
    if (name.Length() == 0 || std::strcmp(name.S(), "main") == 0)
        m_fixedCamera = RENDERER::m_mainCamera;
    else if (std::strcmp(name.S(), "guicam") == 0)
        m_fixedCamera = RENDERER::m_guiCamera;
    else
        m_fixedCamera = nullptr;
}

void RENDERPASS::SetRenderToTextureName(const CONSTANTSTRING<char>& name)
{
    // Must come before the id is reset below, since the release finds the old target through that
    // id.
    ReleaseRenderTarget();
    m_main.m_renderToTextureName = name;
    // Naming a texture also redirects the pass to it, whether it drew to the back buffer or had no
    // target before.
    m_targetKind = TARGET_TEXTURE;
    m_renderTargetId = SAFEID::NOTVALID;
}

void RENDERPASS::SetReflectionActor(const CONSTANTSTRING<char>& name)
{
    m_main.m_reflectionActor = name;
    // Without this GetReflectionActorObject would go on returning the actor of the old name.
    m_reflectionActorId = SAFEID::NOTVALID;
}

// Setting the same name again keeps the running callback and its state. A different name destroys
// the old callback before the new one is made; a name the renderer does not know leaves the pass
// without a callback, though the name is stored.
void RENDERPASS::SetCallback(const CONSTANTSTRING<char>& name)
{
    if (std::strcmp(name.S(), m_main.m_callback.S()) == 0)
        return;
    m_main.m_callback = name;
    delete m_callback;
    m_callback = g_renderer ? g_renderer->CreateRenderPassCallBack(name.S(), this) : nullptr;
}

// An index of ten or more reads as an empty name instead of running past the array.
const CONSTANTSTRING<char>& RENDERPASS::GetAuxTextures(unsigned long index) const
{
    return index < AUX_TEXTURES ? m_main.m_auxTextures[index] : CONSTANTSTRING<char>::EMPTY;
}

void RENDERPASS::SetAuxTextures(unsigned long index, const CONSTANTSTRING<char>& name)
{
    // The comparison ignores case, so a name that differs only in case keeps both the stored
    // spelling and the texture already held.
    if (index >= AUX_TEXTURES || stricmp(name.S(), GetAuxTextures(index).S()) == 0)
        return;
    m_main.m_auxTextures[index] = name;
    // The slot owns one reference, which has to be returned before the pointer is overwritten.
    if (m_auxTextureSlots[index])
        m_auxTextureSlots[index]->ReleaseRef();
    m_auxTextureSlots[index] = nullptr;
    if (name.Length() > 0 && g_TEXTUREManager)
        m_auxTextureSlots[index] = g_TEXTUREManager->AcquireTexture(name.S());
}

void RENDERPASS::ReleaseAuxTextures()
{
    for (TEXTUREMASTER*& texture : m_auxTextureSlots)
    {
        // Once the resource system is gone the pointers are only dropped, not followed.
        if (texture && g_resources)
            texture->ReleaseRef();
        texture = nullptr;
    }
}

// Writes one value over the whole blending array, so settings made earlier for single blend modes
// are lost; set those after this one.
void RENDERPASS::SetGlobalAlphaBlending(int value)
{
    for (int& blending : m_main.m_alphaBlending)
        blending = value;
}

// Turns off drawing for the pass, while RunRenderPass still calls its callback. Naming a render
// texture later gives it a target again.
SRESULT RENDERPASS::SetNullTarget(const CALLBACKARGUMENT&)
{
    m_targetKind = TARGET_NONE;
    return BoolResult(true);
}

// Appends at the tail by walking from this pass, so calling it on the head puts the new pass last.
// The new pass must not be in a list yet: its own m_nextPass is left unchanged.
void RENDERPASS::QueuePass(RENDERPASS* pass)
{
    RENDERPASS* last = this;
    while (last->m_nextPass)
        last = last->m_nextPass;
    last->m_nextPass = pass;
    pass->m_prevPass = last;
}

// Tries the fixed camera, then the remembered id, then the name. An id whose actor no longer
// exists falls through to the name search, so a camera made again under the same name is picked
// up. Callers must be ready for null.
CAMERA* RENDERPASS::GetCamera()
{
    if (m_fixedCamera)
        return m_fixedCamera;
    if (m_cameraId.Valid() && g_scene)
        if (ACTOR* actor = g_scene->ActorGet(m_cameraId))
            return static_cast<CAMERA*>(actor);
    if (m_main.m_cameraName.Length() >= MIN_CAMERA_NAME && g_renderer)
    {
        CAMERA* camera = g_renderer->GetCamera(m_main.m_cameraName.S());
        if (camera)
            m_cameraId = camera->GetSafeId();
        return camera;
    }
    return nullptr;
}

// Takes the first pass sharing at least one bit with flags, enabled or not. With flags 6, a render
// flag of 2 matches (2 & 6 is 2) and a render flag of 1 does not. The search ends at that pass
// even if its camera turns out to be null.
CAMERA* RENDERPASS::GetCameraForRenderPassFlag(int flags)
{
    for (RENDERPASS* pass = this; pass; pass = pass->m_nextPass)
        if ((pass->m_main.m_renderFlag & flags) != 0)
            return pass->GetCamera();
    return nullptr;
}

// The name is searched only until an actor is found; from then on the id decides, until
// SetReflectionActor clears it.
ACTOR* RENDERPASS::GetReflectionActorObject()
{
    if (!g_scene)
        return nullptr;
    if (m_reflectionActorId.Valid())
        return g_scene->ActorGet(m_reflectionActorId);
    ACTOR* actor = g_scene->ActorGet(m_main.m_reflectionActor.S());
    if (actor)
        m_reflectionActorId = actor->GetSafeId();
    return actor;
}

// Resolves the target by name once and by id afterwards, so it can be called several times in a
// frame, as RunRenderPass does, without adding references.
RENDERTOTEXTUREMASTER* RENDERPASS::GetRenderTarget()
{
    if (g_resources && m_renderTargetId.Valid())
        if (auto* target = dynamic_cast<RENDERTOTEXTUREMASTER*>(g_resources->GetMaster(m_renderTargetId)))
            return target;
    auto* target = g_RENDERTOTEXTUREManager ? dynamic_cast<RENDERTOTEXTUREMASTER*>(g_RENDERTOTEXTUREManager->GetMaster(
                                                  m_main.m_renderToTextureName.S()))
                                            : nullptr;
    if (!target)
    {
        LOG::e("RenderToTexture resource '%s' does not exist!", m_main.m_renderToTextureName.S());
        return nullptr;
    }
    m_renderTargetId = target->GetSafeId();
    // This one reference makes the target build its texture and is what ReleaseRenderTarget gives
    // back.
    target->AcquireRef();
    return target;
}

// ---------------------------------------------------------------------------------------------------------------
// The renderer's pass list

RENDERPASS* RENDERER::CreateRenderPass(const char* name)
{
    RENDERPASS* pass = new RENDERPASS();
    if (!pass)
        return nullptr;
    pass->SetName(CONSTANTSTRING<char>(name ? name : ""));
    // Queued from the head, so passes are kept in the order they are created.
    m_headPass->QueuePass(pass);
    return pass;
}

// A script named renderer/default takes over the whole setup when it exists. Otherwise a single
// pass to the back buffer is made.
void RENDERER::SetUpRenderPasses()
{
    LOG::l("Using Default renderer set up");
    if (g_SCRIPTSManager && g_SCRIPTSManager->FindMaster("renderer/default"))
    {
        LOG::l("Setting rendering script to renderer/default");
        SetRenderingScript(CONSTANTSTRING<char>("renderer/default"));
        return;
    }
    RENDERPASS* pass = CreateRenderPass("main");
    if (pass)
    {
        // Render objects start with pass flags of 1, so this pass picks up those that keep the
        // default.
        pass->SetRenderFlag(1);
        pass->m_targetKind = RENDERPASS::TARGET_BACKBUFFER;
    }
}

void RENDERER::ResetRenderPasses()
{
    LOG::l("RENDERER::ResetRenderPasses - Destroy render passes");
    while (RENDERPASS* pass = m_headPass->m_nextPass)
    {
        LOG::l("Deleting pass:%s", pass->GetName().S());
        // The successor has to be read before the delete, since the link lives in the pass being
        // destroyed.
        m_headPass->m_nextPass = pass->m_nextPass;
        delete pass;
    }
}

// Ignores case and returns the first match in list order, so a later pass with a duplicate name
// cannot be reached this way. A null name matches nothing.
RENDERPASS* RENDERER::GetRenderPass(const char* name)
{
    for (RENDERPASS* pass = m_headPass->m_nextPass; pass; pass = pass->m_nextPass)
        if (name && stricmp(pass->GetName().S(), name) == 0)
            return pass;
    LOG::l("Pass :%s not found", name ? name : "");
    return nullptr;
}

RENDERPASS* RENDERER::GetRenderPass(const SAFEID& id)
{
    for (RENDERPASS* pass = m_headPass->m_nextPass; pass; pass = pass->m_nextPass)
        if (pass->GetSafeId() == id)
            return pass;
    return nullptr;
}

// Turns a safe id into its pass through the global renderer; the result is null when there is no
// renderer or no listed pass has that id.
CMDBASE* RENDERER::GetRenderPassObject(SAFEID id)
{
    return g_renderer ? g_renderer->GetRenderPass(id) : nullptr;
}

// Walks the list on each call; disabled passes count, the head does not.
int RENDERER::GetRenderPassCount() const
{
    int count = 0;
    for (RENDERPASS* pass = m_headPass->m_nextPass; pass; pass = pass->m_nextPass)
        ++count;
    return count;
}

CAMERA* RENDERER::GetCameraForRenderPassFlag(int flags)
{
    CAMERA* camera = m_headPass->GetCameraForRenderPassFlag(flags);
    // The main camera stands in both when no pass matches and when the matching pass has no
    // camera.
    return camera ? camera : m_mainCamera;
}

// The caller owns the new callback. "blur" is the one name known here, in any case; other names
// and null give null.
RENDERPASSCALLBACK* RENDERER::CreateRenderPassCallBack(const char* name, RENDERPASS* pass)
{
    if (name && stricmp(name, "blur") == 0)
        return new RCBBLUR(pass);
    return nullptr;
}

SRESULT RENDERER::CreateRenderPass(const CALLBACKARGUMENT& arguments)
{
    const char* name = RawText(arguments, 1);
    if (!CreateRenderPass(name))
    {
        LOG::e("Creation of pass:%s failed", name);
        return BoolResult(false);
    }
    LOG::l("Pass %s created", name);
    return BoolResult(true);
}

SRESULT RENDERER::CreateRenderPassAtStart(const CALLBACKARGUMENT& arguments)
{
    const char* name = RawText(arguments, 1);
    RENDERPASS* pass = new RENDERPASS();
    if (!pass)
    {
        LOG::e("Creation of pass:%s failed", name);
        return BoolResult(false);
    }
    pass->SetName(CONSTANTSTRING<char>(name));
    // The new pass takes over the head's old successor before the head is changed; the other way
    // round the rest of the list would be lost.
    pass->m_nextPass = m_headPass->m_nextPass;
    pass->m_prevPass = m_headPass;
    if (pass->m_nextPass)
        pass->m_nextPass->m_prevPass = pass;
    m_headPass->m_nextPass = pass;
    LOG::l("Pass %s created at start", name);
    return BoolResult(true);
}

// Inserts directly behind the pass named by the second argument: with A and C in the list, adding
// B after A gives A, B, C.
SRESULT RENDERER::CreateRenderPassAfterPass(const CALLBACKARGUMENT& arguments)
{
    const char* name = RawText(arguments, 1);
    RENDERPASS* existing = GetRenderPass(RawText(arguments, 2));
    if (!existing)
        return BoolResult(true);
    RENDERPASS* pass = new RENDERPASS();
    if (!pass)
    {
        LOG::e("Creation of pass:%s failed", name);
        return BoolResult(true);
    }
    pass->SetName(CONSTANTSTRING<char>(name));
    pass->m_prevPass = existing;
    pass->m_nextPass = existing->m_nextPass;
    // There is no successor to correct when the existing pass was the last one.
    if (pass->m_nextPass)
        pass->m_nextPass->m_prevPass = pass;
    existing->m_nextPass = pass;
    return BoolResult(true);
}

SRESULT RENDERER::DeleteRenderPass(const CALLBACKARGUMENT& arguments)
{
    RENDERPASS* pass = GetRenderPass(RawText(arguments, 1));
    if (pass)
    {
        // m_prevPass can be used without a check: each way of adding a pass sets it, and the first
        // pass points back to the head.
        pass->m_prevPass->m_nextPass = pass->m_nextPass;
        if (pass->m_nextPass)
            pass->m_nextPass->m_prevPass = pass->m_prevPass;
        // Keeps the renderer from holding a pointer to the pass deleted next.
        if (m_currentPass == pass)
            m_currentPass = nullptr;
        delete pass;
    }
    return BoolResult(true);
}

SRESULT RENDERER::ResetRenderPasses(const CALLBACKARGUMENT&)
{
    ResetRenderPasses();
    return BoolResult(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Running one pass

void RENDERER::RunRenderPass(RENDERPASS* pass)
{
    // A disabled pass is passed over before m_currentPass changes or its callback is called.
    if (!pass->GetEnabled())
        return;
    // Set before PrePass, so code reached from the callback already sees this pass as the current
    // one.
    m_currentPass = pass;
    // A callback can refuse the pass: when PrePass returns false nothing is drawn and PostPass is
    // not called.
    if (pass->m_callback && !pass->m_callback->PrePass())
        return;
    CAMERA* camera = pass->GetCamera();
    if (!camera)
        camera = m_mainCamera;
    RENDERPASSMODE mode = static_cast<RENDERPASSMODE>(pass->GetMode());
    // A pass with no target or a render flag of 0 skips the drawing but still reaches PostPass, so
    // a pass can consist of its callback alone.
    if (pass->m_targetKind != RENDERPASS::TARGET_NONE && pass->GetRenderFlag() != 0)
    {
        bool backBuffer = pass->m_targetKind == RENDERPASS::TARGET_BACKBUFFER;
        if (mode == RPM_CUBEMAP)
        {
            if (backBuffer)
            {
                LOG::l("RENDERER::ProcessRendering - RPM_CUBEMAP cannot render to backbuffer");
                return;
            }
            ACTOR* actor = pass->GetReflectionActorObject();
            if (!actor)
            {
                LOG::l("RENDERER::ProcessRendering - Reflection Actor is NULL");
                return;
            }
            // An inactive actor skips the faces without a log message; like the other returns in
            // this block, it also skips PostPass.
            if (!actor->IsActive())
                return;
            // The objects are drawn once for each of the six faces, so such a pass costs about six
            // ordinary ones.
            for (int face = 0; face < 6; ++face)
            {
                RENDERTOTEXTUREMASTER* target = pass->GetRenderTarget();
                if (!target)
                    continue;
                pass->m_targetWidth = target->GetEffectiveWidth();
                pass->m_targetHeight = target->GetEffectiveHeight();
                // A face that cannot be started is skipped alone, with no matching end call; the
                // other faces are still tried.
                if (!PLATFORMStartCubeTextureRendering(target, face))
                    continue;
                // A temporary camera sits at the actor's position and looks along the face's axis;
                // the pass's own camera is not used for cube maps.
                CAMERA faceCamera;
                faceCamera.SetPos(actor->GetPos());
                faceCamera.SetCameraType(CAMERATYPE_CUBE);
                faceCamera.SetAng(QUATERNION(s_cubeFaces[face].m_forward, s_cubeFaces[face].m_up));
                RenderAllObjects(&faceCamera, pass->GetRenderFlag(), pass->GetZsortMin(), pass->GetZsortMax(),
                                 mode, pass->m_targetWidth, pass->m_targetHeight,
                                 pass->GetGlobalDiffuseOpacity(), pass->GetUseBloomColor());
                PLATFORMEndCubeTextureRendering(pass->GetRenderTarget(), face);
                // faceCamera dies at the end of this round, so the renderer must not be left
                // pointing at it.
                m_currentCamera = m_mainCamera;
            }
        }
        else
        {
            RENDERTOTEXTUREMASTER* target = nullptr;
            // From here on a successful start must be paired with PLATFORMEndBackBufferRendering
            // on each way out.
            if (backBuffer && !PLATFORMStartBackBufferRendering())
                return;
            // The actor only decides whether the reflection pass runs; the view still comes from
            // the pass's camera.
            if (mode == RPM_REFLECTION)
            {
                ACTOR* actor = pass->GetReflectionActorObject();
                if (!actor || !actor->IsActive())
                {
                    if (!actor)
                        LOG::w("RENDERER::ProcessRendering - Reflection Actor is NULL");
                    // The back buffer was started: end it, so that the state cache is not left stale.
                    if (backBuffer)
                        PLATFORMEndBackBufferRendering();
                    return;
                }
            }
            if (!backBuffer)
            {
                target = pass->GetRenderTarget();
                // These returns need no end call, since no texture rendering has begun.
                if (!target)
                    return;
                pass->m_targetWidth = target->GetEffectiveWidth();
                pass->m_targetHeight = target->GetEffectiveHeight();
                if (!PLATFORMStartTextureRendering(target))
                    return;
            }
            int width = pass->m_targetWidth;
            int height = pass->m_targetHeight;
            if (backBuffer)
            {
                // For the back buffer, Size is a share of the screen target and the cast drops the
                // fraction: 0.5 of a width of 832 gives 416, and 0.33 of 640 gives 211 from 211.2.
                // Texture passes use the target's effective size instead.
                width = static_cast<int>(pass->GetSize().x * m_screenTargetWidth);
                height = static_cast<int>(pass->GetSize().y * m_screenTargetHeight);
            }
            RenderAllObjects(camera, pass->GetRenderFlag(), pass->GetZsortMin(), pass->GetZsortMax(), mode,
                             width, height, pass->GetGlobalDiffuseOpacity(), pass->GetUseBloomColor());
            if (backBuffer)
                PLATFORMEndBackBufferRendering();
            else
                PLATFORMEndTextureRendering(pass->GetRenderTarget());
        }
    }
    // Reached after the target has been ended, so PostPass can work with the finished image.
    if (pass->m_callback)
        pass->m_callback->PostPass();
}
