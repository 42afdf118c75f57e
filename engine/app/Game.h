// The base match object: exists while a match runs, tells the kernel whether game time runs (paused or not)
// and the scene whether actors may step (loading or playing). Reached through g_game and the root name
// "game"; the game layer derives its match from it and installs its factory in GAMECreator, so the order of
// the virtual operations below is part of that interface.
#pragma once

#include "command/CmdBase.h"

class GAME : public CMDBASE
{
    KORVAN_CMD_DECLARE(GAME, CMDBASE)

public:
    // Takes the root name "game".
    GAME();
    // Deletes every actor (the base class's TerminateGame, whatever the dynamic type) and cancels the delayed
    // entries made in game.
    ~GAME() override;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;

    // Keeps the paused flag of the previous frame.
    virtual void Step();
    // Empties the scene, then loads the map of the level when one is named.
    virtual void Load(const char* level);
    virtual bool CanStepActors();
    virtual bool CanBePaused();
    virtual bool IsPlaying();
    virtual bool IsLoading();
    virtual void SetNewGameVals();
    virtual void StartLoading();
    virtual void UpdateLoading();
    virtual void StartPlaying();
    virtual void UpdatePlaying();
    // Pause, then TerminateGame, then SetNewGameVals.
    virtual void RestartFromLevel();
    virtual void OnPauseGame();
    virtual void OnContinueGame();
    // Deletes every actor of the scene.
    virtual void TerminateGame();
    virtual SRESULT Load(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ExportStrings(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsLoading(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsPlaying(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ContinueGame(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PauseGame(const CALLBACKARGUMENT& arguments);
    virtual void OnHeightmapActivation(const SAFEID& heightmap);
    virtual void OnHeightmapDeactivation(const SAFEID& heightmap);

    // Pauses when the match can be paused and is not paused yet (OnPauseGame follows).
    void Pause();
    // Continues a paused match (OnContinueGame follows).
    void Continue();

    bool m_paused = false;
    bool m_previousPaused = false;
};

KORVAN_CMD_EXTERN(GAME)

extern GAME* g_game;
