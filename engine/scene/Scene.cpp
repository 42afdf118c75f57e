// The scene's actor registry, actor-type table and map loading.
#include "scene/Scene.h"

#include <algorithm>
#include <string>

#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"

SCENE* g_scene = nullptr;
std::vector<SCENE::ACTORTYPE> SCENE::s_actorTypes;

int g_cmdTypeToActorType[CMD_MAX_RUNNER_TYPES];

namespace
{
struct ACTORTYPETABLE
{
    ACTORTYPETABLE() { std::fill(std::begin(g_cmdTypeToActorType), std::end(g_cmdTypeToActorType), -1); }
};
ACTORTYPETABLE s_actorTypeTableInit;
} // namespace

KORVAN_CMD_DEFINE(SCENE, CMDBASE)

CMDINFO SCENE::_CMD_SCENE[] = {KORVAN_CMD_END_ROW};
ATTINFO SCENE::_ATT_SCENE[] = {KORVAN_ATT_END_ROW};

namespace
{
CMDBASE* SceneRoot()
{
    return g_scene;
}

CMDBASE* ActorFromHandle(SAFEID id)
{
    return g_scene ? g_scene->ActorGet(id) : nullptr;
}

// An entity file's actor: of the actor type mapped from its command type, named.
CMDBASE* ActorOfCmdType(int type, const char* name)
{
    if (!g_scene || type < 0 || type >= CMD_MAX_RUNNER_TYPES)
        return nullptr;
    ACTOR* actor = g_scene->CreateActor(g_cmdTypeToActorType[type]);
    if (actor)
        actor->SetName(CONSTANTSTRING<char>(name));
    return actor;
}
} // namespace

SCENE::SCENE()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_scene, SceneRoot);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_ACTOR, ActorFromHandle);
    CMDMGR::SetActorFactory(ActorOfCmdType);
    CMDMGR::InitRootNamespaceObject(this, "scene");
}

SCENE::~SCENE()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_scene, nullptr);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_ACTOR, nullptr);
    CMDMGR::SetActorFactory(nullptr);
}

CMDBASE* SCENE::GetCmdParent()
{
    return g_scriptingRootObject;
}

CMDBASE* SCENE::FindObjectInMyContext(const char* name)
{
    return ActorGet(name);
}

int SCENE::RegisterActorType(const char* name, int cmdType, ACTORFACTORY factory)
{
    int actorType = static_cast<int>(s_actorTypes.size());
    s_actorTypes.push_back(ACTORTYPE{name ? name : "", factory});
    if (cmdType >= 0 && cmdType < CMD_MAX_RUNNER_TYPES)
        g_cmdTypeToActorType[cmdType] = actorType;
    return actorType;
}

ACTOR* SCENE::CreateActor(int actorType)
{
    if (actorType < 0 || actorType >= static_cast<int>(s_actorTypes.size()) ||
        !s_actorTypes[actorType].m_factory)
        return nullptr;
    ACTOR* actor = s_actorTypes[actorType].m_factory();
    if (!actor)
        return nullptr;
    actor->GetIndexId().Clean();
    if (!m_actors.Insert(actor, RENAMENEW).Valid())
    {
        delete actor;
        return nullptr;
    }
    m_actorFlags[actor->GetSafeId().GetIndex()] = 0;
    actor->Init();
    return actor;
}

ACTOR* SCENE::CreateActor(const char* typeName)
{
    for (size_t i = 0; typeName && i < s_actorTypes.size(); ++i)
    {
        if (stricmp(s_actorTypes[i].m_name.c_str(), typeName) == 0)
            return CreateActor(static_cast<int>(i));
    }
    return nullptr;
}

void SCENE::ChangeName(SAFEID id, const char* name)
{
    if (m_actors[id])
        m_actors.ChangeName(id, name ? name : "", RENAMENEW);
}

ACTOR* SCENE::ActorGet(SAFEID id)
{
    return m_actors[id];
}

ACTOR* SCENE::ActorGet(const char* name)
{
    return m_actors[name];
}

void SCENE::Load(const char* name)
{
    FIXEDSTRING<512, char> base;
    base.Print("data/maps/%s", name ? name : "");
    if (!CMDBASE::LoadEntitiesFromFile(base.S(), ".kxm", ".kbm"))
        LOG::e("%s> error loading %s", "SCENE::Load", name ? name : "");
}

void SCENE::SendMessageToSpawned(SAFEID spawner, const char* command, unsigned int interpreterType)
{
    if (!g_cmdMgr || !command)
        return;
    std::vector<SAFEID> targets;
    for (int slot = m_actors.GetFirstUsed(); slot != -1; slot = m_actors.GetNextUsed(slot))
    {
        ACTOR* actor = m_actors.GetAt(slot);
        if (actor && actor->IsActive() && !actor->GetIsTemplate() && actor->m_spawner == spawner)
            targets.push_back(actor->GetSafeId());
    }
    for (const SAFEID& target : targets)
        g_cmdMgr->Run(command, target, interpreterType);
}
