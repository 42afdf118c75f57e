// Named strings: UNISTRINGSMASTER, one wide text under a name (attribute Text), and their
// manager UNISTRINGSMANAGER ("UNIS", g_UNISTRINGSManager), which never creates a named string on a lookup.
// Wide text keeps one UTF-16 unit per wchar_t.
#pragma once

#include "foundation/ConstString.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"

class UNISTRINGSMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(UNISTRINGSMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;

    int GetObjectVersion() override { return 1; }
    bool DoCloneAttributes(CMDBASE* source) override;

    virtual void SetText(const CONSTANTSTRING<wchar_t>& text) { m_text = text; }
    const CONSTANTSTRING<wchar_t>& GetText() const { return m_text; }

private:
    CONSTANTSTRING<wchar_t> m_text;
};

class UNISTRINGSMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "unistrings".
    UNISTRINGSMANAGER();

    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    // Nothing: named strings do not step.
    void Step() override {}

    // The named string's text (an empty text when unset); defaultText for an empty or unknown name. Never
    // creates a named string.
    const wchar_t* GetText(const char* name, const wchar_t* defaultText);
    // Sets the text of the named string, making it when there is none (code and tests; content sets texts
    // through the template file and the text banks).
    void SetText(const char* name, const wchar_t* text);
};

KORVAN_RESOURCEMANAGER_EXTERN(UNISTRINGS)
