// The named-string manager's table of texts by name.
#include "text/UniStringsManager.h"

#include "foundation/PlatformUtil.h"

UNISTRINGSMANAGER* g_UNISTRINGSManager = nullptr;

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
