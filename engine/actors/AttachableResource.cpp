// The attachable copy's flagged setters, its hand-out and its render transform.
#include "actors/AttachableResource.h"

void ATTACHABLERESOURCE::Acquire()
{
    RESOURCE::Acquire();
    m_angle.SetZero();
    m_changeFlags = CHANGED_ALL;
}

void ATTACHABLERESOURCE::Step()
{
    SetRenderPos(m_position);
    SetRenderScale(m_scale);
}

namespace
{
bool Equal(const VECTOR3& a, const VECTOR3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool Equal(const QUATERNION& a, const QUATERNION& b)
{
    return a == b;
}
bool Equal(float a, float b)
{
    return a == b;
}
bool Equal(int a, int b)
{
    return a == b;
}

// Stores the value and raises the bits when they are raised already or the value differs.
template <typename T> void StoreFlagged(T& field, const T& value, unsigned char& flags, unsigned char bits)
{
    if ((flags & bits) == 0 && Equal(field, value))
        return;
    field = value;
    flags |= bits;
}
} // namespace

void ATTACHABLERESOURCE::SetPos(const VECTOR3& position)
{
    StoreFlagged(m_position, position, m_changeFlags, CHANGED_POSITION);
}

void ATTACHABLERESOURCE::SetScale(const VECTOR3& scale)
{
    StoreFlagged(m_scale, scale, m_changeFlags, CHANGED_SCALE);
}

void ATTACHABLERESOURCE::SetAng(const QUATERNION& angle)
{
    StoreFlagged(m_angle, angle, m_changeFlags, CHANGED_ANGLE);
}

void ATTACHABLERESOURCE::SetOpacity(float opacity)
{
    StoreFlagged(m_opacity, opacity, m_changeFlags, CHANGED_OPACITY);
    m_opacityByte = static_cast<int>(m_opacity * 255.0f);
}

void ATTACHABLERESOURCE::SetZSort(int zSort)
{
    StoreFlagged(m_zSort, zSort, m_changeFlags, CHANGED_ZSORT);
}

void ATTACHABLERESOURCE::SetRenderPos(const VECTOR3& position)
{
    StoreFlagged(m_renderPosition, position, m_changeFlags, CHANGED_RENDERPOSITION);
}

void ATTACHABLERESOURCE::SetRenderScale(const VECTOR3& scale)
{
    StoreFlagged(m_renderScale, scale, m_changeFlags, CHANGED_RENDERSCALE);
}
