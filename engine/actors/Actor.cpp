// The actor base and the attachable copies' link to their actor.
#include "actors/Actor.h"

#include "actors/AttachableResource.h"
#include "scene/Scene.h"

KORVAN_CMD_DEFINE(ACTOR, CMDBASE)

CMDINFO ACTOR::_CMD_ACTOR[] = {KORVAN_CMD_END_ROW};
ATTINFO ACTOR::_ATT_ACTOR[] = {KORVAN_ATT_END_ROW};

void ACTOR::SetName(const CONSTANTSTRING<char>& name)
{
    if (g_scene && g_scene->ActorGet(GetSafeId()) == this)
        g_scene->RenameActor(this, name.S());
    else
        CMDBASE::SetName(name);
}

CMDBASE* ACTOR::GetCmdParent()
{
    return g_scene;
}

CMDBASE* ACTOR::FindObjectInMyContext(const char*)
{
    return nullptr;
}

int ACTOR::GetType()
{
    const int cmdType = GetCmdType();
    return cmdType >= 0 && cmdType < CMD_MAX_RUNNER_TYPES ? g_cmdTypeToActorType[cmdType] : -1;
}

void ACTOR::Activate(bool active)
{
    m_active = active;
}

void ACTOR::SetPos(const VECTOR3& position)
{
    m_position = position;
}

void ACTOR::Step(float, float) {}

void ACTOR::AttachTo(const SAFEID& parent)
{
    m_parentId = parent;
}

ACTOR* ACTOR::CopyObject(const char* name)
{
    int type = GetCmdType();
    if (!g_scene || type < 0 || type >= CMD_MAX_RUNNER_TYPES)
        return nullptr;
    ACTOR* copy = g_scene->CreateActor(g_cmdTypeToActorType[type]);
    if (!copy)
        return nullptr;
    copy->SetName(CONSTANTSTRING<char>(name ? name : ""));
    copy->DoCloneAttributes(this);
    return copy;
}

void ACTOR::AnimationExitCallback(ATTACHABLERESOURCE*, int, int) {}

ACTOR* ATTACHABLERESOURCE::GetActor() const
{
    if (!m_actorId.Valid() || !g_scene)
        return nullptr;
    return g_scene->ActorGet(m_actorId);
}
