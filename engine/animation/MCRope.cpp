// The rope controller's chain: capture at the first step, then springs, gravity, the keyboard's push shared
// along the chain, and a damped integration.
#include "animation/MCRope.h"

#include <cmath>

#include "app/Input.h"
#include "foundation/Log.h"

namespace
{
// A push only reaches bones above this index when it travels up the chain.
constexpr int FIRST_BONE_PUSHED_UP = 2;
constexpr float MIN_REST_LENGTH = 0.001f;
constexpr float SPRING = 5.0f;
constexpr float PUSH = 200.0f;
constexpr float SHARE = 0.8f;
constexpr int LOGGED_BONE = 15;

float Length(const VECTOR3& v)
{
    return std::sqrt(v.Dot(v));
}

bool Held(int key)
{
    return g_input && g_input->KeyPressed(key);
}

bool IsFinite(const VECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

bool MCRope::Init(int, const char* const*)
{
    m_damping = 0.97f;
    return true;
}

void MCRope::Capture()
{
    m_boneCount = CaptureBones(m_position, m_rotation);
    for (int i = 0; i < MAX_BONES; ++i)
        m_child[i] = -1;
    for (int i = 0; i < m_boneCount; ++i)
    {
        m_nextPosition[i] = m_position[i];
        // A father outside the captured chain (or the bone itself) makes the bone a root of it.
        const int father = m_owner->GetBoneFather(i);
        m_father[i] = father >= 0 && father < m_boneCount && father != i ? father : -1;
        if (m_father[i] >= 0)
            m_child[m_father[i]] = i;
    }
    for (int i = 0; i < m_boneCount; ++i)
    {
        m_velocity[i] = VECTOR3::ZERO;
        m_restLength[i] = m_father[i] >= 0 ? Length(m_position[m_father[i]] - m_position[i]) : 0.0f;
    }
}

void MCRope::PushBone(int i, float dt)
{
    static float side = 0.0f;
    static float sideImpulse = 5.0f;

    const int f = m_father[i];
    const int c = m_child[i];
    const VECTOR3 d1 = m_position[f] - m_position[i];
    const VECTOR3 d2 = c >= 0 ? m_position[c] - m_position[i] : VECTOR3::UP;
    const float k1 = (Length(d1) - m_restLength[i]) / m_restLength[i];
    // A child lying on this bone has no length to spring back to: that link pulls nothing.
    const float k2 = c >= 0 && m_restLength[c] >= MIN_REST_LENGTH ? (Length(d2) - m_restLength[c]) / m_restLength[c]
                                                                   : 0.0f;
    m_velocity[i] += SPRING * k1 * d1 + SPRING * k2 * d2;

    VECTOR3 s = d1.Normal().Cross(VECTOR3::FW);
    const VECTOR3 h = (m_position[0] - m_position[i]).Normal();
    if (i == LOGGED_BONE)
        LOG::d("Speed:%f (%f %f) dirheadx:%f", Length(m_velocity[i]), s.x, s.y, h.x);
    s = s.Normal();

    if (h.x < 0.0f && side <= 0.0f)
    {
        side = 1.0f;
        sideImpulse = 1.0f;
    }
    else if (h.x > 0.0f && side >= 0.0f)
    {
        side = -1.0f;
        sideImpulse = 1.0f;
    }

    VECTOR3 p = VECTOR3::ZERO;
    if (Held(0x78) || (Held(0x58) && i == LOGGED_BONE))
    {
        p = PUSH * s;
        if (h.x < 0.0f)
            p = p * sideImpulse;
    }
    else if (Held(0x7A) || (Held(0x5A) && i == LOGGED_BONE))
    {
        p = -PUSH * s;
        if (h.x > 0.0f)
            p = p * sideImpulse;
    }
    sideImpulse -= dt;
    sideImpulse = sideImpulse < 0.0f ? 0.0f : (sideImpulse > 1.0f ? 1.0f : sideImpulse);

    m_velocity[i] += p * dt + VECTOR3(0.0f, -98.8f, 0.0f) * dt;

    // The push's share travels up and down the chain, weaker by a fifth at every bone; a chain walk never
    // visits more bones than the chain has.
    VECTOR3 a = p * dt;
    for (int j = f, walked = 0; j >= FIRST_BONE_PUSHED_UP && walked < m_boneCount; j = m_father[j], ++walked)
    {
        a = SHARE * a;
        m_velocity[j] += a;
    }
    a = p * dt;
    for (int j = c, walked = 0; j != -1 && walked < m_boneCount; j = m_child[j], ++walked)
    {
        a = SHARE * a;
        m_velocity[j] += a;
    }
}

void MCRope::Step(float dt)
{
    if (m_firstStep)
    {
        m_firstStep = false;
        Capture();
    }
    for (int i = 0; i < m_boneCount; ++i)
        m_velocity[i] = m_velocity[i] * m_damping;
    for (int i = 0; i < m_boneCount; ++i)
        if (m_father[i] >= 0 && m_restLength[i] >= MIN_REST_LENGTH)
            PushBone(i, dt);
    for (int i = 0; i < m_boneCount; ++i)
    {
        m_nextPosition[i] = m_position[i] + m_velocity[i] * dt;
        if (!IsFinite(m_nextPosition[i]))
            LOG::e("%s> Undefined values", "Step");
    }
    for (int i = 0; i < m_boneCount; ++i)
    {
        if (m_father[i] >= 0)
            m_velocity[i] = dt != 0.0f ? (m_nextPosition[i] - m_position[i]) / dt : VECTOR3::ZERO;
        m_position[i] = m_nextPosition[i];
        m_boneMatrices[i].ModifyTranslation(m_position[i]);
    }
}
