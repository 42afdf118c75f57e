// VALUEMANAGER, the script variable store: the root object "var", whose commands declare ("Add"), remove
// ("Delete") and test ("Exist") variables; "Set" stores an evaluated expression; var.<name> reads a copy.
// Variable names compare exactly (case-sensitive).
#pragma once

#include <map>
#include <string>

#include "command/CmdBase.h"

class VALUEMANAGER : public CMDBASE
{
    KORVAN_CMD_DECLARE(VALUEMANAGER, CMDBASE)

public:
    // Takes the root name "var".
    VALUEMANAGER();
    // Frees every value the store owns.
    ~VALUEMANAGER() override;

    SRESULT SetAttribute(const CALLBACKARGUMENT& arguments) override;
    SRESULT SetAttributeEval(const CALLBACKARGUMENT& arguments) override;
    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;
    // A copy of the value of the variable whose handle LocateAttributePtr gave; the index is ignored.
    SRESULT GetPropValue(ATTINFO* handle, int index) override;
    // The handle of a declared variable, null for an undeclared name; the index is ignored. The handle is an
    // inert row (no type, no accessors, no elements), so the common attribute operations do nothing with it.
    ATTINFO* LocateAttributePtr(const char* name, int index) override;

    virtual SRESULT AddVariable(const CALLBACKARGUMENT& arguments);
    virtual SRESULT DeleteVariable(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ExistVariable(const CALLBACKARGUMENT& arguments);

    bool FindVariable(const char* name);

private:
    struct VARIABLE
    {
        // SRESULT::EMPTY (never freed) until the variable is set; then owned.
        SRESULT* m_value;
        ATTINFO m_handle;
    };

    static void FreeValue(SRESULT*& value);

    std::map<std::string, VARIABLE> m_variables;
};

KORVAN_CMD_EXTERN(VALUEMANAGER)

extern VALUEMANAGER* g_valueManager;
