// The base match object: exists while a match runs and tells whether it is playing. Reached through g_game
// and the root name "game".
#pragma once

#include "command/CmdBase.h"

class GAME : public CMDBASE
{
    KORVAN_CMD_DECLARE(GAME, CMDBASE)

public:
    // Takes the root name "game".
    GAME();
    // Cancels the delayed entries made in game.
    ~GAME() override;

    CMDBASE* GetCmdParent() override;
    CMDBASE* FindObjectInMyContext(const char* name) override;

    virtual bool IsPlaying();
    // Whether the match is loading its level; false in the base.
    virtual bool IsLoading();
    // Keeps the paused flag of the previous frame.
    virtual void Step();
    // Empties the scene, then loads the map of the level when one is named.
    virtual void Load(const char* level);
    // Starts playing the loaded level; nothing to do in the base match.
    virtual void StartPlaying();
    // Restarts the level: the base match deletes every actor of the scene.
    virtual void RestartFromLevel();

    bool m_paused = false;
    bool m_previousPaused = false;
};

KORVAN_CMD_EXTERN(GAME)

extern GAME* g_game;
