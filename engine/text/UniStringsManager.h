// Named localisable strings: UNISTRINGSMASTER and their manager UNISTRINGSMANAGER (type code "UNIS"), which
// keeps the wide text of each named string. Reached through g_UNISTRINGSManager.
#pragma once

#include <map>
#include <string>

#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"

class UNISTRINGSMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(UNISTRINGSMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class UNISTRINGSMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "unistrings".
    UNISTRINGSMANAGER();

    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;

    // Stores the text of a named string (an empty text when null), replacing any earlier one.
    void SetText(const char* name, const wchar_t* text);
    // The text of the named string (names compare ignoring case); defaultText when no string has that name.
    const wchar_t* GetText(const char* name, const wchar_t* defaultText) const;

private:
    std::map<std::string, std::wstring> m_texts;
};

KORVAN_RESOURCEMANAGER_EXTERN(UNISTRINGS)
