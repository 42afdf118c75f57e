// The field actor: its attributes, its registration with the physics manager and its force law.
#include "physics/PhysicField.h"

#include <cmath>

#include "physics/Physic.h"

// Lets a placed actor exert a force on bodies around it. Activation registers the field with the
// physics manager and deactivation removes it; the forward axis is stored on activation and again
// on each step. The radius setters keep the band between the radii up to date, and
// GetForceForOject combines all this with the actor's current position, scale and opacity.
const CMDENUMWORD PHYSICFIELDTYPESTRINGS[] = {"CenterAcceleration", "CenterForce", "Direction", ""};

KORVAN_CMD_DEFINE_ABSTRACT(PHYSICFIELD, ACTOR)

CMDINFO PHYSICFIELD::_CMD_PHYSICFIELD[] = {KORVAN_CMD_END_ROW};
ATTINFO PHYSICFIELD::_ATT_PHYSICFIELD[] = {
    AttEnumRow("FieldType", PHYSICFIELDTYPESTRINGS, &PHYSICFIELD::GetFieldType, &PHYSICFIELD::SetFieldType),
    AttRow<ATTTYPE_FLOAT>("Value", &PHYSICFIELD::GetValue, &PHYSICFIELD::SetValue),
    AttRow<ATTTYPE_FLOAT>("InsideRadius", &PHYSICFIELD::GetInsideRadius, &PHYSICFIELD::SetInsideRadius),
    AttRow<ATTTYPE_FLOAT>("OutsideRadius", &PHYSICFIELD::GetOutsideRadius, &PHYSICFIELD::SetOutsideRadius),
    AttRow<ATTTYPE_BOOL>("DisplayField", &PHYSICFIELD::GetDisplayField, &PHYSICFIELD::SetDisplayField),
    AttRow<ATTTYPE_RGB>("FieldColor", &PHYSICFIELD::GetFieldColor, &PHYSICFIELD::SetFieldColor),
    KORVAN_ATT_END_ROW};

namespace
{
constexpr float LEAST_RADIUS = 0.001f;
}

ACTOR* PHYSICFIELD::Create()
{
    return new PHYSICFIELD();
}

bool PHYSICFIELD::DoCloneAttributes(CMDBASE* source)
{
    if (!ACTOR::DoCloneAttributes(source))
        return false;
    // A source of another class still counts as success: the actor part is copied and the field's
    // own values stay.
    PHYSICFIELD* from = dynamic_cast<PHYSICFIELD*>(source);
    if (!from)
        return true;
    SetFieldType(from->GetFieldType());
    SetValue(from->GetValue());
    SetInsideRadius(from->GetInsideRadius());
    SetOutsideRadius(from->GetOutsideRadius());
    SetDisplayField(from->GetDisplayField());
    SetFieldColor(from->GetFieldColor());
    return true;
}

void PHYSICFIELD::OnActivate()
{
    ACTOR::OnActivate();
    if (g_PHYSICManager)
        g_PHYSICManager->RegisterField(this);
    UpdateBand();
    m_forward = GetForward();
}

void PHYSICFIELD::OnDeactivate()
{
    if (g_PHYSICManager)
        g_PHYSICManager->UnRegisterField(this);
    ACTOR::OnDeactivate();
}

void PHYSICFIELD::OnStep()
{
    ACTOR::OnStep();
    m_forward = GetForward();
}

void PHYSICFIELD::SetInsideRadius(float radius)
{
    m_insideRadius = radius < LEAST_RADIUS ? LEAST_RADIUS : radius;
    UpdateBand();
}

void PHYSICFIELD::SetOutsideRadius(float radius)
{
    m_outsideRadius = radius < LEAST_RADIUS ? LEAST_RADIUS : radius;
    // The radii arrive one at a time, so the band may be negative in between: going from 10/10 to
    // 20/30 gives -10 after the inside radius, then 10.
    UpdateBand();
}

void PHYSICFIELD::UpdateBand()
{
    m_band = m_outsideRadius - m_insideRadius;
    // Has meaning just while the band is positive; GetForceForOject tests m_band before reading
    // it.
    m_inverseBand = 1.0f / m_band;
}

void PHYSICFIELD::GetForceForOject(const VECTOR3& position, float mass, VECTOR3* force, bool rangeCheck) const
{
    *force = VECTOR3(0.0f, 0.0f, 0.0f);
    // Points from the body to the centre: a positive value pulls, a negative one such as the
    // default -10 pushes.
    const VECTOR3 d = GetPos() - position;
    const VECTOR3& scale = GetScale();
    float distance = 0.0f;
    VECTOR3 direction(0.0f, 0.0f, 0.0f);
    if (scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f)
    {
        distance = std::sqrt(d.Dot(d));
        direction = d / distance;
    }
    else
    {
        // The body's offset in the field's own frame, divided by the scale: an ellipsoidal distance.
        const VECTOR3 local = TransformWorldVector(position);
        distance = std::sqrt(local.Dot(local));
        direction = d.Normal();
    }
    if (rangeCheck && (distance >= m_outsideRadius || distance <= 0.0f))
        return;
    float factor = 1.0f;
    // Inside 4, outside 10 and distance 7 give 1 - 3/6 = 0.5, times the opacity. fmax stops the
    // force reversing past the outside radius, which a call without the range check can reach.
    if (m_band > 0.0f && distance > m_insideRadius)
        factor = std::fmax(0.0f, (1.0f - m_inverseBand * (distance - m_insideRadius)) * GetOpacity());
    switch (m_fieldType)
    {
    case PHYSICFIELDTYPE_CENTERACCELERATION:
        *force = direction * (factor * m_value * mass);
        break;
    case PHYSICFIELDTYPE_CENTERFORCE:
        *force = direction * (factor * m_value);
        break;
    case PHYSICFIELDTYPE_DIRECTION:
        *force = m_forward * (factor * m_value);
        break;
    default:
        break;
    }
}
