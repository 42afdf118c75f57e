// The resource root: ownership and lookup of the resource managers, masters by handle.
#include "resources/Resources.h"

#include "actors/AttachableResource.h"
#include "app/PluginFuncList.h"
#include "command/CmdMgr.h"
#include "foundation/PlatformUtil.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"
#include "scripting/Scripts.h"

RESOURCES* g_resources = nullptr;

KORVAN_CMD_DEFINE(RESOURCES, CMDBASE)

CMDINFO RESOURCES::_CMD_RESOURCES[] = {KORVAN_CMD_END_ROW};
ATTINFO RESOURCES::_ATT_RESOURCES[] = {KORVAN_ATT_END_ROW};

namespace
{
CMDBASE* ResourcesRoot()
{
    return g_resources;
}

CMDBASE* CopyFromHandle(SAFEID id)
{
    return g_resources ? g_resources->GetResource(id) : nullptr;
}

CMDBASE* MasterFromHandle(SAFEID id)
{
    return g_resources ? g_resources->GetMaster(id) : nullptr;
}

// An entity file's master, made by the manager of its kind.
CMDMASTERANSWER MasterOfKind(const char* kind, const char* name, CMDBASE** master)
{
    RESOURCEMANAGER* manager = g_resources ? g_resources->GetManager(kind) : nullptr;
    if (!manager)
        return CMDMASTER_NO_MANAGER;
    if (manager->FindMaster(name))
        return CMDMASTER_EXISTS;
    *master = manager->AddMaster(name);
    return CMDMASTER_MADE;
}
} // namespace

RESOURCES::RESOURCES()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_resources, ResourcesRoot);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_RESOURCE, CopyFromHandle);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_RESOURCEMASTER, MasterFromHandle);
    CMDMGR::SetMasterFactory(MasterOfKind);
    CMDMGR::InitRootNamespaceObject(this, "resources");
}

RESOURCES::~RESOURCES()
{
    while (!m_managers.empty())
    {
        delete m_managers.back();
        m_managers.pop_back();
    }
    g_SCRIPTSManager = nullptr;
    CMDMGR::SetEngineRootGetter(ENGINEROOT_resources, nullptr);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_RESOURCE, nullptr);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_RESOURCEMASTER, nullptr);
    CMDMGR::SetMasterFactory(nullptr);
}

CMDBASE* RESOURCES::GetCmdParent()
{
    return g_scriptingRootObject;
}

CMDBASE* RESOURCES::FindObjectInMyContext(const char*)
{
    return nullptr;
}

void RESOURCES::AddManager(RESOURCEMANAGER* manager)
{
    if (manager)
        m_managers.push_back(manager);
}

RESOURCEMANAGER* RESOURCES::GetManager(const char* name)
{
    if (!name)
        return nullptr;
    for (RESOURCEMANAGER* manager : m_managers)
    {
        if (stricmp(manager->GetTemplateName(), name) == 0)
            return manager;
    }
    return nullptr;
}

SAFEID RESOURCES::CreateFX(const FIXEDSTRING<512, char>& name, const VECTOR3& position, int zSort,
                           const QUATERNION& angle, const VECTOR3& scale)
{
    RESOURCEMANAGER* effects = GetManager("FX");
    if (name.Length() == 0 || !effects)
        return SAFEID::NOTVALID;
    ATTACHABLERESOURCE* copy = dynamic_cast<ATTACHABLERESOURCE*>(effects->GetResource(name.S()));
    if (!copy)
        return SAFEID::NOTVALID;
    copy->Activate(true);
    copy->SetPos(position);
    copy->SetScale(scale);
    if (copy->GetOpacity() != 1.0f)
        copy->SetOpacity(1.0f);
    copy->SetAng(angle);
    copy->SetSpecificValue(0.0f);
    copy->SetZSort(zSort);
    return copy->GetSafeId();
}

RESOURCEMASTER* RESOURCES::GetMaster(SAFEID id)
{
    return id.GetType() == SAFEIDTYPE_RESOURCEMASTER ? GetResourceMasterIndex()[id] : nullptr;
}

RESOURCE* RESOURCES::GetResource(SAFEID id)
{
    return id.GetType() == SAFEIDTYPE_RESOURCE ? GetResourceIndex()[id] : nullptr;
}

RESOURCEINDEX& GetResourceIndex()
{
    static RESOURCEINDEX index;
    return index;
}

namespace
{
// The engine's own managers and passes: the head of the two hook lists.
void LoadEngineManagers()
{
    if (!g_resources)
        return;
    g_SCRIPTSManager = SCRIPTSMANAGERCreator();
    g_resources->AddManager(g_SCRIPTSManager);
}

void RegisterEngineRenderPasses()
{
    if (g_resources)
        g_resources->AddRenderPassName("Main");
}
} // namespace

void RESOURCES::StartManagers()
{
    // Once per process: a later resource root finds the engine's entries still at the head.
    if (!g_FUNCLIST_ResourcesLoadManagers.m_first ||
        g_FUNCLIST_ResourcesLoadManagers.m_first->m_func != LoadEngineManagers)
        g_FUNCLIST_ResourcesLoadManagers.PushFront(LoadEngineManagers);
    if (!g_FUNCLIST_ResourcesRegisterRenderPasses.m_first ||
        g_FUNCLIST_ResourcesRegisterRenderPasses.m_first->m_func != RegisterEngineRenderPasses)
        g_FUNCLIST_ResourcesRegisterRenderPasses.PushFront(RegisterEngineRenderPasses);
    g_FUNCLIST_ResourcesLoadManagers.Run();
    g_FUNCLIST_ResourcesRegisterRenderPasses.Run();
}

bool RESOURCES::LoadNextManager()
{
    if (AreAllManagersLoaded())
        return true;
    m_managers[m_loadedManagers++]->LoadDefaultMasters(false);
    if (!AreAllManagersLoaded())
        return false;
    for (RESOURCEMANAGER* manager : m_managers)
        manager->OnAllManagersLoaded();
    LOG::i("All resource managers and masters loaded");
    return true;
}

void RESOURCES::LoadMasks() {}

void RESOURCES::Step()
{
    for (size_t i = m_managers.size(); i-- > 0;)
        m_managers[i]->Step();
}

void RESOURCES::AddRenderPassName(const char* name)
{
    if (!name || !name[0])
        return;
    CONSTANTSTRING<char> text;
    text = name;
    m_renderPassNames.push_back(text);
}
