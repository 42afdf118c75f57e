// The physics manager, its masters and its links.
#include "physics/Physic.h"

#include <algorithm>

#include "actors/Actor.h"
#include "actors/AttachableResource.h"
#include "animation/BonedModel.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "models/RenderVertexModel.h"
#include "physics/CollisionMesh.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

KORVAN_CMD_DEFINE_ABSTRACT(PHYSICMASTER, RESOURCEMASTER)

CMDINFO PHYSICMASTER::_CMD_PHYSICMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO PHYSICMASTER::_ATT_PHYSICMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(PHYSIC)

PHYSICMASTER::~PHYSICMASTER()
{
    if (g_scene && m_linkHandle.Valid())
        g_scene->CheckForPhysicMasterDelete(m_linkHandle);
}

const CMDENUMWORD PHYSICCONSTRAINTTYPESTRINGS[] = {"ball", "hinge", "cone", ""};

int GetPhysicContraintType(const char* name)
{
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
} // namespace

PHYSICLINK* (*PHYSICLINKCreator)() = PHYSICLINKCreate;

PHYSICMANAGER::PHYSICMANAGER()
{
    SetTemplateName("PHYSIC");
}

PHYSICMANAGER::~PHYSICMANAGER()
{
    for (PHYSICCONSTRAINT* constraint : m_constraints)
        delete constraint;
    for (PHYSICLINK* link : m_links)
        delete link;
}

RESOURCEMASTER* PHYSICMANAGER::NewMaster(const char* name)
{
    return new PHYSICMASTER(this, name);
}

const char* PHYSICMANAGER::GetResourceTypeCode()
{
    return "PHYS";
}

void PHYSICMANAGER::DestroyPhysics()
{
    m_initialised = false;
    if (g_RenderVertexModelManager)
        g_RenderVertexModelManager->DestroyPhysics();
    if (g_BONEDMODELManager)
        g_BONEDMODELManager->DestroyPhysics();
    if (g_scene)
        g_scene->DestroyPhysics();
    for (PHYSICCONSTRAINT* constraint : m_constraints)
        delete constraint;
    m_constraints.clear();
    for (PHYSICLINK* link : m_links)
        delete link;
    m_links.clear();
}

PHYSICLINK* PHYSICMANAGER::GetNewLink(PHYSICMASTER* master)
{
    if (!master)
        return nullptr;
    PHYSICLINK* link = PHYSICLINKCreator();
    if (!link)
        return nullptr;
    link->m_master = master->GetIndexId();
    master->m_linkHandle = link->m_master;
    m_links.push_back(link);
    return link;
}

PHYSICLINK* PHYSICMANAGER::GetNewLink(const SAFEID& master)
{
    PHYSICMASTER* physic = g_resources ? dynamic_cast<PHYSICMASTER*>(g_resources->GetMaster(master)) : nullptr;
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
    if (!m_initialised || !link)
    {
        LOG::e("%s> physics are not ready, we got a null link or the link was ready", "SetUpLink");
        return false;
    }
    if (!g_resources || !g_resources->GetMaster(link->m_master))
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
    if (!link || !g_resources || !g_resources->GetMaster(link->m_master))
    {
        LOG::e("%s> null physic master", "SetUpLinkForActor");
        return false;
    }
    // Collision meshes are the collision copies that give parts so far: primitive copies carry no shape yet.
    PHYSICPART parts[ACTOR_RESOURCE_SLOTS];
    unsigned int count = 0;
    for (unsigned int slot = 0; slot < ACTOR_RESOURCE_SLOTS; ++slot)
    {
        ATTACHABLERESOURCE* copy = actor->GetSlotCopy(static_cast<int>(slot));
        if (!copy || !dynamic_cast<COLLISIONMESHMASTER*>(copy->GetMaster()))
            continue;
        PHYSICPART& part = parts[count++];
        part.m_kind = 3;
        part.m_size = VECTOR3(1.0f, 1.0f, 1.0f);
        part.m_collisionMesh = copy->GetMaster()->GetIndexId();
        part.m_slot = static_cast<uint8_t>(slot);
        const VECTOR3& offset = actor->GetResourcesPos(slot);
        const VECTOR3& scale = actor->GetScale();
        part.m_local = actor->GetResourcesAng(slot).GetTransformationMatrix();
        part.m_local.ModifyTranslation(offset.x * scale.x, offset.y * scale.y, offset.z * scale.z);
    }
    MATRIX4 world = actor->GetAng().GetTransformationMatrix();
    world.ModifyTranslation(actor->GetPos());
    if (!SetUpLink(link, count, parts, world, actor))
        return false;
    link->m_actor = actor->GetSafeId();
    return true;
}

PHYSICCONSTRAINT* PHYSICMANAGER::CreateConstraint(int type, PHYSICLINK* a, PHYSICLINK* b, const MATRIX4& frameA,
                                                  const MATRIX4& frameB, const float* params, int count)
{
    PHYSICCONSTRAINT* constraint = new PHYSICCONSTRAINT();
    constraint->m_type = type;
    constraint->m_linkA = a;
    constraint->m_linkB = b;
    if (!OnCreateConstraint(constraint, frameA, frameB, params, count))
    {
        delete constraint;
        return nullptr;
    }
    m_constraints.push_back(constraint);
    return constraint;
}

void PHYSICMANAGER::DeleteLink(PHYSICLINK* link)
{
    auto at = std::find(m_links.begin(), m_links.end(), link);
    if (at == m_links.end())
        return;
    for (auto c = m_constraints.begin(); c != m_constraints.end();)
    {
        if ((*c)->m_linkA == link || (*c)->m_linkB == link)
        {
            delete *c;
            c = m_constraints.erase(c);
        }
        else
        {
            ++c;
        }
    }
    m_links.erase(at);
    delete link;
}
