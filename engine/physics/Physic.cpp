// The physics manager, its masters and its links.
#include "physics/Physic.h"

#include <algorithm>

#include "actors/Actor.h"
#include "foundation/Log.h"
#include "models/RenderVertexModel.h"
#include "resources/Resources.h"

KORVAN_CMD_DEFINE_ABSTRACT(PHYSICMASTER, RESOURCEMASTER)

CMDINFO PHYSICMASTER::_CMD_PHYSICMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO PHYSICMASTER::_ATT_PHYSICMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(PHYSIC)

PHYSICMANAGER::PHYSICMANAGER()
{
    SetTemplateName("PHYSIC");
}

PHYSICMANAGER::~PHYSICMANAGER()
{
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
    for (PHYSICLINK* link : m_links)
        delete link;
    m_links.clear();
}

PHYSICLINK* PHYSICMANAGER::GetNewLink(PHYSICMASTER* master)
{
    if (!master)
        return nullptr;
    PHYSICLINK* link = new PHYSICLINK();
    link->m_master = master->GetIndexId();
    m_links.push_back(link);
    return link;
}

void PHYSICMANAGER::SetUpLink(PHYSICLINK* link, unsigned int count, const PHYSICPART* parts, const MATRIX4& m,
                              ACTOR* actor)
{
    if (count == 0)
    {
        LOG::e("%s> cannot set up a link if it has 0 physic parts (no colliders on actor!?), actor=%s",
               "SetUpLink", actor ? actor->GetName().S() : "");
        return;
    }
    if (!m_initialised || !link)
    {
        LOG::e("%s> physics are not ready, we got a null link or the link was ready", "SetUpLink");
        return;
    }
    if (!g_resources || !g_resources->GetMaster(link->m_master))
    {
        LOG::e("%s> null physic master", "SetUpLink");
        return;
    }
    OnSetUpLink(link, count, parts, m, actor);
}

void PHYSICMANAGER::DeleteLink(PHYSICLINK* link)
{
    auto at = std::find(m_links.begin(), m_links.end(), link);
    if (at == m_links.end())
        return;
    m_links.erase(at);
    delete link;
}
