// The kit's start-up and shut-down, its file functions, the plug-in, the loading of sound banks and the user
// PCM stream.
#include "media/SoundFMODEX.h"

#include <cstring>

#include "ax/AX.h"
#include "foundation/Log.h"
#include "media/SoundFxFMODEX.h"
#include "resources/FileHandlerWii.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"

// Plays the portable sound layer through the FMOD Ex kit. KORVANFMODEXInit points the sound
// factories at this back-end, and the manager's constructor brings the kit up over one fixed
// memory block; the kit then reads files back through the engine's loader. A master requests its
// bank when its first copy appears, publishes the finished sound through atomics and drops it with
// its last copy. These globals are the shared state: g_fmodSystem is the kit, and
// g_fmodIsInitialized turns true only when start-up has run to its end. The PCM stream stands
// apart from the masters and pulls samples from a caller's function.
FMOD::System* g_fmodSystem = nullptr;
FMOD::ChannelGroup* g_fmodChannelGroup[CHANNELGROUP_COUNT] = {};
bool g_fmodIsInitialized = false;
bool g_fmodExSoundsStartPaused = true;
// Holds whole bank images for masters that preload to memory, apart from the kit's own block.
// CreateSound allocates an image, and its failure path or DestroySound gives it back.
HEAP* soundBufferHeap = nullptr;

HEAP* SOUNDFMODEXMANAGER::s_pFmodexHeap = nullptr;
void* SOUNDFMODEXMANAGER::m_buff = nullptr;
unsigned int SOUNDFMODEXMANAGER::m_bufferSize = 0;

namespace
{
// 0x380000 is 3,670,016 bytes, or 3.5 MiB. The kit gets this block as its memory pool, so loaded
// samples and stream buffers have to fit in it.
constexpr unsigned int _FMOD_RESERVED_BUFFER_ = 0x380000;
constexpr unsigned int FMOD_REQUIRED_VERSION = 0x00042424;
constexpr int EXTRA_INFO_SIZE = 108;
constexpr size_t PATH_LENGTH = 512;

// --- the kit's file functions, over the engine's file loader ---

FMOD_RESULT FileOpen(const char* name, int unicode, unsigned int* size, void** handle, void** userdata)
{
    if (unicode)
    {
        LOG::e("%s> unicode files are not supported", "FileOpen");
        return FMOD_ERR_UNSUPPORTED;
    }
    // A missing bank is logged and gives a sound that plays nothing (the loader would stop the game).
    if (g_fileSystem && !g_fileSystem->Exists(name))
    {
        LOG::e("%s> sound bank %s not found", "FileOpen", name);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    FILELOADER* loader = FILELOADERCreator();
    if (!loader)
        return FMOD_ERR_MEMORY;
    if (!loader->Open(name, false))
    {
        delete loader;
        return FMOD_ERR_FILE_NOTFOUND;
    }
    *size = loader->GetFileSize();
    *handle = loader;
    if (userdata)
        *userdata = nullptr;
    return FMOD_OK;
}

FMOD_RESULT FileClose(void* handle, void*)
{
    FILELOADER* loader = static_cast<FILELOADER*>(handle);
    loader->Close();
    delete loader;
    return FMOD_OK;
}

// A short read reports end of file together with the bytes it did get: with 100 bytes left and 256
// asked, read is 100 and the result is FMOD_ERR_FILE_EOF. A negative count from the loader becomes
// 0 bytes, also with end of file.
FMOD_RESULT FileRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    int got = static_cast<FILELOADER*>(handle)->ReadBuf(static_cast<char*>(buffer), size);
    *read = got > 0 ? static_cast<unsigned int>(got) : 0;
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT FileSeek(void* handle, unsigned int position, void*)
{
    int result = static_cast<FILELOADER*>(handle)->Seek(static_cast<int>(position), FILELOADER_SEEK_SET);
    return result == -1 ? FMOD_ERR_FILE_COULDNOTSEEK : FMOD_OK;
}

void LogKitError(const char* operation, FMOD_RESULT result)
{
    LOG::e("%s> FMOD error! (%d) %s", operation, static_cast<int>(result), GetFMODEXError(result));
}

// Takes one flag from each pair, so a looping master with distance attenuation gives FMOD_3D |
// FMOD_LOOP_NORMAL.
FMOD_MODE ModeOf(const SOUNDMASTER* master)
{
    return (master->GetPlayerDistVolume() ? FMOD_3D : FMOD_2D) |
           (master->GetLoop() ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
}
} // namespace

const char* GetFMODEXError(FMOD_RESULT result)
{
    return FMOD_ErrorString(result);
}

// ---------------------------------------------------------------------------------------------------------------
// Plug-in

void KORVANFMODEXInit(void*)
{
    SOUNDMANAGERCreator = SOUNDFMODEXMANAGERCreate;
    SOUNDFXMANAGERCreator = SOUNDFXFMODEXMANAGERCreate;
    SOUNDPCMCreator = SOUNDPCMFMODEXCreate;
    SOUNDFMODEXMANAGER::Initialize();
}

void KORVANFMODEXDestroy()
{
    SOUNDFMODEXMANAGER::Shutdown();
}

// ---------------------------------------------------------------------------------------------------------------
// Manager

SOUNDMANAGER* SOUNDFMODEXMANAGERCreate()
{
    // The global ::new passes over any operator new the class may have.
    return ::new SOUNDFMODEXMANAGER();
}

SOUNDFMODEXMANAGER::SOUNDFMODEXMANAGER()
{
    InitFMODSystem();
}

void SOUNDFMODEXMANAGER::InitFMODSystem()
{
    // Makes a repeated call harmless: one kit serves the whole process until Shutdown clears the
    // pointer.
    if (g_fmodSystem)
        return;
    if (!soundBufferHeap)
        soundBufferHeap = HEAPFACTORY::CreateHeap("SoundBuffer");
    m_bufferSize = _FMOD_RESERVED_BUFFER_;
    if (!s_pFmodexHeap)
        s_pFmodexHeap = HEAPFACTORY::CreateHeap("FMODEX", "MEM1");
    if (!m_buff && s_pFmodexHeap)
        m_buff = s_pFmodexHeap->Align(32, m_bufferSize, __FILE__, __LINE__);
    // The pool must be given before the system is created, because the kit refuses a new pool once
    // it has allocated. The size is rounded up to a multiple of 32 to match the block's alignment;
    // 0x380000 already is one and stays as it is.
    FMOD_RESULT result = FMOD_Memory_Initialize(m_buff, static_cast<int>((m_bufferSize + 31) & ~31u), nullptr,
                                                nullptr, nullptr, FMOD_MEMORY_ALL);
    if (result != FMOD_OK)
    {
        LogKitError("InitFMODSystem", result);
        return;
    }
    result = FMOD_System_Create(&g_fmodSystem);
    if (result != FMOD_OK)
    {
        LogKitError("InitFMODSystem", result);
        g_fmodSystem = nullptr;
        return;
    }
    unsigned int version = 0;
    g_fmodSystem->getVersion(&version);
    if (version < FMOD_REQUIRED_VERSION)
    {
        LOG::e("FMOD Error!  You are using an old version of FMOD %08x.  This program requires %08x", version,
               FMOD_REQUIRED_VERSION);
        return;
    }
    FMOD_WII_EXTRADRIVERDATA driver{1, 1, 0};
    result = g_fmodSystem->init(64, FMOD_INIT_NORMAL, &driver);
    if (result != FMOD_OK)
    {
        LOG::w("%s> FMOD error! (%d) %s", "InitFMODSystem", static_cast<int>(result), GetFMODEXError(result));
        return;
    }
    // From here the kit opens banks through the engine's loader, so this has to precede the first
    // sound made from a file name.
    result = g_fmodSystem->setFileSystem(FileOpen, FileClose, FileRead, FileSeek, -1);
    if (result != FMOD_OK)
    {
        LOG::w("%s> FMOD set filesystem error! (%d) %s", "InitFMODSystem", static_cast<int>(result),
               GetFMODEXError(result));
        return;
    }
    LOG::i("%s> Inited Fmod system", "InitFMODSystem");
    for (int group = 0; group < CHANNELGROUP_COUNT; ++group)
    {
        result = g_fmodSystem->createChannelGroup(CHANNELGROUPSTRINGS[group], &g_fmodChannelGroup[group]);
        if (result != FMOD_OK)
        {
            LOG::e("%s> Creating '%s' channel group: %s", "InitFMODSystem", CHANNELGROUPSTRINGS[group],
                   GetFMODEXError(result));
            // A group that fails is not fatal: its entry stays null, which Shutdown and
            // SetErrorMute check for.
            g_fmodChannelGroup[group] = nullptr;
        }
    }
    // Set last on purpose. After any earlier return it is still false, and then Step leaves the
    // kit alone and CreateSound refuses to load.
    g_fmodIsInitialized = true;
    AXSetCompressor(0);
}

// Takes things down in the reverse order of start-up: groups, then the system, then its memory.
// The two heaps themselves stay, so a later InitFMODSystem reuses them and allocates only the
// block.
void SOUNDFMODEXMANAGER::Shutdown()
{
    for (FMOD::ChannelGroup*& group : g_fmodChannelGroup)
        if (group)
        {
            group->release();
            group = nullptr;
        }
    if (g_fmodSystem)
    {
        g_fmodSystem->release();
        g_fmodSystem = nullptr;
    }
    g_fmodIsInitialized = false;
    if (m_buff && s_pFmodexHeap)
    {
        // The kit must let go of the pool before the block goes back to the heap, and it can do so
        // only after the system has been released.
        FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL);
        s_pFmodexHeap->Deallocate(m_buff);
        m_buff = nullptr;
    }
}

void SOUNDFMODEXMANAGER::Step()
{
    RESOURCEMANAGER::Step();
    // Read even when the kit is down, so the stored listener stays current.
    GetListener(&m_listenerPos, &m_listenerForward, &m_listenerUp);
    if (!g_fmodSystem || !g_fmodIsInitialized)
        return;
    FMOD_VECTOR pos{m_listenerPos.x, m_listenerPos.y, m_listenerPos.z};
    FMOD_VECTOR forward{m_listenerForward.x, m_listenerForward.y, m_listenerForward.z};
    FMOD_VECTOR up{m_listenerUp.x, m_listenerUp.y, m_listenerUp.z};
    // The null velocity leaves the listener without motion for the kit's Doppler. The attributes
    // go in before update so that this frame's mix uses them.
    g_fmodSystem->set3DListenerAttributes(0, &pos, nullptr, &forward, &up);
    g_fmodSystem->update();
}

// Making a master loads nothing; its bank waits for the first copy, in OnCopyCreated.
RESOURCEMASTER* SOUNDFMODEXMANAGER::NewMaster(const char* name)
{
    SOUNDFMODEXMASTER* master = new SOUNDFMODEXMASTER(this, name);
    if (master)
        master->MarkNotQueried();
    return master;
}

void SOUNDFMODEXMANAGER::SetErrorMute(bool mute)
{
    for (FMOD::ChannelGroup* group : g_fmodChannelGroup)
        if (group)
            group->setMute(mute);
}

// ---------------------------------------------------------------------------------------------------------------
// Master

SOUNDFMODEXMASTER::SOUNDFMODEXMASTER(RESOURCEMANAGER* manager, const char* name) : SOUNDMASTER(manager, name)
{
}

SOUNDFMODEXMASTER::~SOUNDFMODEXMASTER()
{
    DestroySound();
}

void SOUNDFMODEXMASTER::OnCopyCreated()
{
    // Only the step from no copies to one starts a load; later copies share the same sound.
    if (GetCopyCount() != 1)
        return;
    // Must come before the request: the background load ends with MarkReady, and marking
    // afterwards could wipe that out.
    MarkNotReady();
    RequestLoad();
}

void SOUNDFMODEXMASTER::OnCopyDestroyed()
{
    if (GetCopyCount() != 0)
        return;
    DestroySound();
    MarkNotQueried();
}

RESOURCE* SOUNDFMODEXMASTER::NewCopy()
{
    return new SOUNDFMODEXRESOURCE(this);
}

BGLOADINGITEM* SOUNDFMODEXMASTER::GetBgLoadingItem()
{
    return GetPendingItem();
}

const char* SOUNDFMODEXMASTER::GetBgLoadingName()
{
    return GetName().S() ? GetName().S() : "";
}

// Without a loaded sound only the flag changes, and CreateSound picks it up later through ModeOf.
void SOUNDFMODEXMASTER::SetLoop(bool loop)
{
    SOUNDMASTER::SetLoop(loop);
    if (FMOD::Sound* sound = GetSound())
        sound->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
}

void SOUNDFMODEXMASTER::SetPlayerDistVolume(bool on)
{
    SOUNDMASTER::SetPlayerDistVolume(on);
    if (FMOD::Sound* sound = GetSound())
        sound->setMode(on ? FMOD_3D : FMOD_2D);
}

// Runs on the background load. It turns the stored path into the bank's path, optionally reads the
// whole bank into memory, has the kit open it, and publishes the sound and its length.
FMOD_RESULT SOUNDFMODEXMASTER::CreateSound()
{
    char path[PATH_LENGTH];
    snprintf(path, sizeof(path), "%s", GetStoredPath().S() ? GetStoredPath().S() : "");
    for (char* c = path; *c; ++c)
        if (*c == '/')
            *c = '\\';
    size_t length = strlen(path);
    // The last three characters are overwritten whatever they are: "data/sound/door.wav" becomes
    // "data\sound\door.fsb". A second load of the same master finds "fsb" there already and
    // changes nothing.
    if (length >= 3)
        memcpy(path + length - 3, "fsb", 3);
    SetStoredPath(path);

    FMOD_MODE mode = FMOD_LOWMEM | ModeOf(this);
    FMOD_CREATESOUNDEXINFO extra;
    memset(&extra, 0, sizeof(extra));
    extra.cbsize = EXTRA_INFO_SIZE;
    if (!g_fmodIsInitialized)
    {
        LOG::e("Sound device is not active; aborting sound load.");
        return FMOD_ERR_UNINITIALIZED;
    }
    const char* nameOrData = path;
    if (GetPreloadToMemory())
    {
        FILELOADER* loader = nullptr;
        // A missing bank is logged, not fatal.
        if (!g_fileSystem || g_fileSystem->Exists(path))
            loader = FILELOADERCreator();
        if (loader && loader->Open(path, false))
        {
            unsigned int size = loader->GetFileSize();
            m_image =
                soundBufferHeap ? soundBufferHeap->Align(32, size ? size : 1, __FILE__, __LINE__) : nullptr;
            if (m_image)
            {
                loader->CopyFileToBuffer(static_cast<char*>(m_image), static_cast<int>(size));
                // With FMOD_OPENMEMORY the kit takes a pointer instead of a name and needs the
                // length to know where the data ends.
                extra.length = size;
                mode |= FMOD_OPENMEMORY;
                nameOrData = static_cast<const char*>(m_image);
            }
            loader->Close();
        }
        else
            LOG::e("%s> sound bank %s not found", "CreateSound", path);
        delete loader;
    }
    // Made here and published whole at the end: a copy may start on the main thread meanwhile.
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result;
    // A preload that got no image fails here; the kit is not asked to open the bank from disc
    // instead.
    if (GetPreloadToMemory() && !m_image)
        result = FMOD_ERR_FILE_NOTFOUND;
    else if (GetStream())
    {
        if (GetStreamMpegAccurate())
            mode |= FMOD_ACCURATETIME;
        result = g_fmodSystem->createStream(nameOrData, mode, &extra, &sound);
    }
    else
        result = g_fmodSystem->createSound(nameOrData, mode, &extra, &sound);
    if (result != FMOD_OK || !sound)
    {
        m_sound.store(nullptr, std::memory_order_release);
        m_length.store(0, std::memory_order_release);
        if (m_image)
        {
            soundBufferHeap->Deallocate(m_image);
            m_image = nullptr;
        }
        LOG::e("%s> Error loading master sound:%s (%s)", "CreateSound", path, GetFMODEXError(result));
        return result;
    }
    FMOD::Sound* sub = nullptr;
    result = sound->getSubSound(0, &sub);
    if (result != FMOD_OK || !sub)
    {
        LOG::e("%s> Error getting the subsound, sample:%s (%s)", "CreateSound", GetName().S(),
               GetFMODEXError(result));
        LogKitError("CreateSound", result);
        // Published even without its subsound, so that DestroySound can still release it.
        m_sound.store(sound, std::memory_order_release);
        return result;
    }
    unsigned int milliseconds = 0;
    result = sub->getLength(&milliseconds, FMOD_TIMEUNIT_MS);
    if (result != FMOD_OK)
        LogKitError("CreateSound", result);
    // The length goes first: a thread that acquires the sound pointer then also sees the length
    // that belongs to it.
    m_length.store(milliseconds, std::memory_order_release);
    m_sound.store(sound, std::memory_order_release);
    return FMOD_OK;
}

void SOUNDFMODEXMASTER::DestroySound()
{
    // The load writes m_sound and m_image, so it has to be stopped before either is torn down. The
    // sound is released before its image, because a stream opened from memory keeps reading that
    // memory.
    AbortLoadInBackground();
    if (FMOD::Sound* sound = m_sound.exchange(nullptr, std::memory_order_acq_rel))
        sound->release();
    if (m_image)
    {
        soundBufferHeap->Deallocate(m_image);
        m_image = nullptr;
    }
    m_sharedChannel = nullptr;
    m_instanceCount = 0;
}

void SOUNDFMODEXMASTER::LoadInBackground()
{
    FMOD_RESULT result = CreateSound();
    if (result == FMOD_ERR_FILE_DISKEJECTED)
    {
        // The disc's other pending reads cannot finish either. The kit made no sound (CreateSound's failure
        // path), so its copies play nothing; the master is ready, so no one waits for it.
        if (g_fileHandlerWii)
            g_fileHandlerWii->CancelAll();
        LOG::e("%s> the disc was taken out while %s opened", "LoadInBackground", GetStoredPath().S());
    }
    else if (!GetSound())
        LOG::e("%s> %s", "LoadInBackground", GetFMODEXError(result));
    else
    {
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        // A sound can exist and still report a failed open. That is only logged and the sound is
        // kept; FMOD_ERR_FILE_BAD stands in when the query itself succeeded and has no error of
        // its own to show.
        result = GetSound()->getOpenState(&state, nullptr, nullptr, nullptr);
        if (result != FMOD_OK || state == FMOD_OPENSTATE_ERROR)
            LOG::e("%s> %s", "LoadInBackground",
                   GetFMODEXError(result != FMOD_OK ? result : FMOD_ERR_FILE_BAD));
    }
    // Reached on every outcome, failures included, so whoever waits for this master is let go.
    MarkReady();
}

// ---------------------------------------------------------------------------------------------------------------
// User PCM stream

SOUNDPCM* SOUNDPCMCreate()
{
    LOG::e("No default plugin for SOUNDPCM");
    return nullptr;
}

// Until KORVANFMODEXInit replaces it, asking for a PCM stream logs an error and gives null.
SOUNDPCM* (*SOUNDPCMCreator)() = SOUNDPCMCreate;

SOUNDPCM* SOUNDPCMFMODEXCreate()
{
    return new SOUNDPCMFMODEX();
}

SOUNDPCMFMODEX::~SOUNDPCMFMODEX()
{
    // The channel and the sound go before the buffers, since ReadCallback writes into them while
    // the stream lives.
    Stop();
    if (m_sound)
        m_sound->release();
    if (m_buffers)
    {
        for (unsigned int c = 0; c < m_channels; ++c)
            delete[] m_buffers[c];
        delete[] m_buffers;
    }
}

bool SOUNDPCMFMODEX::Create(unsigned int channels, unsigned int sampleRate, SOUNDPCMREADFUNCTION read,
                            void* user)
{
    if (m_sound)
    {
        LOG::e("%s> sound already created!", "SOUNDPCMFMODEX::Create");
        return false;
    }
    if (!g_fmodSystem || channels == 0)
        return false;
    FMOD_CREATESOUNDEXINFO extra;
    memset(&extra, 0, sizeof(extra));
    extra.cbsize = EXTRA_INFO_SIZE;
    // The largest length stands for a stream without a known end. At 48000 Hz in stereo, 192000
    // bytes a second, it lasts about 6.2 hours.
    extra.length = 0xFFFFFFFF;
    extra.numchannels = static_cast<int>(channels);
    extra.defaultfrequency = static_cast<int>(sampleRate);
    extra.format = FMOD_SOUND_FORMAT_PCM16;
    extra.decodebuffersize = BUFFER_SAMPLES;
    extra.pcmreadcallback = ReadCallback;
    extra.pcmsetposcallback = SetPositionCallback;
    extra.userdata = this;
    m_sampleRate = m_createdSampleRate = sampleRate;
    m_channels = channels;
    m_read = read;
    m_user = user;
    // FMOD_OPENONLY keeps the kit from prebuffering here, so ReadCallback is not asked for data
    // while m_buffers is still null. The reader, its user pointer and the channel count are set
    // beforehand.
    FMOD_RESULT result = g_fmodSystem->createSound(
        nullptr, FMOD_LOOP_OFF | FMOD_CREATESTREAM | FMOD_OPENUSER | FMOD_OPENONLY, &extra, &m_sound);
    if (result != FMOD_OK)
    {
        LOG::e("%s> could not create fmod sound!", "SOUNDPCMFMODEX::Create");
        m_sound = nullptr;
        return false;
    }
    m_buffers = new short*[channels];
    for (unsigned int c = 0; c < channels; ++c)
        m_buffers[c] = new short[BUFFER_SAMPLES]();
    return true;
}

// Finds its object through the user data given in Create, lets the reader fill one buffer per
// channel, then interleaves them: in stereo, left 0, right 0, left 1, right 1. It can run on the
// kit's stream thread, so the reader must allow for that.
FMOD_RESULT SOUNDPCMFMODEX::ReadCallback(FMOD_SOUND* sound, void* data, unsigned int bytes)
{
    void* user = nullptr;
    reinterpret_cast<FMOD::Sound*>(sound)->getUserData(&user);
    SOUNDPCMFMODEX* self = static_cast<SOUNDPCMFMODEX*>(user);
    if (!self || self->m_channels == 0)
        return FMOD_ERR_NOTREADY;
    // Two bytes per 16-bit sample: 4096 bytes in stereo make 1024 samples for each channel.
    unsigned int samples = (bytes / self->m_channels) / 2;
    if (samples > BUFFER_SAMPLES)
    {
        LOG::e("%s> asking for more info that the available buffer!", "SOUNDPCMFMODEX::ReadCallback");
        return FMOD_ERR_NOTREADY;
    }
    self->m_read(self->m_user, self->m_buffers, samples);
    short* out = static_cast<short*>(data);
    for (unsigned int i = 0; i < samples; ++i)
        for (unsigned int c = 0; c < self->m_channels; ++c)
            *out++ = self->m_buffers[c][i];
    return FMOD_OK;
}

// Accepts any seek without moving anything: the reader is simply asked for its next samples.
FMOD_RESULT SOUNDPCMFMODEX::SetPositionCallback(FMOD_SOUND*, int, unsigned int, FMOD_TIMEUNIT)
{
    return FMOD_OK;
}

bool SOUNDPCMFMODEX::Start()
{
    // Starts paused so that the priority and volume are in place before the first sample is heard.
    // Priority 0 is the kit's most important, which makes this channel the last to lose its voice.
    if (!g_fmodSystem || !m_sound ||
        g_fmodSystem->playSound(FMOD_CHANNEL_FREE, m_sound, true, &m_channel) != FMOD_OK)
    {
        LOG::e("Could not start pcm sound!");
        return false;
    }
    m_channel->setPriority(0);
    m_channel->setVolume(m_volume);
    m_channel->setPaused(false);
    return true;
}

bool SOUNDPCMFMODEX::Stop()
{
    // Having no channel counts as stopped, which lets the destructor call this at any time. If the
    // kit refuses, the channel is kept so the call can be repeated.
    if (!m_channel)
        return true;
    if (m_channel->stop() != FMOD_OK)
    {
        LOG::e("Could not stop pcm sound!");
        return false;
    }
    m_channel = nullptr;
    return true;
}

// Without a channel this succeeds and remembers nothing; Start always ends unpaused.
bool SOUNDPCMFMODEX::Pause(bool paused)
{
    if (m_channel && m_channel->setPaused(paused) != FMOD_OK)
    {
        LOG::e("Could not pause/resume pcm sound!");
        return false;
    }
    return true;
}

bool SOUNDPCMFMODEX::SetSampleRate(unsigned int rate)
{
    m_sampleRate = rate;
    if (m_channel && m_channel->setFrequency(static_cast<float>(rate)) != FMOD_OK)
    {
        LOG::e("Could not change frequency of pcm sound!");
        return false;
    }
    return true;
}

bool SOUNDPCMFMODEX::SetVolume(float volume)
{
    // Kept even without a channel, so a volume set before Start is applied there.
    m_volume = volume;
    if (m_channel && m_channel->setVolume(volume) != FMOD_OK)
    {
        LOG::e("Could not change volume of pcm sound!");
        return false;
    }
    return true;
}

// Milliseconds; 0 also stands for a stream not started and for a failed query.
unsigned int SOUNDPCMFMODEX::GetPosition()
{
    if (!m_channel)
        return 0;
    unsigned int position = 0;
    if (m_channel->getPosition(&position, FMOD_TIMEUNIT_MS) != FMOD_OK)
    {
        LOG::e("Could not get current position of pcm sound!");
        return 0;
    }
    return position;
}
