// VIDEOPLAYER, the media player: lists the live media instances (film clips and flash movies), updates them
// once a rendered frame inside the renderer's frame, holding the screen through the application's handshake
// while it does, and then runs the ending scripts that stopped clips queued. Reached through g_videoPlayer
// and the root name "videoplayer", in which scripts find clips by instance name.
#pragma once

#include <string>
#include <vector>

#include "command/CmdBase.h"

class MEDIAINSTANCE;

class VIDEOPLAYER : public CMDBASE
{
    KORVAN_CMD_DECLARE(VIDEOPLAYER, CMDBASE)

public:
    // Takes the root name "videoplayer".
    VIDEOPLAYER();

    CMDBASE* GetCmdParent() override;
    // The first instance of that name (letter case ignored), as its template.
    CMDBASE* FindObjectInMyContext(const char* name) override;

    virtual void Init();
    // The per-frame update, inside the renderer's frame.
    virtual void Step();
    virtual SRESULT StopAllVideos(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PauseAllVideos(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ResumeAllVideos(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ClearAllInstance(const CALLBACKARGUMENT& arguments);
    virtual SRESULT DeleteInstance(const CALLBACKARGUMENT& arguments);

    // Appends without looking for duplicates: callers ask FindMediaInstance first.
    void AddMediaInstance(MEDIAINSTANCE* instance);
    bool FindMediaInstance(MEDIAINSTANCE* instance) const;
    // Removes the first occurrence, keeping the order of the rest.
    void DelMediaInstance(MEDIAINSTANCE* instance);
    // Queues a copy of the script master's name, run at the end of the current or next Step with an instance.
    void AddEndingScripts(const char* scriptName);
    // Removes the instance's template from its manager (which deletes it).
    void RemoveResourceMaster(MEDIAINSTANCE* instance);

    const std::vector<MEDIAINSTANCE*>& GetInstances() const { return m_instances; }
    const std::vector<std::string>& GetEndingScripts() const { return m_endingScripts; }

private:
    bool SetAllPlayStates(int state);

    std::vector<MEDIAINSTANCE*> m_instances;
    // Copies of the names: the templates that queued them may be gone before the queue runs.
    std::vector<std::string> m_endingScripts;
};

KORVAN_CMD_EXTERN(VIDEOPLAYER)

extern VIDEOPLAYER* g_videoPlayer;

// The script types of the media player, film clips and flash movies, handed to the command manager with the
// sound types.
void ProvideFilmCmdTypes();
void WithdrawFilmCmdTypes();
