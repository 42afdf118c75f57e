// Decals: the masters' shader binding, the copies' mesh parts, flip-books, spin and UVs, and their commands.
#include "models/Decal.h"

#include <cstring>

#include "app/Kernel.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "materials/Shader.h"
#include "models/Mesh.h"
#include "resources/Resources.h"
#include "scripting/KernelCommands.h"

// Draws textured quads through pooled mesh parts: a master holds the shared settings and one
// shader reference, and a copy owns four vertices, a frame number and at most one mesh part.
// Activation starts the flip-book and takes the part; each Step then picks a frame, turns the quad
// and rewrites the UVs when the frame differs from the last one applied. Parts belong to mesh
// masters keyed by shader, z-sort and override pass flags, so a change to one of these has to drop
// the part, look up the new mesh master and add a part again. Setting the last applied frame to -1
// forces the UVs to be rewritten.
KORVAN_CMD_DEFINE_ABSTRACT(DECALMASTER, ATTACHABLEMASTER)
KORVAN_CMD_DEFINE_ABSTRACT(DECALRESOURCE, CMDBASE)
KORVAN_RESOURCEMANAGER_DEFINE(DECAL)

const CMDENUMWORD FLIPMODESTRINGS[] = {"None", "Horizontal", "Vertical", "Both", ""};

// Both triangles share the edge between corners 1 and 2 and wind the same way: with
// s_decalCorners, 0-1-2 and 3-2-1 both run clockwise seen from +z. The order of the corners and of
// these indices must change together.
const unsigned short g_decalFaces[6] = {0, 1, 2, 3, 2, 1};

namespace
{
// A unit quad centred on the origin, so turning pivots on its middle. The first two corners are
// the +x side, and SetTextureCoords relies on this order when it hands out u and v.
const VECTOR3 s_decalCorners[4] = {
    {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}};

float GameDt()
{
    // Without a kernel the time step is 0, so flip-books and spin stand still.
    return g_kernel ? g_kernel->m_gameDt : 0.0f;
}

SRESULT FloatResult(float value)
{
    SRESULT result;
    result.SetData(SRESULT::FLOAT, result.m_float, value);
    return result;
}

SRESULT V2Result(const VECTOR2& value)
{
    SRESULT result;
    result.SetData(SRESULT::V2, result.m_pV2, &value);
    return result;
}

// A VECTOR2 argument; a typed argument of another type counts as (0, 0).
VECTOR2 V2Argument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    VECTOR2 value(0.0f, 0.0f);
    if (!CALLBACK_GET_ARGUMENT(arguments, value, i))
        return VECTOR2(0.0f, 0.0f);
    return value;
}
} // namespace

CMDINFO DECALMASTER::_CMD_DECALMASTER[] = {KORVAN_CMD_END_ROW};
// The words behind the Flip row stand in the order of the FLIPMODE values, None 0 to Both 3, which
// ResetDecalOrder switches on.
ATTINFO DECALMASTER::_ATT_DECALMASTER[] = {
    AttRow<ATTTYPE_STRING>("Shader", &DECALMASTER::GetShader, &DECALMASTER::SetShader),
    AttRow<ATTTYPE_BOOL>("AlwaysLookCamera", &DECALMASTER::GetAlwaysLookCamera,
                         &DECALMASTER::SetAlwaysLookCamera),
    AttRow<ATTTYPE_BOOL>("NeverRotate", &DECALMASTER::GetNeverRotate, &DECALMASTER::SetNeverRotate),
    AttRow<ATTTYPE_BOOL>("Simulate3D", &DECALMASTER::GetSimulate3D, &DECALMASTER::SetSimulate3D),
    AttRow<ATTTYPE_INT>("DecalOrderForced", &DECALMASTER::GetDecalOrderForced,
                        &DECALMASTER::SetDecalOrderForced),
    AttEnumRow("Flip", FLIPMODESTRINGS, &DECALMASTER::GetFlip, &DECALMASTER::SetFlip),
    AttRow<ATTTYPE_FLOAT>("AnimLen", &DECALMASTER::GetAnimLen, &DECALMASTER::SetAnimLen),
    AttRow<ATTTYPE_INT>("StartFrame", &DECALMASTER::GetStartFrame, &DECALMASTER::SetStartFrame),
    AttRow<ATTTYPE_INT>("LastFrame", &DECALMASTER::GetLastFrame, &DECALMASTER::SetLastFrame),
    AttRow<ATTTYPE_BOOL>("Loop", &DECALMASTER::GetLoop, &DECALMASTER::SetLoop),
    AttRow<ATTTYPE_BOOL>("FwBk", &DECALMASTER::GetFwBk, &DECALMASTER::SetFwBk),
    AttRow<ATTTYPE_BOOL>("RandomStartFrame", &DECALMASTER::GetRandomStartFrame,
                         &DECALMASTER::SetRandomStartFrame),
    AttRow<ATTTYPE_ANG>("LocalRotation", &DECALMASTER::GetLocalRotation, &DECALMASTER::SetLocalRotation),
    AttRow<ATTTYPE_V3>("RotationSpeed", &DECALMASTER::GetRotationSpeed, &DECALMASTER::SetRotationSpeed),
    KORVAN_ATT_END_ROW};

// The two numbers in a row match what its command reads: one argument for a setter, none for a
// getter. SetScale and GetScale lead to the two-component versions, which leave depth out.
CMDINFO DECALRESOURCE::_CMD_DECALRESOURCE[] = {
    CmdRow<DECALRESOURCE>("SetScreenPos", 1, 1, &DECALRESOURCE::SetScreenPos),
    CmdRow<DECALRESOURCE>("GetScreenPos", 0, 0, &DECALRESOURCE::GetScreenPos),
    CmdRow<DECALRESOURCE>("SetRotation", 1, 1, &DECALRESOURCE::SetRotation),
    CmdRow<DECALRESOURCE>("GetRotation", 0, 0, &DECALRESOURCE::GetRotation),
    CmdRow<DECALRESOURCE>("SetScale", 1, 1, &DECALRESOURCE::SetDecalScale),
    CmdRow<DECALRESOURCE>("GetScale", 0, 0, &DECALRESOURCE::GetDecalScale),
    KORVAN_CMD_END_ROW};
ATTINFO DECALRESOURCE::_ATT_DECALRESOURCE[] = {
    AttRow<ATTTYPE_INT>("Depth", &DECALRESOURCE::GetDepth, &DECALRESOURCE::SetDepth), KORVAN_ATT_END_ROW};

// ---------------------------------------------------------------------------------------------------------------
// Flip-book

void DECALFLIPBOOK::Start(int startFrame, int lastFrame, bool randomStartFrame)
{
    // This also protects Advance, which divides by m_animLen and is called by Step only while
    // m_animating is set.
    if (m_animLen <= 0.0f)
    {
        m_animating = false;
        return;
    }
    m_animating = true;
    m_animTime = 0.0f;
    m_backward = false;
    const int span = lastFrame - startFrame;
    // The factor span + 1 makes the last frame reachable: for frames 0 to 3, a draw of 16384 gives
    // 0.5 * 4 = 2. A range of one frame, or one that runs downwards, gets no offset.
    m_randomFrameOffset = randomStartFrame && span > 0
                              ? static_cast<int>(KERNELCOMMANDSUTIL::NextRandom() / 32768.0 * (span + 1))
                              : 0;
}

void DECALFLIPBOOK::Advance(int& decalOrder, int startFrame, int lastFrame, bool loop, bool forwardBackward,
                            float dt, bool reversible)
{
    const int s = startFrame;
    const int l = lastFrame;
    // Downward play, which also takes the single-frame case s == l. With s = 5, l = 2 and half the
    // length elapsed, k = 0.5 * 4 = 2 and frame 3 is shown, or frame 4 on the way back.
    if (reversible && s >= l)
    {
        const int k = static_cast<int>(m_animTime * static_cast<float>(s - l + 1) / m_animLen);
        decalOrder = m_backward ? l + k : s - k;
        // At a time equal to the full length k is one too large (4 in a range of four frames), so
        // the frame has to be clamped to the range.
        decalOrder = decalOrder < l ? l : (decalOrder > s ? s : decalOrder);
    }
    else
    {
        // The length is split evenly over l - s + 1 frames: for frames 0 to 3 over 2 seconds, time
        // 1 gives k = 2. When s is above l and reversible is off, the two clamps below, in this
        // order, always end on l.
        const int k = static_cast<int>(m_animTime * static_cast<float>(l - s + 1) / m_animLen);
        decalOrder = m_backward ? l - k : s + k;
        if (decalOrder < s)
            decalOrder = s;
        if (decalOrder > l)
            decalOrder = l;
    }
    // The offset rotates the sequence inside its range instead of running past the end: for frames
    // 0 to 3, frame 2 with offset 3 gives 5, which wraps to 1.
    if (m_randomFrameOffset > 0)
    {
        decalOrder += m_randomFrameOffset;
        if (l > s && decalOrder > l)
            decalOrder -= l - s + 1;
        else if (reversible && l <= s && decalOrder > s)
            decalOrder -= s - l + 1;
    }
    // Time moves on only after the frame is chosen, so the first call after Start shows the frame
    // for time 0.
    m_animTime += dt;
    if (m_animTime <= m_animLen)
        return;
    if (forwardBackward)
    {
        if (!m_backward)
        {
            // Subtracting the length instead of zeroing the time carries the overshoot into the
            // return leg: 1.05 of a 1.0 length goes on at 0.05. The looping cases below do the
            // same.
            m_animTime -= m_animLen;
            m_backward = true;
        }
        else if (loop)
        {
            m_animTime -= m_animLen;
            m_backward = false;
        }
        else
        {
            // The resting frame replaces the one computed above, random offset included, so a
            // there-and-back run ends on the start frame and a plain run on the last frame.
            decalOrder = s;
            m_animating = false;
        }
    }
    else if (loop)
        m_animTime -= m_animLen;
    else
    {
        decalOrder = l;
        m_animating = false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Manager

DECALMANAGER::DECALMANAGER()
{
    SetTemplateName("DECAL");
}

RESOURCEMASTER* DECALMANAGER::NewMaster(const char* name)
{
    return new DECALMASTER(this, name);
}

const char* DECALMANAGER::GetResourceTypeCode()
{
    return "DECL";
}

int DECALMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_DECALMASTERId;
}

// ---------------------------------------------------------------------------------------------------------------
// Master

DECALMASTER::DECALMASTER(RESOURCEMANAGER* manager, const char* name) : ATTACHABLEMASTER(manager, name)
{
    m_shaderId = SAFEID::NOTVALID;
    MarkNotQueried();
}

DECALMASTER::~DECALMASTER()
{
    if (m_shaderAcquired)
        ReleaseShader();
    AbortLoadInBackground();
}

void DECALMASTER::OnLoad()
{
    // SetShader stores an empty name when its lookup fails, so an empty name here covers both a
    // master without a shader and one whose shader was not found.
    if (m_shader.Length() == 0)
        SetShader(GetName());
}

void DECALMASTER::SetShader(const CONSTANTSTRING<char>& name)
{
    // The comparison has to come before m_shader is overwritten. A failed lookup leaves m_shader
    // empty, so setting the same name again later counts as a change and rebinds the copies.
    const bool changed = std::strcmp(name.S(), m_shader.S()) != 0;
    bool reacquire = false;
    if (changed)
    {
        if (m_shaderAcquired)
        {
            // The old shader must be given back while m_shaderId and the cached pointer still
            // refer to it; after the new lookup, GetShaderMaster would return another shader and
            // the old reference would stay held.
            ReleaseHeldShader(GetShaderMaster(), m_shaderAcquired);
            m_shaderAcquired = false;
            reacquire = true;
        }
        m_shaderMaster = nullptr;
    }
    m_shader = name;
    m_shaderId = g_SHADERManager ? g_SHADERManager->GetResourceMasterId(name.S()) : SAFEID::NOTVALID;
    if (!m_shaderId.Valid())
    {
        LOG::e("DECALMASTER::SetShader - Shader %s not found for master %s", name.S(), GetName().S());
        m_shader = CONSTANTSTRING<char>::EMPTY;
    }
    if (reacquire && m_shaderId.Valid())
        AcquireShader();
    // With the same name the handle is still looked up again, but the copies keep their mesh
    // parts.
    if (!changed)
        return;
    // The shader is part of the mesh master key, so each used copy has to leave its old mesh
    // master. Inactive copies only get the new id; they take a part when activated.
    for (RESOURCE* copy = GetFirstUsedCopy(); copy; copy = copy->GetNextCopy())
    {
        DECALRESOURCE* decal = static_cast<DECALRESOURCE*>(copy);
        decal->RemoveMeshPart();
        decal->GetNewMeshMasterId();
        decal->ForgetDecalOrder();
        decal->RaiseChangeFlags(ATTACHABLECHANGE_ALL);
        if (decal->IsActive())
            decal->AddMeshPart();
    }
}

SHADERMASTER* DECALMASTER::GetShaderMaster()
{
    // Only a successful lookup is cached. While the shader master can't be found, or the id
    // belongs to another type of resource, each call tries again.
    if (!m_shaderMaster && g_resources)
        m_shaderMaster = dynamic_cast<SHADERMASTER*>(g_resources->GetMaster(m_shaderId));
    return m_shaderMaster;
}

void DECALMASTER::AcquireShader()
{
    HoldShader(*this, GetShaderMaster(), m_shaderAcquired);
}

void DECALMASTER::ReleaseShader()
{
    ReleaseHeldShader(GetShaderMaster(), m_shaderAcquired);
}

void DECALMASTER::OnCopyCreated()
{
    // One reference serves all the copies: it is taken when the count reaches 1 and given back
    // when it returns to 0.
    if (GetCopyCount() == 1)
        AcquireShader();
}

void DECALMASTER::OnCopyDestroyed()
{
    if (GetCopyCount() != 0)
        return;
    ReleaseShader();
    MarkNotQueried();
}

RESOURCE* DECALMASTER::NewCopy()
{
    return new DECALRESOURCE(this);
}

void DECALMASTER::Step()
{
    // While the shader isn't held the last flags stay, initially 1. Copies read them in Acquire
    // and again in every Step.
    if (!m_shaderAcquired)
        return;
    if (SHADERMASTER* shader = GetShaderMaster())
        m_passFlags = shader->GetRenderPassesFlags();
}

bool DECALMASTER::DoCloneAttributes(CMDBASE* source)
{
    DECALMASTER* other = dynamic_cast<DECALMASTER*>(source);
    if (!ATTACHABLEMASTER::DoCloneAttributes(source) || !other)
        return false;
    // Going through SetShader, not a plain assignment, resolves the handle and moves copies that
    // are already in use to the new shader's mesh master.
    SetShader(other->GetShader());
    SetAlwaysLookCamera(other->GetAlwaysLookCamera());
    SetNeverRotate(other->GetNeverRotate());
    SetSimulate3D(other->GetSimulate3D());
    SetDecalOrderForced(other->GetDecalOrderForced());
    SetFlip(other->GetFlip());
    SetAnimLen(other->GetAnimLen());
    SetStartFrame(other->GetStartFrame());
    SetLastFrame(other->GetLastFrame());
    SetLoop(other->GetLoop());
    SetFwBk(other->GetFwBk());
    SetRandomStartFrame(other->GetRandomStartFrame());
    SetLocalRotation(other->GetLocalRotation());
    SetRotationSpeed(other->GetRotationSpeed());
    return true;
}

void DECALMASTER::OnDump()
{
    LOG::l(" copiesCount:%4d shaderAcquire:%d", GetCopyCount(), m_shaderAcquired ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Copy

DECALRESOURCE::DECALRESOURCE(DECALMASTER* master) : ATTACHABLERESOURCE(master)
{
    for (int i = 0; i < 4; ++i)
    {
        m_vertices[i].m_position = s_decalCorners[i];
        m_vertices[i].m_diffuse = RVColor{0xFF, 0xFF, 0xFF, 0xFF};
        m_vertices[i].u = m_vertices[i].v = 0.0f;
    }
    m_flip = master->GetFlip();
    m_flipBook.m_animLen = master->GetAnimLen();
    m_meshPartId = SAFEID::NOTVALID;
    m_meshMasterId = SAFEID::NOTVALID;
}

DECALRESOURCE::~DECALRESOURCE()
{
    RemoveMeshPart();
}

const SAFEID& DECALRESOURCE::GetShaderId() const
{
    return GetDecalMaster()->GetShaderId();
}

void DECALRESOURCE::Acquire()
{
    ATTACHABLERESOURCE::Acquire();
    // The flip mode, animation length and local rotation are taken over here and then belong to
    // the copy, so later changes on the master show only after the next Acquire. Frame range,
    // looping and rotation speed are read from the master in each Step.
    DECALMASTER* master = GetDecalMaster();
    m_colorSet = false;
    m_localRotation = master->GetLocalRotation();
    m_flip = master->GetFlip();
    m_flipBook.m_animating = false;
    m_flipBook.m_animLen = master->GetAnimLen();
    m_passFlags = master->GetPassFlags();
}

void DECALRESOURCE::Release()
{
    m_overridePassFlags = 0;
    ATTACHABLERESOURCE::Release();
}

void DECALRESOURCE::OnActivate()
{
    DECALMASTER* master = GetDecalMaster();
    m_flipBook.Start(master->GetStartFrame(), master->GetLastFrame(), master->GetRandomStartFrame());
    RaiseChangeFlags(ATTACHABLECHANGE_ALL);
    // No real frame matches -1, so the next Step writes the UVs even if the frame number is the
    // same as before.
    m_lastDecalOrder = -1;
    AddMeshPart();
}

void DECALRESOURCE::OnDeactivate()
{
    RemoveMeshPart();
    // Forgets the camera the quad was last placed for, so that a later activation isn't taken for
    // one already placed.
    m_lastCamera = nullptr;
}

void DECALRESOURCE::GetNewMeshMasterId()
{
    // Only the id is refreshed. A part already taken stays with its old mesh master until the
    // caller removes it and adds a new one.
    m_meshMasterId = g_MESHManager
                         ? g_MESHManager->GetMeshMasterId(GetShaderId(), m_zSort, m_overridePassFlags, "__d")
                         : SAFEID::NOTVALID;
}

void DECALRESOURCE::AddMeshPart()
{
    // Taking a second part would overwrite m_meshPartId, the only handle through which the first
    // one is released.
    if (m_meshPartId.Valid())
    {
        LOG::w("%s> decal is already added to the mesh, removing first! %s", "AddMeshPart",
               GetMaster()->GetName().S());
        RemoveMeshPart();
    }
    MESHRESOURCE* part =
        g_resources ? dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(m_meshMasterId)) : nullptr;
    // The stored id may be unset, as after construction, or no longer give a part, so it is looked
    // up afresh and tried once more. If that fails too, the decal stays active without a part and
    // m_meshPart stays null.
    if (!part)
    {
        GetNewMeshMasterId();
        part = g_resources ? dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(m_meshMasterId)) : nullptr;
    }
    if (!part)
    {
        LOG::e("warning! could not create a mesh resource for decal %s", GetMaster()->GetName().S());
        return;
    }
    part->SetData(m_vertices, 4, g_decalFaces, 2);
    // The colour is kept in the decal because parts come and go; a newly taken part has to be
    // given it again.
    if (m_colorSet)
        part->SetColor(m_color);
    part->Activate(true);
    RaiseChangeFlags(ATTACHABLECHANGE_ALL);
    m_meshPart = part;
    m_meshPartId = part->GetSafeId();
}

void DECALRESOURCE::RemoveMeshPart()
{
    // The part is released by id, while the pointer is only for direct calls such as SetColor and
    // must be cleared with it. This also runs when no part is held, as in the destructor after a
    // deactivation.
    ReleaseMeshPart(m_meshPartId);
    m_meshPart = nullptr;
}

void DECALRESOURCE::SetOverrideRenderPasses(int flags)
{
    if (flags == m_overridePassFlags)
        return;
    m_overridePassFlags = flags;
    // Done before the test for a part, so that a decal without one uses the new flags' mesh master
    // when it is next activated.
    GetNewMeshMasterId();
    if (!m_meshPart)
        return;
    RemoveMeshPart();
    GetNewMeshMasterId();
    m_lastDecalOrder = -1;
    RaiseChangeFlags(ATTACHABLECHANGE_ALL);
    if (IsActive())
        AddMeshPart();
}

void DECALRESOURCE::SetZSort(int zSort)
{
    if (zSort == m_zSort)
        return;
    // The base call comes first because GetNewMeshMasterId builds its key from m_zSort.
    ATTACHABLERESOURCE::SetZSort(zSort);
    if (IsActive())
        RemoveMeshPart();
    GetNewMeshMasterId();
    if (IsActive())
        AddMeshPart();
}

void DECALRESOURCE::SetPos(const VECTOR3& position)
{
    ATTACHABLERESOURCE::SetPos(position);
    // The last position call decides the mode: this one returns the decal to the world,
    // SetScreenPos puts it on the screen. Step notices the switch and raises the position change
    // flag.
    m_screenMode = false;
}

void DECALRESOURCE::SetScreenPos(const VECTOR2& position)
{
    m_screenPos = position;
    m_screenMode = true;
}

void DECALRESOURCE::SetColor(RGBCOLOR color)
{
    m_color = color;
    m_colorSet = true;
    if (m_meshPart)
        m_meshPart->SetColor(color);
}

void DECALRESOURCE::SetVerticesCoords(const VECTOR3& a, const VECTOR3& b, const VECTOR3& c, const VECTOR3& d)
{
    m_vertices[0].m_position = a;
    m_vertices[1].m_position = b;
    m_vertices[2].m_position = c;
    m_vertices[3].m_position = d;
}

void DECALRESOURCE::SetTextureCoords(float uA, float vA, float uB, float vB)
{
    m_uv[0] = uA;
    m_uv[1] = vA;
    m_uv[2] = uB;
    m_uv[3] = vB;
    const float us[4] = {uA, uA, uB, uB};
    const float vs[4] = {vA, vB, vA, vB};
    for (int i = 0; i < 4; ++i)
    {
        m_vertices[i].u = us[i];
        m_vertices[i].v = vs[i];
    }
    // Marks the current frame as applied, so a rectangle set by hand lasts until the frame number
    // changes or the last order is reset.
    m_lastDecalOrder = m_decalOrder;
}

void DECALRESOURCE::ResetDecalOrder()
{
    // Without a shader master m_lastDecalOrder is left as it is, so Step tries again later.
    SHADERMASTER* shader = GetDecalMaster()->GetShaderMaster();
    if (!shader)
        return;
    // (uA, uB, vA, vB) of the frame, mirrored by the flip mode.
    const VECTOR4 r = shader->GetTextureCoords(m_decalOrder);
    // Mirroring swaps the two ends of an axis. For a frame with u from 0.25 to 0.5, the horizontal
    // flip passes uA = 0.5 and uB = 0.25 and leaves v alone.
    switch (m_flip)
    {
    case FLIPMODE_HORIZONTAL:
        SetTextureCoords(r.y, r.z, r.x, r.w);
        break;
    case FLIPMODE_VERTICAL:
        SetTextureCoords(r.x, r.w, r.y, r.z);
        break;
    case FLIPMODE_BOTH:
        SetTextureCoords(r.y, r.w, r.x, r.z);
        break;
    default:
        SetTextureCoords(r.x, r.z, r.y, r.w);
        break;
    }
}

void DECALRESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    DECALMASTER* master = GetDecalMaster();
    m_passFlags = master->GetPassFlags();
    const float dt = GameDt();
    if (m_flipBook.m_animating)
        m_flipBook.Advance(m_decalOrder, master->GetStartFrame(), master->GetLastFrame(), master->GetLoop(),
                           master->GetFwBk(), dt, true);
    if (m_screenMode != m_previousScreenMode)
    {
        m_previousScreenMode = m_screenMode;
        RaiseChangeFlags(ATTACHABLECHANGE_POS);
    }
    const VECTOR3& speed = master->GetRotationSpeed();
    // The speed is scaled by dt and applied to the copy's own rotation, so copies of one master
    // can stand at different angles.
    if (speed.x != 0.0f || speed.y != 0.0f || speed.z != 0.0f)
        m_localRotation.ApplyRotation(QUATERNION(speed.x * dt, speed.y * dt, speed.z * dt));
    // A forced frame of 0 or more overrides both the flip-book and SetSpecificValue, so this must
    // come after Advance and before the UV check. The flip-book's time keeps running underneath.
    if (master->GetDecalOrderForced() >= 0)
        m_decalOrder = master->GetDecalOrderForced();
    if (m_decalOrder != m_lastDecalOrder && master->GetShaderMaster())
        ResetDecalOrder();
}

CMDBASE* DECALRESOURCE::FindObjectInMyContext(const char* name)
{
    if (!name)
        return nullptr;
    // Comparing 7 characters includes the terminating zero, so only the whole word matches, in any
    // letter case; "shaders" does not.
    if (strnicmp(name, "shader", 7) == 0)
        return GetDecalMaster()->GetShaderMaster();
    LOG::e("%s> %s Could not find:%s", "FindObjectInMyContext", GetName().S(), name);
    return nullptr;
}

bool DECALRESOURCE::DoCloneAttributes(CMDBASE* source)
{
    DECALRESOURCE* other = dynamic_cast<DECALRESOURCE*>(source);
    if (!other)
        return false;
    // Depth is the only value carried over; the frame, colour and screen position of the source
    // are not.
    SetDepth(other->GetDepth());
    return true;
}

void DECALRESOURCE::Dump()
{
    ATTACHABLERESOURCE::Dump();
    LOG::l("DECAL SPECIFIC:");
    LOG::l("   m_screenPos: %f %f", m_screenPos.x, m_screenPos.y);
    LOG::l("   decal order: %d (last %d)", m_decalOrder, m_lastDecalOrder);
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

SRESULT DECALRESOURCE::SetScreenPos(const CALLBACKARGUMENT& arguments)
{
    SetScreenPos(V2Argument(arguments, 1));
    return BoolResult(true);
}

SRESULT DECALRESOURCE::GetScreenPos(const CALLBACKARGUMENT&)
{
    return V2Result(m_screenPos);
}

SRESULT DECALRESOURCE::SetRotation(const CALLBACKARGUMENT& arguments)
{
    float degrees = 0.0f;
    CALLBACK_GET_ARGUMENT(arguments, degrees, 1);
    // The angle goes in as yaw, the component GetRotation reads back, and the other two angles are
    // reset to 0.
    SetAng(degrees, 0.0f, 0.0f);
    return BoolResult(true);
}

SRESULT DECALRESOURCE::GetRotation(const CALLBACKARGUMENT&)
{
    return FloatResult(m_angle.GetYaw());
}

SRESULT DECALRESOURCE::SetDecalScale(const CALLBACKARGUMENT& arguments)
{
    const VECTOR2 size = V2Argument(arguments, 1);
    // The z scale is fixed at 1 because the quad is flat, and GetDecalScale returns only x and y.
    ATTACHABLERESOURCE::SetScale(VECTOR3(size.x, size.y, 1.0f));
    return BoolResult(true);
}

SRESULT DECALRESOURCE::GetDecalScale(const CALLBACKARGUMENT&)
{
    return V2Result(VECTOR2(m_scale.x, m_scale.y));
}
