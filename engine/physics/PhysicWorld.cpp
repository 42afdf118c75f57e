// The world actor: its attributes passed on to the physics manager, and the global world's build and
// tear-down.
#include "physics/PhysicWorld.h"

#include "foundation/Log.h"
#include "physics/Physic.h"

// Ties the life of the physics world to one actor and feeds it that actor's attributes. OnCreate
// claims this pointer for the first world and has the manager build the physics; the destructor of
// that same actor clears it and tears the physics down. The setters ask PassesToManager first,
// then store the value in either case, so getters and cloning work for a discarded world too.
PHYSICWORLD* PHYSICWORLD::GLOBALPHYSICWORLD = nullptr;

KORVAN_CMD_DEFINE_ABSTRACT(PHYSICWORLD, ACTOR)

CMDINFO PHYSICWORLD::_CMD_PHYSICWORLD[] = {KORVAN_CMD_END_ROW};
ATTINFO PHYSICWORLD::_ATT_PHYSICWORLD[] = {
    AttRow<ATTTYPE_V3>("Gravity", &PHYSICWORLD::GetGravity, &PHYSICWORLD::SetGravity),
    AttRow<ATTTYPE_V3>("SpaceExtents", &PHYSICWORLD::GetSpaceExtents, &PHYSICWORLD::SetSpaceExtents),
    AttRow<ATTTYPE_V3>("SpaceCenter", &PHYSICWORLD::GetSpaceCenter, &PHYSICWORLD::SetSpaceCenter),
    AttRow<ATTTYPE_FLOAT>("LinearAirDamping", &PHYSICWORLD::GetLinearAirDamping,
                          &PHYSICWORLD::SetLinearAirDamping),
    AttRow<ATTTYPE_FLOAT>("JitterVelocityDampingFactor", &PHYSICWORLD::GetJitterVelocityDampingFactor,
                          &PHYSICWORLD::SetJitterVelocityDampingFactor),
    AttRow<ATTTYPE_FLOAT>("WorldERP", &PHYSICWORLD::GetWorldERP, &PHYSICWORLD::SetWorldERP),
    AttRow<ATTTYPE_FLOAT>("WorldCFM", &PHYSICWORLD::GetWorldCFM, &PHYSICWORLD::SetWorldCFM),
    AttRow<ATTTYPE_FLOAT>("WorldCSL", &PHYSICWORLD::GetWorldCSL, &PHYSICWORLD::SetWorldCSL),
    AttRow<ATTTYPE_FLOAT>("WorldMaxVel", &PHYSICWORLD::GetWorldMaxVel, &PHYSICWORLD::SetWorldMaxVel),
    KORVAN_ATT_END_ROW};

ACTOR* PHYSICWORLD::Create()
{
    return new PHYSICWORLD();
}

PHYSICWORLD::PHYSICWORLD() : m_gravity(VECTOR3::GRAVITYFORCE)
{
    LOG::l("Creating physic world");
}

PHYSICWORLD::~PHYSICWORLD()
{
    LOG::l("Destroying physic world");
    // A discarded world, or one destroyed before its OnCreate, must leave the running physics
    // alone.
    if (GLOBALPHYSICWORLD != this)
        return;
    GLOBALPHYSICWORLD = nullptr;
    if (g_PHYSICManager)
        g_PHYSICManager->DestroyPhysics();
}

bool PHYSICWORLD::DoCloneAttributes(CMDBASE* source)
{
    if (!ACTOR::DoCloneAttributes(source))
        return false;
    PHYSICWORLD* from = dynamic_cast<PHYSICWORLD*>(source);
    if (!from)
        return true;
    // The setters decide whether the values go further: a copy made while another world is global
    // just stores them.
    SetGravity(from->GetGravity());
    SetSpaceExtents(from->GetSpaceExtents());
    SetSpaceCenter(from->GetSpaceCenter());
    SetLinearAirDamping(from->GetLinearAirDamping());
    SetJitterVelocityDampingFactor(from->GetJitterVelocityDampingFactor());
    SetWorldERP(from->GetWorldERP());
    SetWorldCFM(from->GetWorldCFM());
    SetWorldCSL(from->GetWorldCSL());
    SetWorldMaxVel(from->GetWorldMaxVel());
    return true;
}

void PHYSICWORLD::OnCreate()
{
    ACTOR::OnCreate();
    if (GLOBALPHYSICWORLD)
    {
        if (GLOBALPHYSICWORLD != this)
        {
            LOG::l("There is more than one physic world in the scene (%s) will be discarded", GetName().S());
            // Nothing here clears the flag again, so this actor does not take over when the global
            // world goes.
            m_discarded = true;
        }
        return;
    }
    LOG::l("PHYSICWORLD::OnCreate - Init Physics");
    // Attributes written earlier, while no world was global, have already passed to the manager
    // through the setters, so they are not sent again here.
    GLOBALPHYSICWORLD = this;
    if (g_PHYSICManager)
        g_PHYSICManager->InitPhysics();
}

bool PHYSICWORLD::PassesToManager() const
{
    // With A global, a new B is held back by the pointer even before its own OnCreate. Once A is
    // destroyed the pointer is null, and m_discarded is what still keeps B out. With no global
    // world, an actor not discarded may write, which lets attributes through ahead of OnCreate.
    return g_PHYSICManager && !m_discarded && (!GLOBALPHYSICWORLD || GLOBALPHYSICWORLD == this);
}

void PHYSICWORLD::SetGravity(const VECTOR3& gravity)
{
    if (PassesToManager())
        g_PHYSICManager->SetGravity(gravity);
    // Stored whether or not it was passed on; the setters below follow the same pattern.
    m_gravity = gravity;
}

void PHYSICWORLD::SetSpaceExtents(const VECTOR3& extents)
{
    if (PassesToManager())
        g_PHYSICManager->SetSpaceExtents(extents);
    m_spaceExtents = extents;
}

void PHYSICWORLD::SetSpaceCenter(const VECTOR3& centre)
{
    if (PassesToManager())
        g_PHYSICManager->SetSpaceCenter(centre);
    m_spaceCenter = centre;
}

void PHYSICWORLD::SetLinearAirDamping(float damping)
{
    if (PassesToManager())
        g_PHYSICManager->SetLinearAirDamping(damping);
    m_linearAirDamping = damping;
}

void PHYSICWORLD::SetJitterVelocityDampingFactor(float factor)
{
    if (PassesToManager())
        g_PHYSICManager->SetJitterVelocityDampingFactor(factor);
    m_jitterVelocityDampingFactor = factor;
}

void PHYSICWORLD::SetWorldERP(float erp)
{
    if (PassesToManager())
        g_PHYSICManager->SetWorldERP(erp);
    m_worldERP = erp;
}

void PHYSICWORLD::SetWorldCFM(float cfm)
{
    if (PassesToManager())
        g_PHYSICManager->SetWorldCFM(cfm);
    m_worldCFM = cfm;
}

void PHYSICWORLD::SetWorldCSL(float csl)
{
    if (PassesToManager())
        g_PHYSICManager->SetWorldCSL(csl);
    m_worldCSL = csl;
}

void PHYSICWORLD::SetWorldMaxVel(float velocity)
{
    if (PassesToManager())
        g_PHYSICManager->SetWorldMaxVel(velocity);
    m_worldMaxVel = velocity;
}
