// The resource root's registries of masters and copies and the rules by which a text names a master: a
// four-letter type code, ':' or '*', and the short name, or a bare name that some manager recognises.
#include <cstring>

#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "resources/ResourceManager.h"
#include "resources/Resources.h"

namespace
{
constexpr size_t TYPE_CODE_LENGTH = 4;

// The length test runs first, so the fifth character is read only when there is one. Any four
// characters before the separator pass; whether they are a known code is for the managers to say.
bool CarriesCodeSeparator(const char* text)
{
    return std::strlen(text) > TYPE_CODE_LENGTH &&
           (text[TYPE_CODE_LENGTH] == ':' || text[TYPE_CODE_LENGTH] == '*');
}
} // namespace

void RESOURCES::RegisterMaster(RESOURCEMASTER* master)
{
    if (!master)
        return;
    // The insert's result is not looked at; failure shows in the handle, which is then not valid.
    m_masters.Insert(master, INDEXDUPLICATE_NONE);
    if (!master->GetSafeId().Valid())
        LOG::e("%s> Could not insert master:%s", "RegisterMaster", master->GetName().S());
}

void RESOURCES::RegisterCopy(RESOURCE* copy)
{
    if (copy)
        m_copies.Insert(copy, INDEXDUPLICATE_NONE);
}

void RESOURCES::UnregisterCopy(const SAFEID& id)
{
    // The whole handle is checked before the slot is touched: a copy whose registration failed holds
    // SAFEID::NOTVALID, whose slot is out of range.
    if (!m_copies.Remove(id) && id.Valid())
        LOG::e("%s> SAFEINDEX::FreePos> Error - position not valid", "UnregisterCopy");
}

void RESOURCES::DeleteMaster(const SAFEID& id)
{
    m_masters.Delete(id);
}

void RESOURCES::ChangeMasterName(SAFEID& id, const char* fullName)
{
    m_masters.ChangeName(id, fullName ? fullName : "", RENAMENEW);
}

RESOURCEMASTER* RESOURCES::GetMaster(SAFEID id)
{
    if (id.GetType() <= 0)
        return nullptr;
    return m_masters[id];
}

// The handle's type picks the index. A master's handle asks that master for an unused copy, so
// unlike GetObjectByHandle this can put a copy to use.
RESOURCE* RESOURCES::GetResource(SAFEID id)
{
    switch (id.GetType())
    {
    case SAFEIDTYPE_RESOURCE:
        return m_copies[id];
    case SAFEIDTYPE_RESOURCEMASTER:
    {
        RESOURCEMASTER* master = m_masters[id];
        return master ? master->GetUnusedCopy() : nullptr;
    }
    default:
        return nullptr;
    }
}

CMDBASE* RESOURCES::GetObjectByHandle(SAFEID id)
{
    if (!g_resources)
        return nullptr;
    // Both kinds are plain index lookups here: a master's handle answers the master itself.
    switch (id.GetType())
    {
    case SAFEIDTYPE_RESOURCE:
        return g_resources->m_copies[id];
    case SAFEIDTYPE_RESOURCEMASTER:
        return g_resources->m_masters[id];
    default:
        return nullptr;
    }
}

RESOURCEMASTER* RESOURCES::GetMaster(const char* fullName)
{
    return fullName ? m_masters[fullName] : nullptr;
}

SAFEID RESOURCES::GetResourceMasterId(const char* name)
{
    if (!name || !name[0])
        return SAFEID::NOTVALID;
    // The exact full name is tried first, so a registered master is found without asking the
    // managers. Otherwise GetManagerForResource moves name past a type code and the manager gets
    // only the short name: for "ABCD:stone" it is handed "stone".
    if (RESOURCEMASTER* master = GetMaster(name))
        return master->GetSafeId();
    RESOURCEMANAGER* manager = GetManagerForResource(&name);
    return manager ? manager->GetResourceMasterId(name) : SAFEID::NOTVALID;
}

RESOURCE* RESOURCES::GetResource(const char* name)
{
    return GetResource(GetResourceMasterId(name));
}

// Managers are asked in creation order and the first match wins. The caller's pointer moves only
// on success; on failure it still points at the whole text.
RESOURCEMANAGER* RESOURCES::GetManagerForResource(const char** name)
{
    if (!name || !*name)
        return nullptr;
    const char* text = *name;
    RESOURCEMANAGER* found = nullptr;
    if (CarriesCodeSeparator(text))
    {
        for (int i = 0; i < g_maxResourceManagers && !found; ++i)
        {
            if (g_resourceManagers[i] && g_resourceManagers[i]->CheckResourceTypeCode(text))
                found = g_resourceManagers[i];
        }
        // The code is skipped even when no manager claimed it, so "ABCD:stone" with an unknown
        // code is still offered to the second loop as "stone".
        text += TYPE_CODE_LENGTH + 1;
    }
    for (int i = 0; i < g_maxResourceManagers && !found; ++i)
    {
        if (g_resourceManagers[i] && g_resourceManagers[i]->CheckRecognizeType(text))
            found = g_resourceManagers[i];
    }
    if (!found)
    {
        // Names of a single character fail without a log line.
        if (std::strlen(*name) > 1)
            LOG::e("ERROR!! resource %s type not recognized!! use resource type codes!", *name);
        return nullptr;
    }
    *name = text;
    return found;
}

RESOURCEMANAGER* RESOURCES::GetManager(const char* name)
{
    if (!name)
        return nullptr;
    // Type names are compared over the whole list before codes, so a later manager's type name
    // beats an earlier manager's code.
    for (int i = 0; i < g_maxResourceManagers; ++i)
    {
        if (g_resourceManagers[i] && stricmp(RESOURCETYPESTRING[i], name) == 0)
            return g_resourceManagers[i];
    }
    for (int i = 0; i < g_maxResourceManagers; ++i)
    {
        if (g_resourceManagers[i] && stricmp(g_resourceManagers[i]->GetResourceTypeCode(), name) == 0)
            return g_resourceManagers[i];
    }
    return nullptr;
}
