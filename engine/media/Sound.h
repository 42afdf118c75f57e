// Sounds, the portable layer: the templates SOUNDMASTER, their playing copies SOUNDRESOURCE and their manager
// SOUNDMANAGER (type code "SNFX", names recognised by ".wav"), reached through g_SOUNDManager. It holds every
// decision that does not depend on the audio kit: the attributes and their defaults, the per-frame volume
// (distance attenuation, script volume and its fade on game time, the die fade after a detach), exclusive
// groups, the nested global mute, the listener, the copies' script commands and their timeline callbacks.
// By themselves these classes are silent; the kit back-end (SoundFMODEX.h) derives from all three and plays.
#pragma once

#include <map>
#include <set>
#include <string>

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "foundation/Quaternion.h"
#include "os/OS.h"
#include "resources/ResourceManager.h"
#include "scripting/TimeLineObject.h"

enum CHANNELGROUP
{
    CHANNELGROUP_SAMPLE = 0,
    CHANNELGROUP_MUSIC = 1,
    CHANNELGROUP_CINEMATIC = 2,
    CHANNELGROUP_COUNT = 3
};
extern const CMDENUMWORD CHANNELGROUPSTRINGS[];

enum VOLUMEDECAYMODE
{
    VOLUMEDECAYMODE_LINEAL = 0,
    VOLUMEDECAYMODE_LOG = 1
};
extern const CMDENUMWORD VOLUMEDECAYMODESTRINGS[];

class SOUNDMASTER : public ATTACHABLEMASTER, public TIMELINEOBJECT
{
    KORVAN_CMD_DECLARE(SOUNDMASTER, ATTACHABLEMASTER)

public:
    SOUNDMASTER(RESOURCEMANAGER* manager, const char* name) : ATTACHABLEMASTER(manager, name) {}
    ~SOUNDMASTER() override = default;

    // "data/sound/" followed by FileName.
    const char* GetPath() override;
    // Stores the name, sets the path ('\' turned into '/') and loads the timeline beside it.
    virtual void SetFileName(const CONSTANTSTRING<char>& name);
    virtual void SetLoop(bool loop) { SetFlag(FLAG_LOOP, loop); }
    // Also the factor volume / 255 (not clamped).
    virtual void SetVolume(int volume);
    virtual void SetRate(float rate) { m_rate = rate; }
    virtual void SetGroup(int group) { m_group = group; }
    virtual void SetStream(bool on) { SetFlag(FLAG_STREAM, on); }
    virtual void SetPreloadToMemory(bool on) { SetFlag(FLAG_PRELOADTOMEMORY, on); }
    virtual void SetStreamMpegAccurate(bool on) { SetFlag(FLAG_STREAMMPEGACCURATE, on); }
    virtual void SetPlayerDistVolume(bool on) { SetFlag(FLAG_PLAYERDISTVOLUME, on); }
    virtual void SetMinPlayerDist(float distance) { m_minPlayerDist = distance; }
    virtual void SetMaxPlayerDist(float distance) { m_maxPlayerDist = distance; }
    virtual void SetUseProjectedDistance(bool on) { SetFlag(FLAG_USEPROJECTEDDISTANCE, on); }
    virtual void SetVolumeDecayMode(int mode) { m_volumeDecayMode = mode; }
    virtual void SetPriority(int priority) { m_priority = priority; }
    virtual void SetSingleInstance(bool on) { SetFlag(FLAG_SINGLEINSTANCE, on); }
    virtual void SetExclusiveGroup(int group) { m_exclusiveGroup = group; }
    virtual void SetDieOnDetach(bool on) { SetFlag(FLAG_DIEONDETACH, on); }
    virtual void SetDieFadeTime(float seconds) { m_dieFadeTime = seconds; }
    virtual void SetFadeOnPause(bool on) { SetFlag(FLAG_FADEONPAUSE, on); }
    virtual void SetPauseFadeTime(float seconds) { m_pauseFadeTime = seconds; }
    virtual void SetCanPauseStream(bool on) { SetFlag(FLAG_CANPAUSESTREAM, on); }
    // A copy with distance attenuation starts at volume 0.
    virtual bool StartMuted() { return GetPlayerDistVolume(); }
    // The loaded sound's length in milliseconds (0 here).
    virtual unsigned int GetLength() { return 0; }

    RESOURCE* NewCopy() override;
    // The attachable master's copy, then the 21 setters in table order.
    bool DoCloneAttributes(CMDBASE* source) override;
    // Adds "data\sound\" + FileName (unless empty or holding a ':') to the files the master depends on.
    void FindObjectDependencies(int depth, std::map<CMDBASE*, ENTITYDATA*>* objects,
                                std::set<std::string>* files) override;
    int GetObjectVersion() override { return 1; }

    const CONSTANTSTRING<char>& GetFileName() const { return m_fileName; }
    bool GetLoop() const { return HasFlag(FLAG_LOOP); }
    int GetVolume() const { return m_volume; }
    float GetVolumeFactor() const { return m_volumeFactor; }
    float GetRate() const { return m_rate; }
    int GetGroup() const { return m_group; }
    bool GetStream() const { return HasFlag(FLAG_STREAM); }
    bool GetPreloadToMemory() const { return HasFlag(FLAG_PRELOADTOMEMORY); }
    bool GetStreamMpegAccurate() const { return HasFlag(FLAG_STREAMMPEGACCURATE); }
    bool GetPlayerDistVolume() const { return HasFlag(FLAG_PLAYERDISTVOLUME); }
    float GetMinPlayerDist() const { return m_minPlayerDist; }
    float GetMaxPlayerDist() const { return m_maxPlayerDist; }
    bool GetUseProjectedDistance() const { return HasFlag(FLAG_USEPROJECTEDDISTANCE); }
    int GetVolumeDecayMode() const { return m_volumeDecayMode; }
    int GetPriority() const { return m_priority; }
    bool GetSingleInstance() const { return HasFlag(FLAG_SINGLEINSTANCE); }
    int GetExclusiveGroup() const { return m_exclusiveGroup; }
    bool GetDieOnDetach() const { return HasFlag(FLAG_DIEONDETACH); }
    float GetDieFadeTime() const { return m_dieFadeTime; }
    bool GetFadeOnPause() const { return HasFlag(FLAG_FADEONPAUSE); }
    float GetPauseFadeTime() const { return m_pauseFadeTime; }
    bool GetCanPauseStream() const { return HasFlag(FLAG_CANPAUSESTREAM); }
    // The path the back-end loads (SetFileName's, rewritten by the back-end when it loads).
    const CONSTANTSTRING<char>& GetStoredPath() const { return m_path; }

protected:
    void SetStoredPath(const char* path) { m_path = path; }

private:
    enum FLAGS : uint32_t
    {
        FLAG_LOOP = 1u << 0,
        FLAG_STREAM = 1u << 1,
        FLAG_PRELOADTOMEMORY = 1u << 2,
        FLAG_STREAMMPEGACCURATE = 1u << 3,
        FLAG_PLAYERDISTVOLUME = 1u << 4,
        FLAG_USEPROJECTEDDISTANCE = 1u << 5,
        FLAG_SINGLEINSTANCE = 1u << 6,
        FLAG_DIEONDETACH = 1u << 7,
        FLAG_FADEONPAUSE = 1u << 8,
        FLAG_CANPAUSESTREAM = 1u << 9
    };
    void SetFlag(uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    bool HasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }

    float m_volumeFactor = 127.0f / 255.0f;
    CONSTANTSTRING<char> m_fileName;
    int m_volume = 127;
    float m_rate = 1.0f;
    int m_group = CHANNELGROUP_SAMPLE;
    float m_minPlayerDist = 0.0f;
    float m_maxPlayerDist = 0.0f;
    int m_volumeDecayMode = VOLUMEDECAYMODE_LINEAL;
    int m_priority = 128;
    int m_exclusiveGroup = -1;
    float m_dieFadeTime = 0.0f;
    float m_pauseFadeTime = 0.3f;
    uint32_t m_flags = 0;
    CONSTANTSTRING<char> m_path;
};

// A playing sound copy. The portable copy computes its volume every frame; a back-end applies it.
class SOUNDRESOURCE : public ATTACHABLERESOURCE, public TIMELINETRACKCONTAINER
{
    KORVAN_CMD_DECLARE(SOUNDRESOURCE, ATTACHABLERESOURCE)

public:
    // Adds the copy's one track.
    explicit SOUNDRESOURCE(RESOURCEMASTER* master);
    ~SOUNDRESOURCE() override = default;

    // Silent in the portable layer.
    virtual void Pause() {}
    virtual bool OnPause() { return false; }
    virtual void Continue() {}
    // Milliseconds (0 here).
    virtual int GetPosition() { return 0; }
    virtual float GetFrequency() { return 0.0f; }
    // The portable layer keeps the effect's name only (GetSoundFx); the back-end applies it.
    virtual void SetSoundFx(const char* name) { m_soundFx = name ? name : ""; }
    virtual void RemoveSoundFx() { m_soundFx = ""; }

    // Script commands.
    virtual SRESULT AddSoundFx(const CALLBACKARGUMENT& arguments);
    virtual SRESULT RemoveSoundFx(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ChangeVolume(const CALLBACKARGUMENT& arguments);
    virtual SRESULT FadeVolumeTo(const CALLBACKARGUMENT& arguments);

    // Fades the script volume to the target over the seconds (what FadeVolumeTo asks).
    void StartVolumeFade(float target, float seconds)
    {
        m_fadeTarget = target;
        m_fadeTimeLeft = seconds;
    }

    void Acquire() override;
    // Resets the volume state; the first (not nested) release also detaches and gives the copy back.
    void Release() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void Step() override;
    void OnDetach() override;
    void SetSpecificValue(int value) override { m_specificVolume = value; }

    // Runs the master's timeline callbacks for the copy's track in the given state.
    void UpdateTrackInfo(int state);
    // Previous time ← current time; current time ← GetPosition() / 1000.
    void SetTime();

    SOUNDMASTER* GetSoundMaster() const { return static_cast<SOUNDMASTER*>(GetMaster()); }
    const CONSTANTSTRING<char>& GetSoundFx() const { return m_soundFx; }
    float GetEffectiveFactor() const { return m_effectiveFactor; }
    float GetScriptVolume() const { return m_scriptVolume; }
    int GetSpecificVolume() const { return m_specificVolume; }
    bool IsDying() const { return m_dying; }
    float GetDieTimeLeft() const { return m_dieTimeLeft; }
    float GetFadeTarget() const { return m_fadeTarget; }
    float GetFadeTimeLeft() const { return m_fadeTimeLeft; }
    float GetCurrentTime() const { return m_currentTime; }

protected:
    float m_effectiveFactor = 1.0f;
    float m_scriptVolume = 1.0f;
    float m_lastEffectiveFactor = -1.0f;
    int m_specificVolume = 0;
    bool m_dying = false;
    float m_dieTimeLeft = 0.0f;
    float m_lastPauseFade = -1.0f;
    float m_pauseFade = 1.0f;
    float m_fadeTarget = 1.0f;
    float m_fadeTimeLeft = 0.0f;
    bool m_paused = false;
    float m_currentTime = 0.0f;
    float m_previousTime = 0.0f;
    bool m_firstLoopPending = true;

private:
    // The distance factor of a "LINEAL" master.
    float DistanceFactor();

    bool m_releasing = false;
    CONSTANTSTRING<char> m_soundFx;
};

// Where the listener is: an optional provider in place of the current camera.
class SOUNDLISTENERPROVIDER
{
public:
    virtual ~SOUNDLISTENERPROVIDER() = default;
    virtual void GetListener(VECTOR3* pos, VECTOR3* forward, VECTOR3* up) = 0;
};

class SOUNDMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "sound".
    SOUNDMANAGER();

    bool RequiresResourceMasterUpdate() const override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    // A text containing ".wav".
    bool CheckRecognizeType(const char* text) override;
    int GetMastersCmdTypeToSave() override;
    // Clears the listener provider.
    void Init() override;

    // The provider's listener, else the renderer's current camera; a null output is skipped.
    virtual void GetListener(VECTOR3* pos, VECTOR3* forward, VECTOR3* up);
    // Nothing here (the back-end mutes its channel groups).
    virtual void SetErrorMute(bool) {}

    // At most one sound per exclusive group: the newest start releases the group's previous sound, except a
    // second copy of a single-instance master, which leaves it playing.
    void ExclusiveGroupSoundStarted(SOUNDRESOURCE* copy);
    void SetListenerProvider(SOUNDLISTENERPROVIDER* provider) { m_listenerProvider = provider; }

    // The nested global mute over the hardware master volume; from any thread (the disc reader mutes while it
    // waits for the disc). An unmute without a mute changes nothing: the count never goes below 0.
    static void MuteAllSound();
    static void UnMuteAllSound();
    static bool IsAllSoundMuted();
    static int GetMuteCount();

private:
    std::map<int, SAFEID> m_exclusiveGroups;
    SOUNDLISTENERPROVIDER* m_listenerProvider = nullptr;

    static OSMutex m_muteSection;
    static int m_muteCount;
    static uint16_t m_muteOriginalSound;
};

KORVAN_RESOURCEMANAGER_EXTERN(SOUND)

// The script types of the sound and sound-effect classes, handed to the command manager by the kernel.
void ProvideMediaCmdTypes();
void WithdrawMediaCmdTypes();
