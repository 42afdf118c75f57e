// The base match object and its commands.
#include "app/Game.h"

#include "command/CmdMgr.h"
#include "scene/Scene.h"

// Gives the match its default behaviour and exposes it to scripts. The constructor registers the
// object with the command manager, and the destructor empties the scene and withdraws the two
// callbacks. The script commands forward to the plain virtual methods, so a derived match changes
// what they do by overriding those.
GAME* g_game = nullptr;

KORVAN_CMD_DEFINE(GAME, CMDBASE)

CMDINFO GAME::_CMD_GAME[] = {
    CmdRow("Load", 1, 1, static_cast<SRESULT (GAME::*)(const CALLBACKARGUMENT&)>(&GAME::Load)),
    CmdRow("IsLoading", 0, 0, static_cast<SRESULT (GAME::*)(const CALLBACKARGUMENT&)>(&GAME::IsLoading)),
    CmdRow("IsPlaying", 0, 0, static_cast<SRESULT (GAME::*)(const CALLBACKARGUMENT&)>(&GAME::IsPlaying)),
    CmdRow("ExportStrings", 0, 0, &GAME::ExportStrings),
    CmdRow("PauseGame", 0, 0, &GAME::PauseGame),
    CmdRow("ContinueGame", 0, 0, &GAME::ContinueGame),
    KORVAN_CMD_END_ROW,
};

ATTINFO GAME::_ATT_GAME[] = {KORVAN_ATT_END_ROW};

namespace
{
CMDBASE* MatchRoot()
{
    // Read at each call, so the root is null whenever no match is set.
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
    // Done while the root getter is still registered, so the match can still be looked up as the
    // actors go.
    GAME::TerminateGame();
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

void GAME::Step()
{
    // Comparing the two flags shows a pause or continue made since the last Step.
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

bool GAME::CanStepActors()
{
    return !IsLoading();
}

bool GAME::CanBePaused()
{
    // Makes Pause do nothing in the base class; a match that can be paused must override this.
    return false;
}

bool GAME::IsPlaying()
{
    return true;
}

bool GAME::IsLoading()
{
    return false;
}

void GAME::SetNewGameVals() {}

void GAME::StartLoading() {}

void GAME::UpdateLoading() {}

void GAME::StartPlaying() {}

void GAME::UpdatePlaying() {}

void GAME::RestartFromLevel()
{
    Pause();
    TerminateGame();
    SetNewGameVals();
}

void GAME::OnPauseGame() {}

void GAME::OnContinueGame() {}

void GAME::TerminateGame()
{
    if (g_scene)
        g_scene->DeleteAllActors();
}

void GAME::Pause()
{
    if (!CanBePaused() || m_paused)
        return;
    // Set before the hook, so a Pause called from OnPauseGame returns at once.
    m_paused = true;
    OnPauseGame();
}

void GAME::Continue()
{
    // CanBePaused is not asked here, so a paused match can go on even if pausing is no longer
    // allowed.
    if (!m_paused)
        return;
    m_paused = false;
    OnContinueGame();
}

SRESULT GAME::Load(const CALLBACKARGUMENT& arguments)
{
    const char* level = "";
    arguments.GetValue(level, 1);
    Load(level);
    return BoolResult(true);
}

SRESULT GAME::ExportStrings(const CALLBACKARGUMENT&)
{
    return BoolResult(true);
}

SRESULT GAME::IsLoading(const CALLBACKARGUMENT&)
{
    return BoolResult(IsLoading());
}

SRESULT GAME::IsPlaying(const CALLBACKARGUMENT&)
{
    return BoolResult(IsPlaying());
}

SRESULT GAME::ContinueGame(const CALLBACKARGUMENT&)
{
    Continue();
    return BoolResult(true);
}

SRESULT GAME::PauseGame(const CALLBACKARGUMENT&)
{
    Pause();
    // The command reports true even when Pause refused.
    return BoolResult(true);
}

void GAME::OnHeightmapActivation(const SAFEID&) {}

void GAME::OnHeightmapDeactivation(const SAFEID&) {}
