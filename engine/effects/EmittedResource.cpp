// The emitted particles of resource emitters: birth from the emitter's master, the five behaviours, the
// birth, mid and death interpolation and the placement of the emitted copy.
#include "effects/EmittedResource.h"

#include <cmath>

#include "actors/Actor.h"
#include "app/Kernel.h"
#include "effects/Emitter.h"
#include "effects/RangeDraw.h"
#include "models/Decal.h"
#include "physics/Path.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

namespace
{
// Runs one emitted particle as a resource copy held by id and looked up again before use.
// SetEmmiter takes the copy from the emitter's master, attaches it if asked, and draws the random
// birth, mid and death values once. Update then applies forces, moves the copy freely or along a
// path, blends its look between those values and advances the age last. m_attached, fixed at
// birth, decides throughout whether world or attached position, scale and opacity are written. The
// destructor detaches a copy that is still acquired.
constexpr float DEGREES_TO_RADIANS = 3.14159265f / 180.0f;

float Length(const VECTOR3& v)
{
    return std::sqrt(v.Dot(v));
}

VECTOR3 Scaled(const VECTOR3& a, const VECTOR3& b)
{
    return VECTOR3(a.x * b.x, a.y * b.y, a.z * b.z);
}

// Null when there is no resource manager, the id is not valid or the resource is of another class,
// so callers test the result instead of keeping a pointer between updates.
ATTACHABLERESOURCE* CopyOf(const SAFEID& id)
{
    return g_resources && id.Valid() ? dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(id))
                                     : nullptr;
}

// The type index is compared before the cast, and a copy that is not a decal gives null, which
// makes the callers skip the colour.
DECALRESOURCE* DecalOf(ATTACHABLERESOURCE* copy)
{
    if (!copy || !g_DECALManager || copy->GetResourceType() != g_DECALManager->GetTypeIndex())
        return nullptr;
    return dynamic_cast<DECALRESOURCE*>(copy);
}

// The factor is not clamped here; the callers choose it. At 0 the result is a, at 1 it is b.
float Blend(float a, float b, float t)
{
    return a * (1.0f - t) + b * t;
}

// Each product clamped to 0..255 and truncated, then added with saturation.
uint8_t BlendChannel(uint8_t a, uint8_t b, float t)
{
    auto part = [](float value)
    { return value <= 0.0f ? 0 : (value >= 255.0f ? 255 : static_cast<int>(value)); };
    // Each part loses its fraction before the sum, so blending 255 with 255 at 0.5 gives 127 + 127
    // = 254, not 255.
    const int sum = part(a * (1.0f - t)) + part(b * t);
    return static_cast<uint8_t>(sum > 255 ? 255 : sum);
}

RGBCOLOR BlendColor(RGBCOLOR a, RGBCOLOR b, float t)
{
    const uint8_t r = BlendChannel(a.r, b.r, t);
    const uint8_t g = BlendChannel(a.g, b.g, t);
    return RGBCOLOR(r, g, BlendChannel(a.b, b.b, t));
}

// Zero without a kernel, which Update takes as a driver that has not moved.
float GameDt()
{
    return g_kernel ? g_kernel->m_gameDt : 0.0f;
}

// Opacity written only when it changes or a change is pending.
void SetCopyOpacity(ATTACHABLERESOURCE* copy, float opacity)
{
    if (copy->GetOpacity() != opacity || copy->HasChanged(ATTACHABLECHANGE_OPACITY))
        copy->SetOpacity(opacity);
}
} // namespace

EMITTEDRESOURCE::~EMITTEDRESOURCE()
{
    ATTACHABLERESOURCE* copy = CopyOf(m_copy);
    if (copy && copy->IsAcquired())
    {
        // A copy that is neither attached nor on a tag still gets OnDetach, so both ways out run a
        // detach step before the parent id is cleared.
        if (copy->IsAttached() || copy->HasTag())
            copy->Detach();
        else
            copy->OnDetach();
        copy->m_parentResource = SAFEID::NOTVALID;
    }
    m_copy = SAFEID::NOTVALID;
}

// Binds the particle to its emitter and starts its life. The order matters: attachment is settled
// first, because position, scale, opacity, velocity and angle below all branch on m_attached.
void EMITTEDRESOURCE::SetEmmiter(EMITTERRESOURCE* emitter)
{
    m_emitter = emitter;
    EMITTERMASTER* master = emitter->GetEmitterMaster();
    // The master's resource id is filled on first need; later births find it valid and skip this.
    if (!master->m_resourceMaster.Valid())
        master->SetResource(master->GetResource());
    ATTACHABLERESOURCE* copy = master->m_resourceMaster.Valid() ? CopyOf(master->m_resourceMaster) : nullptr;
    if (!copy)
    {
        LOG::e("Trying to emit an invalid resource, master: '%s'", master->GetName().S());
        return;
    }
    copy->SetSpecificValue(master->GetResourcesSpecific());
    ACTOR* carrier = emitter->GetActor();
    ACTOR* actor = nullptr;
    ATTACHABLERESOURCE* parent = nullptr;
    m_attached = false;
    if (master->GetEmitAttachedResources())
    {
        // A given name picks that actor and an empty one picks the emitter's own. If a named actor
        // is not found, the particle stays unattached and is placed in the world.
        const char* name = master->GetEmitAttachedActor().S();
        if (name && name[0])
            actor = g_scene ? g_scene->ActorGet(name) : nullptr;
        else
            actor = carrier;
        if (actor)
        {
            if (copy->IsAttached())
            {
                LOG::w("%s> Attaching a resource that is already attached! Will detach first", "Attach");
                copy->Detach();
            }
            copy->Attach(actor->GetSafeId());
            m_actor = actor->GetSafeId();
            m_attached = true;
        }
        else if (!(name && name[0]) && emitter->HasTag())
        {
            // With no name and no actor, a tagged emitter passes its own tag owner and tag name
            // on, so the copy hangs from the same tag as the emitter.
            parent = CopyOf(emitter->GetTagOwner());
            if (parent)
            {
                copy->AttachToTag(parent, emitter->GetTagName().S());
                m_attached = true;
            }
        }
    }
    m_copy = copy->m_safeId;

    const VECTOR3 size = master->GetEmitterSize();
    // A point in a box centred on the emitter: a size of 4 on x draws from -2 to 2. It is still in
    // the emitter's own axes, and the branches below scale and turn it.
    VECTOR3 p(RangeDraw(VECTOR2(-size.x / 2.0f, size.x / 2.0f)),
              RangeDraw(VECTOR2(-size.y / 2.0f, size.y / 2.0f)),
              RangeDraw(VECTOR2(-size.z / 2.0f, size.z / 2.0f)));
    const VECTOR3 s = emitter->GetScale();
    const QUATERNION emitterAng = emitter->GetAng();
    // Three placements: a free copy gets a world position, a copy on an actor gets that world
    // point passed through the actor's transform, and a copy on a tag builds on the emitter's
    // attached offset. The two attached cases also keep the result in m_localPos, which Update
    // goes on moving.
    if (!m_attached)
    {
        copy->SetPos(emitter->GetPos() + emitterAng.TransformVector(Scaled(p, s)));
        copy->SetZSort(emitter->GetZSort());
    }
    else if (actor)
    {
        m_localPos =
            actor->TransformWorldVector(emitter->GetPos() + emitterAng.TransformVector(Scaled(p, s)));
        copy->SetAttachedPos(m_localPos);
        copy->m_attachedZSort = emitter->m_attachedZSort;
    }
    else
    {
        m_localPos = emitter->GetAttachedAng().TransformVector(Scaled(p, emitter->GetAttachedScale())) +
                     emitter->GetAttachedPos();
        copy->SetAttachedPos(m_localPos);
        copy->m_attachedZSort = emitter->m_attachedZSort;
    }

    // All these ranges are drawn once, here, so that Update blends between fixed ends. Drawing
    // them again later would make size, alpha and colour jump from frame to frame.
    m_birthSize = RangeDraw(master->GetBirthSize());
    m_birthAlpha = RangeDraw(master->GetBirthAlpha());
    if (!m_attached)
    {
        copy->SetScale(s * m_birthSize);
        SetCopyOpacity(copy, m_birthAlpha * emitter->GetOpacity());
    }
    else
    {
        copy->SetAttachedScale(emitter->GetAttachedScale() * m_birthSize);
        copy->m_attachedOpacity = m_birthAlpha * emitter->m_attachedOpacity;
    }
    m_birthColor = DrawColourPair(master->GetBirthColor1(), master->GetBirthColor2());
    m_birthBlink = RangeDraw(master->GetBirthBlink());
    m_deathSize = RangeDraw(master->GetDeathSize());
    m_deathAlpha = RangeDraw(master->GetDeathAlpha());
    m_deathColor = DrawColourPair(master->GetDeathColor1(), master->GetDeathColor2());
    m_deathBlink = RangeDraw(master->GetDeathBlink());
    m_life = RangeDraw(master->GetLife());
    m_midSize = RangeDraw(master->GetMidSize());
    m_midAlpha = RangeDraw(master->GetMidAlpha());
    m_midLife = RangeDraw(master->GetMidLife());
    m_midDuration = RangeDraw(master->GetMidDuration());
    m_midBlink = RangeDraw(master->GetMidBlink());
    m_midColor = DrawColourPair(master->GetMidColor1(), master->GetMidColor2());
    m_age = 0.0f;
    m_acceleration = RangeDraw(master->GetAccelRange());
    m_accelerationFactor = 1.0f;

    const float speed = RangeDraw(master->GetSpeedRange());
    const float cone = RangeDraw(master->GetAngRange());
    // Spreads the heading around the emission axis: a fraction of 0.75 gives 270 - 180 = 90
    // degrees.
    const float azimuth = 360.0f * DrawFraction() - 180.0f;
    QUATERNION q;
    m_velocity = VECTOR3(0.0f, 0.0f, 0.0f);
    switch (master->GetEmitDirection())
    {
    case EMMITERDIRECTION_UP:
        q = QUATERNION(azimuth, 0.0f, cone);
        m_velocity = q.TransformVector(VECTOR3(0.0f, speed, 0.0f));
        break;
    case EMMITERDIRECTION_FW:
        q = QUATERNION(0.0f, cone, azimuth);
        m_velocity = q.TransformVector(VECTOR3(0.0f, 0.0f, speed));
        break;
    // An unknown direction is logged and leaves the velocity at zero, but the particle is still
    // born.
    default:
        LOG::e("Switch used with default value in %d %s: undefined behavior", __LINE__, __FILE__);
        break;
    }
    if (master->GetEmiterOffset() != 0.0f)
    {
        // The lift is turned by the same q as the velocity, so with EMMITERDIRECTION_UP the start
        // point shifts along the line of flight. It grows with the emitter's y scale.
        const VECTOR3 lift = q.TransformVector(VECTOR3(0.0f, s.y * master->GetEmiterOffset(), 0.0f));
        if (!m_attached)
            copy->SetPos(copy->GetPos() + emitterAng.TransformVector(lift));
        else
        {
            m_localPos = m_localPos + emitter->GetAttachedAng().TransformVector(lift);
            copy->SetAttachedPos(m_localPos);
        }
    }
    // Up to here the velocity is in the emission frame; this turns it into the frame in which
    // Update adds it to the position.
    if (!m_attached)
        m_velocity = emitterAng.TransformVector(m_velocity);
    else if (actor)
        m_velocity = actor->GetAng().TransformVector(m_velocity);
    else
        m_velocity = emitter->GetAttachedAng().TransformVector(m_velocity);

    // A zero velocity has no direction to face, so such a particle falls through to the drawn
    // birth angles.
    if (master->GetRotateToMove() && Length(m_velocity) > 0.0f)
    {
        QUATERNION angle = m_attached ? copy->GetAttachedAng() : copy->GetAng();
        angle.TransformFw(m_velocity.Normal());
        if (m_attached)
            copy->SetAttachedAng(angle);
        else
            copy->SetAng(angle);
    }
    else
    {
        const float yaw = RangeDraw(master->GetBirthYaw());
        const float pitch = RangeDraw(master->GetBirthPitch());
        const float roll = RangeDraw(master->GetBirthRoll());
        QUATERNION angle = emitterAng * QUATERNION(yaw, pitch, roll);
        if (master->GetBirthAngsRelToActor() && carrier)
            angle = carrier->GetAng() * angle;
        if (m_attached)
            copy->SetAttachedAng(angle);
        else
            copy->SetAng(angle);
    }
    m_holdReached = false;
    m_pathRadius = RangeDraw(master->GetPathRelativeRadius());
    m_pathPhase = 360.0f * DrawFraction();
    m_pathOffset = RangeDraw(master->GetPathOffset());
    // The qualified name calls the base class Step directly, past any override in the copy's own
    // class, and it runs before the copy is activated.
    copy->ATTACHABLERESOURCE::Step();
    copy->Activate(true);
    // When colour does not change in time, Update leaves it alone, so the emitter's colour set
    // here stays.
    if (DECALRESOURCE* decal = DecalOf(copy))
        decal->SetColor(master->GetChangeColorInTime() ? m_birthColor : emitter->GetColor());
    // The box position drawn above is not on the path. An update of zero length puts the particle
    // there at once without advancing its age.
    if (master->GetEmittedBehavior() == EMITTEDBEHAVIOR_PATHFLOW)
        Update(0.0f);
}

void EMITTEDRESOURCE::Update(const float& dt)
{
    EMITTERMASTER* master = m_emitter->GetEmitterMaster();
    ACTOR* actor = m_actor.Valid() && g_scene ? g_scene->ActorGet(m_actor) : nullptr;
    ATTACHABLERESOURCE* copy = CopyOf(m_copy);
    // Without a usable copy the age is pushed past the life, so the particle reads as expired.
    if (!copy || !copy->IsAcquired())
    {
        m_age = m_life + 1.0f;
        return;
    }
    const int behavior = master->GetEmittedBehavior();
    const float frameDt = GameDt();
    // External forces.
    VECTOR3 force(0.0f, 0.0f, 0.0f);
    float distance = 0.0f;
    if (behavior == EMITTEDBEHAVIOR_DRAGFORCE || behavior == EMITTEDBEHAVIOR_MAGNETICFIELD)
    {
        const char* name = master->GetExtForceActorName().S();
        ACTOR* driver = g_scene && name && name[0] ? g_scene->ActorGet(name) : nullptr;
        if (driver && behavior == EMITTEDBEHAVIOR_DRAGFORCE)
        {
            // The driver's velocity comes from its last move over the game's frame time, not over
            // dt: 2 units in 0.5 seconds give 4. A frame time of zero counts as standing still
            // instead of dividing by zero.
            const VECTOR3 u = frameDt != 0.0f ? (driver->GetPos() - driver->m_prevPos) / frameDt
                                              : VECTOR3(0.0f, 0.0f, 0.0f);
            if (master->GetAccelerationAir() != 0.0f)
                m_velocity += m_velocity * (master->GetAccelerationAir() * frameDt);
            const VECTOR3 r = copy->GetPos() - driver->GetPos();
            distance = Length(r);
            // The offset is flipped when it points against the driver's motion, so w lies on the
            // forward side. For a driver speed of 4, a particle straight ahead or behind gets a
            // force of 4, and one square to the side about 2.83.
            const VECTOR3 w = r.Dot(u.Normal()) >= 0.0f ? r : r * -1.0f;
            force = (u.Normal() + w.Normal()) * (0.5f * Length(u));
        }
        else if (driver)
        {
            // Points from the particle to the driver, so a positive external force pulls and a
            // negative one pushes.
            force = driver->GetPos() - copy->GetPos();
            distance = Length(force);
        }
    }
    else if (behavior == EMITTEDBEHAVIOR_WAVE)
    {
        const float time = g_kernel ? g_kernel->m_gameTime : 0.0f;
        // The phase includes the particle's x in radians, so particles about 3.14 apart on x are
        // driven in opposite directions.
        force = VECTOR3(0.0f, 1.0f, 0.0f) * std::sin(time + copy->GetPos().x);
    }
    // This comparison leans on the order of the enum: a behaviour that builds a force must not be
    // placed before EMITTEDBEHAVIOR_DRAGFORCE, or its force is not turned for attached particles.
    if (m_attached && behavior >= EMITTEDBEHAVIOR_DRAGFORCE)
        if (ACTOR* carrier = m_emitter->GetActor())
            force = carrier->TransformWorldVector(force);
    const float most = master->GetExtDistanceMax();
    const float least = master->GetExtDistanceMin();
    if (behavior == EMITTEDBEHAVIOR_DRAGFORCE)
    {
        // Full force inside the minimum distance, none beyond the maximum and a linear fade
        // between. With limits 2 and 10, a distance of 4 gives (10 - 4) / (10 - 2) = 0.75 of it.
        if (distance > most)
            force = VECTOR3(0.0f, 0.0f, 0.0f);
        else if (distance < least)
            force = force * master->GetExtForce();
        else
            force = force * (master->GetExtForce() * (most - distance) / (most - least));
        m_velocity += force * dt;
        const float limit = Length(force);
        // The speed is capped at the length of the faded force: 10 against a force of 4 becomes 4.
        // As the limit is at least zero, a zero velocity does not reach Normal.
        if (Length(m_velocity) > limit)
            m_velocity = m_velocity.Normal() * limit;
    }
    else if (behavior == EMITTEDBEHAVIOR_MAGNETICFIELD)
    {
        // The same fade as for drag, but on a unit vector, so the distance counts only through the
        // fade. Equal limits give no force in the last branch instead of a division by zero.
        if (distance > most)
            force = VECTOR3(0.0f, 0.0f, 0.0f);
        else if (distance < least)
            force = force.Normal() * master->GetExtForce();
        else
            force = most != least
                        ? force.Normal() * ((most - distance) / (most - least) * master->GetExtForce())
                        : VECTOR3(0.0f, 0.0f, 0.0f);
        m_velocity += force * dt;
    }
    else if (behavior == EMITTEDBEHAVIOR_WAVE)
        m_velocity += force * (master->GetExtForce() * dt);

    // Stays 1 until the path lookup fills it in, so that the size adjustment below is neutral
    // without a path.
    float pathRadius = 1.0f;
    const VECTOR3 spin = master->GetAngSpd();
    if (behavior != EMITTEDBEHAVIOR_PATHFLOW)
    {
        if (!m_attached)
        {
            // The emitter's scale stretches the motion axis by axis, so at scale 2 the same
            // velocity covers twice the distance.
            const VECTOR3 move = Scaled(m_velocity * dt, m_emitter->GetScale());
            VECTOR3 target = copy->GetPos() + move;
            // Both the target and the velocity are passed by pointer, so the collision can change
            // them before the position is written. Attached particles do not take this test.
            if (master->GetSceneBounce() && g_scene)
                g_scene->SceneParticleCollide(&target, &m_velocity, master->GetSceneBounceFactor(), 1, 0);
            copy->SetPos(target);
        }
        else
        {
            m_localPos += Scaled(m_velocity * dt, m_emitter->GetAttachedScale());
            copy->SetAttachedPos(m_localPos + m_emitter->GetAttachedPos());
        }
        QUATERNION angle = m_attached ? copy->GetAttachedAng() : copy->GetAng();
        angle.ApplyRotation(QUATERNION(spin.x * dt, spin.y * dt, spin.z * dt));
        if (m_attached)
            copy->SetAttachedAng(angle);
        else
            copy->SetAng(angle);
        // Added after the move, so the master's constant force shows in the position from the next
        // update on. Path particles do not receive it.
        m_velocity += master->GetForce() * dt;
    }
    else
    {
        // The path is looked up on first need and kept on the master, which all its particles
        // share. A failed lookup leaves it null and is tried again at the next update.
        if (!master->m_pathMaster && g_PATHManager)
            master->m_pathMaster =
                dynamic_cast<PATHMASTER*>(g_PATHManager->GetMaster(master->GetPathName().S()));
        PATHMASTER* path = master->m_pathMaster;
        if (!path)
            // The particle ages all the same, so that its emitter empties and lets go.
            LOG::e("%s error loading path %s!", master->GetName().S(),
                   master->GetPathName().S() ? master->GetPathName().S() : "");
        VECTOR3 position(0.0f, 0.0f, 0.0f), direction(0.0f, 0.0f, 1.0f), up(0.0f, 1.0f, 0.0f);
        float angleOnPath = 0.0f;
        // The place on the path is the drawn offset plus the lived share of the life: offset 0.1,
        // age 1 and life 4 give 0.35. A life of zero leaves the offset alone.
        if (path && path->GetInfoAtDistance(m_pathOffset + (m_life > 0.0f ? m_age / m_life : 0.0f), &position,
                                            &direction, &up, &pathRadius, &angleOnPath))
        {
            direction = direction.Normal();
            up = up.Normal();
            // Removes the part of up that runs along the path, leaving it square to the direction.
            // Side is given the same length, so theta sweeps a circle rather than an ellipse.
            up = up - direction * direction.Dot(up);
            VECTOR3 side = up.Cross(direction).Normal() * Length(up);
            const float theta = (angleOnPath + m_pathPhase) * DEGREES_TO_RADIANS;
            const VECTOR3 offset =
                up * std::cos(theta) + side * std::sin(theta) + direction * direction.Dot(up);
            const VECTOR3 placed = position + offset * (m_pathRadius * pathRadius);
            if (m_attached)
                copy->SetAttachedPos(placed);
            else
                copy->SetPos(placed);
            const float retime = master->GetPathRetimeFactor();
            QUATERNION angle = m_attached ? copy->GetAttachedAng() : copy->GetAng();
            angle.ApplyRotation(QUATERNION(spin.x * dt * retime, spin.y * dt * retime, spin.z * dt * retime));
            if (m_attached)
                copy->SetAttachedAng(angle);
            else
                copy->SetAng(angle);
        }
    }
    if (m_acceleration != 0.0f && master->GetAccelTime() > 0.0f && m_age <= master->GetAccelTime())
    {
        // Only the length of the velocity changes, not its heading. When braking reaches zero the
        // acceleration is cleared, so the particle does not fly backwards: speed 3 with -10 over
        // 0.5 seconds would be -2 and becomes 0.
        float speed = Length(m_velocity) + dt * m_acceleration * m_accelerationFactor;
        if (speed <= 0.0f)
        {
            speed = 0.0f;
            m_acceleration = 0.0f;
        }
        m_velocity = m_velocity.Normal() * speed;
    }

    // Size, alpha, colour and blink.
    float size, alpha, blink;
    RGBCOLOR colour;
    if (master->GetUseMidlife())
    {
        // Three legs: birth to mid, a hold at the mid values, then mid to death. The hold is the
        // last branch because it also catches the first update past m_midLife, before
        // m_holdReached is set.
        if (m_age < m_midLife)
        {
            const float t = m_midLife > 0.0f ? m_age / m_midLife : 1.0f;
            size = Blend(m_birthSize, m_midSize, t);
            alpha = Blend(m_birthAlpha, m_midAlpha, t);
            blink = Blend(m_birthBlink, m_midBlink, t);
            colour = BlendColor(m_birthColor, m_midColor, t);
        }
        else if (m_holdReached && m_midDuration <= 0.0f)
        {
            const float span = m_life - m_midLife;
            const float t = span > 0.0f ? (m_age - m_midLife) / span : 1.0f;
            size = Blend(m_midSize, m_deathSize, t);
            alpha = Blend(m_midAlpha, m_deathAlpha, t);
            blink = Blend(m_midBlink, m_deathBlink, t);
            colour = BlendColor(m_midColor, m_deathColor, t);
        }
        else
        {
            m_holdReached = true;
            m_midDuration -= dt * master->GetPathRetimeFactor();
            size = m_midSize;
            alpha = m_midAlpha;
            blink = m_midBlink;
            colour = m_midColor;
            // Moves the mid point along with the age, so the death leg starts where the hold ended
            // and does not jump. With life 4, a hold last run at age 1.5 and age now 2, t is 0.5 /
            // 2.5 = 0.2.
            m_midLife = m_age;
        }
    }
    else
    {
        // A life of zero goes straight to the death values.
        const float t = m_life > 0.0f ? m_age / m_life : 1.0f;
        size = Blend(m_birthSize, m_deathSize, t);
        alpha = Blend(m_birthAlpha, m_deathAlpha, t);
        blink = Blend(m_birthBlink, m_deathBlink, t);
        colour = BlendColor(m_birthColor, m_deathColor, t);
    }
    if (master->GetChangeColorInTime())
        if (DECALRESOURCE* decal = DecalOf(copy))
            decal->SetColor(colour);
    if (behavior == EMITTEDBEHAVIOR_PATHFLOW)
    {
        size *= master->GetPathScaleFactor();
        if (master->GetPathAdjustSize())
            size *= pathRadius;
        if (master->GetPathOpacity())
        {
            const VECTOR3 r = master->GetPathOpacityRange();
            const float f = m_life > 0.0f ? m_age / m_life : 1.0f;
            // Hidden before r.x, then fading in up to r.y: with 0.2 and 0.4, a share of 0.3 gives
            // half the alpha. Equal bounds do not reach the division.
            if (f < r.x)
                alpha = 0.0f;
            else if (f < r.y)
                alpha *= (f - r.x) / (r.y - r.x);
            else if (f >= r.z && f < 1.0f)
                alpha *= (f - r.z) / (1.0f - r.z);
        }
    }
    if (blink > 0.0f)
    {
        // Drawn anew at each update: blink 0.4 with a fraction of 0.5 gives 0.8. The floor of
        // 0.001 keeps a strong blink from taking the alpha to zero.
        float flicker = 1.0f - blink * DrawFraction();
        flicker = flicker < 0.001f ? 0.001f : (flicker > 1.0f ? 1.0f : flicker);
        alpha *= flicker;
    }
    // Scale and opacity are rebuilt from the emitter or actor each time, not multiplied onto the
    // last values, so nothing accumulates.
    if (!m_attached)
    {
        copy->SetScale(m_emitter->GetScale() * size);
        SetCopyOpacity(copy, alpha * m_emitter->GetOpacity());
    }
    else if (actor)
    {
        copy->SetAttachedScale(actor->GetScale() * size);
        copy->m_attachedOpacity = alpha;
    }
    else
    {
        copy->SetAttachedScale(m_emitter->GetAttachedScale() * size);
        copy->m_attachedOpacity = alpha * m_emitter->m_attachedOpacity;
    }
    // Comes after the spin and acceleration, so the copy ends up facing along its final velocity.
    if (master->GetRotateToMove() && Length(m_velocity) > 0.0f)
    {
        QUATERNION angle = m_attached ? copy->GetAttachedAng() : copy->GetAng();
        angle.TransformFw(m_velocity.Normal());
        if (m_attached)
            copy->SetAttachedAng(angle);
        else
            copy->SetAng(angle);
    }
    // The age moves last, so everything above used one and the same age. On a path the retime
    // factor scales ageing as well: a factor of 2 halves the time the particle takes to reach its
    // life.
    m_age += behavior == EMITTEDBEHAVIOR_PATHFLOW ? dt * master->GetPathRetimeFactor() : dt;
}
