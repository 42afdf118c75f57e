// ATTACHABLERESOURCE: a resource copy that can hang on an actor; it keeps that actor's handle and its own
// placement, opacity, specific value and z-sort, the render transform that drawing code uses, and a byte of
// change flags that its setters raise and the drawing subclasses clear once they have consumed a value.
#pragma once

#include "foundation/Quaternion.h"
#include "foundation/vector.h"
#include "resources/ResourceMaster.h"

class ACTOR;
class MESHMASTER;

class ATTACHABLERESOURCE : public RESOURCE
{
public:
    // Bits of the change flags; the angle raises two.
    enum CHANGEFLAG : unsigned char
    {
        CHANGED_POSITION = 0x01,
        CHANGED_ZSORT = 0x02,
        CHANGED_SCALE = 0x04,
        CHANGED_OPACITY = 0x08,
        CHANGED_ANGLE = 0x90,
        CHANGED_RENDERPOSITION = 0x20,
        CHANGED_RENDERSCALE = 0x40,
        CHANGED_ALL = 0xFF
    };

    explicit ATTACHABLERESOURCE(RESOURCEMASTER* master) : RESOURCE(master) {}

    // The actor of the kept handle through the scene; null when unattached or without a scene.
    ACTOR* GetActor() const;

    // Handed out: identity angle, every change flag raised.
    void Acquire() override;
    // Sets the render position and scale from the position and scale.
    void Step() override;

    // The flagged setters store the value and raise its flag when the value differs or the flag is raised.
    virtual void SetPos(const VECTOR3& position);
    virtual void SetScale(const VECTOR3& scale);
    void SetScale(float x, float y, float z) { SetScale(VECTOR3(x, y, z)); }
    virtual void SetAng(const QUATERNION& angle);
    void SetAng(float yaw, float pitch, float roll) { SetAng(QUATERNION(yaw, pitch, roll)); }
    // Stores the opacity with its byte (255 x opacity, truncated) and raises its flag.
    virtual void SetOpacity(float opacity);
    virtual void SetSpecificValue(int value) { m_specificValue = value; }
    virtual void SetZSort(int zSort);
    virtual void SetRenderPos(const VECTOR3& position);
    virtual void SetRenderScale(const VECTOR3& scale);
    // Offered to copies drawn through a shared mesh.
    virtual void OnMeshRender(MESHMASTER*) {}

    const VECTOR3& GetPos() const { return m_position; }
    const VECTOR3& GetScale() const { return m_scale; }
    const QUATERNION& GetAng() const { return m_angle; }
    float GetOpacity() const { return m_opacity; }
    int GetOpacityByte() const { return m_opacityByte; }
    int GetSpecificValue() const { return m_specificValue; }
    int GetZSort() const { return m_zSort; }
    const VECTOR3& GetRenderPos() const { return m_renderPosition; }
    const VECTOR3& GetRenderScale() const { return m_renderScale; }

    unsigned char GetChangeFlags() const { return m_changeFlags; }
    void RaiseChangeFlags(unsigned char bits) { m_changeFlags |= bits; }
    void ClearChangeFlags(unsigned char bits) { m_changeFlags &= static_cast<unsigned char>(~bits); }
    bool HasChanged(unsigned char bits) const { return (m_changeFlags & bits) != 0; }

    // Cleared while unattached.
    SAFEID m_actorId;

protected:
    unsigned char m_changeFlags = CHANGED_ALL;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    QUATERNION m_angle;
    float m_opacity = 1.0f;
    int m_opacityByte = 255;
    int m_specificValue = 0;
    int m_zSort = 0;
    VECTOR3 m_renderPosition{0.0f, 0.0f, 0.0f};
    VECTOR3 m_renderScale{1.0f, 1.0f, 1.0f};
};
