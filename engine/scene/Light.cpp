// Light masters and copies: attributes, the master's box and projection texture, the copy's step (box, blink,
// axes, shadow texture) and its GX light object.
#include "scene/Light.h"

#include <cmath>

#include "app/Kernel.h"
#include "materials/Texture.h"
#include "render/Renderer.h"
#include "scripting/KernelCommands.h"

namespace
{
constexpr float PI = 3.14159265f;

// Fractions are cut off, not rounded, so 254.9 becomes 254. The limits come before the cast
// because converting an out-of-range float to uint8_t is undefined.
uint8_t ClampChannel(float value)
{
    return static_cast<uint8_t>(value < 0.0f ? 0.0f : (value > 255.0f ? 255.0f : value));
}

bool SameColor(RGBCOLOR a, RGBCOLOR b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A value drawn between the range's min and max with the runtime's rand (the min when max <= min).
float DrawInRange(const VECTOR2& range)
{
    if (range.y <= range.x)
        return range.x;
    // A draw of 32767 gives the max and 0 the min. For a range of 2 to 4, a draw of 16384 gives
    // about 3.
    return range.x + (range.y - range.x) * static_cast<float>(KERNELCOMMANDSUTIL::NextRandom()) / 32767.0f;
}
} // namespace

const CMDENUMWORD LIGHTTYPESTRINGS[5] = {"AMBIENT", "DIRECTIONAL", "POINT", "SPOT", ""};
const CMDENUMWORD SHADOWQUALITYSTRINGS[4] = {"LOW", "MED", "HIGH", ""};
// UpdateLightObject reads this and LIGHTRANGEFACTOR anew on each call that uses them, so a change
// shows the next time a light is loaded. The range factor does not reach directional lights.
float LIGHTFOVFACTOR = 1.0f;
float LIGHTRANGEFACTOR = 1.0f;
// GX names its lights by single bits, so slot 3 is ID 8. The table has room for indices 0 to 7.
const unsigned int LightIDTable[8] = {1, 2, 4, 8, 16, 32, 64, 128};

// ---------------------------------------------------------------------------------------------------------------
// Master

KORVAN_CMD_DEFINE_ABSTRACT(LIGHTMASTER, ATTACHABLEMASTER)

CMDINFO LIGHTMASTER::_CMD_LIGHTMASTER[] = {KORVAN_CMD_END_ROW};
// Writes by name go through the setters, so setting Color or DiffuseFactor here also updates the
// copies that follow the master.
ATTINFO LIGHTMASTER::_ATT_LIGHTMASTER[] = {
    AttRow<ATTTYPE_RGB>("Color", &LIGHTMASTER::GetColor, &LIGHTMASTER::SetColor),
    AttRow<ATTTYPE_RGB>("Specular", &LIGHTMASTER::GetSpecular, &LIGHTMASTER::SetSpecular),
    AttRow<ATTTYPE_FLOAT>("DiffuseFactor", &LIGHTMASTER::GetDiffuseFactor, &LIGHTMASTER::SetDiffuseFactor),
    AttRow<ATTTYPE_FLOAT>("SpecularFactor", &LIGHTMASTER::GetSpecularFactor, &LIGHTMASTER::SetSpecularFactor),
    AttEnumRow("Type", LIGHTTYPESTRINGS, &LIGHTMASTER::GetType, &LIGHTMASTER::SetType),
    AttRow<ATTTYPE_INT>("LightMask", &LIGHTMASTER::GetLightMask, &LIGHTMASTER::SetLightMask),
    AttRow<ATTTYPE_INT>("RenderPassMask", &LIGHTMASTER::GetRenderPassMask, &LIGHTMASTER::SetRenderPassMask),
    AttRow<ATTTYPE_FLOAT>("Range", &LIGHTMASTER::GetRange, &LIGHTMASTER::SetRange),
    AttRow<ATTTYPE_INT>("LightPriority", &LIGHTMASTER::GetLightPriority, &LIGHTMASTER::SetLightPriority),
    AttRow<ATTTYPE_BOOL>("UseLightAABB", &LIGHTMASTER::GetUseLightAABB, &LIGHTMASTER::SetUseLightAABB),
    AttRow<ATTTYPE_BOOL>("CastShadows", &LIGHTMASTER::GetCastShadows, &LIGHTMASTER::SetCastShadows),
    AttRow<ATTTYPE_STRING>("ShadowMap", &LIGHTMASTER::GetShadowMap, &LIGHTMASTER::SetShadowMap),
    AttRow<ATTTYPE_FLOAT>("ShadowMapFactor", &LIGHTMASTER::GetShadowMapFactor,
                          &LIGHTMASTER::SetShadowMapFactor),
    AttRow<ATTTYPE_FLOAT>("ShadowMapZBias", &LIGHTMASTER::GetShadowMapZBias, &LIGHTMASTER::SetShadowMapZBias),
    AttEnumRow("Quality", SHADOWQUALITYSTRINGS, &LIGHTMASTER::GetQuality, &LIGHTMASTER::SetQuality),
    AttRow<ATTTYPE_ANG>("RotateDirection", &LIGHTMASTER::GetRotateDirection,
                        &LIGHTMASTER::SetRotateDirection),
    AttRow<ATTTYPE_FLOAT>("Attenuation0", &LIGHTMASTER::GetAttenuation0, &LIGHTMASTER::SetAttenuation0),
    AttRow<ATTTYPE_FLOAT>("Attenuation1", &LIGHTMASTER::GetAttenuation1, &LIGHTMASTER::SetAttenuation1),
    AttRow<ATTTYPE_FLOAT>("Attenuation2", &LIGHTMASTER::GetAttenuation2, &LIGHTMASTER::SetAttenuation2),
    AttRow<ATTTYPE_FLOAT>("ProjectionFov", &LIGHTMASTER::GetProjectionFov, &LIGHTMASTER::SetProjectionFov),
    AttRow<ATTTYPE_STRING>("ProjectTexture", &LIGHTMASTER::GetProjectTexture,
                           &LIGHTMASTER::SetProjectTexture),
    AttRow<ATTTYPE_FLOAT>("NearClip", &LIGHTMASTER::GetNearClip, &LIGHTMASTER::SetNearClip),
    AttRow<ATTTYPE_BOOL>("Blink", &LIGHTMASTER::GetBlink, &LIGHTMASTER::SetBlink),
    AttRow<ATTTYPE_V2>("BlinkTime", &LIGHTMASTER::GetBlinkTime, &LIGHTMASTER::SetBlinkTime),
    AttRow<ATTTYPE_V2>("BlinkPeriod", &LIGHTMASTER::GetBlinkPeriod, &LIGHTMASTER::SetBlinkPeriod),
    AttRow<ATTTYPE_RGB>("ColorTo", &LIGHTMASTER::GetColorTo, &LIGHTMASTER::SetColorTo),
    KORVAN_ATT_END_ROW,
};

LIGHTMASTER::LIGHTMASTER(RESOURCEMANAGER* manager, const char* name) : ATTACHABLEMASTER(manager, name) {}

LIGHTMASTER::~LIGHTMASTER()
{
    // Copies go first, while the master's fields still exist: a copy's destructor reads the
    // projection texture name and gives back its user count.
    RemoveCopies(true);
    // Drops the texture whatever the user count says, since no later Step will do it.
    DestroyProjectionTexture();
}

RESOURCE* LIGHTMASTER::NewCopy()
{
    return new LIGHTRESOURCE(this);
}

// The null and type checks must pass before the cast below. Values go through the setters, so this
// master's own copies follow them under the same rule as a direct set.
bool LIGHTMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!ATTACHABLEMASTER::DoCloneAttributes(source) || !source ||
        source->GetCmdType() != CMDTYPE_LIGHTMASTERId)
        return false;
    LIGHTMASTER* other = static_cast<LIGHTMASTER*>(source);
    SetColor(other->GetColor());
    SetSpecular(other->GetSpecular());
    SetDiffuseFactor(other->GetDiffuseFactor());
    SetSpecularFactor(other->GetSpecularFactor());
    SetType(other->GetType());
    SetLightMask(other->GetLightMask());
    SetRenderPassMask(other->GetRenderPassMask());
    SetRange(other->GetRange());
    SetLightPriority(other->GetLightPriority());
    SetUseLightAABB(other->GetUseLightAABB());
    SetCastShadows(other->GetCastShadows());
    SetShadowMap(other->GetShadowMap());
    SetShadowMapFactor(other->GetShadowMapFactor());
    SetShadowMapZBias(other->GetShadowMapZBias());
    SetQuality(other->GetQuality());
    SetRotateDirection(other->GetRotateDirection());
    SetAttenuation0(other->GetAttenuation0());
    SetAttenuation1(other->GetAttenuation1());
    SetAttenuation2(other->GetAttenuation2());
    SetProjectionFov(other->GetProjectionFov());
    // Loads nothing by itself. If this master has projection users, the texture is rebuilt on its
    // next Step.
    SetProjectTexture(other->GetProjectTexture());
    SetNearClip(other->GetNearClip());
    SetBlink(other->GetBlink());
    SetBlinkTime(other->GetBlinkTime());
    SetBlinkPeriod(other->GetBlinkPeriod());
    SetColorTo(other->GetColorTo());
    return true;
}

// Handed-out copies still showing the old value take the new one.
void LIGHTMASTER::SetColor(RGBCOLOR color)
{
    for (RESOURCE* copy = GetFirstUsedCopy(); copy; copy = copy->GetNextCopy())
    {
        LIGHTRESOURCE* light = static_cast<LIGHTRESOURCE*>(copy);
        // A copy given its own colour keeps it. If the master goes from red to green, red copies
        // turn green and a blue one stays blue. A copy set by hand to the master's exact colour
        // counts as following it.
        if (SameColor(light->GetColor(), m_color))
            light->SetColor(color);
    }
    // Stored last, because the loop has to compare the copies with the old value.
    m_color = color;
}

void LIGHTMASTER::SetSpecular(RGBCOLOR color)
{
    for (RESOURCE* copy = GetFirstUsedCopy(); copy; copy = copy->GetNextCopy())
    {
        LIGHTRESOURCE* light = static_cast<LIGHTRESOURCE*>(copy);
        if (SameColor(light->GetSpecular(), m_specular))
            light->SetSpecular(color);
    }
    m_specular = color;
}

void LIGHTMASTER::SetDiffuseFactor(float factor)
{
    for (RESOURCE* copy = GetFirstUsedCopy(); copy; copy = copy->GetNextCopy())
    {
        LIGHTRESOURCE* light = static_cast<LIGHTRESOURCE*>(copy);
        // Exact float comparison works here because a following copy got its value unchanged from
        // the master, in Acquire or in this loop. A copy that differs even slightly keeps its own
        // factor.
        if (light->GetDiffuseFactor() == m_diffuseFactor)
            light->SetDiffuseFactor(factor);
    }
    m_diffuseFactor = factor;
}

void LIGHTMASTER::SetSpecularFactor(float factor)
{
    for (RESOURCE* copy = GetFirstUsedCopy(); copy; copy = copy->GetNextCopy())
    {
        LIGHTRESOURCE* light = static_cast<LIGHTRESOURCE*>(copy);
        if (light->GetSpecularFactor() == m_specularFactor)
            light->SetSpecularFactor(factor);
    }
    m_specularFactor = factor;
}

// Changing the name does not touch the loaded texture. The flag makes Step swap it, so several
// changes between two steps cost one load.
void LIGHTMASTER::SetProjectTexture(const CONSTANTSTRING<char>& name)
{
    m_projectTexture = name;
    if (m_projectionUsers > 0)
        m_projectionReload = true;
}

// Sets the master's box in the light's own space. CalculateBoundingBox later scales, turns and
// moves it for each copy.
void LIGHTMASTER::FitBox()
{
    if (GetUseLightAABB())
    {
        // A unit cube lets the copy's scale act as the box size: a scale of (4, 2, 6) gives a box
        // 4 by 2 by 6.
        SetBoundingBoxMin(VECTOR3(-0.5f, -0.5f, -0.5f));
        SetBoundingBoxMax(VECTOR3(0.5f, 0.5f, 0.5f));
    }
    else if (m_type == LT_SPOT)
    {
        // The factor 0.017 roughly turns degrees into radians, so a field of view of 60 becomes
        // 1.02. The inverse projection takes the corners of clip space back to the corners of the
        // light's cone, from 0.1 out to the range.
        const MATRIX4 inverse =
            PerspectiveProjectionLH(m_projectionFov * 0.017f, 1.0f, 0.1f, m_range).GetInverse();
        // Starts inside out, so the first corner replaces both limits.
        VECTOR3 low(1e33f, 1e33f, 1e33f), high(-1e33f, -1e33f, -1e33f);
        for (int c = 0; c < 8; ++c)
        {
            // The three bits of c pick the corner: x and y are -1 or 1, and depth is 0 or 1. For
            // example, c = 5 gives (1, -1, 1).
            const VECTOR3 p = inverse.GetTransformedCoord(
                VECTOR3((c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : 0.0f));
            low = VECTOR3(std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z));
            high = VECTOR3(std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z));
        }
        SetBoundingBoxMin(low);
        SetBoundingBoxMax(high);
    }
    else
    {
        SetBoundingBoxMin(VECTOR3(-m_range, -m_range, -m_range));
        SetBoundingBoxMax(VECTOR3(m_range, m_range, m_range));
    }
}

void LIGHTMASTER::Step()
{
    // Refits when type, range or field of view differ from the values of the last fit, or when no
    // fit has been made yet. A new input to FitBox needs its own remembered value here.
    if (!m_boxFitted || m_type != m_lastType || m_range != m_lastRange ||
        m_projectionFov != m_lastProjectionFov)
    {
        FitBox();
        m_boxFitted = true;
        m_lastType = m_type;
        m_lastRange = m_range;
        m_lastProjectionFov = m_projectionFov;
    }
    // The texture is freed here and not on release, so a copy that goes away and another that
    // arrives between two steps do not force a reload.
    if (m_projectionUsers > 0)
    {
        // A failed build leaves the loaded flag false, so the load is tried again on every step
        // while there are users.
        if (!m_projectionLoaded || m_projectionReload)
            BuildProjectionTexture();
    }
    else if (m_projectionLoaded)
        DestroyProjectionTexture();
}

void LIGHTMASTER::OnLoad()
{
    ATTACHABLEMASTER::OnLoad();
    // A plain cube from the range, also for a spot, whose tighter box comes from FitBox.
    const float half = GetUseLightAABB() ? 0.5f : m_range;
    SetBoundingBoxMin(VECTOR3(-half, -half, -half));
    SetBoundingBoxMax(VECTOR3(half, half, half));
}

// Counts a user and builds at once if nothing is loaded, without waiting for Step. Each call needs
// a matching ReleaseProjectionTexture.
void LIGHTMASTER::AcquireProjectionTexture()
{
    ++m_projectionUsers;
    if (!m_projectionLoaded)
        BuildProjectionTexture();
}

void LIGHTMASTER::ReleaseProjectionTexture()
{
    // The count stops at zero, so an extra release cannot make it negative. The texture itself
    // stays until Step sees no users.
    if (m_projectionUsers > 0)
        --m_projectionUsers;
}

void LIGHTMASTER::BuildProjectionTexture()
{
    // Gives back the old reference first, or a reload would lose it when the pointer is
    // overwritten. If the new load fails, the light is left without a projection texture.
    DestroyProjectionTexture();
    TEXTUREMASTER* texture =
        g_TEXTUREManager ? g_TEXTUREManager->GetBitmap(m_projectTexture.S(), nullptr) : nullptr;
    if (!texture)
    {
        LOG::e("Could not get Projection texture for light:%s", GetName().S());
        return;
    }
    texture->SetMipmaps(0);
    texture->SetAllowResize(true);
    texture->SetAllowCompress(true);
    // This reference pairs with the ReleaseRef in DestroyProjectionTexture.
    texture->AcquireRef();
    m_projectionTexture = texture;
    m_projectionLoaded = true;
    m_projectionReload = false;
}

void LIGHTMASTER::DestroyProjectionTexture()
{
    // The null check allows calls with nothing loaded, as happens on the first build.
    if (m_projectionTexture)
        m_projectionTexture->ReleaseRef();
    m_projectionTexture = nullptr;
    m_projectionLoaded = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Copy

KORVAN_CMD_DEFINE_ABSTRACT(LIGHTRESOURCE, RESOURCE)

CMDINFO LIGHTRESOURCE::_CMD_LIGHTRESOURCE[] = {KORVAN_CMD_END_ROW};
ATTINFO LIGHTRESOURCE::_ATT_LIGHTRESOURCE[] = {
    AttRow<ATTTYPE_RGB>("Color", &LIGHTRESOURCE::GetColor, &LIGHTRESOURCE::SetColor),
    AttRow<ATTTYPE_RGB>("Specular", &LIGHTRESOURCE::GetSpecular, &LIGHTRESOURCE::SetSpecular),
    AttRow<ATTTYPE_INT>("LightMask", &LIGHTRESOURCE::GetLightMask, &LIGHTRESOURCE::SetLightMask),
    AttRow<ATTTYPE_FLOAT>("DiffuseFactor", &LIGHTRESOURCE::GetDiffuseFactor,
                          &LIGHTRESOURCE::SetDiffuseFactor),
    AttRow<ATTTYPE_FLOAT>("SpecularFactor", &LIGHTRESOURCE::GetSpecularFactor,
                          &LIGHTRESOURCE::SetSpecularFactor),
    KORVAN_ATT_END_ROW,
};

// A copy counts as a projection user from construction to destruction, not from Acquire, so an
// idle copy also keeps the texture loaded.
LIGHTRESOURCE::LIGHTRESOURCE(LIGHTMASTER* master) : ATTACHABLERESOURCE(master)
{
    SetColor(master->GetColor());
    SetSpecular(master->GetSpecular());
    SetLightMask(master->GetLightMask());
    if (master->GetProjectTexture().Length() != 0)
        master->AcquireProjectionTexture();
}

LIGHTRESOURCE::~LIGHTRESOURCE()
{
    LIGHTMASTER* master = GetLightMaster();
    if (master && master->GetProjectTexture().Length() != 0)
        master->ReleaseProjectionTexture();
    // _DestroyShadowMap uses the pointer without a check, so the test has to be made here.
    if (m_shadowTexture)
        _DestroyShadowMap();
}

bool LIGHTRESOURCE::DoCloneAttributes(CMDBASE* source)
{
    if (!ATTACHABLERESOURCE::DoCloneAttributes(source) || !source ||
        source->GetCmdType() != CMDTYPE_LIGHTRESOURCEId)
        return false;
    LIGHTRESOURCE* other = static_cast<LIGHTRESOURCE*>(source);
    SetColor(other->GetColor());
    SetSpecular(other->GetSpecular());
    SetLightMask(other->GetLightMask());
    SetDiffuseFactor(other->GetDiffuseFactor());
    SetSpecularFactor(other->GetSpecularFactor());
    return true;
}

int LIGHTRESOURCE::GetRenderPassMask() const
{
    // Without a master the mask is 0, which has no pass bit set.
    return GetLightMaster() ? GetLightMaster()->GetRenderPassMask() : 0;
}

void LIGHTRESOURCE::SetColor(RGBCOLOR color)
{
    m_color = color;
    // UpdateLightObject loads this value and not m_color, so colour changes must come through here
    // to reach the hardware. Alpha is fixed at 255.
    m_hardwareColor = GXColor{color.r, color.g, color.b, 255};
}

// Clears what an earlier use left behind. Taking the master's values again also makes the copy
// follow the master's later changes, since the setters compare for equality.
void LIGHTRESOURCE::Acquire()
{
    ATTACHABLERESOURCE::Acquire();
    LIGHTMASTER* master = GetLightMaster();
    m_position = VECTOR3(0.0f, 0.0f, 0.0f);
    m_scale = VECTOR3(1.0f, 1.0f, 1.0f);
    m_angle = QUATERNION();
    m_opacity = 1.0f;
    m_actorId.Clean();
    SetColor(master->GetColor());
    SetSpecular(master->GetSpecular());
    SetLightMask(master->GetLightMask());
    SetDiffuseFactor(master->GetDiffuseFactor());
    SetSpecularFactor(master->GetSpecularFactor());
    // With no time left, the first Blink draws a new time and period, which replaces the 1 set
    // below.
    m_blinkTimeLeft = 0.0f;
    m_blinkCyclePeriod = 1.0f;
}

void LIGHTRESOURCE::OnActivate()
{
    // The box is brought up to date before the manager is told that the lights changed.
    CalculateBoundingBox();
    MarkLightsUpdate();
}

void LIGHTRESOURCE::OnDeactivate()
{
    MarkLightsUpdate();
}

void LIGHTRESOURCE::MarkLightsUpdate()
{
    // Passes the master's mask, not the copy's own, which may have been set to something else.
    if (g_LIGHTManager && GetLightMaster())
        g_LIGHTManager->SetLastLightsUpdate(static_cast<unsigned int>(GetLightMaster()->GetLightMask()));
}

void LIGHTRESOURCE::CalculateBoundingBox()
{
    LIGHTMASTER* master = GetLightMaster();
    const int type = master->GetType();
    // Ambient and directional lights have no extent of their own, so without UseLightAABB their
    // box is left as it was.
    if (!master->GetUseLightAABB() && type != LT_POINT && type != LT_SPOT)
        return;
    MATRIX4 transform;
    transform.SetScale(m_scale);
    // Order matters: scale acts along the light's own axes, then it is turned, then moved. An
    // ambient or directional light with UseLightAABB skips the turn, so its box stays aligned to
    // the world axes.
    if (type == LT_POINT || type == LT_SPOT)
        transform = transform * m_angle.GetTransformationMatrix();
    transform.ModifyTranslation(m_position);
    // Starts from the master's box each time, otherwise the transform would pile up from step to
    // step. An unscaled, unturned point light of range 10 at x = 5 spans x from -5 to 15.
    m_lightBox = master->GetBoundingBox();
    for (VECTOR3& corner : m_lightBox.m_corners)
        corner = transform.GetTransformedCoord(corner);
    // The corners were written directly, so the box may be turned and anything cached from the old
    // corners no longer holds.
    m_lightBox.m_axisAligned = 0;
    m_lightBox.m_cacheValid = 0;
}

// Swings the copy's colour between the master's Color and ColorTo, and overwrites any colour set
// on the copy while blinking is on.
void LIGHTRESOURCE::Blink()
{
    LIGHTMASTER* master = GetLightMaster();
    const float dt = g_kernel ? g_kernel->m_gameDt : 0.0f;
    m_blinkTimeLeft -= dt;
    // When the time runs out, a new period and a new duration are drawn together, so the rhythm
    // changes from one run to the next.
    if (m_blinkTimeLeft <= 0.0f)
    {
        m_blinkCyclePeriod = DrawInRange(master->GetBlinkPeriod());
        m_blinkTimeLeft = DrawInRange(master->GetBlinkTime());
    }
    const RGBCOLOR from = master->GetColor(), to = master->GetColorTo();
    // The colour with the smaller channel sum is the base. (255, 0, 0) sums to 255 and (100, 100,
    // 100) to 300, so red is the base there. On a tie, ColorTo is.
    const int fromSum = from.r + from.g + from.b, toSum = to.r + to.g + to.b;
    const RGBCOLOR base = fromSum < toSum ? from : to;
    const RGBCOLOR other = fromSum < toSum ? to : from;
    // With a period of 1, a remaining time of 0.25 gives about 1, the full other colour. At 0.75
    // it gives about -1, which the clamp below turns into the base, so the light rests at the base
    // for half of each period.
    const float s = std::sin(2.0f * PI * m_blinkTimeLeft / m_blinkCyclePeriod);
    auto channel = [s](uint8_t low, uint8_t high)
    {
        // A channel can rise from the base but not fall below it. From (255, 0, 0) towards (100,
        // 100, 100), red stays 255 while green and blue climb to 100; at s = 0.5 they are 50.
        const float difference = static_cast<float>(ClampChannel(static_cast<float>(high) - low));
        return ClampChannel(static_cast<float>(low) + static_cast<float>(ClampChannel(difference * s)));
    };
    SetColor(RGBCOLOR(channel(base.r, other.r), channel(base.g, other.g), channel(base.b, other.b)));
}

void LIGHTRESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    LIGHTMASTER* master = GetLightMaster();
    CalculateBoundingBox();
    if (master->GetBlink())
        Blink();
    // UpdateLightObject works from the direction and world position stored here, so a moved light
    // reaches the hardware with its new place after this step.
    m_direction = m_angle.GetForward();
    m_up = m_angle.GetUp();
    m_worldPosition = m_position;
    // Built on first need. If the build gives up, the pointer stays null and the next step tries
    // again.
    if (master->GetCastShadows() && !m_shadowTexture)
        _BuildShadowMap();
}

void LIGHTRESOURCE::_BuildShadowMap()
{
    LIGHTMASTER* master = GetLightMaster();
    const int type = master->GetType();
    if (master->GetShadowMap().Length() == 0 || type == LT_AMBIENT || !g_TEXTUREManager)
        return;
    TEXTUREMASTER* texture = g_TEXTUREManager->GetRTTBitmap(master->GetShadowMap().S());
    if (!texture)
        return;
    texture->AcquireRef();
    FIXEDSTRING<512, char> name;
    // The serial number gives the copy's render target its own name: a texture named lamp with
    // serial 12 becomes lamp_12.
    name.Print("%s_%d", texture->GetName().S(), GetSafeId().GetSerial());
    texture->SetName(CONSTANTSTRING<char>(name.S()));
    m_shadowTexture = texture;
}

// The reference the map took is given back with the light, so the render target does not outlive it.
void LIGHTRESOURCE::_DestroyShadowMap()
{
    m_shadowTexture->ReleaseRef();
    m_shadowTexture = nullptr;
}

// Rebuilds the GX light in eye space and loads it into the slot given by index, which must be 0 to
// 7. It depends on the current view, so it has to run again when the view changes.
void LIGHTRESOURCE::UpdateLightObject(int index)
{
    LIGHTMASTER* master = GetLightMaster();
    // Without a master the light is treated as a point light with a reference distance of 10.
    const int type = master ? master->GetType() : LT_POINT;
    if (type == LT_AMBIENT)
        return;
    // The eye space of the draws: the view with x mirrored, as the renderer's position matrix has it.
    Mtx view;
    if (g_renderer)
        g_renderer->GetViewMatrix(view);
    else
        PSMTXIdentity(view);
    // The whole first row is negated, translation included, so positions and directions are
    // mirrored alike.
    for (float& element : view[0])
        element = -element;
    VECTOR3 position = m_worldPosition;
    if (type == LT_DIRECTIONAL || type == LT_SPOT)
    {
        // GX lights have a position, so a directional one is placed 5000 units back against its
        // direction, where its rays are nearly parallel. Pointing along (0, -1, 0) from the
        // origin, it sits at (0, 5000, 0).
        if (type == LT_DIRECTIONAL)
            position = position - m_direction * 5000.0f;
        const Vec direction{m_direction.x, m_direction.y, m_direction.z};
        // A direction: turned by the view, not moved.
        Vec inView;
        PSMTXMultVecSR(view, &direction, &inView);
        GXInitLightDir(&m_lightObject, inView.x, inView.y, inView.z);
        if (type == LT_DIRECTIONAL)
        {
            // These are the spot's coefficients below for a range of 5000: 1.8 / 5000 and 4.8 /
            // 5000 squared. At that distance the divisor is 1 - 1.8 + 4.8 = 4. Changing the 5000
            // above means changing these too.
            GXInitLightAttnK(&m_lightObject, 1.0f, -0.00036f, 1.92e-07f);
            GXInitLightSpot(&m_lightObject, LIGHTFOVFACTOR * master->GetProjectionFov() / 2.0f, GX_SP_OFF);
        }
        else
        {
            const float k = LIGHTRANGEFACTOR * master->GetRange();
            // GX divides brightness by k0 + k1 * d + k2 * d * d. At d equal to the scaled range
            // this is 4, leaving a quarter of the light.
            GXInitLightAttnK(&m_lightObject, 1.0f, -1.8f / k, 4.8f / (k * k));
            // The cutoff is the angle from the axis to the edge in degrees, hence half the field
            // of view: 60 gives 30.
            GXInitLightSpot(&m_lightObject, LIGHTFOVFACTOR * master->GetProjectionFov() / 2.0f, GX_SP_COS2);
        }
    }
    else
    {
        const float reference = master ? LIGHTRANGEFACTOR * master->GetRange() : 10.0f;
        // Brightness falls to 5 percent at the reference distance. The steep curve is 1 / (1 + 19
        // * (d / reference) squared), so at half that distance about 17 percent is left.
        GXInitLightDistAttn(&m_lightObject, reference, 0.05f, GX_DA_STEEP);
    }
    const Vec world{position.x, position.y, position.z};
    Vec inView;
    // Unlike the direction, a position also takes the view's translation.
    PSMTXMultVec(view, &world, &inView);
    GXInitLightPos(&m_lightObject, inView.x, inView.y, inView.z);
    GXInitLightColor(&m_lightObject, m_hardwareColor);
    // Kept for GetLightPassInfo, which reports the ID of the last load.
    m_hardwareLightId = LightIDTable[index];
    // Copies the object to the hardware as it is now, so every setting has to be made before this
    // call.
    GXLoadLightObjImm(&m_lightObject, static_cast<GXLightID>(m_hardwareLightId));
}

// Returns false, with out untouched, unless the master casts shadows and the copy has its shadow
// texture, which Step creates.
bool GetLightShadowSetUp(const LIGHTRESOURCE* light, LIGHTSHADOWSETUP& out)
{
    if (!light || !light->GetLightMaster() || !light->GetLightMaster()->GetCastShadows() ||
        !light->GetShadowTexture())
        return false;
    CAMERA& camera = const_cast<LIGHTRESOURCE*>(light)->GetShadowCamera();
    // GX matrices have three rows and four columns, so the last row of the camera's matrices is
    // not copied.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
        {
            out.m_rampTextureMatrix[r][c] = camera.m_depthTextureMatrix.m_e[r][c];
            out.m_projectionTextureMatrix[r][c] = camera.m_lightTextureMatrix.m_e[r][c];
            out.m_cameraView[r][c] = camera.m_viewMatrix.m_e[r][c];
        }
    // No reference is taken for the caller, and the light gives its own back when it is destroyed.
    out.m_depthTexture = light->GetShadowTexture();
    return true;
}

bool GetLightPassInfo(const LIGHTRESOURCE* light, LIGHTPASSINFO& out)
{
    if (!light || !light->GetLightMaster())
        return false;
    LIGHTRESOURCE* copy = const_cast<LIGHTRESOURCE*>(light);
    const LIGHTMASTER* master = light->GetLightMaster();
    out.m_type = static_cast<LIGHTTYPE>(master->GetType());
    out.m_castShadows = master->GetCastShadows();
    // Set by UpdateLightObject, so that has to run first for the ID to match the current slot.
    // Ambient lights return early there and get no new ID.
    out.m_gxLightId = light->m_hardwareLightId;
    out.m_name = copy->GetLightMaster()->GetFullName();
    // Points at the light's own camera, so the filled info must not be used after the light is
    // gone.
    out.m_shadowCamera = &copy->GetShadowCamera();
    // May be null here, since this function, unlike GetLightShadowSetUp, also answers for lights
    // without shadows.
    out.m_depthTexture = light->GetShadowTexture();
    return true;
}

// A null light counts as no caster. The master's CastShadows is not looked at, so callers who care
// have to check it themselves.
bool IsLightShadowCaster(const LIGHTRESOURCE* light, int drawListEntry)
{
    return light && const_cast<LIGHTRESOURCE*>(light)->GetShadowCamera().IsShadowCaster(drawListEntry);
}
