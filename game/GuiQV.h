// GUIQV, the game's GUI and the script root "gui" of its screens: the engine's GUI with the game's four extra
// layers, the per-frame watch over the remotes (pointer, battery, disconnection) and the Home menu pause, the
// main menu's loading bar, the game's input commands, the question screen's controls for the match, the
// lobby (GuiQVLobby.cpp) and the voice-overs, the streamed sound, the volumes and the language switch
// (GuiQVVoiceOver.cpp). Installed as GUICreator by the game's plug-in initialisation.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/vector.h"
#include "game/MoonvaleSaveContent.h"
#include "gui/gui.h"

class GUILABEL;
class GUIPROGRESSBAR;
class GUIPICTURE;

// The 21 names a player can take in the lobby, numbered 0 to 20.
enum CHAR_NAMES : int32_t
{
    CHAR_NAME_FIRST = 0,
    CHAR_NAME_LAST = 20,
    CHAR_NAMES_COUNT = 21
};
// The names as 8-bit Latin-1 text, one row per CHAR_NAMES and an empty last row.
extern const char CHAR_NAMESSTRING[CHAR_NAMES_COUNT + 1][30];

// One lobby slot, one per remote (slot i is remote i): a slot plays when it is joined and ready; its round
// and match scores are the match's.
struct LITEPLAYER
{
    bool m_joined = false;
    bool m_ready = false;
    int32_t m_roundScore = 0;
    int32_t m_matchScore = 0;
    int32_t m_remoteIndex = -1;
    int32_t m_name = CHAR_NAME_FIRST;

    bool GetActive() const { return m_joined; }
    bool GetReady() const { return m_ready; }
    int32_t GetName() const { return m_name; }
    void SetName(int32_t name) { m_name = name; }
    // Whether the slot plays: joined and ready.
    bool IsActive() const { return m_joined && m_ready; }
};

class GUIQV : public GUI
{
    KORVAN_CMD_DECLARE(GUIQV, GUI)

public:
    static constexpr int SLOTS = 4;
    static constexpr int ROUND_SCORES = 4;
    // Seconds of game time between two battery checks.
    static constexpr float BATTERY_CHECK_PERIOD = 300.0f;
    // Seconds of game time a joined and ready remote must stay away before the message shows.
    static constexpr float DISCONNECT_DELAY = 0.5f;
    // Seconds over which StopZizaStream fades the stream out before it is released.
    static constexpr float STREAM_FADE_TIME = 2.0f;

    GUIQV();
    ~GUIQV() override;

    bool DoCloneAttributes(CMDBASE* source) override;
    void OnStep() override;
    void SetLanguage(const CONSTANTSTRING<char>& language) override;
    void Init() override;
    int GetBaseZSort() override { return 0; }
    void OnSetScreen() override {}
    void OnDisplayGroup() override;

    // Attribute setters, in table order.
    virtual void SetVersion(const FIXEDSTRING<512, wchar_t>& text) { m_version = text; }
    virtual void SetShowDebugInfo(bool on) { m_showDebugInfo = on; }
    virtual void SetFreeMem(int value) { m_freeMem = value; }
    virtual void SetNumPolys(int value) { m_numPolys = value; }
    virtual void SetNumRenders(int value) { m_numRenders = value; }
    virtual void SetResourceMasters(int value) { m_resourceMasters = value; }
    virtual void SetResourceCopies(int value) { m_resourceCopies = value; }
    virtual void SetActiveActors(int value) { m_activeActors = value; }
    virtual void SetSessionSteps(int value) { m_sessionSteps = value; }
    virtual void SetLiveSentBytes(int value) { m_liveSentBytes = value; }
    virtual void SetDebugGameplayPos(const VECTOR3& pos) { m_debugGameplayPos = pos; }
    virtual void SetDebugCurrentMap(const CONSTANTSTRING<char>& map) { m_debugCurrentMap = map; }
    virtual void SetDebugP1Pos(const VECTOR3& pos) { m_debugP1Pos = pos; }
    virtual void SetDebugP2Pos(const VECTOR3& pos) { m_debugP2Pos = pos; }
    virtual void SetCanBePaused(bool on) { m_canBePaused = on; }
    virtual void SetCanSkipLoading(int value) { m_canSkipLoading = value; }
    virtual void SetLoadingBackground(const CONSTANTSTRING<char>& name) { m_loadingBackground = name; }
    virtual void SetMainInputDevice(int device) { m_mainInputDevice = device; }
    virtual void SetGameTitle(const FIXEDSTRING<512, wchar_t>& text) { m_gameTitle = text; }
    virtual void SetLevelName(const FIXEDSTRING<512, wchar_t>& text) { m_levelName = text; }
    virtual void SetWinnerPlayer(int winner) { m_winnerPlayer = winner; }
    // The HUD's shown round score of slot 0 to 3 (other indexes are refused with a message).
    virtual void SetRoundScore(unsigned long slot, float score);

    // Attribute getters.
    const wchar_t* GetVersion() const { return m_version.S(); }
    bool GetShowDebugInfo() const { return m_showDebugInfo; }
    int GetFreeMem() const { return m_freeMem; }
    int GetNumPolys() const { return m_numPolys; }
    int GetNumRenders() const { return m_numRenders; }
    int GetResourceMasters() const { return m_resourceMasters; }
    int GetResourceCopies() const { return m_resourceCopies; }
    int GetActiveActors() const { return m_activeActors; }
    int GetSessionSteps() const { return m_sessionSteps; }
    int GetLiveSentBytes() const { return m_liveSentBytes; }
    const VECTOR3& GetDebugGameplayPos() const { return m_debugGameplayPos; }
    const CONSTANTSTRING<char>& GetDebugCurrentMap() const { return m_debugCurrentMap; }
    const VECTOR3& GetDebugP1Pos() const { return m_debugP1Pos; }
    const VECTOR3& GetDebugP2Pos() const { return m_debugP2Pos; }
    bool GetCanBePaused() const { return m_canBePaused; }
    int GetCanSkipLoading() const { return m_canSkipLoading; }
    const CONSTANTSTRING<char>& GetLoadingBackground() const { return m_loadingBackground; }
    int GetMainInputDevice() const { return m_mainInputDevice; }
    const wchar_t* GetGameTitle() const { return m_gameTitle.S(); }
    const wchar_t* GetLevelName() const { return m_levelName.S(); }
    int GetWinnerPlayer() const { return m_winnerPlayer; }
    // 0 for an index never set.
    float GetRoundScore(unsigned long slot) const;
    float GetShownRoundScore(int slot) const
    {
        return slot >= 0 ? GetRoundScore(static_cast<unsigned long>(slot)) : 0.0f;
    }

    // Script commands of this unit.
    virtual SRESULT GetCurrentGamepad(const CALLBACKARGUMENT& arguments);
    virtual SRESULT LoadMainMenu(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetDisconnectedPlayer(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PlayerBatteryLevel(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CheckABButtons(const CALLBACKARGUMENT& arguments);

    // The lobby's commands (GuiQVLobby.cpp).
    virtual SRESULT Join(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsJoined(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CancelJoin(const CALLBACKARGUMENT& arguments);
    virtual SRESULT Ready(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsReady(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CleanLobby(const CALLBACKARGUMENT& arguments);
    virtual SRESULT DisconnectWiiMotes(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetPlayerName(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetPlayerScore(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetPlayerGameScore(const CALLBACKARGUMENT& arguments);
    virtual SRESULT NextPlayerName(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PrevPlayerName(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetPlayersCount(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetPartyPlay(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetQuestionNumber(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ImInLobby(const CALLBACKARGUMENT& arguments);

    // The voice-over, stream and volume commands (GuiQVVoiceOver.cpp).
    virtual SRESULT ChangeSoundVolume(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ChangeMusicVolume(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetSoundVolume(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetMusicVolume(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PlayVo(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PlayChainVo(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RemoveChainVo(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CheckVoEnd(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PlayZizaStream(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PauseZizaStream(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ContinueZizaStream(const CALLBACKARGUMENT& arguments);
    virtual SRESULT StopZizaStream(const CALLBACKARGUMENT& arguments);
    virtual SRESULT KillZizaStream(const CALLBACKARGUMENT& arguments);

    // For the match: the question screen's controls, looked up in the base group of the main layer.
    void RegisterHudControls();
    GUILABEL* GetQuestionLabel() const;
    // Answers 0 to 3; null for another index.
    GUILABEL* GetAnswerLabel(int answer) const;
    GUILABEL* GetScoreLabel() const;
    GUIPROGRESSBAR* GetTimeBar() const;
    GUIPROGRESSBAR* Get100TimeBar() const;
    GUIPROGRESSBAR* GetTimerBar() const;
    GUIPICTURE* GetImage1() const { return GetImage(0); }
    GUIPICTURE* GetImage2() const { return GetImage(1); }
    GUIPICTURE* GetImage3() const { return GetImage(2); }
    // Images 0 to 2 (1 to 3 above); null for another index.
    GUIPICTURE* GetImage(int index) const;
    // Runs the script master "hud/close_question".
    void CloseAnswers();

    // The save step of the match's recap and final screens, and the winner's total added to the accumulated
    // score (save record and bonus packs, MoonvaleSaveContent.h).
    void SaveData() { m_save.SaveData(); }
    void AddScoreToProfile() { m_save.AddScoreToProfile(); }

    // Save commands (MoonvaleSaveContentCommands.cpp).
    virtual SRESULT SaveTriviaData(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SaveFirstTime(const CALLBACKARGUMENT& arguments);
    virtual SRESULT LoadTriviaData(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ReturnToDataManager(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ContinueWOsave(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CanSkipIntro(const CALLBACKARGUMENT& arguments);
    virtual SRESULT CanDisplayMsg(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetSaveBlockSize(const CALLBACKARGUMENT& arguments);
    // Bonus-pack commands (MoonvaleSaveContentCommands.cpp).
    virtual SRESULT GetBonusPackCount(const CALLBACKARGUMENT& arguments);
    virtual SRESULT UnloadBonusPack(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetBonusImagesCount(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetBonusPackScore(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetAccumulatedScore(const CALLBACKARGUMENT& arguments);
    virtual SRESULT NewContentUnlocked(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetContentScore(const CALLBACKARGUMENT& arguments);
    virtual SRESULT NewContentBanner(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsContentViewed(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetContentAsViewd(const CALLBACKARGUMENT& arguments);
    virtual SRESULT SetContententBannerAsDisplayer(const CALLBACKARGUMENT& arguments);
    virtual SRESULT GetBonusPackDesc(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PrecacheBonusPack(const CALLBACKARGUMENT& arguments);
    virtual SRESULT IsBonusPackReady(const CALLBACKARGUMENT& arguments);

    // The lobby slot of a remote 0 to 3, or null.
    LITEPLAYER* GetPlayer(int slot) { return slot >= 0 && slot < SLOTS ? &m_players[slot] : nullptr; }
    // Whether the slot's remote is joined and ready.
    bool SlotPlays(int slot) const { return slot >= 0 && slot < SLOTS && m_players[slot].IsActive(); }
    // At least one slot joined and every joined slot ready.
    bool CanLobbyStart() const;
    // The number of joined slots, ready or not.
    int JoinedCount() const;
    // A slot other than `slot` that plays holds the name.
    bool IsNameTaken(int name, int slot) const;
    void StepPlayerName(int slot, int direction);

    // Whether the remote-disconnected message is up.
    bool IsDisconnectMessageShown() const { return m_disconnectMessageShown; }
    bool IsPauseScreenShown() const { return m_pauseScreenShown; }
    bool IsHomePause() const { return m_homePause; }
    bool IsLoading() const { return m_loading; }
    float GetLoadingBarProgress() const { return m_loadingProgress; }
    float GetBatteryTimer() const { return m_batteryTimer; }
    int GetDisconnectedPlayerNumber() const { return m_disconnectedPlayer; }
    bool IsInLobby() const { return m_inLobby; }

    // The voice-over state, for its tests and the save record.
    const CONSTANTSTRING<char>& GetVoLanguage() const { return m_voLanguage; }
    bool IsWinVolumeReduced() const { return m_reducedWinVolume; }
    int GetAudioTrack() const { return m_audioTrack; }
    int GetVoChainLength() const { return static_cast<int>(m_voChainIds.size()); }
    const SAFEID& GetVoCopy() const { return m_voCopy; }
    const SAFEID& GetChainVoCopy() const { return m_chainVoCopy; }
    const SAFEID& GetStreamCopy() const { return m_streamCopy; }
    float GetStreamTimer() const { return m_streamTimer; }

    // The questions asked so far, per puzzle type (kept with the game's saved data).
    // The save record, its holder and the save flow's flags.
    TRIVIASAVE m_save;
    // The questions asked so far, per puzzle type: the save record's lists.
    ASKEDQUESTIONS& m_askedQuestions = m_save.Record().m_askedQuestions;
    // Party play: single questions until this many have been asked.
    bool m_partyPlay = false;
    int m_partyQuestionCount = 0;

private:
    // The game's six input commands and their default controls.
    void CreateGameInputCommands();
    void UpdateLoadingBar();
    void CheckBatteryLevel(float dt);
    void CheckDisconnectedWiimotes(float dt);
    // Closes the remote's message when it is the one shown; never another message in its place.
    void CloseDisconnectMessage();
    void CheckHomePause();
    void ShowBlackScreen();
    void HideBlackScreen();
    void RunOnMainScreen(const char* script);

    // Voice-over (GuiQVVoiceOver.cpp).
    void PlayVOSound(const char* name);
    void CheckChainVo();
    void DropChainHead();
    void ReleaseCopy(SAFEID& copy);
    void ReleaseStream();
    void CreateVOSoundMasters();
    static void VoFoundCallback(void* user, const char* path);
    void AddVoSoundMaster(const char* path);

    bool m_loading = false;

    CONSTANTSTRING<char> m_voLanguage;
    SAFEID m_voCopy;
    SAFEID m_chainVoCopy;
    SAFEID m_streamCopy;
    std::vector<uint32_t> m_voChainIds;
    std::vector<CONSTANTSTRING<char>> m_voChainNames;
    float m_streamTimer = 0.0f;
    int m_audioTrack = 0;

    int m_previousDisconnected = 0;
    bool m_pauseScreenShown = false;
    // The pause screen paused the match (it was running when the screen came): hiding the screen continues
    // it. A match its own pause screen holds stays paused.
    bool m_pauseScreenPausedMatch = false;
    bool m_reducedWinVolume = false;

    LITEPLAYER m_players[SLOTS];

    SAFEID m_answerLabels[4];
    SAFEID m_questionLabel;
    SAFEID m_scoreLabel;
    SAFEID m_timeBar;
    SAFEID m_timeBar100;
    SAFEID m_timerBar;
    SAFEID m_images[3];

    bool m_inLobby = false;
    bool m_homePause = false;
    float m_batteryTimer = BATTERY_CHECK_PERIOD;
    bool m_disconnectMessageShown = false;
    bool m_disconnectPauseShown = false;
    int m_disconnectedPlayer = -1;
    float m_disconnectTimer = 0.0f;
    int m_loadingTotal = 1;
    float m_loadingProgress = -1.0f;

    // Attribute storage.
    FIXEDSTRING<512, wchar_t> m_version;
    bool m_showDebugInfo = false;
    int m_freeMem = 0;
    int m_numPolys = 0;
    int m_numRenders = 0;
    int m_resourceMasters = 0;
    int m_resourceCopies = 0;
    int m_activeActors = 0;
    int m_sessionSteps = 0;
    int m_liveSentBytes = 0;
    VECTOR3 m_debugGameplayPos{0.0f, 0.0f, 0.0f};
    CONSTANTSTRING<char> m_debugCurrentMap;
    VECTOR3 m_debugP1Pos{0.0f, 0.0f, 0.0f};
    VECTOR3 m_debugP2Pos{0.0f, 0.0f, 0.0f};
    bool m_canBePaused = false;
    int m_canSkipLoading = 0;
    CONSTANTSTRING<char> m_loadingBackground;
    int m_mainInputDevice = 0;
    FIXEDSTRING<512, wchar_t> m_gameTitle;
    FIXEDSTRING<512, wchar_t> m_levelName;
    int m_winnerPlayer = 0;
    // Grows to all four slots the first time one is set.
    std::vector<float> m_roundScores;
};

extern int CMDTYPE_GUIQVId;
GUI* GUIQVCreate();
