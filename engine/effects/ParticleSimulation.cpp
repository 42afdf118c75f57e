// The particle systems' simulation: the master's emission step over its copies, the birth of particles from
// the attributes, the integration step, the key interpolation and the flip-book cells.
#include <cmath>
#include <type_traits>

#include "actors/Actor.h"
#include "app/Kernel.h"
#include "effects/ParticleEmitter.h"
#include "effects/RangeDraw.h"
#include "physics/PhysicField.h"
#include "scene/Scene.h"

namespace
{
float Length(const VECTOR3& v)
{
    return std::sqrt(v.Dot(v));
}

// Clamps to 0 to 255 and truncates, so 0.5 gives 127. The negated test also sends NaN to 0, which
// keeps it away from the cast.
uint8_t ToByte(float value)
{
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

// The offset and scale of a flip-book frame.
void SetCell(PARTICLE3STATE& state, float frame, const PARTICLEEMITTERMASTER& master)
{
    // Frames run along a row first: with 4 columns, frame 6 falls in row 1, column 2. A column
    // count of 0 avoids the division and leaves everything in row 0.
    const float columns = master.GetColumns();
    const float row = columns != 0.0f ? std::floor(frame / columns) : 0.0f;
    const float column = frame - std::floor(row * columns);
    state.m_texOffset = VECTOR2(master.GetCellWidth() * column, master.GetCellHeight() * row);
    state.m_texScale = VECTOR2(master.GetCellWidth(), master.GetCellHeight());
}

// Brings a coordinate into 0 to 1 by whole steps: -0.25 becomes 0.75 and 2.25 becomes 0.25.
// Exactly 1 is kept and not folded to 0, so a far edge stays a far edge.
float Wrap(float u)
{
    if (u < 0.0f)
        return u + std::ceil(-u);
    if (u > 1.0f)
        return u - std::floor(u);
    return u;
}
} // namespace

// The multiplier scales only the packed alpha; m_color.w keeps its own value. The multiplier is
// stored so that ApplyKeys can tell when the copy's opacity has changed and the colour must be
// packed again.
void PARTICLE3STATE::Pack(float opacityMultiplier)
{
    m_opacityMultiplier = opacityMultiplier;
    m_packedColor = static_cast<uint32_t>(ToByte(m_color.x)) << 24 |
                    static_cast<uint32_t>(ToByte(m_color.y)) << 16 |
                    static_cast<uint32_t>(ToByte(m_color.z)) << 8 | ToByte(m_color.w * opacityMultiplier);
}

// Prepares the segment that leads to one key: where it starts, how far each value travels and one
// over its duration. A null previous target means the particle's first segment, which starts from
// its birth values. The caller must have set target->m_keyIndex already, since it decides whether
// a previous key may be used.
void FillFrameTarget(PARTICLE3FRAMETARGET* target, const PARTICLE3FRAMETARGET* previous,
                     const PARTICLE3KEYFFRAME* key, const PARTICLE3KEYFFRAME* previousKey,
                     const PARTICLE3STATE* birth)
{
    const VECTOR4 birthValues = birth->m_color;
    const VECTOR2 birthScale = birth->m_size;
    // The values the previous segment ends on. They are also the default goal, so a channel with
    // no flag set on this key stays constant through the segment.
    const VECTOR4 ended = previous ? previous->m_start + previous->m_delta : birthValues;
    const VECTOR2 endedScale = previous ? previous->m_startScale + previous->m_scaleDelta : birthScale;
    const bool fromPreviousKey = previousKey && target->m_keyIndex > 0;
    const uint32_t flags = key->m_flags;
    float values[4] = {ended.x, ended.y, ended.z, ended.w};
    const float birthArray[4] = {birthValues.x, birthValues.y, birthValues.z, birthValues.w};
    for (int c = 0; c < 3; ++c)
    {
        // The flags are tried in order, and the first one set wins: the key's value as it is,
        // times the birth value, or times the previous key's value. The last uses the number
        // stored in that key, not the value the particle reached, and falls back to birth on the
        // first key.
        if (flags & KEYFLAG_COLOR)
            values[c] = key->m_color[c];
        else if (flags & KEYFLAG_COLORBIRTH)
            values[c] = key->m_color[c] * birthArray[c];
        else if (flags & KEYFLAG_COLORPREVIOUS)
            values[c] = key->m_color[c] * (fromPreviousKey ? previousKey->m_color[c] : birthArray[c]);
    }
    if (flags & KEYFLAG_OPACITY)
        values[3] = key->m_opacity;
    else if (flags & KEYFLAG_OPACITYBIRTH)
        values[3] = key->m_opacity * birthArray[3];
    else if (flags & KEYFLAG_OPACITYPREVIOUS)
        values[3] = key->m_opacity * (fromPreviousKey ? previousKey->m_opacity : birthArray[3]);
    float scale[2] = {endedScale.x, endedScale.y};
    const float birthScaleArray[2] = {birthScale.x, birthScale.y};
    for (int c = 0; c < 2; ++c)
    {
        if (flags & KEYFLAG_SCALE)
            scale[c] = key->m_scale[c];
        else if (flags & KEYFLAG_SCALEBIRTH)
            scale[c] = key->m_scale[c] * birthScaleArray[c];
        else if (flags & KEYFLAG_SCALEPREVIOUS)
            scale[c] = key->m_scale[c] * (fromPreviousKey ? previousKey->m_scale[c] : birthScaleArray[c]);
    }
    const VECTOR4 goal(values[0], values[1], values[2], values[3]);
    const VECTOR2 goalScale(scale[0], scale[1]);
    float duration;
    if (previous && previousKey)
    {
        // Age keeps running across segments, so a later segment records the time it begins. Keys
        // at 1 and 3 give a start of 1, a duration of 2 and an inverse of 0.5, and age 2 is then
        // halfway.
        target->m_segmentStart = previousKey->m_time;
        duration = key->m_time - previousKey->m_time;
        target->m_start = ended;
        target->m_startScale = endedScale;
    }
    else
    {
        target->m_age = 0.0f;
        target->m_segmentStart = 0.0f;
        duration = key->m_time;
        target->m_start = birthValues;
        target->m_startScale = birthScale;
    }
    target->m_delta = VECTOR4(goal.x - target->m_start.x, goal.y - target->m_start.y,
                              goal.z - target->m_start.z, goal.w - target->m_start.w);
    target->m_scaleDelta =
        VECTOR2(goalScale.x - target->m_startScale.x, goalScale.y - target->m_startScale.y);
    // Keys at the same time give an inverse of 0 instead of a division by zero; the interpolation
    // factor is then 0 and the start values are shown.
    target->m_inverseDuration = duration > 0.0f ? 1.0f / duration : 0.0f;
}

void GetEmitterPos(VECTOR3* out, PARTICLEEMITTERSHAPE shape, const VECTOR3& size)
{
    switch (shape)
    {
    case PARTICLEEMITTERSHAPE_BOX:
    {
        // Each component a draw in [-size, size], halved; z, then y, then x.
        const float z = size.z > 0.0f ? RangeDraw(VECTOR2(-size.z, size.z)) : -size.z;
        // An axis of size 0 takes no draw, so flattening the box also shifts the random values
        // that later attributes receive. A size of 4 ends as -2 to 2 after the halving: the size
        // is the full width.
        const float y = size.y > 0.0f ? RangeDraw(VECTOR2(-size.y, size.y)) : -size.y;
        const float x = size.x > 0.0f ? RangeDraw(VECTOR2(-size.x, size.x)) : -size.x;
        *out = VECTOR3(x * 0.5f, y * 0.5f, z * 0.5f);
        break;
    }
    case PARTICLEEMITTERSHAPE_SPHERE:
    case PARTICLEEMITTERSHAPE_XZRING:
    {
        // All three components are drawn even for the ring, which then drops y, so both shapes use
        // up the same number of draws.
        const float dx = RangeDraw(VECTOR2(-1.0f, 1.0f));
        const float dy = RangeDraw(VECTOR2(-1.0f, 1.0f));
        const float dz = RangeDraw(VECTOR2(-1.0f, 1.0f));
        VECTOR3 direction(dx, shape == PARTICLEEMITTERSHAPE_XZRING ? 0.0f : dy, dz);
        direction = direction.Normal();
        // For these shapes size.x is the inner radius and size.y the outer one. When the outer is
        // not larger, the radius is fixed at size.x and no draw is taken.
        const float radius = size.y > size.x ? RangeDraw(VECTOR2(size.x, size.y)) : size.x;
        *out = direction * radius;
        break;
    }
    // Leaves *out untouched, so the caller has to initialise it, as CreateParticles does.
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Emission step

void PARTICLEEMITTERMASTER::Step()
{
    // Each copy goes through the same sequence: work out how many particles are due, advance the
    // existing ones, then create the new ones. Pending key changes are rebuilt first, because the
    // update reads the keys.
    if (m_rebuildKeys)
        RebuildKeys();
    const float dt = g_kernel ? g_kernel->m_gameDt : 0.0f;
    PHYSICFIELD* const* fields =
        g_PARTICLEEMITTERManager ? g_PARTICLEEMITTERManager->GetForceFields() : nullptr;
    const int fieldCount = g_PARTICLEEMITTERManager ? g_PARTICLEEMITTERManager->GetForceFieldCount() : 0;
    RESOURCE* next = nullptr;
    for (RESOURCE* resource = GetFirstUsedCopy(); resource; resource = next)
    {
        // Taken before the copy is handled, because Release below may take the copy off the list
        // being walked.
        next = resource->GetNextCopy();
        PARTICLEEMITTERRESOURCE* copy = static_cast<PARTICLEEMITTERRESOURCE*>(resource);
        if ((!copy->IsActive() && copy->m_sourceCount <= 0) || !copy->m_built)
            continue;
        // A stopping copy is released only after its last particle has died, so the particles
        // already in flight finish their lives.
        if (copy->m_stopping && copy->m_liveCount <= 0)
        {
            copy->m_stopping = false;
            copy->Release();
            continue;
        }
        float stepTime = dt;
        float presimulation = 0.0f;
        // This counter runs down, not up, while the copy emits, and the extra time is added on the
        // step that finds it at 1. With m_simulateTime 2, a dt of 0.5 and a rate of 10, that step
        // is due 25 particles, which CreateParticles spreads 0.08 apart.
        if (copy->m_stepsSinceActivation == 1 && m_simulateTime > 0.0f && copy->m_emitting)
        {
            presimulation = m_simulateTime;
            stepTime = dt + m_simulateTime;
        }
        const float rate = RangeDraw(m_rateRange);
        float n = stepTime * rate;
        if (copy->IsActive() && copy->m_emitting && GetEmittAllAtOnce() && m_particleCount > 0)
        {
            // The whole count falls due in one step, and clearing the presimulation time makes the
            // stagger 0, so the burst is born together.
            n = static_cast<float>(m_particleCount);
            presimulation = 0.0f;
        }
        if (!copy->m_emitting)
            n = 0.0f;
        // Keeps the fraction between steps so that low rates still emit. At 0.4 a step the sum
        // goes 0.4, 0.8, 1.2; the third step emits one particle and carries 0.2 on.
        copy->m_accumulator += n;
        int count = static_cast<int>(std::floor(copy->m_accumulator));
        if (copy->m_emitting)
            --copy->m_stepsSinceActivation;
        if (m_particleCount > 0)
        {
            // m_particleCount caps the total ever emitted, not the number alive: deaths do not
            // lower m_emittedTotal, so they make no room for more.
            const int left = m_particleCount - copy->m_emittedTotal;
            count = count < left ? count : left;
            if (count < 0)
                count = 0;
        }
        if (m_particleLimit > 0 && m_particleCount <= 0)
            count = 1;
        if (m_particleTimer > 0.0f)
        {
            // Tested before the clock advances, so the step that crosses the limit still emits.
            // With a timer of 1 and steps of 0.4, the clock reads 0, 0.4, 0.8 and then 1.2, where
            // emission stops.
            if (copy->m_emissionClock > m_particleTimer)
                count = 0;
            copy->m_emissionClock += stepTime;
        }
        // Source points override every count worked out above, the timer included: one particle is
        // requested for each source entry.
        if (copy->m_sourceCount > 0)
            count = copy->m_sourceCount;
        copy->m_accumulator -= static_cast<float>(count);
        // Updating before creating frees the slots of particles that die now for this step's
        // births, and keeps newborns from also being moved by the full step.
        UpdateParticles(copy, fields, fieldCount, stepTime);
        // The test also guards the division that works out the stagger.
        if (count > 0)
            CreateParticles(copy, presimulation, presimulation / static_cast<float>(count), count);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// One particle's step

namespace
{
// The key interpolation of one particle (keys in use above 0).
void ApplyKeys(const PARTICLEEMITTERMASTER& master, PARTICLEEMITTERRESOURCE& copy, PARTICLE3STATE& state,
               const PARTICLE3STATE& previousState, PARTICLE3FRAMETARGET& target, const PARTICLE3STATE& birth,
               float dt)
{
    const int keys = master.GetKeyFrames();
    // A negative index means that no segment has been filled yet, so the first one is built from
    // the birth state to key 0.
    if (target.m_keyIndex < 0)
    {
        target.m_keyIndex = 0;
        FillFrameTarget(&target, nullptr, &master.GetKey(0), nullptr, &birth);
    }
    // A loop and not a single test, because a long step can pass several keys. Each one is filled
    // in turn, so every segment starts where the one before it ended.
    while (target.m_age > master.GetKey(target.m_keyIndex).m_time)
    {
        ++target.m_keyIndex;
        const PARTICLE3FRAMETARGET old = target;
        if (target.m_keyIndex >= keys)
        {
            target.m_keyIndex = keys - 1;
            const PARTICLE3KEYFFRAME& last = master.GetKey(keys - 1);
            // Stepping back by dt lets the addition at the end land exactly on the last key's
            // time. The refilled segment starts at the goal already reached, so its delta is zero
            // up to rounding and the particle holds the last key's values.
            target.m_age = last.m_time - dt;
            // The last key filled again; a single key stands as its own previous key.
            FillFrameTarget(&target, &old, &last, &master.GetKey(keys > 1 ? keys - 2 : 0), &birth);
            break;
        }
        FillFrameTarget(&target, &old, &master.GetKey(target.m_keyIndex),
                        &master.GetKey(target.m_keyIndex - 1), &birth);
    }
    const float u = (target.m_age - target.m_segmentStart) * target.m_inverseDuration;
    state.m_color = target.m_start + u * target.m_delta;
    state.m_size = target.m_startScale + u * target.m_scaleDelta;
    const float opacity = copy.GetOpacity();
    const VECTOR4& before = previousState.m_color;
    // Packs only when the colour or the copy's opacity has changed. The comparison works because
    // AdvanceParticle copied the old colour into previousState just before this call.
    if (state.m_opacityMultiplier != opacity || state.m_color.x != before.x || state.m_color.y != before.y ||
        state.m_color.z != before.z || state.m_color.w != before.w)
        state.Pack(opacity);
    target.m_age += dt;
}

// What one update reads of the master and the copy, taken once for all the copy's particles.
struct STEPRULES
{
    VECTOR3 m_gravity;
    float m_airResistance;
    bool m_centreForce;
    VECTOR3 m_centre;
    // False when there is no scene, which is what lets AdvanceParticle use g_scene without testing
    // it.
    bool m_collide;
    float m_friction;
    bool m_animate;
    float m_cycle;
    float m_frameValue;
    float m_framesPerSecond;
    bool m_keys;
    bool m_keepPrevious;

    // Members are initialised in the order they are declared, and m_keepPrevious reads m_keys, so
    // m_keys has to stay declared before it.
    STEPRULES(const PARTICLEEMITTERMASTER& master, const PARTICLEEMITTERRESOURCE& copy)
        : m_gravity(master.GetGravity()), m_airResistance(master.GetAirResistance()),
          m_centreForce(master.GetBirthForceType() == PARTICLEFORCE_CENTER), m_centre(copy.GetPos()),
          m_collide(master.GetSceneCollision() && g_scene), m_friction(master.GetSceneCollisionFriction()),
          m_animate(!master.GetUseSourceUV() && master.GetFlipbookType() == FLIPBOOK_ANIMATION),
          m_cycle(master.GetCycleTime()), m_frameValue(master.GetFrameValue()),
          m_framesPerSecond(master.GetFramesPerSecond()), m_keys(master.GetKeyFrames() > 0),
          m_keepPrevious(m_keys || master.GetParticleType() == PARTICLETYPE_DECAL ||
                         master.GetParticleType() == PARTICLETYPE_CAMERADECAL)
    {
    }

    // Whether a particle's step is its motion alone: no previous state, keys, fields, collision or flip-book.
    bool MotionOnly(int fieldCount) const
    {
        return !m_keepPrevious && !m_keys && fieldCount <= 0 && !m_collide && !m_animate;
    }
};

// Steps 2 to 12 of a live particle's update: keys, life, the force fields given (none at birth), gravity,
// birth force, air resistance, rotation, motion, scene collision and flip-book. MOTIONONLY builds the step of
// a system whose rules say it is motion alone (STEPRULES::MotionOnly), without the tests of the other stages.
template <bool MOTIONONLY>
[[gnu::always_inline]] inline void
AdvanceParticle(const STEPRULES& rules, const PARTICLEEMITTERMASTER& master, PARTICLEEMITTERRESOURCE& copy,
                PARTICLE3STATE& state, PARTICLE3STATE& previousState, PARTICLE3FRAMETARGET& target,
                const PARTICLE3STATE& birth, float dt, PHYSICFIELD* const* fields, int fieldCount)
{
    // The previous state is read for its position (the motion of Decal and CameraDecal quads) and its colour
    // (the packed colour's refresh under keys) only, so those are what is carried over, when they are read.
    if (!MOTIONONLY && rules.m_keepPrevious)
    {
        previousState.m_position = state.m_position;
        previousState.m_color = state.m_color;
    }
    if (!MOTIONONLY && rules.m_keys)
        ApplyKeys(master, copy, state, previousState, target, birth, dt);
    state.m_life -= dt;
    const float mass = state.m_mass;
    // Gravity and the birth force are multiplied by mass and later divided by it, so they
    // accelerate light and heavy particles alike. Air resistance is not, so it slows heavy ones
    // less.
    VECTOR3 force = rules.m_gravity * mass;
    if (!MOTIONONLY && fieldCount > 0)
    {
        // The fields' sum first, then gravity added to it.
        VECTOR3 pulls(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < fieldCount; ++i)
        {
            VECTOR3 pull(0.0f, 0.0f, 0.0f);
            fields[i]->GetForceForOject(state.m_position, mass, &pull, true);
            pulls += pull;
        }
        force = pulls + force;
    }
    // Life counts down, so the birth force acts early on, until the remaining life drops to
    // m_birthForceEnd.
    if (state.m_life > state.m_birthForceEnd)
    {
        if (!rules.m_centreForce)
            force += state.m_birthForce * mass;
        else
            force += (state.m_position - rules.m_centre).Normal() * (state.m_birthForce.x * mass);
    }
    VECTOR3 velocity = state.m_velocity;
    force += velocity.Normal() * -rules.m_airResistance;
    state.m_yaw += state.m_yawSpeed * dt;
    state.m_yRot += state.m_yRotSpeed * dt;
    state.m_xRot += state.m_xRotSpeed * dt;
    VECTOR3 position = state.m_position + velocity * dt;
    // A particle of mass 0 skips the forces altogether and drifts at its birth velocity; the test
    // also prevents a division by zero.
    if (mass != 0.0f)
    {
        const VECTOR3 dv = force * (dt / mass);
        velocity += dv;
        // Adds half the velocity change, which is exact for a constant force. From rest, with an
        // acceleration of 10 and a dt of 0.1, dv is 1 and the particle moves 0.05.
        position += dv * (0.5f * dt);
    }
    state.m_position = position;
    state.m_velocity = velocity;
    state.m_force = VECTOR3(0.0f, 0.0f, 0.0f);
    // Runs after the new position and velocity are stored, because it is handed pointers to both.
    if (!MOTIONONLY && rules.m_collide)
        g_scene->SceneParticleCollide(&state.m_position, &state.m_velocity, rules.m_friction, 1, 0);
    if (!MOTIONONLY && rules.m_animate)
    {
        // A flip-book without a cycle (0 frames a second) holds its first frame.
        const float frame = rules.m_cycle > 0.0f
                                ? rules.m_frameValue - std::floor(std::fmod(state.m_life, rules.m_cycle) *
                                                                  rules.m_framesPerSecond)
                                : 0.0f;
        SetCell(state, frame, master);
    }
}
} // namespace

// The fields of the list push the particles only when the master feels force fields.
void PARTICLEEMITTERMASTER::UpdateParticles(PARTICLEEMITTERRESOURCE* copy, PHYSICFIELD* const* fields,
                                            int fieldCount, float dt)
{
    const STEPRULES rules(*this, *copy);
    if (!GetForceFields() || !fields)
        fieldCount = 0;
    // The slots' walk, built for motion alone or for every stage, chosen once for the system.
    auto walk = [&](auto motionOnly)
    {
        // Copied before the loop because deaths lower m_liveCount on the way; testing against the
        // shrinking count would end the walk before the last live slots.
        const int live = copy->m_liveCount;
        int seen = 0;
        for (int slot = 0; slot < copy->m_slotCount && seen < live; ++slot)
        {
            PARTICLE3STATE& state = copy->m_states[slot];
            if (!state.m_alive)
                continue;
            ++seen;
            // A particle that cannot last the whole step dies now instead of ending with a
            // negative life; one with exactly dt left survives at 0. Its slot joins the back of
            // the free queue, and CreateParticles takes from the front, so the slot freed longest
            // ago is reused first.
            if (state.m_life < dt)
            {
                state.m_alive = false;
                state.m_life = -1.0f;
                copy->m_freeSlots.push_back(slot);
                --copy->m_liveCount;
                continue;
            }
            AdvanceParticle<decltype(motionOnly)::value>(rules, *this, *copy, state,
                                                         copy->m_previousStates[slot], copy->m_targets[slot],
                                                         copy->m_birthStates[slot], dt, fields, fieldCount);
        }
    };
    if (rules.MotionOnly(fieldCount))
        walk(std::true_type());
    else
        walk(std::false_type());
}

// ---------------------------------------------------------------------------------------------------------------
// Birth

void PARTICLEEMITTERMASTER::CreateParticles(PARTICLEEMITTERRESOURCE* copy, float, float stagger, int count)
{
    const VECTOR3 axis =
        m_birthAxis == PARTICLEDIRECTION_FW ? VECTOR3(0.0f, 0.0f, 1.0f) : VECTOR3(0.0f, 1.0f, 0.0f);
    const VECTOR3 emitterPos = copy->GetPos();
    const MATRIX4 rotation = copy->GetAng().GetTransformationMatrix();
    const VECTOR3 scale = copy->GetScale();
    VECTOR3 shapeSize = m_emitterSize;
    VECTOR2 sizeRange = m_birthSizeRange;
    if (GetRelativeScale())
    {
        if (m_emitterShape == PARTICLEEMITTERSHAPE_BOX)
            shapeSize = VECTOR3(shapeSize.x * scale.x, shapeSize.y * scale.y, shapeSize.z * scale.z);
        else
            shapeSize = shapeSize * scale.x;
        const float length = Length(scale);
        sizeRange = VECTOR2(sizeRange.x * length, sizeRange.y * length);
    }
    // Subtracted from the birth position below and added again when quads are drawn, so the
    // particles of a relative system follow their copy.
    const VECTOR3 origin = GetRelative() ? copy->GetRelativeOrigin() : VECTOR3(0.0f, 0.0f, 0.0f);
    const float opacity = copy->GetOpacity();
    const STEPRULES rules(*this, *copy);
    int created = 0;
    for (int k = 0; k < count; ++k)
    {
        int slot;
        // Freed slots are reused before untouched ones. When both run out the loop ends early, and
        // those births are lost, since Step has already taken the full count off the accumulator.
        if (!copy->m_freeSlots.empty())
        {
            slot = copy->m_freeSlots.front();
            copy->m_freeSlots.pop_front();
        }
        else
        {
            if (copy->m_slotsUsed >= copy->m_slotCount)
                break;
            slot = copy->m_slotsUsed++;
        }
        PARTICLE3STATE& state = copy->m_states[slot];
        state = PARTICLE3STATE();
        state.m_color.w = RangeDraw(m_birthOpacity);
        // One fraction serves all three channels, so the colour lies on the straight line between
        // start and end: from (1, 0, 0) to (0, 0, 1), 0.25 gives (0.75, 0, 0.25).
        const float t = DrawFraction();
        state.m_color.x = m_birthColorStartF[0] + (m_birthColorEndF[0] - m_birthColorStartF[0]) * t;
        state.m_color.y = m_birthColorStartF[1] + (m_birthColorEndF[1] - m_birthColorStartF[1]) * t;
        state.m_color.z = m_birthColorStartF[2] + (m_birthColorEndF[2] - m_birthColorStartF[2]) * t;
        state.m_life = RangeDraw(m_lifeRange);
        state.m_mass = RangeDraw(m_massRange);
        state.Pack(opacity);
        state.m_alive = true;
        state.m_force = VECTOR3(0.0f, 0.0f, 0.0f);
        const bool fromSource = copy->m_sourceCount > 0 && copy->m_sourcePositions;
        // The cursor is a float cut down to an index, so a step of 0.5 uses each entry twice. The
        // index is kept from before the cursor moves, so the UV read further down belongs to the
        // same entry as the position.
        const int source = fromSource ? static_cast<int>(copy->m_sourceCursor) : 0;
        if (fromSource)
        {
            // Source positions are used as they stand, without the emitter's shape, offset, scale
            // or rotation.
            state.m_position = copy->m_sourcePositions[source];
            const float advanced = copy->m_sourceCursor + copy->m_sourceStep;
            const float end = static_cast<float>(copy->m_sourceCount);
            copy->m_sourceCursor = advanced < end ? advanced : end;
        }
        else
        {
            VECTOR3 p(0.0f, 0.0f, 0.0f);
            GetEmitterPos(&p, static_cast<PARTICLEEMITTERSHAPE>(m_emitterShape), shapeSize);
            p = p + m_positionOffset;
            p = VECTOR3(p.x * scale.x, p.y * scale.y, p.z * scale.z);
            p = p * rotation;
            state.m_position = p + emitterPos - origin;
        }
        const float size = RangeDraw(sizeRange);
        // A single draw fills both components, so particles are born square; only keys can change
        // the proportions later.
        state.m_size = VECTOR2(size, size);
        const float speed = RangeDraw(m_birthSpeedRange);
        const float coneX = RangeDraw(m_birthAxisConeX);
        const float coneY = RangeDraw(m_birthAxisConeY);
        VECTOR3 velocity = axis * speed;
        // The first turn tilts the velocity off the axis and the second swings it round that axis,
        // which spreads the births over a cone. Two zero angles skip the matrices, though their
        // draws have already been taken.
        if (coneX != 0.0f || coneY != 0.0f)
        {
            MATRIX4 turn;
            turn.SetRotation(coneX, VECTOR3(1.0f, 0.0f, 0.0f));
            velocity = velocity * turn;
            turn.SetRotation(coneY, axis);
            velocity = velocity * turn;
        }
        state.m_velocity = velocity * rotation;
        const float force = RangeDraw(m_birthForce);
        // The birth type stores a vector in world space. Otherwise the bare strength goes into x,
        // where the centre force of AdvanceParticle looks for it.
        if (m_birthForceType == PARTICLEFORCE_BIRTH)
            state.m_birthForce = (axis * force) * rotation;
        else
            state.m_birthForce = VECTOR3(force, 0.0f, 0.0f);
        // A force time of 2 on a life of 5 gives 3, so the force acts while more than 3 remains. A
        // time longer than the life gives a negative end, and the force lasts until death.
        state.m_birthForceEnd = state.m_life - RangeDraw(m_birthForceTime);
        state.m_yaw = RangeDraw(m_birthYaw);
        state.m_yawSpeed = RangeDraw(m_birthYawSpeed);
        state.m_yRot = RangeDraw(m_birthYrot);
        state.m_yRotSpeed = RangeDraw(m_birthYrotSpeed);
        state.m_xRot = RangeDraw(m_birthXrot);
        state.m_xRotSpeed = RangeDraw(m_birthXrotSpeed);
        if (GetUseSourceUV() && fromSource && copy->m_sourceUVs)
        {
            const VECTOR2& uv = copy->m_sourceUVs[source];
            state.m_texOffset = VECTOR2(Wrap(uv.x), Wrap(uv.y));
            state.m_texScale = VECTOR2(1.0f, 1.0f);
        }
        else if (m_flipbookType == FLIPBOOK_RANDOM || m_flipbookType == FLIPBOOK_STATIC)
        {
            float frame = m_frameValue;
            // With a frame value of 8, a fraction of 0.6 picks frame 4. The static type skips the
            // draw and uses the frame value itself.
            if (m_flipbookType == FLIPBOOK_RANDOM)
                frame = m_frameValue > 0.0f ? std::floor(DrawFraction() * m_frameValue) : 0.0f;
            SetCell(state, frame, *this);
        }
        else if (m_flipbookType == FLIPBOOK_ANIMATION)
        {
            state.m_texOffset = VECTOR2(0.0f, 0.0f);
            state.m_texScale = VECTOR2(m_cellWidth, m_cellHeight);
        }
        else
        {
            state.m_texOffset = VECTOR2(0.0f, 0.0f);
            state.m_texScale = VECTOR2(1.0f, 1.0f);
        }
        // Taken before any advance: the birth copy is what birth-relative keys multiply, and the
        // previous copy makes the first measured motion zero. The fresh target clears the key
        // progress left by the slot's last particle.
        copy->m_birthStates[slot] = state;
        copy->m_previousStates[slot] = state;
        copy->m_targets[slot] = PARTICLE3FRAMETARGET();
        // Spreads the births over the presimulated time: particle 0 stays at its birth point and
        // particle k is moved on by k staggers, without force fields. One advanced beyond its life
        // ends with a negative life, so it is not drawn and the next update frees its slot.
        const float advance = static_cast<float>(k) * stagger;
        if (advance > 0.0f)
            AdvanceParticle<false>(rules, *this, *copy, state, copy->m_previousStates[slot],
                                   copy->m_targets[slot], copy->m_birthStates[slot], advance, nullptr, 0);
        ++created;
    }
    // Adds the particles really made, not the number asked for, so both totals stay right when the
    // slots ran out.
    copy->m_liveCount += created;
    copy->m_emittedTotal += created;
}
