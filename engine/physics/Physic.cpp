// The physics manager, its materials, links, constraints and field objects.
#include "physics/Physic.h"

#include <algorithm>
#include <cmath>

#include "actors/Actor.h"
#include "actors/AttachableResource.h"
#include "animation/BonedModel.h"
#include "app/Kernel.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "gui/gui.h"
#include "models/RenderVertexModel.h"
#include "physics/CollisionMesh.h"
#include "physics/PhysicField.h"
#include "physics/collision.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

// Keeps the physics world's bookkeeping and leaves the simulation itself to the virtual On...
// hooks. A material gives its mass and type to a new link, SetUpLinkForActor turns the actor's
// slots into parts with densities, and the hook accepts or refuses the body. In each frame
// UpdatePhysics must run before InsidePhysicUpdate, because it sets the frame time that both test
// and pushes the field forces that the solver hook then works with. Deleted links move from
// m_links to m_pendingDeletion and are freed some updates later, so a link is in one list at a
// time.
const CMDENUMWORD PHYSICTYPESTRINGS[] = {"dynamic", "static", "user", "particle", ""};
// The position of a word is its PHYSICCONSTRAINTTYPE value, so the order must follow the enum. The
// empty word ends the search in GetPhysicContraintType and has to stay last.
const CMDENUMWORD PHYSICCONSTRAINTTYPESTRINGS[] = {"ball", "hinge", "cone", ""};

KORVAN_CMD_DEFINE_ABSTRACT(PHYSICMASTER, RESOURCEMASTER)

CMDINFO PHYSICMASTER::_CMD_PHYSICMASTER[] = {KORVAN_CMD_END_ROW};
// The rows go through the setters, so setting Type to static or user by attribute also clears the
// mass.
ATTINFO PHYSICMASTER::_ATT_PHYSICMASTER[] = {
    AttRow<ATTTYPE_FLOAT>("Mass", &PHYSICMASTER::GetMass, &PHYSICMASTER::SetMass),
    AttRow<ATTTYPE_FLOAT>("Friction", &PHYSICMASTER::GetFriction, &PHYSICMASTER::SetFriction),
    AttRow<ATTTYPE_FLOAT>("Restitution", &PHYSICMASTER::GetRestitution, &PHYSICMASTER::SetRestitution),
    AttRow<ATTTYPE_INT>("ContactsForPair", &PHYSICMASTER::GetContactsForPair,
                        &PHYSICMASTER::SetContactsForPair),
    AttEnumRow("Type", PHYSICTYPESTRINGS, &PHYSICMASTER::GetType, &PHYSICMASTER::SetType),
    KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(PHYSIC)

// ---------------------------------------------------------------------------------------------------------------
// Masters, constraint words, factories

PHYSICMASTER::~PHYSICMASTER()
{
    // The handle is set by GetNewLink, so a master that never made a link skips the scene's
    // search.
    if (g_scene && m_linkHandle.Valid())
        g_scene->CheckForPhysicMasterDelete(m_linkHandle);
}

bool PHYSICMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    // The base class accepted the source, but only another physics material has the five values
    // copied below.
    PHYSICMASTER* from = dynamic_cast<PHYSICMASTER*>(source);
    if (!from)
        return false;
    SetMass(from->GetMass());
    SetFriction(from->GetFriction());
    SetRestitution(from->GetRestitution());
    SetContactsForPair(from->GetContactsForPair());
    // Type goes last because SetType clears the mass of static and user bodies while SetMass
    // ignores the type. A static source whose mass was later set to 5 gives a clone of mass 0.
    SetType(from->GetType());
    return true;
}

void PHYSICMASTER::SetType(int type)
{
    m_type = type;
    // The old mass is not kept: going from dynamic to static and back to dynamic leaves 0 until
    // SetMass is called.
    if (type == PHYSICTYPE_STATIC || type == PHYSICTYPE_USER)
        m_mass = 0.0f;
}

int GetPhysicContraintType(const char* name)
{
    // A null name fails the loop condition at once and gives PHYSICCONSTRAINTTYPE_NONE. Otherwise
    // the index of the matching word is the type, so "Hinge" gives 1.
    for (int type = 0; name && PHYSICCONSTRAINTTYPESTRINGS[type][0]; ++type)
    {
        if (stricmp(PHYSICCONSTRAINTTYPESTRINGS[type], name) == 0)
            return type;
    }
    return PHYSICCONSTRAINTTYPE_NONE;
}

namespace
{
PHYSICLINK* PHYSICLINKCreate()
{
    return new PHYSICLINK();
}

PHYSICCONSTRAINT* PHYSICCONSTRAINTCreate()
{
    return new PHYSICCONSTRAINT();
}

bool IsZero(const VECTOR3& v)
{
    // An exact comparison, with no tolerance: however small a force is, it still reaches the link.
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

constexpr float PI = 3.14159265358979f;
} // namespace

// A replacement must return an object made with new, since the manager frees links and constraints
// with delete. It may return null, which the callers pass on as a failure.
PHYSICLINK* (*PHYSICLINKCreator)() = PHYSICLINKCreate;
PHYSICCONSTRAINT* (*PHYSICCONSTRAINTCreator)() = PHYSICCONSTRAINTCreate;

// ---------------------------------------------------------------------------------------------------------------
// Field objects

PHYSICFIELDOBJECT::~PHYSICFIELDOBJECT()
{
    // An object that outlives the manager has had m_registered cleared by the manager's
    // destructor, so it does not reach into a list that is gone.
    if (m_registered && g_PHYSICManager)
        g_PHYSICManager->ForgetFieldObject(this);
}

void PHYSICFIELDOBJECT::GetForceForOject(const VECTOR3& position, float mass, VECTOR3* force,
                                         bool rangeCheck) const
{
    // Points from the body to the field, so a positive value attracts and a negative one repels
    // for types 0 and 1.
    const VECTOR3 d = m_position - position;
    const float distance = std::sqrt(d.Dot(d));
    *force = VECTOR3(0.0f, 0.0f, 0.0f);
    // At distance 0 there is no direction to normalise, so a checked call returns no force there,
    // for type 2 as well.
    if (rangeCheck && (distance >= m_outsideRadius || distance <= 0.0f))
        return;
    const VECTOR3 direction = d / distance;
    float factor = 1.0f;
    // Full strength up to the inside radius, then a linear fall to zero at the outside one. With
    // radii 6 and 10 the inverse band is 0.25, and a body at distance 8 gets 1 - 0.25 * 2 = 0.5.
    // An inverse band of 0 turns the weakening off. The clamp matters for unchecked calls beyond
    // the outside radius, where the factor would turn negative and reverse the force.
    if (m_inverseBand > 0.0f && distance > m_insideRadius)
        factor = std::fmax(0.0f, 1.0f - m_inverseBand * (distance - m_insideRadius));
    switch (m_fieldType)
    {
    // Scaled by mass, so bodies of different mass get the same acceleration, as under gravity.
    case 0:
        *force = direction * (factor * m_value * mass);
        break;
    case 1:
        *force = direction * (factor * m_value);
        break;
    case 2:
    {
        // The distance still weakens this force, but its direction is the same for every body.
        VECTOR3 forward(0.0f, 0.0f, 0.0f);
        m_transform.CopyFw(&forward);
        *force = forward * (factor * m_value);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The manager: life, world, update

PHYSICMANAGER::PHYSICMANAGER()
{
    SetTemplateName("PHYSIC");
}

PHYSICMANAGER::~PHYSICMANAGER()
{
    // The derived part of the object is already destroyed here, so the hooks that DestroyPhysics
    // calls are this class's own empty ones.
    if (m_built)
    {
        LOG::e("%s> Destroying physics on destruction of the manager", "~PHYSICMANAGER");
        DestroyPhysics();
    }
    for (PHYSICLINK* link : m_links)
    {
        LOG::e("%s> There are still links on the manager!!", "~PHYSICMANAGER");
        delete link;
    }
    m_links.clear();
    // These were deleted through DeleteLink but had not yet reached the age at which
    // InsidePhysicUpdate frees them.
    for (PHYSICLINK* link : m_pendingDeletion)
        delete link;
    m_pendingDeletion.clear();
    for (PHYSICCONSTRAINT* constraint : m_constraints)
        delete constraint;
    m_constraints.clear();
    // The field objects are not owned here. Clearing the flag stops their destructors from calling
    // back into this manager.
    for (PHYSICFIELDOBJECT* object : m_fieldObjects)
        object->m_registered = false;
}

RESOURCEMASTER* PHYSICMANAGER::NewMaster(const char* name)
{
    return new PHYSICMASTER(this, name);
}

const char* PHYSICMANAGER::GetResourceTypeCode()
{
    return "PHYS";
}

int PHYSICMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_PHYSICMASTERId;
}

void PHYSICMANAGER::Init()
{
    RESOURCEMANAGER::Init();
    m_gravity = VECTOR3::GRAVITYFORCE;
    m_spaceExtents = VECTOR3(200.0f, 200.0f, 200.0f);
    m_spaceCenter = VECTOR3(0.0f, 0.0f, 0.0f);
    m_worldERP = 0.2f;
    m_worldCFM = 0.0001f;
    m_worldCSL = 0.001f;
    m_worldMaxVel = 100.0f;
    m_linearAirDamping = 0.0f;
    m_jitterVelocityDampingFactor = 0.0f;
    // Only the flags are reset; a built world is torn down by DestroyPhysics, not here.
    m_built = false;
    m_resetPending = false;
    m_frameTime = 0.0f;
}

void PHYSICMANAGER::InitPhysics()
{
    if (m_built)
    {
        LOG::e("%s> Trying to init physics while they are already built", "InitPhysics");
        return;
    }
    // The solver's world comes first, and m_built is set before the scene is called, because
    // SetUpLink refuses every link while it is false.
    OnInitPhysics();
    m_resetPending = false;
    m_built = true;
    if (g_scene)
        g_scene->InitPhysics();
}

void PHYSICMANAGER::DestroyPhysics()
{
    if (!m_built)
        return;
    LOG::l("Destroying Physics");
    // Cleared before the rest, so that SetUpLink refuses new bodies during the tear-down and a
    // nested call returns at once.
    m_built = false;
    if (g_RenderVertexModelManager)
        g_RenderVertexModelManager->DestroyPhysics();
    if (g_BONEDMODELManager)
        g_BONEDMODELManager->DestroyPhysics();
    if (g_scene)
        g_scene->DestroyPhysics();
    // DeleteLink takes its link out of m_links, which is what ends this loop. It covers the links
    // that the models and the scene did not give back.
    while (!m_links.empty())
        DeleteLink(m_links.front());
    // Last, because the DeleteLink calls above still run the solver's link and constraint hooks.
    OnDestroyPhysics();
}

void PHYSICMANAGER::WaitForPhysicThread()
{
    // Waits for nothing; it only reports the count. Links waiting for deletion are not included.
    if (g_gui)
        g_gui->SetPhysicLinks(static_cast<int>(m_links.size()));
}

// A template because PHYSICFIELD and PHYSICFIELDOBJECT are only required to offer the same
// GetForceForOject call. It runs once per field, so a link in reach of two fields gets two
// ApplyForce calls.
template <class FIELD> void PHYSICMANAGER::ApplyFieldForces(const FIELD& field)
{
    for (PHYSICLINK* link : m_links)
    {
        // Static bodies do not move and user bodies follow their actor, so a force is of no use to
        // them.
        if (!link || (link->m_type != PHYSICTYPE_DYNAMIC && link->m_type != PHYSICTYPE_PARTICLE))
            continue;
        MATRIX4 transform;
        // A link without a known place, such as the base PHYSICLINK, is skipped, since the force
        // depends on the position.
        if (!link->GetTransformation(&transform))
            continue;
        VECTOR3 force(0.0f, 0.0f, 0.0f);
        field.GetForceForOject(transform.GetTranslate(), link->m_mass, &force, true);
        if (!IsZero(force))
            link->ApplyForce(force);
    }
}

void PHYSICMANAGER::UpdatePhysics()
{
    // Done before the time check, so a reset also happens while game time stands still. If no
    // world was built, DestroyPhysics returns at once and InitPhysics builds one.
    if (m_resetPending)
    {
        LOG::l("%s> Reseting physics", "UpdatePhysics");
        DestroyPhysics();
        InitPhysics();
        m_resetPending = false;
    }
    // Kept in a member because InsidePhysicUpdate tests the same value later in the frame. Without
    // a kernel it is 0 and nothing is simulated.
    m_frameTime = g_kernel ? g_kernel->m_gameDt : 0.0f;
    if (!m_built || m_frameTime <= 0.0f)
        return;
    for (PHYSICFIELD* field : m_fieldActors)
    {
        if (field)
            ApplyFieldForces(*field);
    }
    for (PHYSICFIELDOBJECT* object : m_fieldObjects)
    {
        if (object)
            ApplyFieldForces(*object);
    }
}

void PHYSICMANAGER::InsidePhysicUpdate()
{
    // Links waiting for deletion do not age while the game is paused or the world is not built.
    if (!m_built || m_frameTime <= 0.0f)
        return;
    OnInsidePhysicUpdate();
    for (auto at = m_pendingDeletion.begin(); at != m_pendingDeletion.end();)
    {
        PHYSICLINK* link = *at;
        // The age starts at 0 and is raised before the test, so a link survives three counted
        // updates and is freed in the fourth. Until then, pointers still held to it stay valid.
        if (++link->m_deletionAge > 3)
        {
            delete link;
            at = m_pendingDeletion.erase(at);
        }
        else
            ++at;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Links

PHYSICLINK* PHYSICMANAGER::GetNewLink(PHYSICMASTER* master)
{
    if (!master)
        return nullptr;
    PHYSICLINK* link = PHYSICLINKCreator();
    if (!link)
        return nullptr;
    // Mass and type are copied, so later changes to the material do not reach links already made.
    // The material is kept as a handle and looked up again at set-up.
    link->m_master = master->GetIndexId();
    link->m_mass = master->GetMass();
    link->m_type = master->GetType();
    master->m_linkHandle = link->m_master;
    m_links.push_back(link);
    return link;
}

PHYSICLINK* PHYSICMANAGER::GetNewLink(const SAFEID& master)
{
    // A handle to a master of another kind fails the cast and is treated like a missing one.
    PHYSICMASTER* physic =
        g_resources ? dynamic_cast<PHYSICMASTER*>(g_resources->GetMaster(master)) : nullptr;
    if (!physic)
    {
        LOG::e("%s> Could not find physic master for new link", "GetNewLink");
        return nullptr;
    }
    return GetNewLink(physic);
}

bool PHYSICMANAGER::SetUpLink(PHYSICLINK* link, unsigned int count, const PHYSICPART* parts, const MATRIX4& m,
                              ACTOR* actor)
{
    if (count == 0)
    {
        LOG::e("%s> cannot set up a link if it has 0 physic parts (no colliders on actor!?), actor=%s",
               "SetUpLink", actor ? actor->GetName().S() : "<null>");
        return false;
    }
    if (!m_built || !link)
    {
        LOG::e("%s> physics are not ready, we got a null link or the link was ready", "SetUpLink");
        return false;
    }
    // The link holds only a handle, so its material may have gone since GetNewLink.
    if (!g_resources || !dynamic_cast<PHYSICMASTER*>(g_resources->GetMaster(link->m_master)))
    {
        LOG::e("%s> null physic master", "SetUpLink");
        return false;
    }
    return OnSetUpLink(link, count, parts, m, actor);
}

bool PHYSICMANAGER::SetUpLinkForActor(ACTOR* actor, PHYSICLINK* link)
{
    if (!actor)
    {
        LOG::e("%s> null actor", "SetUpLinkForActor");
        return false;
    }
    PHYSICMASTER* master =
        link && g_resources ? dynamic_cast<PHYSICMASTER*>(g_resources->GetMaster(link->m_master)) : nullptr;
    if (!master)
    {
        LOG::e("%s> null physic master", "SetUpLinkForActor");
        return false;
    }
    // A slot gives at most one part, so arrays of ACTOR_RESOURCE_SLOTS entries cannot overflow.
    // Skipped slots leave no gap: count is the next free entry, and m_slot remembers the origin.
    PHYSICPART parts[ACTOR_RESOURCE_SLOTS];
    float volumes[ACTOR_RESOURCE_SLOTS];
    unsigned int count = 0;
    float totalVolume = 0.0f;
    const VECTOR3& scale = actor->GetScale();
    for (unsigned int slot = 0; slot < ACTOR_RESOURCE_SLOTS; ++slot)
    {
        ATTACHABLERESOURCE* copy = actor->GetSlotCopy(static_cast<int>(slot));
        if (!copy)
            continue;
        PHYSICPART part;
        float volume = 0.0f;
        CPRIMITIVE3RESOURCE* primitiveCopy = dynamic_cast<CPRIMITIVE3RESOURCE*>(copy);
        const CPRIMITIVE3* primitive = primitiveCopy ? primitiveCopy->GetPrimitive() : nullptr;
        if (primitive)
        {
            // Only primitives bring their own group and mask; a collision mesh part keeps the
            // default -1, which has all bits set.
            part.m_group = primitiveCopy->GetCollisionGroup();
            part.m_mask = primitiveCopy->GetCollisionMask();
            switch (primitive->GetType())
            {
            case CPRIMITIVE3TYPE_SPHERE:
            {
                const float r = static_cast<const SPHERE3*>(primitive)->m_radius;
                part.m_kind = PHYSICPARTSHAPE_SPHERE;
                part.m_size = VECTOR3(r, 0.0f, 0.0f);
                volume = 4.0f / 3.0f * PI * r * r * r;
                break;
            }
            case CPRIMITIVE3TYPE_OOBOX:
            {
                const VECTOR3& d = static_cast<const OOBOX3*>(primitive)->m_dimensions;
                part.m_kind = PHYSICPARTSHAPE_BOX;
                part.m_size = d;
                volume = d.x * d.y * d.z;
                break;
            }
            case CPRIMITIVE3TYPE_CAPSULE:
            {
                const CAPSULE3* capsule = static_cast<const CAPSULE3*>(primitive);
                const float r = capsule->m_radius;
                const float length = capsule->m_axis.m_length;
                part.m_kind = PHYSICPARTSHAPE_CAPSULE;
                part.m_size = VECTOR3(r, length, 0.0f);
                // A sphere for the two half caps plus a cylinder along the axis, so the length
                // excludes the caps. Radius 1 and length 2 give about 4.19 + 6.28 = 10.47.
                volume = 4.0f / 3.0f * PI * r * r * r + PI * r * r * length;
                break;
            }
            default:
                // Leaves the switch and goes on with the next slot, so other primitive types give
                // no part.
                continue;
            }
        }
        else if (dynamic_cast<COLLISIONMESHMASTER*>(copy->GetMaster()))
        {
            part.m_kind = PHYSICPARTSHAPE_COLLISIONMESH;
            part.m_size = VECTOR3(1.0f, 1.0f, 1.0f);
            part.m_collisionMesh = copy->GetMaster()->GetIndexId();
            // A nominal volume, not a measured one: beside a box of volume 3, a mesh gets a
            // quarter of the mass whatever its real size.
            volume = 1.0f;
        }
        else
            continue;
        // A part without volume would take an undefined share of the mass.
        if (!(volume > 0.0f))
        {
            // The negated test also catches a NaN volume, and a negative one such as that of a box
            // with one negative dimension.
            LOG::e("%s> a physic part of zero volume in slot %d is refused, actor=%s", "SetUpLinkForActor",
                   static_cast<int>(slot), actor->GetName().S());
            continue;
        }
        part.m_slot = static_cast<uint8_t>(slot);
        const VECTOR3& offset = actor->GetResourcesPos(slot);
        part.m_local = actor->GetResourcesAng(slot).GetTransformationMatrix();
        // The actor's scale stretches the offset only; the part's size is taken from the primitive
        // as it stands.
        part.m_local.ModifyTranslation(offset.x * scale.x, offset.y * scale.y, offset.z * scale.z);
        volumes[count] = volume;
        parts[count++] = part;
        totalVolume += volume;
    }
    // Each part gets the mass share of its volume, which comes to the same density for all. With
    // mass 20 and volumes 6 and 4 the shares are 12 and 8, and both densities are 2. The volumes
    // are above zero here, and with no parts the loop does not run, so there is no division by
    // zero.
    for (unsigned int i = 0; i < count; ++i)
        parts[i].m_density = master->GetMass() * (volumes[i] / totalVolume) / volumes[i];
    MATRIX4 world = actor->GetAng().GetTransformationMatrix();
    world.ModifyTranslation(actor->GetPos());
    // Also handles an actor without usable parts, which SetUpLink refuses and logs. A refused link
    // stays in m_links until DeleteLink is called for it.
    if (!SetUpLink(link, count, parts, world, actor))
        return false;
    link->m_actor = actor->GetSafeId();
    return true;
}

void PHYSICMANAGER::DeleteLink(PHYSICLINK* link)
{
    // A link already deleted is no longer in m_links, so a second call while it waits does nothing
    // and cannot queue it twice.
    auto at = std::find(m_links.begin(), m_links.end(), link);
    if (!link || at == m_links.end())
        return;
    // Joints go before the body, so that the solver never holds a joint to a removed link. The
    // iterator found above stays valid only while the hooks leave m_links unchanged.
    for (auto c = m_constraints.begin(); c != m_constraints.end();)
    {
        if ((*c)->m_linkA == link || (*c)->m_linkB == link)
        {
            PHYSICCONSTRAINT* constraint = *c;
            CleanConstraint(constraint);
            delete constraint;
            c = m_constraints.erase(c);
        }
        else
            ++c;
    }
    OnDeleteLink(link);
    m_links.erase(at);
    // Not freed yet: InsidePhysicUpdate does that once the link has aged.
    m_pendingDeletion.push_back(link);
}

// ---------------------------------------------------------------------------------------------------------------
// Constraints, fields, settings

PHYSICCONSTRAINT* PHYSICMANAGER::CreateConstraint(int type, PHYSICLINK* a, PHYSICLINK* b,
                                                  const MATRIX4& frameA, const MATRIX4& frameB,
                                                  const float* params, int count)
{
    PHYSICCONSTRAINT* constraint = PHYSICCONSTRAINTCreator();
    if (!constraint)
        return nullptr;
    // Type and links are filled in before the hook, which receives them only through the
    // constraint.
    constraint->m_type = type;
    constraint->m_linkA = a;
    constraint->m_linkB = b;
    if (!OnCreateConstraint(constraint, frameA, frameB, params, count))
    {
        // A refused constraint was never entered in the list, so it is deleted directly, without
        // the clean-up hook.
        delete constraint;
        return nullptr;
    }
    m_constraints.push_back(constraint);
    return constraint;
}

void PHYSICMANAGER::CleanConstraint(PHYSICCONSTRAINT* constraint)
{
    if (!constraint)
        return;
    // The hook runs while both links are still set, so the solver can reach the two bodies.
    OnCleanConstraint(constraint);
    constraint->m_linkA = nullptr;
    constraint->m_linkB = nullptr;
}

void PHYSICMANAGER::RegisterField(PHYSICFIELD* field)
{
    m_fieldActors.push_back(field);
}

void PHYSICMANAGER::UnRegisterField(PHYSICFIELD* field)
{
    auto at = std::find(m_fieldActors.begin(), m_fieldActors.end(), field);
    if (at != m_fieldActors.end())
        m_fieldActors.erase(at);
}

void PHYSICMANAGER::ForgetFieldObject(PHYSICFIELDOBJECT* object)
{
    // Compares pointers only, so it may be called from the object's own destructor.
    auto at = std::find(m_fieldObjects.begin(), m_fieldObjects.end(), object);
    if (at != m_fieldObjects.end())
        m_fieldObjects.erase(at);
}

void PHYSICMANAGER::SetGravity(const VECTOR3& gravity)
{
    // Stored before the hook runs, because the hook takes no argument and has to read the new
    // value from the manager. The setters below keep the same order.
    m_gravity = gravity;
    OnSetGravity();
}

void PHYSICMANAGER::SetWorldERP(float erp)
{
    m_worldERP = erp;
    OnSetWorldERP();
}

void PHYSICMANAGER::SetWorldCFM(float cfm)
{
    m_worldCFM = cfm;
    OnSetWorldCFM();
}

void PHYSICMANAGER::SetWorldCSL(float csl)
{
    m_worldCSL = csl;
    OnSetWorldCSL();
}

void PHYSICMANAGER::SetWorldMaxVel(float velocity)
{
    m_worldMaxVel = velocity;
    OnSetWorldMaxVel();
}

void PHYSICMANAGER::SetLinearAirDamping(float damping)
{
    m_linearAirDamping = damping;
    OnSetLinearAirDamping();
}

void PHYSICMANAGER::SetJitterVelocityDampingFactor(float factor)
{
    m_jitterVelocityDampingFactor = factor;
    OnSetJitterVelocityDampingFactor();
}

void PHYSICMANAGER::SetSpaceExtents(const VECTOR3& extents)
{
    m_spaceExtents = extents;
    // The world is rebuilt at the start of the next UpdatePhysics, not here. Changing both extents
    // and centre before then costs a single rebuild.
    m_resetPending = true;
}

void PHYSICMANAGER::SetSpaceCenter(const VECTOR3& centre)
{
    m_spaceCenter = centre;
    m_resetPending = true;
}
