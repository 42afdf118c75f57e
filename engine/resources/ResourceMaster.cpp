// Resource masters and their copies: naming under the manager's type code, the registry of masters and the
// list of copies in use.
#include "resources/ResourceMaster.h"

#include "foundation/Log.h"
#include "resources/ResourceManager.h"
#include "resources/Resources.h"

KORVAN_CMD_DEFINE_ABSTRACT(RESOURCEMASTER, CMDBASE)

CMDINFO RESOURCEMASTER::_CMD_RESOURCEMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO RESOURCEMASTER::_ATT_RESOURCEMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_CMD_DEFINE_ABSTRACT(RESOURCE, CMDBASE)

CMDINFO RESOURCE::_CMD_RESOURCE[] = {KORVAN_CMD_END_ROW};
ATTINFO RESOURCE::_ATT_RESOURCE[] = {KORVAN_ATT_END_ROW};

namespace
{
void ComposeRegistryKey(RESOURCEMANAGER* manager, const char* name, FIXEDSTRING<512, char>& key)
{
    key.Print("%s:%s", manager ? manager->GetResourceTypeCode() : "", name ? name : "");
}
} // namespace

RESOURCEMASTERINDEX& GetResourceMasterIndex()
{
    static RESOURCEMASTERINDEX* s_index = new RESOURCEMASTERINDEX;
    return *s_index;
}

RESOURCEMASTER::RESOURCEMASTER(RESOURCEMANAGER* manager, const char* name) : m_manager(manager)
{
    m_name = name ? name : "";
}

RESOURCEMASTER::~RESOURCEMASTER()
{
    RemoveCopies();
    if (m_safeId.Valid() && GetResourceMasterIndex()[m_safeId] == this)
        GetResourceMasterIndex().Remove(m_safeId);
    if (m_manager)
        m_manager->RemoveMaster(this);
}

void RESOURCEMASTER::RemoveCopies()
{
    while (m_copiesInUse)
        delete m_copiesInUse;
}

RESOURCE* RESOURCEMASTER::NewCopy()
{
    LOG::e(
        "ERROR! trying to create a copy of %s (%s), this resource type should NOT have copies (or there is "
        "sth wrong defined in the declarations)",
        GetName().S(), GetCmdString());
    return nullptr;
}

RESOURCE* RESOURCEMASTER::GetUnusedCopy()
{
    RESOURCE* copy = NewCopy();
    if (!copy)
        LOG::e("ERROR!! - not unused copies for resource %s", GetName().S());
    return copy;
}

void RESOURCEMASTER::SetName(const CONSTANTSTRING<char>& name)
{
    CMDBASE::SetName(name);
    FIXEDSTRING<512, char> key;
    ComposeRegistryKey(m_manager, name.S(), key);
    if (m_safeId.Valid() && GetResourceMasterIndex()[m_safeId] == this)
        GetResourceMasterIndex().ChangeName(m_safeId, key.S(), RENAMENEW);
    else
        m_registryKey = key.S();
}

int RESOURCEMASTER::GetCmdTypeToSave()
{
    return m_manager ? m_manager->GetMastersCmdTypeToSave() : GetCmdType();
}

CMDBASE* RESOURCEMASTER::GetCmdParent()
{
    return g_resources;
}

CMDBASE* RESOURCEMASTER::FindObjectInMyContext(const char*)
{
    return nullptr;
}

bool RESOURCEMASTER::DoCloneAttributes(CMDBASE* source)
{
    return dynamic_cast<RESOURCEMASTER*>(source) != nullptr;
}

RESOURCE::RESOURCE(RESOURCEMASTER* master) : m_master(master), m_manager(master ? master->m_manager : nullptr)
{
    RESOURCE* self = this;
    GetResourceIndex().Insert(self, INDEXDUPLICATE_NONE);
    if (m_master)
    {
        m_nextInUse = m_master->m_copiesInUse;
        m_master->m_copiesInUse = this;
    }
}

RESOURCE::~RESOURCE()
{
    SAFEID id = m_safeId;
    GetResourceIndex().Remove(id);
    if (!m_master)
        return;
    for (RESOURCE** link = &m_master->m_copiesInUse; *link; link = &(*link)->m_nextInUse)
    {
        if (*link == this)
        {
            *link = m_nextInUse;
            break;
        }
    }
}

CMDBASE* RESOURCE::GetCmdParent()
{
    return m_master;
}

CMDBASE* RESOURCE::FindObjectInMyContext(const char*)
{
    return nullptr;
}

void RESOURCE::Activate(bool on)
{
    m_active = on;
}
