// The named-string manager: the localised wide text of each named string. Reached through
// g_UNISTRINGSManager.
#pragma once

#include <map>
#include <string>

#include "foundation/HeapManager.h"

class UNISTRINGSMANAGER
{
    KORVAN_HEAP_ROOT(UNISTRINGSMANAGER)

public:
    UNISTRINGSMANAGER() = default;
    virtual ~UNISTRINGSMANAGER() = default;

    // Stores the text of a named string (an empty text when null), replacing any earlier one.
    void SetText(const char* name, const wchar_t* text);
    // The text of the named string (names compare ignoring case); defaultText when no string has that name.
    const wchar_t* GetText(const char* name, const wchar_t* defaultText) const;

private:
    std::map<std::string, std::wstring> m_texts;
};

extern UNISTRINGSMANAGER* g_UNISTRINGSManager;
