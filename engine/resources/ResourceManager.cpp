// The resource manager base: template name, masters by name and the default template file.
#include "resources/ResourceManager.h"

#include "command/CmdBase.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "resources/ResourceMaster.h"

namespace
{
const char TEMPLATES_FOLDER[] = "data/templates/";
}

bool RESOURCEMANAGER::RequiresResourceMasterUpdate()
{
    return false;
}

void RESOURCEMANAGER::OnLoad() {}
void RESOURCEMANAGER::OnAllManagersLoaded() {}
void RESOURCEMANAGER::OnPreSave() {}
void RESOURCEMANAGER::OnPostSave() {}
void RESOURCEMANAGER::OnRendererResetRelease() {}
void RESOURCEMANAGER::OnRendererResetRecover() {}
void RESOURCEMANAGER::Step() {}
void RESOURCEMANAGER::Init() {}

RESOURCEMANAGER::~RESOURCEMANAGER()
{
    while (!m_masters.empty())
    {
        RESOURCEMASTER* master = m_masters.back();
        m_masters.pop_back();
        master->m_manager = nullptr;
        if (master->GetSafeId().Valid() && GetResourceMasterIndex()[master->GetSafeId()] == master)
            GetResourceMasterIndex().Delete(master->GetSafeId());
        else
            delete master;
    }
    m_templateName.Clear();
}

void RESOURCEMANAGER::SetTemplateName(const char* kind)
{
    m_templateName = kind ? kind : "";
    if (m_templateName.Length() > 0)
        strlwr(const_cast<char*>(m_templateName.S()));
}

void RESOURCEMANAGER::LoadDefaultMasters(bool flag)
{
    LoadMasters(m_templateName.S(), flag);
}

void RESOURCEMANAGER::LoadMasters(const char* templateName, bool)
{
    LOG::l("%s>  parsing template %s", "LoadMasters", templateName ? templateName : "");
    FIXEDSTRING<512, char> path;
    path.Print("%s%s", TEMPLATES_FOLDER, templateName ? templateName : "");
    CMDBASE::LoadEntitiesFromFile(path.S(), ".kxr", ".kbr");
    OnLoad();
}

RESOURCEMASTER* RESOURCEMANAGER::GetMaster(const char* name)
{
    FIXEDSTRING<512, char> key;
    key.Print("%s:%s", GetResourceTypeCode(), name ? name : "");
    return GetResourceMasterIndex()[key.S()];
}

RESOURCEMASTER* RESOURCEMANAGER::FindMaster(const char* name)
{
    if (!name)
        return nullptr;
    for (RESOURCEMASTER* master : m_masters)
    {
        if (stricmp(master->GetName().S(), name) == 0)
            return master;
    }
    return nullptr;
}

RESOURCE* RESOURCEMANAGER::GetResource(const char* name)
{
    RESOURCEMASTER* master = GetMaster(name);
    return master ? master->GetUnusedCopy() : nullptr;
}

RESOURCEMASTER* RESOURCEMANAGER::AddMaster(const char* name)
{
    RESOURCEMASTER* master = NewMaster(name);
    if (master)
        AddMaster(master);
    return master;
}

void RESOURCEMANAGER::AddMaster(RESOURCEMASTER* master)
{
    if (!master)
        return;
    m_masters.push_back(master);
    master->m_manager = this;
    FIXEDSTRING<512, char> key;
    key.Print("%s:%s", GetResourceTypeCode(), master->GetName().S());
    master->m_registryKey = key.S();
    GetResourceMasterIndex().Insert(master, INDEXDUPLICATE_NONE);
    ++m_masterCount;
}

void RESOURCEMANAGER::RemoveMaster(RESOURCEMASTER* master)
{
    for (auto it = m_masters.begin(); it != m_masters.end(); ++it)
    {
        if (*it == master)
        {
            m_masters.erase(it);
            --m_masterCount;
            return;
        }
    }
}
