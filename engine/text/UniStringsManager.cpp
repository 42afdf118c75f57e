// The named-string manager, its masters and its table of texts by name.
#include "text/UniStringsManager.h"

#include "foundation/PlatformUtil.h"

KORVAN_CMD_DEFINE_ABSTRACT(UNISTRINGSMASTER, RESOURCEMASTER)

CMDINFO UNISTRINGSMASTER::_CMD_UNISTRINGSMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO UNISTRINGSMASTER::_ATT_UNISTRINGSMASTER[] = {KORVAN_ATT_END_ROW};

KORVAN_RESOURCEMANAGER_DEFINE(UNISTRINGS)

UNISTRINGSMANAGER::UNISTRINGSMANAGER()
{
    SetTemplateName("UNISTRINGS");
}

RESOURCEMASTER* UNISTRINGSMANAGER::NewMaster(const char* name)
{
    return new UNISTRINGSMASTER(this, name);
}

const char* UNISTRINGSMANAGER::GetResourceTypeCode()
{
    return "UNIS";
}

namespace
{
// Names compare ignoring case: the table is keyed by the lowered name.
std::string Key(const char* name)
{
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(LowerChar(static_cast<unsigned char>(c)));
    return key;
}
} // namespace

void UNISTRINGSMANAGER::SetText(const char* name, const wchar_t* text)
{
    if (!name)
        return;
    m_texts[Key(name)] = text ? text : L"";
}

const wchar_t* UNISTRINGSMANAGER::GetText(const char* name, const wchar_t* defaultText) const
{
    if (!name)
        return defaultText;
    const auto found = m_texts.find(Key(name));
    return found == m_texts.end() ? defaultText : found->second.c_str();
}
