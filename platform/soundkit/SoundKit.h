// soundkit: our own audio kit, with the calls the engine's sound back-end makes and the depth it relies on.
// It mixes into platform/ax through one voice. README.md beside this file tells the inner working: channels,
// priorities and stealing, groups, 3-D, streams and their thread, DSP units, the memory pool and the
// sound-bank container.
//
// Every call returns a result code, FMOD_OK (0) on success. Calls may come from any thread; one lock of the
// kit guards its state, and the mixing runs on the host's mixing thread (ax). Channel handles stay valid
// pointers for the kit's life: a handle whose channel has ended or was stolen answers isPlaying false and
// FMOD_ERR_INVALID_HANDLE to everything else.
#pragma once

#include <cstdint>

#define FMOD_VERSION 0x00042424u

enum FMOD_RESULT
{
    FMOD_OK = 0,
    FMOD_ERR_BADCOMMAND,
    FMOD_ERR_CHANNEL_ALLOC,
    FMOD_ERR_CHANNEL_STOLEN,
    FMOD_ERR_DSP_CONNECTION,
    FMOD_ERR_DSP_NOTFOUND,
    FMOD_ERR_FILE_BAD,
    FMOD_ERR_FILE_COULDNOTSEEK,
    FMOD_ERR_FILE_DISKEJECTED,
    FMOD_ERR_FILE_EOF,
    FMOD_ERR_FILE_NOTFOUND,
    FMOD_ERR_FORMAT,
    FMOD_ERR_INITIALIZATION,
    FMOD_ERR_INITIALIZED,
    FMOD_ERR_INVALID_HANDLE,
    FMOD_ERR_INVALID_PARAM,
    FMOD_ERR_MEMORY,
    FMOD_ERR_NOTREADY,
    FMOD_ERR_OUTPUT_INIT,
    FMOD_ERR_SUBSOUNDS,
    FMOD_ERR_UNINITIALIZED,
    FMOD_ERR_UNSUPPORTED,
    FMOD_RESULT_COUNT
};

// Our own one-line description of each code ("Unknown error" outside the list).
const char* FMOD_ErrorString(FMOD_RESULT result);

typedef unsigned int FMOD_MODE;
constexpr FMOD_MODE FMOD_DEFAULT = 0x00000000;
constexpr FMOD_MODE FMOD_LOOP_OFF = 0x00000001;
constexpr FMOD_MODE FMOD_LOOP_NORMAL = 0x00000002;
constexpr FMOD_MODE FMOD_2D = 0x00000008;
constexpr FMOD_MODE FMOD_3D = 0x00000010;
constexpr FMOD_MODE FMOD_CREATESTREAM = 0x00000080;
constexpr FMOD_MODE FMOD_CREATESAMPLE = 0x00000100;
constexpr FMOD_MODE FMOD_OPENUSER = 0x00000400;
constexpr FMOD_MODE FMOD_OPENMEMORY = 0x00000800;
constexpr FMOD_MODE FMOD_OPENONLY = 0x00004000;
constexpr FMOD_MODE FMOD_ACCURATETIME = 0x00010000;
constexpr FMOD_MODE FMOD_LOWMEM = 0x08000000;

typedef unsigned int FMOD_TIMEUNIT;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_MS = 0x00000001;
constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_PCM = 0x00000002;

typedef unsigned int FMOD_INITFLAGS;
constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0;

typedef unsigned int FMOD_MEMORY_TYPE;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_ALL = 0xFFFFFFFF;

enum FMOD_SOUND_FORMAT
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM16 = 2
};

enum FMOD_OPENSTATE
{
    FMOD_OPENSTATE_READY = 0,
    FMOD_OPENSTATE_LOADING,
    FMOD_OPENSTATE_ERROR,
    FMOD_OPENSTATE_CONNECTING,
    FMOD_OPENSTATE_BUFFERING,
    FMOD_OPENSTATE_SEEKING,
    FMOD_OPENSTATE_STREAMING
};

enum FMOD_CHANNELINDEX
{
    FMOD_CHANNEL_FREE = -1,
    FMOD_CHANNEL_REUSE = -2
};

// The kit's DSP types (their published numbers).
enum FMOD_DSP_TYPE
{
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_MIXER = 1,
    FMOD_DSP_TYPE_OSCILLATOR = 2,
    FMOD_DSP_TYPE_LOWPASS = 3,
    FMOD_DSP_TYPE_ITLOWPASS = 4,
    FMOD_DSP_TYPE_HIGHPASS = 5,
    FMOD_DSP_TYPE_ECHO = 6,
    FMOD_DSP_TYPE_FLANGE = 7,
    FMOD_DSP_TYPE_DISTORTION = 8,
    FMOD_DSP_TYPE_NORMALIZE = 9,
    FMOD_DSP_TYPE_PARAMEQ = 10,
    FMOD_DSP_TYPE_PITCHSHIFT = 11,
    FMOD_DSP_TYPE_CHORUS = 12,
    FMOD_DSP_TYPE_REVERB = 13,
    FMOD_DSP_TYPE_COMPRESSOR = 17,
    FMOD_DSP_TYPE_SFXREVERB = 18,
    FMOD_DSP_TYPE_LOWPASS_SIMPLE = 19
};

struct FMOD_VECTOR
{
    float x, y, z;
};

struct FMOD_SOUND;
// User stream callbacks: fill `datalen` bytes of interleaved 16-bit PCM; set the position (accepted).
typedef FMOD_RESULT (*FMOD_SOUND_PCMREADCALLBACK)(FMOD_SOUND* sound, void* data, unsigned int datalen);
typedef FMOD_RESULT (*FMOD_SOUND_PCMSETPOSCALLBACK)(FMOD_SOUND* sound, int subsound, unsigned int position,
                                                    FMOD_TIMEUNIT postype);

// The file functions the program hands the kit (System::setFileSystem): every file the kit reads goes
// through them, on whichever thread reads (a loader thread for samples, the kit's stream thread for streams).
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* filesize,
                                              void** handle, void** userdata);
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes,
                                              unsigned int* bytesread, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);

// The extra information of createSound and createStream; cbsize must be sizeof(FMOD_CREATESOUNDEXINFO)
// or the console's 108 (the fields past the ones below are not read).
struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;
    unsigned int
        length; // bytes of an FMOD_OPENMEMORY image; for user streams the length (0xFFFFFFFF: endless)
    unsigned int fileoffset;
    int numchannels;
    int defaultfrequency;
    FMOD_SOUND_FORMAT format;
    unsigned int decodebuffersize; // user streams: frames per read callback
    int initialsubsound;
    int numsubsounds;
    int* inclusionlist;
    int inclusionlistnum;
    FMOD_SOUND_PCMREADCALLBACK pcmreadcallback;
    FMOD_SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    void* nonblockcallback;
    const char* dlsname;
    const char* encryptionkey;
    int maxpolyphony;
    void* userdata;
    int suggestedsoundtype;
    int reserved[6];
};

// The console driver record of System::init: disc read priority, mute the remotes' speakers when silent,
// audio libraries already initialised (0: the kit starts ax).
struct FMOD_WII_EXTRADRIVERDATA
{
    int discReadPriority;
    int muteRemoteSpeakerOnSilence;
    int audioLibsInitialised;
};

// The pool the kit allocates in (FMOD_Memory_Initialize). Without one the kit uses the C library's heap.
FMOD_RESULT FMOD_Memory_Initialize(void* poolmem, int poollen, void* useralloc, void* userrealloc,
                                   void* userfree, FMOD_MEMORY_TYPE memtypeflags);

namespace FMOD
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
} // namespace FMOD

FMOD_RESULT FMOD_System_Create(FMOD::System** system);

namespace FMOD
{
class System
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getVersion(unsigned int* version);
    // maxchannels 1 to 64.
    FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
    // blockalign is accepted (-1: none).
    FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK open, FMOD_FILE_CLOSECALLBACK close,
                              FMOD_FILE_READCALLBACK read, FMOD_FILE_SEEKCALLBACK seek, int blockalign);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** group);
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** group);
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                        const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
    FMOD_RESULT update();
    FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                            Sound** sound);
    FMOD_RESULT createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                             Sound** sound);
    FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    FMOD_RESULT getChannelsPlaying(int* channels);
    // The mixed output of the kit, as ax pulls it; tests call it directly on a system not started on ax
    // (init with audioLibsInitialised 1 keeps the kit off ax).
    FMOD_RESULT mixOutput(float* stereo, unsigned int frames);
};

class Sound
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getSubSound(int index, Sound** subsound);
    FMOD_RESULT getNumSubSounds(int* count);
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT unit);
    // starving: a stream whose reader has not kept up (its channel then plays silence).
    FMOD_RESULT getOpenState(FMOD_OPENSTATE* state, unsigned int* percentbuffered, bool* starving,
                             bool* diskbusy);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getDefaults(float* frequency, int* channels);
};

class Channel
{
public:
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    // 0 most important to 256 least; 128 by default.
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT getPriority(int* priority);
    FMOD_RESULT setChannelGroup(ChannelGroup* group);
    FMOD_RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setFrequency(float frequency);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT unit);
    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT stop();
    FMOD_RESULT getDSPHead(DSP** dsp);
    // The volume the channel is mixed at after its group, 3-D attenuation and mute (0 while paused).
    FMOD_RESULT getAudibility(float* audibility);
};

class ChannelGroup
{
public:
    FMOD_RESULT release();
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT getName(char* name, int namelen);
};

class DSP
{
public:
    FMOD_RESULT release();
    FMOD_RESULT setParameter(int index, float value);
    FMOD_RESULT getParameter(int index, float* value);
    FMOD_RESULT getNumParameters(int* count);
    FMOD_RESULT getInput(int index, DSP** input);
    FMOD_RESULT getNumInputs(int* count);
    FMOD_RESULT disconnectFrom(DSP* target);
    FMOD_RESULT addInput(DSP* target);
    FMOD_RESULT setBypass(bool bypass);
    FMOD_RESULT getBypass(bool* bypass);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);
    FMOD_RESULT getType(FMOD_DSP_TYPE* type);
};
} // namespace FMOD
