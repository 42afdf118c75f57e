// The kit's inner records, shared by its units: the memory pool, sounds, streams, channels, groups and DSP
// units. Everything here is guarded by the kit lock, except a stream's ring, which its own lock guards
// (the stream thread fills it without the kit lock).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ax/AX.h"
#include "soundkit/SoundBank.h"
#include "soundkit/SoundKit.h"
#include "soundkit/SoundKitEffects.h"

namespace soundkit
{
constexpr int MAX_CHANNELS = 64;
constexpr int BLOCK_FRAMES = static_cast<int>(AX_FRAME_SAMPLES);
constexpr uint32_t STREAM_RING_FRAMES = 16384;
constexpr uint32_t STREAM_CHUNK_FRAMES = 8192;
constexpr int DEFAULT_PRIORITY = 128;

// The pool of FMOD_Memory_Initialize (the C library's heap without one); any thread.
void* PoolAlloc(size_t bytes);
void PoolFree(void* block);

// The kit lock.
std::recursive_mutex& KitLock();

struct CHANNELSLOT;

// The file functions handed to the kit (all null: the kit reads nothing from files).
struct FILEFUNCTIONS
{
    FMOD_FILE_OPENCALLBACK m_open = nullptr;
    FMOD_FILE_CLOSECALLBACK m_close = nullptr;
    FMOD_FILE_READCALLBACK m_read = nullptr;
    FMOD_FILE_SEEKCALLBACK m_seek = nullptr;
};
FILEFUNCTIONS GetFileFunctions();

// A byte source over an open file of the program's file functions: a region of it. The disc reads whole
// 32-byte units from 32-byte aligned offsets into 32-byte aligned memory, so each read asks the file functions
// for the aligned units that hold the bytes, into a staging block of its own, and copies the bytes out.
class FILEREGION : public SOUNDBYTESOURCE
{
public:
    static constexpr uint64_t READ_UNIT = 32;

    FILEREGION(const FILEFUNCTIONS& files, void* handle, void* userdata, uint64_t start, uint64_t size)
        : m_files(files), m_handle(handle), m_userdata(userdata), m_start(start), m_size(size)
    {
    }
    long Read(uint64_t position, void* buffer, size_t bytes) override;

private:
    // The staging block, aligned, of at least `bytes`; null when it cannot be had.
    uint8_t* Staging(size_t bytes);

    FILEFUNCTIONS m_files;
    void* m_handle;
    void* m_userdata;
    uint64_t m_start;
    uint64_t m_size;
    std::vector<uint8_t> m_staging;
};

// A stream's decoded frames on their way from the stream thread to the mixer.
struct STREAMRING
{
    std::mutex m_lock;
    std::condition_variable m_changed;
    int16_t* m_frames = nullptr; // STREAM_RING_FRAMES × channels, from the pool
    uint32_t m_channels = 1;
    uint64_t m_written = 0; // frames ever written
    uint64_t m_read = 0;    // frames ever read
    bool m_end = false;     // the decoder has reached the end (not looping)
    bool m_failed = false;
    uint64_t m_restart = 0; // generation of restart requests; the thread seeks to the start when it changes
    uint64_t m_restartDone = 0;
};

struct SOUNDIMPL : FMOD::Sound
{
    ~SOUNDIMPL();

    SOUNDIMPL* m_parent = nullptr;
    std::vector<SOUNDIMPL*> m_subsounds;
    // Read by the stream thread (looping) while the kit may change it.
    std::atomic<FMOD_MODE> m_mode{0};
    FMOD_OPENSTATE m_openState = FMOD_OPENSTATE_READY;
    void* m_userdata = nullptr;
    SOUNDBANKENTRY m_entry; // rate, channels, frames, loop points
    // A sample: its decoded frames.
    int16_t* m_pcm = nullptr;
    // A bank stream: its file (or memory image), decoder and ring, filled by the stream thread.
    bool m_stream = false;
    void* m_fileHandle = nullptr;
    void* m_fileUserdata = nullptr;
    bool m_ownsFile = false; // the root of a stream closes the file
    const unsigned char* m_memory = nullptr;
    std::unique_ptr<SOUNDBYTESOURCE> m_source;
    std::unique_ptr<SOUNDDECODER> m_decoder;
    STREAMRING m_ring;
    std::atomic<bool> m_starving{false};
    // A user stream: its read callback, called on the mixing thread.
    bool m_user = false;
    FMOD_SOUND_PCMREADCALLBACK m_pcmRead = nullptr;
    uint32_t m_decodeBufferFrames = 0;
    // The channel a stream plays on (one at a time).
    CHANNELSLOT* m_streamChannel = nullptr;

    bool IsLooping() const { return (m_mode & FMOD_LOOP_NORMAL) != 0; }
    bool Is3D() const { return (m_mode & FMOD_3D) != 0; }
};

struct GROUPIMPL : FMOD::ChannelGroup
{
    std::string m_name;
    float m_volume = 1.0f;
    bool m_mute = false;
    bool m_paused = false;
    bool m_master = false;
};

enum DSPROLE
{
    DSPROLE_EFFECT,
    DSPROLE_HEAD,
    DSPROLE_SOURCE
};

struct DSPUNIT : FMOD::DSP
{
    FMOD_DSP_TYPE m_type = FMOD_DSP_TYPE_UNKNOWN;
    DSPROLE m_role = DSPROLE_EFFECT;
    std::unique_ptr<EFFECT> m_effect;
    std::vector<DSPUNIT*> m_inputs;
    bool m_bypass = false;
    bool m_active = false;
    CHANNELSLOT* m_channel = nullptr; // heads and sources
    uint64_t m_tick = ~uint64_t{0};
    bool m_visiting = false;
    // The unit's block of the tick: its own below, or its one input's when it passes that through.
    const float* m_output = nullptr;
    float m_cache[BLOCK_FRAMES * 2] = {};
};

// A channel's frames of its stream, taken from the ring (or the read callback) a chunk at a time and not
// played yet, the oldest first. The played frames stay at the front until more come.
struct STREAMWINDOW
{
    std::vector<int16_t> m_samples; // interleaved
    size_t m_start = 0;             // samples played

    size_t Frames(uint32_t channels) const { return (m_samples.size() - m_start) / channels; }
    const int16_t* Data() const { return m_samples.data() + m_start; }
    void Consume(size_t frames, uint32_t channels) { m_start += frames * channels; }
    // `frames` more frames at the end (the played ones dropped first).
    void Append(const int16_t* from, size_t frames, uint32_t channels)
    {
        DropPlayed();
        m_samples.insert(m_samples.end(), from, from + frames * channels);
    }
    // Room for `frames` more frames at the end, silent; where they go.
    int16_t* Extend(size_t frames, uint32_t channels)
    {
        DropPlayed();
        size_t end = m_samples.size();
        m_samples.resize(end + frames * channels);
        return m_samples.data() + end;
    }
    // Takes back the last `frames` frames of an Extend.
    void Retract(size_t frames, uint32_t channels) { m_samples.resize(m_samples.size() - frames * channels); }
    void Clear()
    {
        m_samples.clear();
        m_start = 0;
    }

private:
    void DropPlayed()
    {
        m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<long>(m_start));
        m_start = 0;
    }
};

// A channel's handle: one per slot and generation (mod 256), so a stale handle stays a valid object.
struct CHANNELHANDLE : FMOD::Channel
{
    uint32_t m_slot = 0;
    uint32_t m_generation = 0;
};

struct CHANNELSLOT
{
    uint32_t m_index = 0;
    uint32_t m_generation = 0;
    bool m_playing = false;
    SOUNDIMPL* m_sound = nullptr;
    bool m_paused = false;
    bool m_mute = false;
    float m_volume = 1.0f;
    int m_priority = DEFAULT_PRIORITY;
    GROUPIMPL* m_group = nullptr;
    float m_frequency = 0;
    double m_position = 0; // in the sound's frames; for streams, from the window's start
    uint64_t m_played = 0; // frames of the sound played (positions)
    FMOD_VECTOR m_pos{0, 0, 0};
    float m_minDistance = 1.0f;
    float m_maxDistance = 10000.0f;
    uint64_t m_startOrder = 0;
    float m_audibility = 0;
    DSPUNIT m_head;
    DSPUNIT m_source;
    STREAMWINDOW m_window;
    bool m_sourceEnded = false;
};

// The kit's state, guarded by the kit lock (SoundKit.cpp).
struct KIT
{
    bool m_created = false;
    bool m_initialised = false;
    bool m_onAx = false;
    int m_maxChannels = MAX_CHANNELS;
    FILEFUNCTIONS m_files;
    CHANNELSLOT m_slots[MAX_CHANNELS];
    uint64_t m_playingSlots = 0; // bit c: slot c plays
    static_assert(MAX_CHANNELS <= 64, "one bit a channel");
    std::vector<CHANNELHANDLE> m_handles = std::vector<CHANNELHANDLE>(MAX_CHANNELS * 256);
    GROUPIMPL m_master;
    std::vector<GROUPIMPL*> m_groups;
    uint64_t m_startCounter = 0;
    uint64_t m_tick = 0;
    FMOD_VECTOR m_listenerPos{0, 0, 0};
    FMOD_VECTOR m_listenerForward{0, 0, 1};
    FMOD_VECTOR m_listenerUp{0, 1, 0};
    AXVPB* m_voice = nullptr;
    std::vector<float> m_mixBuffer = std::vector<float>(BLOCK_FRAMES * 2);
};

KIT& Kit();
FMOD::System* TheSystem();
// Ends the slot's play: its handle goes stale, its chain is the bare one again.
void EndSlot(CHANNELSLOT& slot);

// The mix (SoundKitMix.cpp): `frames` stereo frames of every audible channel into `out`, and the voice's
// source, which mixes through the system.
void MixBlock(float* out, int frames);
// Whether the slot plays and neither it nor its group is paused.
bool IsAudible(const CHANNELSLOT& slot);
uint32_t VoiceSource(void*, float* stereo, uint32_t frames);

// Opening a sample bank, a streamed bank or a user stream (SoundKitOpen.cpp).
FMOD_RESULT CreateAny(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                      FMOD::Sound** sound, bool stream);

// The stream thread: started with the first stream, fills every open stream's ring.
void StreamRegister(SOUNDIMPL* stream);
void StreamUnregister(SOUNDIMPL* stream);
void StreamWake();
void StreamShutdown();
// Whether the mixer waits for a stream's frames instead of starving (the host's virtual clock).
bool StreamMixWaits();
} // namespace soundkit
