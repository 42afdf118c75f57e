// The blur pass callback.
#include "render/RCBBlur.h"

#include "app/Kernel.h"
#include "foundation/Log.h"
#include "gui/gui.h"
#include "materials/Shader.h"
#include "models/RenderPrimitive.h"
#include "render/RenderToTexturer.h"
#include "resources/Resources.h"
#include "scene/Camera.h"

namespace
{
// Feeds the picture of earlier frames back into the current one through quads fitted to the
// camera's screen plane. The constructor runs _Build, which finds or adds the named masters and
// takes the quad copies. PrePass then runs _Update, which lets _CheckRebuild fetch the renderer's
// settings before it looks up and places the quads, and PostPass ends the first frame's special
// handling. Quads and shader are kept as ids and looked up again at each use. The flag m_built
// ties this together: once a failure has cleared it, _Update returns false before it reads any
// settings.
const char* const TARGET_NAME = "blur/target";
const char* const BLACK_NAME = "blur/black";
// Render pass bits of the quads: the target quad is drawn by passes with bit 0 (and, looping back, bit 2),
// the black quad by passes with bit 2.
constexpr int TARGET_QUAD_FADEFRAME_PASSES = 1;
constexpr int TARGET_QUAD_LOOPBACK_PASSES = 5;
constexpr int BLACK_QUAD_PASSES = 4;
// The black quad sits at the back of the frame.
constexpr int BLACK_QUAD_ZSORT = 255;

// The master of that name in the manager, added when missing.
RESOURCEMASTER* FindOrAdd(RESOURCEMANAGER* manager, const char* name)
{
    // Null in, null out: the callers' dynamic_cast passes null on, so their one check covers a
    // missing manager, a failed add and a master of another type.
    if (!manager)
        return nullptr;
    RESOURCEMASTER* master = manager->GetMaster(name);
    return master ? master : manager->AddMaster(name);
}

// The settings both blur shaders share, in the order the shader takes them.
void SetPlainShader(SHADERMASTER* shader, const char* name, int blend)
{
    shader->SetName(CONSTANTSTRING<char>(name));
    shader->SetBlend(blend);
    shader->SetLayers(1);
    shader->SetLighting(false);
    // With culling off the quad shows from both sides, so its winding relative to the camera does
    // not matter.
    shader->SetCulling(SC_NONE);
    shader->SetFiltering(SF_BILINEAL);
    shader->SetDiffuseColor(RGBCOLOR::WHITE);
    shader->SetDiffuseAlpha(255);
    shader->SetAmbientColor(RGBCOLOR::WHITE);
    shader->SetSpecularColor(RGBCOLOR::BLACK);
    shader->SetEmissiveColor(RGBCOLOR::BLACK);
    shader->SetSpecularPowerValue(0.0f);
    // With neither depth write nor depth test, the quads layer by draw order, which is why their
    // z-sort values matter.
    shader->SetZWrite(false);
    shader->SetZTest(false);
}

// A flat quad of one cell with the shader of its own name; a copy taken, initialised and activated, or null.
ATTACHABLERESOURCE* MakeQuad(RENDERPRIMITIVEMASTER* master, const char* name, int passes)
{
    master->SetName(CONSTANTSTRING<char>(name));
    master->SetRenderPassesFlags(passes);
    master->SetPrimitiveType(RENDERPRIMITIVETYPE_PATCH);
    master->SetVertexFormat(RVFNonLighted3D);
    master->SetRenderShader(CONSTANTSTRING<char>(name));
    master->SetResolution(VECTOR3::UNIT);
    // Unit size lets _Update pass the wanted size directly as the scale.
    master->SetSize(VECTOR3::UNIT);
    // The copy comes from the resource manager, so _Destroy hands it back with Release instead of
    // deleting it.
    auto* copy = dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(master->GetSafeId()));
    if (!copy)
        return nullptr;
    copy->Init();
    copy->Activate(true);
    return copy;
}

// Gives null when the resource manager is gone or the resource found is not attachable; callers
// must check each time.
ATTACHABLERESOURCE* QuadOf(const SAFEID& id)
{
    return g_resources ? dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(id)) : nullptr;
}
} // namespace

RCBBLUR::RCBBLUR(RENDERPASS* pass) : RENDERPASSCALLBACK(pass)
{
    // One below the GUI's base value, with the constant as fallback while there is no GUI. A
    // nonzero blur z-sort from the renderer replaces it in _CheckRebuild.
    m_zSort = (g_gui ? g_gui->GetBaseZSort() : GUI::BASE_ZSORT) - 1;
    _Build();
}

RCBBLUR::~RCBBLUR()
{
    _Destroy();
}

// On failure _Destroy undoes the partial build and the result is false. The masters stay in their
// managers, so a rebuild finds them by name and configures them again.
bool RCBBLUR::_Build()
{
    // A rebuild must release the old copies first, because their ids are overwritten below.
    if (m_built)
        _Destroy();
    LOG::l("%.2f BLUR BUILD!", g_kernel ? g_kernel->m_gameTime : 0.0f);
    m_builtMode = m_mode;
    m_builtBlend = m_blend;
    m_builtTextureSize = m_textureSize;
    // Set before the work is done: _Destroy returns at once while this is false, so a failure
    // further down could not give back a copy already taken.
    m_built = true;

    auto* target = dynamic_cast<RENDERTOTEXTUREMASTER*>(FindOrAdd(g_RENDERTOTEXTUREManager, TARGET_NAME));
    if (!target)
    {
        LOG::e("error creating rendertotexture for blur pass!");
        _Destroy();
        return false;
    }
    target->SetName(CONSTANTSTRING<char>(TARGET_NAME));
    target->SetWidth(m_textureSize.x);
    target->SetHeight(m_textureSize.y);
    // Width and height are factors of the frame buffer, not pixels, so the default 1.0 by 1.0 asks
    // for its full size.
    target->SetSizeType(RTTSIZETYPE_FRAMEBUFFERFACTOR);
    target->SetType(RENDERTOTEXTURETYPE_COLOR);
    target->SetBaseColor(RGBCOLOR::BLACK);
    // The pass drawing into the target holds it, not this callback.
    m_renderTargetId = target->GetSafeId();

    auto* shader = dynamic_cast<SHADERMASTER*>(FindOrAdd(g_SHADERManager, TARGET_NAME));
    if (!shader)
    {
        LOG::e("error creating shader for blur pass!");
        _Destroy();
        return false;
    }
    SetPlainShader(shader, TARGET_NAME, m_blend);
    shader->SetAllowResize(0, false);
    shader->SetAllowCompress(0, false);
    // This closes the feedback loop: layer 0 reads the render target by name, so both sides must
    // use TARGET_NAME.
    shader->SetLayersRenderToTexture(0, CONSTANTSTRING<char>(TARGET_NAME));
    shader->SetLayersBlend(0, SLB_MULTIPLY);
    shader->SetLayersMipmaps(0, 1);
    shader->SetLayersUVChannel(0, 0);
    shader->SetLayersUVEffect(0, SLUV_NONE);
    shader->SetShifterScale(0, VECTOR2::UNIT);
    shader->SetShifterSpeed(0, VECTOR2::ZERO);
    m_targetShaderId = shader->GetSafeId();

    auto* quad = dynamic_cast<RENDERPRIMITIVEMASTER*>(FindOrAdd(g_RENDERPRIMITIVEManager, TARGET_NAME));
    if (!quad)
    {
        LOG::e("error creating primitive master for blur pass!");
        _Destroy();
        return false;
    }
    // LOOPBACK has no black quad, so the target quad takes over bit 2 as well: 5 = 1 + 4.
    ATTACHABLERESOURCE* copy = MakeQuad(quad, TARGET_NAME,
                                        m_mode == RENDERBLURPASSMODE_FADEFRAME ? TARGET_QUAD_FADEFRAME_PASSES
                                                                               : TARGET_QUAD_LOOPBACK_PASSES);
    if (!copy)
    {
        LOG::e("could not create primitive copy for blur pass!");
        _Destroy();
        return false;
    }
    m_targetQuadId = copy->GetSafeId();

    if (m_mode != RENDERBLURPASSMODE_FADEFRAME)
    {
        m_blackQuadId = SAFEID::NOTVALID;
        return true;
    }
    auto* black = dynamic_cast<SHADERMASTER*>(FindOrAdd(g_SHADERManager, BLACK_NAME));
    if (!black)
    {
        LOG::e("error creating shader for blur pass!");
        _Destroy();
        return false;
    }
    // The black quad has a fixed blend; a changed blur blend reaches the target shader alone.
    SetPlainShader(black, BLACK_NAME, 0);
    black->SetLayersBlend(0, SLB_MULTIPLY);
    black->SetLayersUVChannel(0, 0);
    black->SetLayersUVEffect(0, SLUV_NONE);
    black->SetShifterScale(0, VECTOR2::UNIT);
    black->SetShifterSpeed(0, VECTOR2::ZERO);
    black->SetAllowResize(0, false);
    black->SetAllowCompress(0, false);
    black->SetLayersMipmaps(0, 1);
    black->SetLayersDiffuseName(0, CONSTANTSTRING<char>("RGB:32 32 0 0 0"));

    auto* blackQuad = dynamic_cast<RENDERPRIMITIVEMASTER*>(FindOrAdd(g_RENDERPRIMITIVEManager, BLACK_NAME));
    if (!blackQuad)
    {
        LOG::e("error creating primitive master for blur pass!");
        _Destroy();
        return false;
    }
    ATTACHABLERESOURCE* blackCopy = MakeQuad(blackQuad, BLACK_NAME, BLACK_QUAD_PASSES);
    if (!blackCopy)
    {
        LOG::e("could not create primitive black copy for blur pass!");
        // m_targetQuadId is already set here, so this gives the target quad back too.
        _Destroy();
        return false;
    }
    m_blackQuadId = blackCopy->GetSafeId();
    return true;
}

// A second call does nothing, because the first one clears m_built.
void RCBBLUR::_Destroy()
{
    if (!m_built)
        return;
    if (g_resources)
    {
        if (ATTACHABLERESOURCE* copy = QuadOf(m_targetQuadId))
            copy->Release();
        if (ATTACHABLERESOURCE* copy = QuadOf(m_blackQuadId))
            copy->Release();
        m_renderTargetId = SAFEID::NOTVALID;
        m_targetShaderId = SAFEID::NOTVALID;
        m_targetQuadId = SAFEID::NOTVALID;
        m_blackQuadId = SAFEID::NOTVALID;
    }
    m_built = false;
}

// True means a rebuild was attempted, not that it worked; _Update learns the outcome from its quad
// lookup.
bool RCBBLUR::_CheckRebuild()
{
    m_mode = g_renderer->GetBlurMode();
    m_blend = g_renderer->GetBlurBlend();
    m_offset = g_renderer->GetBlurOffset();
    m_scale = g_renderer->GetBlurScale();
    m_rotation = g_renderer->GetBlurRotation();
    m_intensity = g_renderer->GetBlurIntensity();
    // Zero means no override: m_zSort keeps the value it had.
    if (g_renderer->GetBlurZSort() != 0)
        m_zSort = g_renderer->GetBlurZSort();
    m_textureSize = g_renderer->GetBlurTextureSize();
    // The mode decides the pass bits and whether a black quad exists, and the size belongs to the
    // target, so either change needs a full build.
    if (m_builtTextureSize.x != m_textureSize.x || m_builtTextureSize.y != m_textureSize.y ||
        m_builtMode != m_mode)
    {
        _Build();
        return true;
    }
    // A new blend alone is set on the existing shader, without touching the quads.
    if (m_builtBlend != m_blend)
    {
        m_builtBlend = m_blend;
        if (SHADERMASTER* shader = ShaderMasterOf(m_targetShaderId))
            shader->SetBlend(m_blend);
    }
    return false;
}

bool RCBBLUR::_Update()
{
    if (!m_built)
        return false;
    // Must come before the quad lookup, since a rebuild replaces the copies and their ids.
    _CheckRebuild();
    ATTACHABLERESOURCE* quad = QuadOf(m_targetQuadId);
    if (!quad)
    {
        LOG::e("no render primitive on blur pass update!");
        _Destroy();
        return false;
    }
    CAMERA* camera = RENDERER::GetCurrentCamera();
    VECTOR2 size(0.0f, 0.0f);
    VECTOR3 centre(0.0f, 0.0f, 0.0f);
    VECTOR3 a(0.0f, 0.0f, 0.0f);
    VECTOR3 f(0.0f, 0.0f, 0.0f);
    // Without a camera the size stays zero, so both quads get a zero scale.
    if (camera)
    {
        camera->GetScreenPlaneSize(&size);
        centre = camera->GetWorldPoint(VECTOR2(0.5f, 0.5f), 1.0f);
        a = camera->GetUp() * -1.0f;
        f = camera->GetForward();
    }
    QUATERNION orientation(a, f);
    if (m_mode == RENDERBLURPASSMODE_FADEFRAME)
    {
        ATTACHABLERESOURCE* black = QuadOf(m_blackQuadId);
        if (!black)
        {
            LOG::e("no render black decal on blur pass update!");
            _Destroy();
            return false;
        }
        black->SetPos(centre);
        black->SetScale(VECTOR3(size.x, size.y, size.y));
        black->SetAng(orientation);
        // At the default intensity of 0.8 the black quad's opacity is about 0.2; a higher
        // intensity darkens less, so trails last longer.
        black->SetOpacity(1.0f - m_intensity);
        black->SetZSort(BLACK_QUAD_ZSORT);
        black->Step();
    }
    else
    {
        quad->SetOpacity(m_intensity);
    }
    // Applied after the black quad is placed, so that one keeps the full screen size and only the
    // target quad is zoomed.
    size.x *= m_scale.x;
    size.y *= m_scale.y;
    // The offset is a fraction of the screen: x = 0.1 moves the centre from 0.5 to 0.6.
    if (camera && (m_offset.x != 0.0f || m_offset.y != 0.0f))
        centre = camera->GetWorldPoint(VECTOR2(0.5f + m_offset.x, 0.5f + m_offset.y), 1.0f);
    if (m_rotation != 0.0f)
    {
        MATRIX4 turn;
        turn.SetIdentity();
        turn.SetRotation(m_rotation, a);
        // Only f needs turning, because a is the axis and stays as it is.
        f = f * turn;
        orientation.Set(a, f);
    }
    quad->SetPos(centre);
    quad->SetScale(VECTOR3(size.x, size.y, size.y));
    quad->SetAng(orientation);
    quad->SetZSort(m_zSort);
    quad->Step();
    return true;
}

bool RCBBLUR::PrePass()
{
    if (m_firstFrame)
    {
        m_savedErase = m_pass->GetEraseOnStart();
        m_pass->SetEraseOnStart(true);
    }
    return _Update();
}

bool RCBBLUR::PostPass()
{
    if (m_firstFrame)
    {
        m_pass->SetEraseOnStart(m_savedErase);
        // Cleared here and not in PrePass, so that both halves of the first frame see it set.
        m_firstFrame = false;
    }
    return true;
}
