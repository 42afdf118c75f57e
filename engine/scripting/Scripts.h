// Script resources: SCRIPTSMANAGER (type code "SCRI") makes one SCRIPTSMASTER per template entry and per file
// below "data/scripts/"; each master holds one statement script, as text or compiled bytes.
#pragma once

#include "resources/ResourceManager.h"
#include "resources/ResourceMaster.h"
#include "scripting/ScriptInterpreter.h"

class SCRIPTSMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "scripts"; provides the command manager's lookup of script masters while it
    // exists.
    SCRIPTSMANAGER();
    ~SCRIPTSMANAGER() override;
    // Scans the script files.
    void OnLoad() override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    void Step() override;
    int GetMastersCmdTypeToSave() override;

    // Makes a master of every file below "data/scripts/".
    virtual void ScanScriptFiles();
};

KORVAN_RESOURCEMANAGER_EXTERN(SCRIPTS)

class SCRIPTSMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(SCRIPTSMASTER, RESOURCEMASTER)

public:
    static constexpr unsigned int FLAG_FROMFILE = 1;

    SCRIPTSMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name) {}
    ~SCRIPTSMASTER() override = default;

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override;

    // The script is assigned by the holder's rule; the FromFile flag stays.
    virtual void SetScript(const SCRIPTBASE<>& script);
    // Sets or clears FromFile; when set, reads "data/scripts/<name>.<interpreter>" or, failing that, its
    // compiled ".bin" form.
    virtual void SetFromFile(bool fromFile);

    const SCRIPTBASE<>& GetScript() const { return m_script; }
    bool GetFromFile() const { return (m_flags & FLAG_FROMFILE) != 0; }

    SCRIPTBASE<> m_script;
    uint32_t m_flags = 0;
};

KORVAN_CMD_EXTERN(SCRIPTSMASTER)
