// The application kernel's command type rows, given to the command manager.
#include "app/AppCmdTypes.h"

#include "app/Game.h"
#include "app/NetMan.h"
#include "command/CmdMgr.h"

namespace
{
// Registers the application's command types by handing over this table, and withdraws them by
// overwriting each row.
const CMDTYPEROW s_appTypes[] = {
    KORVAN_CMD_ROW(NETMAN, CMDBASE),
    KORVAN_CMD_ROW(GAME, CMDBASE),
};
} // namespace

void ProvideAppCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_appTypes, static_cast<int>(sizeof(s_appTypes) / sizeof(s_appTypes[0])));
}

void WithdrawAppCmdTypes()
{
    for (const CMDTYPEROW& row : s_appTypes)
    {
        // Name, id and father name stay; the other three fields become null.
        const CMDTYPEROW empty{row.m_name, row.m_id, nullptr, nullptr, nullptr, row.m_fatherName};
        CMDMGR::SetEngineCmdTypes(&empty, 1);
    }
}
