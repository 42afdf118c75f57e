// The kit's system: start and end, the memory pool, the kit's state, channels with priorities and stealing,
// channel groups, 3-D, DSP chains and the calls of sounds; the mix is SoundKitMix.cpp, the opening of sounds
// SoundKitOpen.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "mem/MEM.h"
#include "soundkit/SoundKitInternal.h"

namespace soundkit
{
namespace
{
// The pool has its own lock, apart from the kit lock, so memory can be taken or given back without
// stopping the mixer or any other kit call.
struct POOL
{
    std::mutex m_lock;
    // Null means that no pool is set and the C heap serves every request; PoolAlloc and PoolFree
    // both decide by this field.
    MEMHeapHandle m_heap = nullptr;
};

POOL& Pool()
{
    static POOL pool;
    return pool;
}

// Indexed directly by FMOD_RESULT, so the order here must follow the enum. A new result needs its
// text at the same place; a missing text at the end would leave a null pointer for
// FMOD_ErrorString to return.
const char* const ERROR_TEXTS[FMOD_RESULT_COUNT] = {
    "No errors.",
    "The call cannot be made in this state.",
    "No channel could be allocated: all are playing sounds of higher priority.",
    "The channel was stolen by a sound of higher priority.",
    "A DSP connection error: the units are not connected that way.",
    "The DSP unit was not found.",
    "The file is damaged or of an unknown layout.",
    "The file could not be seeked.",
    "The media was ejected while reading.",
    "End of file reached while reading.",
    "The file was not found.",
    "Unsupported file or audio format.",
    "The kit could not be initialised.",
    "The kit is already initialised.",
    "An invalid or stale handle was used.",
    "An invalid parameter was passed.",
    "Not enough memory in the kit's pool.",
    "Not ready: the data is not available yet.",
    "The audio output could not be started.",
    "A sub-sound index is out of range, or the sound has none.",
    "The kit has not been initialised.",
    "The operation is not supported.",
};

// Turns the pointer a caller holds into the slot it plays on, or null when that play is over.
// Callers hold the kit lock, since the slot may otherwise end while they use it.
CHANNELSLOT* SlotOf(FMOD::Channel* channel)
{
    if (!channel)
        return nullptr;
    KIT& kit = Kit();
    CHANNELHANDLE* handle = static_cast<CHANNELHANDLE*>(channel);
    // The pointer is checked against the handle table before anything is read through it, so a
    // foreign pointer is refused without being dereferenced.
    if (handle < kit.m_handles.data() || handle >= kit.m_handles.data() + kit.m_handles.size())
        return nullptr;
    CHANNELSLOT& slot = kit.m_slots[handle->m_slot];
    // EndSlot raises the slot's generation. A handle made for generation 7 therefore no longer
    // matches once the slot has moved on to generation 8, even though the slot is playing again.
    if (!slot.m_playing || slot.m_generation != handle->m_generation)
        return nullptr;
    return &slot;
}

// Gives the current play of a slot its public handle. The handles live in a fixed table, so
// nothing is allocated and callers have nothing to free.
CHANNELHANDLE* HandleOf(CHANNELSLOT& slot)
{
    // Each slot owns 256 entries, one for each generation modulo 256, so successive plays get
    // different pointers. Slot 5 at generation 258 uses entry 2 * MAX_CHANNELS + 5, and its
    // previous play used 1 * MAX_CHANNELS + 5.
    CHANNELHANDLE& handle = Kit().m_handles[(slot.m_generation % 256) * MAX_CHANNELS + slot.m_index];
    handle.m_slot = slot.m_index;
    handle.m_generation = slot.m_generation;
    return &handle;
}

// The source of a channel leaves every unit but its own head: a source feeds one place only.
void Detach(DSPUNIT* unit, DSPUNIT* target)
{
    unit->m_inputs.erase(std::remove(unit->m_inputs.begin(), unit->m_inputs.end(), target),
                         unit->m_inputs.end());
}

// Holds the units made by createDSPByType until DSP::release takes them out. Heads and sources are
// not listed here because they are members of their slots.
std::vector<DSPUNIT*>& AllEffectUnits()
{
    static std::vector<DSPUNIT*> units;
    return units;
}

// Removes a unit from the inputs of all effects and all channel heads, so both places that can
// refer to it are covered. The unit's own inputs stay as they are.
void DetachEverywhere(DSPUNIT* target)
{
    for (DSPUNIT* unit : AllEffectUnits())
        Detach(unit, target);
    for (CHANNELSLOT& slot : Kit().m_slots)
        Detach(&slot.m_head, target);
}



} // namespace

// The one state shared by all calls, built at first use. Apart from a few plain getters, the calls
// read and change it under KitLock.
KIT& Kit()
{
    static KIT kit;
    return kit;
}

FMOD::System* TheSystem()
{
    static FMOD::System system;
    return &system;
}

// Ends the slot's play: its handle goes stale, its chain is the bare one again.
void EndSlot(CHANNELSLOT& slot)
{
    // The sound forgets its channel only if it is this one, so ending a slot cannot cut the link
    // to another channel that has taken the stream over.
    if (slot.m_sound && slot.m_sound->m_streamChannel == &slot)
        slot.m_sound->m_streamChannel = nullptr;
    slot.m_playing = false;
    // The mask mirrors m_playing with one bit per slot and must change together with it. Slot 3
    // clears bit value 8; an index must stay below 64 for the shift to be valid.
    Kit().m_playingSlots &= ~(uint64_t{1} << slot.m_index);
    slot.m_sound = nullptr;
    // From here on SlotOf refuses every handle given out for this play.
    ++slot.m_generation;
    // The source may have been moved behind an effect with addInput. It is taken out there first,
    // then made the head's only input, so the next sound on this slot starts without the effects
    // of the last one. The effect units themselves live on until DSP::release.
    DetachEverywhere(&slot.m_source);
    slot.m_head.m_inputs.assign(1, &slot.m_source);
    slot.m_window.Clear();
}

// Recursive, so a thread already holding the lock can call another kit function that takes it.
// Where a stream's ring lock is needed as well, it is taken inside this one, as playSound does.
std::recursive_mutex& KitLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Memory comes from the pool's heap, aligned to 32 bytes, or from malloc when no pool is set. A
// request for 0 bytes is raised to 1, so that a null result means failure and not an empty block.
void* PoolAlloc(size_t bytes)
{
    POOL& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.m_lock);
    if (!pool.m_heap)
        return std::malloc(std::max<size_t>(bytes, 1));
    return MEMAllocFromExpHeapEx(pool.m_heap, std::max<size_t>(bytes, 1), 32);
}

// The way back depends on whether a pool is set now, not on where the block came from. A block
// must therefore be freed under the same pool setting it was allocated with.
void PoolFree(void* block)
{
    if (!block)
        return;
    POOL& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.m_lock);
    if (!pool.m_heap)
        std::free(block);
    else
        MEMFreeToExpHeap(pool.m_heap, block);
}

// Returns a copy, so callbacks can be called after the lock is released and file access does not
// hold up the mixer.
FILEFUNCTIONS GetFileFunctions()
{
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    return Kit().m_files;
}

// The samples and the ring frames come from the kit's pool, so they go back through PoolFree. A
// sound has whichever of the two it needs; PoolFree ignores a null one.
SOUNDIMPL::~SOUNDIMPL()
{
    PoolFree(m_pcm);
    PoolFree(m_ring.m_frames);
}
} // namespace soundkit

using namespace soundkit;

const char* FMOD_ErrorString(FMOD_RESULT result)
{
    if (result < 0 || result >= FMOD_RESULT_COUNT)
        return "Unknown error";
    return ERROR_TEXTS[result];
}

// Must come before FMOD_System_Create. A call with no memory or a length of 0 or less goes back to
// the C heap. Nothing from an earlier pool may still be in use, because its heap is destroyed
// first.
FMOD_RESULT FMOD_Memory_Initialize(void* poolmem, int poollen, void*, void*, void*, FMOD_MEMORY_TYPE)
{
    POOL& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.m_lock);
    if (Kit().m_created)
        return FMOD_ERR_INITIALIZED;
    if (pool.m_heap)
    {
        MEMDestroyExpHeap(pool.m_heap);
        pool.m_heap = nullptr;
    }
    if (!poolmem || poollen <= 0)
        return FMOD_OK;
    pool.m_heap = MEMCreateExpHeapEx(poolmem, static_cast<size_t>(poollen), 0);
    return pool.m_heap ? FMOD_OK : FMOD_ERR_MEMORY;
}

// Makes the single system usable and puts all slots into their idle state; a second call fails
// until System::release. Playing needs System::init as well.
FMOD_RESULT FMOD_System_Create(FMOD::System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    KIT& kit = Kit();
    if (kit.m_created)
        return FMOD_ERR_INITIALIZED;
    kit.m_created = true;
    kit.m_playingSlots = 0;
    for (int c = 0; c < MAX_CHANNELS; ++c)
    {
        CHANNELSLOT& slot = kit.m_slots[c];
        // The assignment wipes the whole slot, so the index, roles and back pointers have to be
        // set after it. The pointers refer to this slot's own members and stay valid because the
        // slots do not move.
        slot = CHANNELSLOT();
        slot.m_index = static_cast<uint32_t>(c);
        slot.m_head.m_role = DSPROLE_HEAD;
        slot.m_head.m_channel = &slot;
        slot.m_head.m_active = true;
        slot.m_source.m_role = DSPROLE_SOURCE;
        slot.m_source.m_channel = &slot;
        slot.m_source.m_active = true;
        slot.m_head.m_inputs.assign(1, &slot.m_source);
    }
    // The master group is a member of the kit and not in m_groups, so it is reset here and never
    // deleted.
    kit.m_master = GROUPIMPL();
    kit.m_master.m_name = "master";
    kit.m_master.m_master = true;
    *system = TheSystem();
    return FMOD_OK;
}

namespace FMOD
{
// Takes the system down in two locked stages with the audio library stopped between them.
// m_created stays true until the last stage, so no new system can be created while the old one is
// going away.
FMOD_RESULT System::release()
{
    KIT& kit = Kit();
    AXVPB* voice = nullptr;
    bool onAx = false;
    {
        std::lock_guard<std::recursive_mutex> hold(KitLock());
        if (!kit.m_created)
            return FMOD_ERR_UNINITIALIZED;
        voice = kit.m_voice;
        onAx = kit.m_onAx;
        // Cleared under the lock, so a second release running at the same time cannot free the
        // same voice again.
        kit.m_voice = nullptr;
    }
    // Outside the kit lock: the mixer may be waiting for it.
    if (voice)
        AXFreeVoice(voice);
    if (onAx)
        AXQuit();
    StreamShutdown();
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    // The plays end before the groups are deleted, so no playing channel is left pointing at a
    // deleted group. Pointers to groups that callers still hold are invalid after this.
    for (CHANNELSLOT& slot : kit.m_slots)
        if (slot.m_playing)
            EndSlot(slot);
    for (GROUPIMPL* group : kit.m_groups)
        delete group;
    kit.m_groups.clear();
    kit.m_initialised = false;
    kit.m_onAx = false;
    kit.m_created = false;
    // The file callbacks go back to their defaults. Sounds that own a file should be released
    // earlier, because Sound::release closes the file with the callbacks set at that moment.
    kit.m_files = FILEFUNCTIONS();
    return FMOD_OK;
}

FMOD_RESULT System::getVersion(unsigned int* version)
{
    if (!version)
        return FMOD_ERR_INVALID_PARAM;
    *version = FMOD_VERSION;
    return FMOD_OK;
}

// Sets the channel limit and, unless the caller runs the audio library itself, starts the output.
// The lock is not held during the audio library calls, since the mixer callback may need it.
FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS, void* extradriverdata)
{
    KIT& kit = Kit();
    {
        std::lock_guard<std::recursive_mutex> hold(KitLock());
        if (!kit.m_created)
            return FMOD_ERR_UNINITIALIZED;
        if (kit.m_initialised)
            return FMOD_ERR_INITIALIZED;
        if (maxchannels < 1 || maxchannels > MAX_CHANNELS)
            return FMOD_ERR_INVALID_PARAM;
        kit.m_maxChannels = maxchannels;
        kit.m_initialised = true;
    }
    // When the caller has already started the audio library, the kit acquires no voice. m_onAx
    // stays false, so System::release leaves the library running.
    const FMOD_WII_EXTRADRIVERDATA* driver = static_cast<const FMOD_WII_EXTRADRIVERDATA*>(extradriverdata);
    if (driver && driver->audioLibsInitialised)
        return FMOD_OK;
    // The kit starts the audio library and mixes into one voice of it.
    AXInit();
    AXVPB* voice = AXAcquireVoice(AX_PRIORITY_NODROP, nullptr, nullptr);
    if (!voice)
        return FMOD_ERR_OUTPUT_INIT;
    MIXInitChannel(voice, 0, 64);
    // The voice gets its source before it is set running, so it has something to play from the
    // start.
    AXSetVoiceSource(voice, VoiceSource, nullptr);
    AXSetVoiceState(voice, AX_PB_STATE_RUN);
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    kit.m_voice = voice;
    kit.m_onAx = true;
    return FMOD_OK;
}

// All four callbacks are required; if one is missing, the whole set is refused and the old one
// stays in force.
FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK open, FMOD_FILE_CLOSECALLBACK close,
                                  FMOD_FILE_READCALLBACK read, FMOD_FILE_SEEKCALLBACK seek, int)
{
    if (!open || !close || !read || !seek)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    Kit().m_files = FILEFUNCTIONS{open, close, read, seek};
    return FMOD_OK;
}

// The group belongs to the kit's list until ChannelGroup::release or System::release deletes it. A
// null name is stored as an empty one.
FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    if (!Kit().m_created)
        return FMOD_ERR_UNINITIALIZED;
    GROUPIMPL* made = new GROUPIMPL;
    made->m_name = name ? name : "";
    Kit().m_groups.push_back(made);
    *group = made;
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    *group = &Kit().m_master;
    return FMOD_OK;
}

// Only listener 0 exists. A null vector leaves the stored value as it was, so position and
// orientation can be updated separately; the velocity is not used.
FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR*,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    KIT& kit = Kit();
    if (pos)
        kit.m_listenerPos = *pos;
    if (forward)
        kit.m_listenerForward = *forward;
    if (up)
        kit.m_listenerUp = *up;
    return FMOD_OK;
}

// Wakes the stream reader and does nothing else; the mixing is driven by the voice callback or by
// mixOutput.
FMOD_RESULT System::update()
{
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    if (!Kit().m_initialised)
        return FMOD_ERR_UNINITIALIZED;
    StreamWake();
    return FMOD_OK;
}

FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                Sound** sound)
{
    return CreateAny(name_or_data, mode, exinfo, sound, (mode & FMOD_CREATESTREAM) != 0);
}

// Adds the stream bit to the mode as well as passing true, so this call equals createSound with
// FMOD_CREATESTREAM.
FMOD_RESULT System::createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                 Sound** sound)
{
    return CreateAny(name_or_data, mode | FMOD_CREATESTREAM, exinfo, sound, true);
}

// Finds a slot in three steps: the one the stream already plays on, then the first free one, then
// one stolen from a less important play. Every setting is then reset, so volume, priority, group
// and 3-D values must be set again for each play. Starting paused gives the caller time to do so.
FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    if (channel)
        *channel = nullptr;
    if (!sound || channelid != FMOD_CHANNEL_FREE)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    KIT& kit = Kit();
    if (!kit.m_initialised)
        return FMOD_ERR_UNINITIALIZED;
    SOUNDIMPL* impl = static_cast<SOUNDIMPL*>(sound);
    // A bank plays its first sub-sound.
    if (!impl->m_subsounds.empty())
        impl = impl->m_subsounds[0];
    // A sound must have loaded samples, a stream or user-supplied data, or there is nothing to
    // mix.
    if (!impl->m_pcm && !impl->m_stream && !impl->m_user)
        return FMOD_ERR_FORMAT;
    CHANNELSLOT* chosen = nullptr;
    // A stream plays on one channel at a time: playing it again takes that channel over.
    if (impl->m_streamChannel)
    {
        chosen = impl->m_streamChannel;
        // Ending the old play makes its handle stale and resets the chain, although the same slot
        // is used again at once.
        EndSlot(*chosen);
    }
    for (int c = 0; c < kit.m_maxChannels && !chosen; ++c)
        if (!kit.m_slots[c].m_playing)
            chosen = &kit.m_slots[c];
    if (!chosen)
    {
        // Steal the least important channel: the largest priority number, then the quietest, then the oldest;
        // never one more important than the new sound's default priority.
        for (int c = 0; c < kit.m_maxChannels; ++c)
        {
            // Among channels that may be stolen, priority 200 goes before 150 however loud it is.
            // At equal priority, audibility 0.2 goes before 0.5; if that is equal too, start order
            // 7 goes before 9.
            CHANNELSLOT& slot = kit.m_slots[c];
            if (slot.m_priority < DEFAULT_PRIORITY)
                continue;
            if (!chosen || slot.m_priority > chosen->m_priority ||
                (slot.m_priority == chosen->m_priority &&
                 (slot.m_audibility < chosen->m_audibility ||
                  (slot.m_audibility == chosen->m_audibility && slot.m_startOrder < chosen->m_startOrder))))
                chosen = &slot;
        }
        if (!chosen)
            return FMOD_ERR_CHANNEL_ALLOC;
        EndSlot(*chosen);
    }
    CHANNELSLOT& slot = *chosen;
    slot.m_playing = true;
    kit.m_playingSlots |= uint64_t{1} << slot.m_index;
    slot.m_sound = impl;
    slot.m_paused = paused;
    slot.m_mute = false;
    slot.m_volume = 1.0f;
    // Each play starts at the default, which is also the limit used when stealing. A channel moved
    // to a smaller number by setPriority cannot be stolen.
    slot.m_priority = DEFAULT_PRIORITY;
    slot.m_group = &kit.m_master;
    // The sound's own rate is the normal speed; setFrequency changes it for this play only.
    slot.m_frequency = static_cast<float>(impl->m_entry.m_rate);
    slot.m_position = 0;
    slot.m_played = 0;
    slot.m_pos = FMOD_VECTOR{0, 0, 0};
    slot.m_minDistance = 1.0f;
    slot.m_maxDistance = 10000.0f;
    // The counter only grows, so a smaller number means an older play.
    slot.m_startOrder = ++kit.m_startCounter;
    slot.m_audibility = 1.0f;
    slot.m_sourceEnded = false;
    slot.m_window.Clear();
    if (impl->m_stream)
    {
        impl->m_streamChannel = &slot;
        // The restart count and the emptied ring must change under one hold of the ring lock.
        // Otherwise the reader could add frames of the old play to a ring that already counts as
        // new.
        std::lock_guard<std::mutex> ring(impl->m_ring.m_lock);
        // What the ring held belongs to the previous play; the reader starts again from the beginning.
        ++impl->m_ring.m_restart;
        impl->m_ring.m_read = impl->m_ring.m_written = 0;
        impl->m_ring.m_end = false;
        impl->m_starving = false;
    }
    else if (impl->m_user)
        impl->m_streamChannel = &slot;
    // Called once the slot and ring are ready, so the reader finds the restart request when it
    // wakes.
    StreamWake();
    if (channel)
        *channel = HandleOf(slot);
    return FMOD_OK;
}

// The effect is built before the lock is taken, and is freed by its unique_ptr if the system does
// not exist. The new unit is in no chain until addInput connects it, and it lives until
// DSP::release.
FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    std::unique_ptr<EFFECT> effect = CreateEffect(type);
    if (!effect)
        return FMOD_ERR_UNSUPPORTED;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    if (!Kit().m_created)
        return FMOD_ERR_UNINITIALIZED;
    DSPUNIT* unit = new DSPUNIT;
    unit->m_type = type;
    unit->m_effect = std::move(effect);
    AllEffectUnits().push_back(unit);
    *dsp = unit;
    return FMOD_OK;
}

FMOD_RESULT System::getChannelsPlaying(int* channels)
{
    if (!channels)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    int count = 0;
    for (const CHANNELSLOT& slot : Kit().m_slots)
        count += slot.m_playing ? 1 : 0;
    *channels = count;
    return FMOD_OK;
}

// Mixes for the caller in pieces of at most BLOCK_FRAMES. A request for BLOCK_FRAMES + 10 frames
// gives one full block and one of 10. Before init the buffer is filled with silence, so it is
// written in full either way.
FMOD_RESULT System::mixOutput(float* stereo, unsigned int frames)
{
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    KIT& kit = Kit();
    while (frames > 0)
    {
        int part = static_cast<int>(std::min<unsigned>(frames, BLOCK_FRAMES));
        if (kit.m_initialised)
            MixBlock(stereo, part);
        else
            std::fill(stereo, stereo + part * 2, 0.0f);
        // Two floats per frame, left and right, so the pointer moves twice as far as the frame
        // count.
        stereo += part * 2;
        frames -= static_cast<unsigned>(part);
    }
    return FMOD_OK;
}

// --- Sound ---

FMOD_RESULT Sound::release()
{
    // Releasing a bank also deletes its sub-sounds, so pointers from getSubSound end with it.
    SOUNDIMPL* self = static_cast<SOUNDIMPL*>(this);
    std::vector<SOUNDIMPL*> subsounds;
    {
        // The plays of sub-sounds count too, found through m_parent. Taking the sub-sound list
        // under the same lock leaves nothing for another call to start from this bank.
        std::lock_guard<std::recursive_mutex> hold(KitLock());
        for (CHANNELSLOT& slot : Kit().m_slots)
            if (slot.m_playing && (slot.m_sound == self || slot.m_sound->m_parent == self))
                EndSlot(slot);
        subsounds.swap(self->m_subsounds);
    }
    for (SOUNDIMPL* sub : subsounds)
    {
        if (sub->m_stream)
            StreamUnregister(sub);
        delete sub;
    }
    if (self->m_stream)
        StreamUnregister(self);
    // The file is closed after the streams are unregistered, since they read from it. Only the
    // sound that owns the handle closes it, so a shared file is closed once.
    if (self->m_ownsFile)
    {
        FILEFUNCTIONS files = GetFileFunctions();
        if (files.m_close)
            files.m_close(self->m_fileHandle, self->m_fileUserdata);
    }
    delete self;
    return FMOD_OK;
}

// A plain sound has no sub-sounds, so every index fails on it, 0 included.
FMOD_RESULT Sound::getSubSound(int index, Sound** subsound)
{
    if (!subsound)
        return FMOD_ERR_INVALID_PARAM;
    SOUNDIMPL* self = static_cast<SOUNDIMPL*>(this);
    *subsound = nullptr;
    if (index < 0 || index >= static_cast<int>(self->m_subsounds.size()))
        return FMOD_ERR_SUBSOUNDS;
    *subsound = self->m_subsounds[static_cast<size_t>(index)];
    return FMOD_OK;
}

FMOD_RESULT Sound::getNumSubSounds(int* count)
{
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    *count = static_cast<int>(static_cast<SOUNDIMPL*>(this)->m_subsounds.size());
    return FMOD_OK;
}

// For a bank this is the length of the first sub-sound, the one playSound would play. The product
// is formed in 64 bits: 5,000,000 frames * 1000 no longer fits in 32. 66,150 frames at 44,100 Hz
// give 1500 ms, and a rate of 0 gives 0.
FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT unit)
{
    if (!length)
        return FMOD_ERR_INVALID_PARAM;
    SOUNDIMPL* self = static_cast<SOUNDIMPL*>(this);
    const SOUNDBANKENTRY& entry = self->m_subsounds.empty() ? self->m_entry : self->m_subsounds[0]->m_entry;
    if (unit == FMOD_TIMEUNIT_PCM)
        *length = entry.m_frames;
    else if (unit == FMOD_TIMEUNIT_MS)
        *length = entry.m_rate ? static_cast<unsigned>(uint64_t{entry.m_frames} * 1000 / entry.m_rate) : 0;
    else
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

// Reports on the first sub-sound of a bank, and any of the four outputs may be null. The fill is
// taken from the ring: half of STREAM_RING_FRAMES waiting gives 50 percent. Loaded and user sounds
// report 100.
FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* state, unsigned int* percentbuffered, bool* starving,
                                bool* diskbusy)
{
    SOUNDIMPL* self = static_cast<SOUNDIMPL*>(this);
    SOUNDIMPL* stream = self->m_subsounds.empty() ? self : self->m_subsounds[0];
    bool isStream = stream->m_stream || stream->m_user;
    bool failed = false;
    unsigned percent = 100;
    if (stream->m_stream)
    {
        std::lock_guard<std::mutex> hold(stream->m_ring.m_lock);
        failed = stream->m_ring.m_failed;
        percent = static_cast<unsigned>((stream->m_ring.m_written - stream->m_ring.m_read) * 100 /
                                        STREAM_RING_FRAMES);
    }
    if (state)
        *state = failed ? FMOD_OPENSTATE_ERROR : isStream ? FMOD_OPENSTATE_STREAMING : FMOD_OPENSTATE_READY;
    if (percentbuffered)
        *percentbuffered = percent;
    if (starving)
        *starving = isStream && stream->m_starving;
    if (diskbusy)
        *diskbusy = false;
    return FMOD_OK;
}

// Changes only the loop and 2D/3D bits, each pair on its own. Passing just FMOD_LOOP_NORMAL clears
// the old loop bits and keeps 2D or 3D as it was. Other bits passed in are ignored, and a bank
// hands the change on to its sub-sounds.
FMOD_RESULT Sound::setMode(FMOD_MODE mode)
{
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    SOUNDIMPL* self = static_cast<SOUNDIMPL*>(this);
    constexpr FMOD_MODE CHANGEABLE = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_2D | FMOD_3D;
    auto apply = [mode](SOUNDIMPL* sound)
    {
        FMOD_MODE next = sound->m_mode;
        if (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL))
            next &= ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL);
        if (mode & (FMOD_2D | FMOD_3D))
            next &= ~(FMOD_2D | FMOD_3D);
        sound->m_mode = next | (mode & CHANGEABLE);
    };
    apply(self);
    for (SOUNDIMPL* sub : self->m_subsounds)
        apply(sub);
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    if (!mode)
        return FMOD_ERR_INVALID_PARAM;
    *mode = static_cast<SOUNDIMPL*>(this)->m_mode;
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = static_cast<SOUNDIMPL*>(this)->m_userdata;
    return FMOD_OK;
}

FMOD_RESULT Sound::setUserData(void* userdata)
{
    static_cast<SOUNDIMPL*>(this)->m_userdata = userdata;
    return FMOD_OK;
}

FMOD_RESULT Sound::getDefaults(float* frequency, int* channels)
{
    SOUNDIMPL* self = static_cast<SOUNDIMPL*>(this);
    const SOUNDBANKENTRY& entry = self->m_subsounds.empty() ? self->m_entry : self->m_subsounds[0]->m_entry;
    if (frequency)
        *frequency = static_cast<float>(entry.m_rate);
    if (channels)
        *channels = static_cast<int>(entry.m_channels);
    return FMOD_OK;
}

// --- Channel ---

#define KIT_CHANNEL_CALL                                                                                     \
    std::lock_guard<std::recursive_mutex> hold(KitLock());                                                   \
    CHANNELSLOT* slot = SlotOf(this);                                                                        \
    if (!slot)                                                                                               \
        return FMOD_ERR_INVALID_HANDLE;

FMOD_RESULT Channel::setPaused(bool paused)
{
    // The macro holds the kit lock until the method returns and declares slot, or returns
    // FMOD_ERR_INVALID_HANDLE when the play has ended. The object is only a handle, so its
    // settings are kept in the slot.
    KIT_CHANNEL_CALL
    slot->m_paused = paused;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPaused(bool* paused)
{
    KIT_CHANNEL_CALL
    if (paused)
        *paused = slot->m_paused;
    return FMOD_OK;
}

// Negative values become 0; there is no upper limit, so values above 1 amplify.
FMOD_RESULT Channel::setVolume(float volume)
{
    KIT_CHANNEL_CALL
    slot->m_volume = std::max(volume, 0.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::getVolume(float* volume)
{
    KIT_CHANNEL_CALL
    if (volume)
        *volume = slot->m_volume;
    return FMOD_OK;
}

// Smaller numbers are more important, from 0 to 256. The value matters when playSound has to steal
// a channel.
FMOD_RESULT Channel::setPriority(int priority)
{
    KIT_CHANNEL_CALL
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    slot->m_priority = priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPriority(int* priority)
{
    KIT_CHANNEL_CALL
    if (priority)
        *priority = slot->m_priority;
    return FMOD_OK;
}

// A null group means the master group, so a slot in use always has a group to point at.
FMOD_RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    KIT_CHANNEL_CALL
    slot->m_group = group ? static_cast<GROUPIMPL*>(group) : &Kit().m_master;
    return FMOD_OK;
}

// The test is written as a negation so that a minimum that is not a number is refused along with
// zero and negative ones.
FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    KIT_CHANNEL_CALL
    if (!(mindistance > 0) || maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    slot->m_minDistance = mindistance;
    slot->m_maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR*)
{
    KIT_CHANNEL_CALL
    if (pos)
        slot->m_pos = *pos;
    return FMOD_OK;
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    KIT_CHANNEL_CALL
    if (frequency)
        *frequency = slot->m_frequency;
    return FMOD_OK;
}

// Held between 100 and 384000 Hz: 50 becomes 100, and 500000 becomes 384000.
FMOD_RESULT Channel::setFrequency(float frequency)
{
    KIT_CHANNEL_CALL
    slot->m_frequency = std::clamp(frequency, 100.0f, 384000.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::setMute(bool mute)
{
    KIT_CHANNEL_CALL
    slot->m_mute = mute;
    return FMOD_OK;
}

FMOD_RESULT Channel::getMute(bool* mute)
{
    KIT_CHANNEL_CALL
    if (mute)
        *mute = slot->m_mute;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT unit)
{
    KIT_CHANNEL_CALL
    if (!position)
        return FMOD_ERR_INVALID_PARAM;
    // Loaded samples keep their place in m_position alone. Streams and user sounds add the frames
    // already used up, m_played, to it.
    const SOUNDBANKENTRY& entry = slot->m_sound->m_entry;
    double frames =
        slot->m_sound->m_pcm ? slot->m_position : static_cast<double>(slot->m_played) + slot->m_position;
    // The count of a looping stream keeps growing, so it is folded back into the sound's length.
    // With 44,100 frames, a count of 100,000 becomes 11,800, or 267 ms at 44,100 Hz.
    if ((slot->m_sound->m_stream) && slot->m_sound->IsLooping() && entry.m_frames)
        frames = std::fmod(frames, static_cast<double>(entry.m_frames));
    if (unit == FMOD_TIMEUNIT_PCM)
        *position = static_cast<unsigned>(frames);
    else if (unit == FMOD_TIMEUNIT_MS)
        *position = entry.m_rate ? static_cast<unsigned>(frames * 1000.0 / entry.m_rate) : 0;
    else
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

// Does not use the macro, because a stale handle is a normal answer here: the result is false with
// FMOD_OK, not an error.
FMOD_RESULT Channel::isPlaying(bool* playing)
{
    if (!playing)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    *playing = SlotOf(this) != nullptr;
    return FMOD_OK;
}

FMOD_RESULT Channel::stop()
{
    KIT_CHANNEL_CALL
    EndSlot(*slot);
    return FMOD_OK;
}

// The head belongs to the slot, not to the play. A pointer kept after the play ends refers to the
// chain of whatever sound uses the slot next, so it should be fetched again for each play.
FMOD_RESULT Channel::getDSPHead(DSP** dsp)
{
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    *dsp = nullptr;
    KIT_CHANNEL_CALL
    *dsp = &slot->m_head;
    return FMOD_OK;
}

// Gives 0 when IsAudible refuses the channel, whatever level was last stored in the slot.
FMOD_RESULT Channel::getAudibility(float* audibility)
{
    KIT_CHANNEL_CALL
    if (audibility)
        *audibility = IsAudible(*slot) ? slot->m_audibility : 0.0f;
    return FMOD_OK;
}

#undef KIT_CHANNEL_CALL

// --- ChannelGroup ---

FMOD_RESULT ChannelGroup::release()
{
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    GROUPIMPL* self = static_cast<GROUPIMPL*>(this);
    // The master group is part of the kit, not allocated, and it is where the channels of released
    // groups go.
    if (self->m_master)
        return FMOD_ERR_BADCOMMAND;
    KIT& kit = Kit();
    // Idle slots are moved as well, so no slot keeps a pointer to the deleted group.
    for (CHANNELSLOT& slot : kit.m_slots)
        if (slot.m_group == self)
            slot.m_group = &kit.m_master;
    kit.m_groups.erase(std::remove(kit.m_groups.begin(), kit.m_groups.end(), self), kit.m_groups.end());
    delete self;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setMute(bool mute)
{
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    static_cast<GROUPIMPL*>(this)->m_mute = mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getMute(bool* mute)
{
    if (!mute)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    *mute = static_cast<GROUPIMPL*>(this)->m_mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setPaused(bool paused)
{
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    static_cast<GROUPIMPL*>(this)->m_paused = paused;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    static_cast<GROUPIMPL*>(this)->m_volume = std::max(volume, 0.0f);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    if (!volume)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    *volume = static_cast<GROUPIMPL*>(this)->m_volume;
    return FMOD_OK;
}

// A name that is too long is cut, and the end mark always fits. With namelen 5, "master" comes
// back as "mast" and the terminating zero.
FMOD_RESULT ChannelGroup::getName(char* name, int namelen)
{
    if (!name || namelen <= 0)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    const std::string& own = static_cast<GROUPIMPL*>(this)->m_name;
    size_t count = std::min(own.size(), static_cast<size_t>(namelen - 1));
    memcpy(name, own.data(), count);
    name[count] = 0;
    return FMOD_OK;
}

// --- DSP ---

FMOD_RESULT DSP::release()
{
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    DSPUNIT* self = static_cast<DSPUNIT*>(this);
    // Heads and sources are members of their slots and must not be deleted; only units from
    // createDSPByType can be released.
    if (self->m_role != DSPROLE_EFFECT)
        return FMOD_ERR_BADCOMMAND;
    // Out of every chain; what it fed from goes straight on.
    for (CHANNELSLOT& slot : Kit().m_slots)
    {
        auto at = std::find(slot.m_head.m_inputs.begin(), slot.m_head.m_inputs.end(), self);
        if (at == slot.m_head.m_inputs.end())
            continue;
        // The unit's inputs take its place at the head. A head fed by this effect, which is fed by
        // the source, ends up fed by the source directly, so the channel is still heard.
        slot.m_head.m_inputs.erase(at);
        for (DSPUNIT* input : self->m_inputs)
            slot.m_head.m_inputs.push_back(input);
    }
    // The unit also leaves the inputs of other effects, which would otherwise keep a pointer to
    // deleted memory.
    for (DSPUNIT* unit : AllEffectUnits())
        Detach(unit, self);
    auto& all = AllEffectUnits();
    all.erase(std::remove(all.begin(), all.end(), self), all.end());
    delete self;
    return FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    DSPUNIT* self = static_cast<DSPUNIT*>(this);
    // Not a number is no value in a parameter's range (clamping would keep it as it is).
    if (!self->m_effect || index < 0 || index >= self->m_effect->ParameterCount() || std::isnan(value))
        return FMOD_ERR_INVALID_PARAM;
    self->m_effect->SetParameter(index, value);
    return FMOD_OK;
}

FMOD_RESULT DSP::getParameter(int index, float* value)
{
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    DSPUNIT* self = static_cast<DSPUNIT*>(this);
    if (!value || !self->m_effect || index < 0 || index >= self->m_effect->ParameterCount())
        return FMOD_ERR_INVALID_PARAM;
    *value = self->m_effect->GetParameter(index);
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumParameters(int* count)
{
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    // Heads and sources have no effect and so report 0 parameters.
    DSPUNIT* self = static_cast<DSPUNIT*>(this);
    *count = self->m_effect ? self->m_effect->ParameterCount() : 0;
    return FMOD_OK;
}

FMOD_RESULT DSP::getInput(int index, DSP** input)
{
    if (!input)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    DSPUNIT* self = static_cast<DSPUNIT*>(this);
    *input = nullptr;
    if (index < 0 || index >= static_cast<int>(self->m_inputs.size()))
        return FMOD_ERR_INVALID_PARAM;
    *input = self->m_inputs[static_cast<size_t>(index)];
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumInputs(int* count)
{
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    *count = static_cast<int>(static_cast<DSPUNIT*>(this)->m_inputs.size());
    return FMOD_OK;
}

// The two units may be given in either order, as both directions are removed. If the total number
// of inputs has not changed, there was no connection, and the call reports it.
FMOD_RESULT DSP::disconnectFrom(DSP* target)
{
    if (!target)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    DSPUNIT* self = static_cast<DSPUNIT*>(this);
    DSPUNIT* other = static_cast<DSPUNIT*>(target);
    size_t before = self->m_inputs.size() + other->m_inputs.size();
    Detach(self, other);
    Detach(other, self);
    return self->m_inputs.size() + other->m_inputs.size() == before ? FMOD_ERR_DSP_NOTFOUND : FMOD_OK;
}

// Makes target feed this unit. To insert an effect, add it to the head and then add the source to
// the effect: the second call moves the source away from the head, leaving source, effect, head.
FMOD_RESULT DSP::addInput(DSP* target)
{
    if (!target || target == this)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    DSPUNIT* self = static_cast<DSPUNIT*>(this);
    DSPUNIT* input = static_cast<DSPUNIT*>(target);
    // A head is the end of its channel's chain and cannot feed another unit.
    if (input->m_role == DSPROLE_HEAD)
        return FMOD_ERR_DSP_CONNECTION;
    // A channel's source feeds one unit only: connecting it moves it.
    if (input->m_role == DSPROLE_SOURCE)
        DetachEverywhere(input);
    // Connecting the same pair twice keeps one connection and still succeeds, so the input is not
    // mixed in twice.
    if (std::find(self->m_inputs.begin(), self->m_inputs.end(), input) == self->m_inputs.end())
        self->m_inputs.push_back(input);
    return FMOD_OK;
}

FMOD_RESULT DSP::setBypass(bool bypass)
{
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    static_cast<DSPUNIT*>(this)->m_bypass = bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    if (!bypass)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    *bypass = static_cast<DSPUNIT*>(this)->m_bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::setActive(bool active)
{
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    DSPUNIT* self = static_cast<DSPUNIT*>(this);
    // The effect is reset only on the change from inactive to active, so it does not go on from
    // what it held before the pause. Calling this with true on an active unit leaves its state
    // alone.
    if (active && !self->m_active && self->m_effect)
        self->m_effect->Reset();
    self->m_active = active;
    return FMOD_OK;
}

FMOD_RESULT DSP::getActive(bool* active)
{
    if (!active)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    *active = static_cast<DSPUNIT*>(this)->m_active;
    return FMOD_OK;
}

FMOD_RESULT DSP::getType(FMOD_DSP_TYPE* type)
{
    if (!type)
        return FMOD_ERR_INVALID_PARAM;
    *type = static_cast<DSPUNIT*>(this)->m_type;
    return FMOD_OK;
}
} // namespace FMOD
