// The sound back-end over the audio kit (platform/soundkit): the plug-in's entry points, the manager that
// owns the kit (start-up in its memory pool, file access through the engine's file loader, the three channel
// groups, the per-frame listener and kit update, the error mute, shut-down), the master that loads its sound
// bank ("data\sound\NAME.fsb") as a sample, a stream or an image in memory, on a loader thread and only while
// copies exist, the copy that plays it on a kit channel, the kit's result texts and the user PCM stream.
#pragma once

#include <atomic>

#include "media/Sound.h"
#include "resources/BgLoader.h"
#include "soundkit/SoundKit.h"

class SOUNDFXFMODEXMASTER;

extern FMOD::System* g_fmodSystem;
extern FMOD::ChannelGroup* g_fmodChannelGroup[CHANNELGROUP_COUNT];
extern bool g_fmodIsInitialized;
extern bool g_fmodExSoundsStartPaused;
extern HEAP* soundBufferHeap;

// The kit's text for a result code ("Unknown error" outside the list).
const char* GetFMODEXError(FMOD_RESULT result);

// The plug-in: installs the creators of the sound manager, the sound-effect manager and the PCM stream; the
// kit itself starts when the resource start-up makes the sound manager. Destroy shuts the kit down.
void KORVANFMODEXInit(void* instance);
void KORVANFMODEXDestroy();

class SOUNDFMODEXMANAGER : public SOUNDMANAGER
{
public:
    // The portable manager's construction, then the kit's start-up.
    SOUNDFMODEXMANAGER();

    // The copies' steps, then the listener (the current camera) and the kit's update.
    void Step() override;
    RESOURCEMASTER* NewMaster(const char* name) override;
    // Mutes the three channel groups.
    void SetErrorMute(bool mute) override;
    virtual void OnDump(bool) {}

    static void Initialize() {}
    // Every failure is logged and ends the start-up with g_fmodIsInitialized false.
    static void InitFMODSystem();
    // Releases the groups and the system and frees the pool.
    static void Shutdown();

    static HEAP* s_pFmodexHeap;
    static void* m_buff;
    static unsigned int m_bufferSize;

private:
    VECTOR3 m_listenerPos{0.0f, 0.0f, 0.0f};
    VECTOR3 m_listenerForward{0.0f, 0.0f, 1.0f};
    VECTOR3 m_listenerUp{0.0f, 1.0f, 0.0f};
};

SOUNDMANAGER* SOUNDFMODEXMANAGERCreate();

class SOUNDFMODEXMASTER : public SOUNDMASTER, public BGLOADERMASTER
{
    KORVAN_HEAP_CHILD(SOUNDFMODEXMASTER, SOUNDMASTER)

public:
    SOUNDFMODEXMASTER(RESOURCEMANAGER* manager, const char* name);
    // Releases the sound and the image.
    ~SOUNDFMODEXMASTER() override;

    // The first copy asks for the load; the last one gone releases the sound.
    void OnCopyCreated() override;
    void OnCopyDestroyed() override;
    RESOURCE* NewCopy() override;
    BGLOADINGITEM* GetBgLoadingItem() override;
    // A loaded sound changes its mode at once.
    void SetLoop(bool loop) override;
    void SetPlayerDistVolume(bool on) override;
    unsigned int GetLength() override { return m_length.load(std::memory_order_acquire); }

    // CreateSound, then ready (also when the sound failed: its copies play nothing). A disc taken out while
    // the bank opens cancels the disc's pending reads and leaves the sound unloaded until the master's next
    // first copy loads it again.
    void LoadInBackground() override;
    const char* GetBgLoadingName() override;

    // Loads the bank named by the path with "fsb" for its extension; the kit's result of opening it
    // (FMOD_ERR_UNINITIALIZED when sound is off).
    FMOD_RESULT CreateSound();
    void DestroySound();

    // Null until the loader has made the sound (the load publishes it whole).
    FMOD::Sound* GetSound() const { return m_sound.load(std::memory_order_acquire); }
    FMOD::Channel* m_sharedChannel = nullptr;
    int m_instanceCount = 0;

private:
    // Written by the loader thread, read by the main thread when a copy starts.
    std::atomic<FMOD::Sound*> m_sound{nullptr};
    void* m_image = nullptr;
    std::atomic<unsigned int> m_length{0};
};

class SOUNDFMODEXRESOURCE : public SOUNDRESOURCE
{
public:
    explicit SOUNDFMODEXRESOURCE(RESOURCEMASTER* master) : SOUNDRESOURCE(master) {}
    ~SOUNDFMODEXRESOURCE() override = default;

    void Acquire() override;
    // Starts the channel (paused, set up, unpaused), then the portable start.
    void OnActivate() override;
    void OnDeactivate() override;
    void Step() override;
    void Pause() override;
    bool OnPause() override { return m_paused; }
    void Continue() override;
    int GetPosition() override;
    float GetFrequency() override { return m_startFrequency; }
    // Inserts the named effect into a playing channel's chain.
    void SetSoundFx(const char* name) override;
    void RemoveSoundFx() override;

    SOUNDFMODEXMASTER* GetFmodMaster() const { return static_cast<SOUNDFMODEXMASTER*>(GetMaster()); }
    FMOD::Channel* GetChannel() const { return m_channel; }
    float GetPauseFade() const { return m_pauseFade; }
    bool IsPausedByHomeMenu() const { return m_pausedByHomeMenu; }
    SOUNDFXFMODEXMASTER* GetSoundFxMaster() const { return m_soundFxMaster; }

private:
    // Whether the channel still plays (false without one).
    bool ChannelPlaying();
    // A copy that cannot sound (logged once): one that does not loop, sample or stream, ends as a finished
    // sound does; a loop stays until its owner releases it.
    void NoChannel();

    FMOD::Channel* m_channel = nullptr;
    float m_lastGroupVolume = -1.0f;
    float m_startFrequency = 0.0f;
    bool m_starving = false;
    bool m_previousStarving = false;
    bool m_pausedByHomeMenu = false;
    SOUNDFXFMODEXMASTER* m_soundFxMaster = nullptr;
    bool m_noChannelLogged = false;
};

// A sound whose samples a callback produces.
typedef void (*SOUNDPCMREADFUNCTION)(void* user, short** buffers, unsigned int samples);

class SOUNDPCM
{
public:
    virtual ~SOUNDPCM() = default;
    virtual bool Create(unsigned int channels, unsigned int sampleRate, SOUNDPCMREADFUNCTION read,
                        void* user) = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool Pause(bool paused) = 0;
    virtual bool SetSampleRate(unsigned int rate) = 0;
    virtual unsigned int GetSampleRate() = 0;
    virtual bool SetVolume(float volume) = 0;
    virtual float GetVolume() = 0;
    virtual unsigned int GetPosition() = 0;
};

// Logs "No default plugin for SOUNDPCM" and gives null.
SOUNDPCM* SOUNDPCMCreate();
extern SOUNDPCM* (*SOUNDPCMCreator)();

class SOUNDPCMFMODEX : public SOUNDPCM
{
public:
    static constexpr unsigned int BUFFER_SAMPLES = 8192;

    ~SOUNDPCMFMODEX() override;
    bool Create(unsigned int channels, unsigned int sampleRate, SOUNDPCMREADFUNCTION read,
                void* user) override;
    bool Start() override;
    bool Stop() override;
    bool Pause(bool paused) override;
    bool SetSampleRate(unsigned int rate) override;
    unsigned int GetSampleRate() override { return m_sampleRate; }
    bool SetVolume(float volume) override;
    float GetVolume() override { return m_volume; }
    unsigned int GetPosition() override;
    FMOD::Sound* GetSound() const { return m_sound; }

    // The kit's read callback: refuses more than BUFFER_SAMPLES per channel, else interleaves the buffers.
    static FMOD_RESULT ReadCallback(FMOD_SOUND* sound, void* data, unsigned int bytes);
    static FMOD_RESULT SetPositionCallback(FMOD_SOUND* sound, int subsound, unsigned int position,
                                           FMOD_TIMEUNIT unit);

private:
    FMOD::Channel* m_channel = nullptr;
    FMOD::Sound* m_sound = nullptr;
    float m_volume = 1.0f;
    unsigned int m_sampleRate = 0;
    unsigned int m_createdSampleRate = 0;
    unsigned int m_channels = 0;
    short** m_buffers = nullptr;
    SOUNDPCMREADFUNCTION m_read = nullptr;
    void* m_user = nullptr;
};

SOUNDPCM* SOUNDPCMFMODEXCreate();
