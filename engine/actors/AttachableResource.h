// ATTACHABLERESOURCE: a resource copy that can hang on an actor; it keeps that actor's handle and its own
// placement, opacity, specific value and z-sort.
#pragma once

#include "foundation/Quaternion.h"
#include "foundation/vector.h"
#include "resources/ResourceMaster.h"

class ACTOR;

class ATTACHABLERESOURCE : public RESOURCE
{
public:
    explicit ATTACHABLERESOURCE(RESOURCEMASTER* master) : RESOURCE(master) {}

    // The actor of the kept handle through the scene; null when unattached or without a scene.
    ACTOR* GetActor() const;

    virtual void SetPos(const VECTOR3& position) { m_position = position; }
    virtual void SetScale(const VECTOR3& scale) { m_scale = scale; }
    virtual void SetAng(const QUATERNION& angle) { m_angle = angle; }
    virtual void SetOpacity(float opacity) { m_opacity = opacity; }
    virtual void SetSpecificValue(float value) { m_specificValue = value; }
    virtual void SetZSort(int zSort) { m_zSort = zSort; }
    const VECTOR3& GetPos() const { return m_position; }
    const VECTOR3& GetScale() const { return m_scale; }
    const QUATERNION& GetAng() const { return m_angle; }
    float GetOpacity() const { return m_opacity; }
    float GetSpecificValue() const { return m_specificValue; }
    int GetZSort() const { return m_zSort; }

    // Cleared while unattached.
    SAFEID m_actorId;

protected:
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    QUATERNION m_angle;
    float m_opacity = 1.0f;
    float m_specificValue = 0.0f;
    int m_zSort = 0;
};
