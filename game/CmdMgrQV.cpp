// The game's command types.
#include "game/CmdMgrQV.h"

#include "command/CmdBase.h"
#include "game/GameQV.h"
#include "game/GuiQV.h"
#include "game/KernelCommandsQV.h"
#include "game/LockedContent.h"
#include "game/PlayerTemplate.h"
#include "game/PuzzleType.h"
#include "game/ResourcesQV.h"
#include "game/StartupTemplate.h"
#include "game/Trivia.h"

// Hands RegisterCmdTypes a table that pairs each game class with its base class, in registration
// order. The row count comes from the array's size, so another row needs no second change here.
// The table is local and lasts only until the function returns.
void LoadRunnersInformationQV()
{
    const CMDTYPEROW rows[] = {
        KORVAN_CMD_ROW(KERNELCOMMANDSQV, KERNELCOMMANDS),
        KORVAN_CMD_ROW(GUIQV, GUI),
        KORVAN_CMD_ROW(GAMEQV, GAME),
        KORVAN_CMD_ROW(RESOURCESQV, RESOURCES),
        KORVAN_CMD_ROW(PLAYERMASTER, RESOURCEMASTER),
        KORVAN_CMD_ROW(STARTUPMASTER, RESOURCEMASTER),
        KORVAN_CMD_ROW(TRIVIAMASTER, RESOURCEMASTER),
        KORVAN_CMD_ROW(PUZZLETYPEMASTER, RESOURCEMASTER),
        KORVAN_CMD_ROW(LOCKEDCONTENTMASTER, RESOURCEMASTER),
    };
    RegisterCmdTypes(rows, static_cast<int>(sizeof rows / sizeof rows[0]), "LoadRunnersInformationQV");
}
