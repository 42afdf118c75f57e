// A scriptable test class with one command and one attribute of every value type (plus an enumeration, an
// array and a derived class hiding a command), registered after the engine's types.
#pragma once

#include <string>
#include <vector>

#include "command/EveryValue.h"
#include "command/CmdBase.h"
#include "foundation/PlatformUtil.h"
#include "platform/LogRecorder.h"

extern const CMDENUMWORD PROBEALIGNSTRINGS[];

class PROBE : public EVERYVALUE<CMDBASE>
{
    KORVAN_CMD_DECLARE(PROBE, CMDBASE)

public:
    PROBE()
    {
        m_v2 = VECTOR2(9, 9);
        m_v3 = VECTOR3(9, 9, 9);
        m_v4 = VECTOR4(9, 9, 9, 9);
        m_colour = RGBCOLOR{1, 2, 3};
    }

    CMDBASE* GetCmdParent() override { return m_parent; }
    CMDBASE* FindObjectInMyContext(const char* name) override;

    SRESULT Ping(const CALLBACKARGUMENT&)
    {
        ++m_pings;
        SRESULT result;
        result.SetValue(true);
        return result;
    }

    int GetAlign() const { return m_align; }
    void SetAlign(int v) { m_align = v; }

    CMDBASE* m_parent = nullptr;
    std::vector<CMDBASE*> m_children;
    int m_pings = 0;
    int m_align = 0;
};
KORVAN_CMD_EXTERN(PROBE)

// Hides its father's "Set" with a row that wants five to six arguments.
class PROBECHILD : public PROBE
{
    KORVAN_CMD_DECLARE(PROBECHILD, PROBE)
};
KORVAN_CMD_EXTERN(PROBECHILD)

// Registers the engine's types and then PROBE and PROBECHILD.
void RegisterProbeTypes();
