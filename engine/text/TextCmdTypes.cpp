// The command type rows of the fonts and the named strings, given to the command manager.
#include "text/TextCmdTypes.h"

#include "command/CmdMgr.h"
#include "text/Text.h"
#include "text/UniStringsManager.h"

namespace
{
const CMDTYPEROW s_textTypes[] = {
    KORVAN_CMD_ROW(TEXTMASTER, ATTACHABLEMASTER),
    KORVAN_CMD_ROW(UNISTRINGSMASTER, RESOURCEMASTER),
};
constexpr int TEXT_TYPE_COUNT = sizeof(s_textTypes) / sizeof(s_textTypes[0]);
} // namespace

void ProvideTextCmdTypes()
{
    CMDMGR::SetEngineCmdTypes(s_textTypes, TEXT_TYPE_COUNT);
}

void WithdrawTextCmdTypes()
{
    CMDMGR::WithdrawEngineCmdTypes(s_textTypes, TEXT_TYPE_COUNT);
}
