// PHYSICFIELD: a force field placed like any actor, acting on the dynamic and particle bodies of the physics
// front and on particles while the actor is active: a pull or push towards its centre (by the body's mass or
// not) or a push along its forward axis, full up to the inside radius and fading to nothing at the outside
// one.
#pragma once

#include "actors/Actor.h"

enum PHYSICFIELDTYPE
{
    // Towards the centre, proportional to the body's mass.
    PHYSICFIELDTYPE_CENTERACCELERATION = 0,
    // Towards the centre, whatever the mass.
    PHYSICFIELDTYPE_CENTERFORCE = 1,
    // Along the actor's forward axis.
    PHYSICFIELDTYPE_DIRECTION = 2
};

extern const CMDENUMWORD PHYSICFIELDTYPESTRINGS[];

class PHYSICFIELD : public ACTOR
{
    KORVAN_CMD_DECLARE(PHYSICFIELD, ACTOR)

public:
    // The scene's factory for the actor type "PHYSICFIELD".
    static ACTOR* Create();

    // The actor's cloning, then the attributes of another field through the setters.
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    // Registers with the physics manager, then refreshes the band and the forward axis.
    void OnActivate() override;
    // Leaves the physics manager first.
    void OnDeactivate() override;
    void OnStep() override;

    // The force on a body at the position (see the unit): towards the centre or along the forward axis, by
    // the distance (ellipsoidal when the actor is scaled) across the band, times the actor's opacity there.
    // With the range check nothing at or past the outside radius, or at the centre.
    void GetForceForOject(const VECTOR3& position, float mass, VECTOR3* force, bool rangeCheck) const;

    virtual void SetFieldType(int type) { m_fieldType = type; }
    virtual void SetValue(float value) { m_value = value; }
    // Both raise the value to 0.001 and recompute the band.
    virtual void SetInsideRadius(float radius);
    virtual void SetOutsideRadius(float radius);
    // Accepted and ignored.
    virtual void SetDisplayField(bool) {}
    virtual void SetFieldColor(RGBCOLOR colour) { m_fieldColor = colour; }

    int GetFieldType() const { return m_fieldType; }
    float GetValue() const { return m_value; }
    float GetInsideRadius() const { return m_insideRadius; }
    float GetOutsideRadius() const { return m_outsideRadius; }
    bool GetDisplayField() const { return false; }
    RGBCOLOR GetFieldColor() const { return m_fieldColor; }
    float GetBand() const { return m_band; }
    const VECTOR3& GetStoredForward() const { return m_forward; }

private:
    void UpdateBand();

    int m_fieldType = PHYSICFIELDTYPE_CENTERACCELERATION;
    float m_value = -10.0f;
    float m_insideRadius = 10.0f;
    float m_outsideRadius = 10.0f;
    RGBCOLOR m_fieldColor = RGBCOLOR::GREEN;
    float m_band = 0.0f;
    float m_inverseBand = 0.0f;
    VECTOR3 m_forward{0.0f, 0.0f, 1.0f};
};
