// The base match object.
#include "app/Game.h"

#include "command/CmdMgr.h"
#include "scene/Scene.h"

GAME* g_game = nullptr;

KORVAN_CMD_DEFINE(GAME, CMDBASE)

CMDINFO GAME::_CMD_GAME[] = {KORVAN_CMD_END_ROW};
ATTINFO GAME::_ATT_GAME[] = {KORVAN_ATT_END_ROW};

namespace
{
CMDBASE* MatchRoot()
{
    return g_game;
}

bool MatchIsPlaying()
{
    return g_game && g_game->IsPlaying();
}
} // namespace

GAME::GAME()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_game, MatchRoot);
    CMDMGR::SetInGameQuery(MatchIsPlaying);
    CMDMGR::InitRootNamespaceObject(this, "game");
}

GAME::~GAME()
{
    if (g_cmdMgr)
        g_cmdMgr->CleanAllCommands(true, SAFEID::NOTVALID);
    CMDMGR::SetEngineRootGetter(ENGINEROOT_game, nullptr);
    CMDMGR::SetInGameQuery(nullptr);
}

CMDBASE* GAME::GetCmdParent()
{
    return CMDBASE::GetObject(SAFEID(0, 0, SAFEIDTYPE_SCRIPTINGROOT));
}

CMDBASE* GAME::FindObjectInMyContext(const char*)
{
    return nullptr;
}

bool GAME::IsPlaying()
{
    return true;
}

bool GAME::IsLoading()
{
    return false;
}

void GAME::Step()
{
    m_previousPaused = m_paused;
}

void GAME::Load(const char* level)
{
    if (!g_scene)
        return;
    g_scene->DeleteAllActors();
    if (level)
        g_scene->Load(level);
}

void GAME::StartPlaying() {}

void GAME::RestartFromLevel()
{
    if (g_scene)
        g_scene->DeleteAllActors();
}
