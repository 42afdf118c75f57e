// Opening sounds: a bank read whole and decoded into samples, a bank opened as streams (its table read now,
// its frames by the stream thread), or a user stream over the program's read callback.
#include <algorithm>
#include <cstdio>

#include "dvd/DVD.h"
#include "soundkit/SoundKitInternal.h"

namespace soundkit
{
namespace
{
// Whether a read through the program's file functions of `wanted` bytes that gave `read` while a sound opened
// came back short because the disc was taken out (or another put in its place), as the drive now says.
bool DiscTakenOut(unsigned int read, size_t wanted)
{
    // A full read returns at once without asking the drive, and so does a wanted size of 0. Only a
    // short read can be put down to the disc.
    if (read >= wanted)
        return false;
    int32_t drive = DVDGetDriveStatus();
    return drive == DVD_STATE_NO_DISK || drive == DVD_STATE_WRONG_DISK;
}

// Appends to or resizes `bytes` to hold the file's content. The two paths differ on a short read:
// the program's file functions may report a missing disc, the host path never does.
FMOD_RESULT ReadWhole(const char* name, std::vector<unsigned char>* bytes)
{
    FILEFUNCTIONS files = Kit().m_files;
    if (!files.m_open)
    {
        // Without file functions the kit reads the host's files directly.
        FILE* file = fopen(name, "rb");
        if (!file)
            return FMOD_ERR_FILE_NOTFOUND;
        unsigned char chunk[65536];
        size_t got = 0;
        while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes->insert(bytes->end(), chunk, chunk + got);
        fclose(file);
        return FMOD_OK;
    }
    unsigned int size = 0;
    void* handle = nullptr;
    void* userdata = nullptr;
    FMOD_RESULT result = files.m_open(name, 0, &size, &handle, &userdata);
    if (result != FMOD_OK)
        return result;
    bytes->resize(size);
    unsigned int read = 0;
    // An empty file skips the read and counts as success, leaving `bytes` empty for the parser to
    // judge.
    result = size ? files.m_read(handle, bytes->data(), size, &read, userdata) : FMOD_OK;
    files.m_close(handle, userdata);
    // Asked before the result code is looked at, because the next branch accepts a short read as a
    // shorter file and would hide the missing disc.
    if (DiscTakenOut(read, size))
        return FMOD_ERR_FILE_DISKEJECTED;
    if (result == FMOD_ERR_FILE_EOF || read < size)
        bytes->resize(read);
    else if (result != FMOD_OK)
        return result;
    return FMOD_OK;
}

// The bank's sub-sounds as samples, decoded from `bytes`.
FMOD_RESULT BuildSamples(const std::vector<unsigned char>& bytes, FMOD_MODE mode, SOUNDIMPL* root)
{
    std::vector<SOUNDBANKENTRY> entries;
    // The whole bank is in memory, so the bytes at hand and the file's size are the same number
    // here; BuildStreams passes two different ones.
    if (!SoundBankParse(bytes.data(), bytes.size(), bytes.size(), &entries, nullptr))
        return FMOD_ERR_FORMAT;
    for (const SOUNDBANKENTRY& entry : entries)
    {
        std::vector<int16_t> pcm;
        if (!SoundBankDecodeAll(entry, bytes.data() + entry.m_offset, entry.m_size, &pcm, entry.m_frames,
                                nullptr))
            return FMOD_ERR_FILE_BAD;
        SOUNDIMPL* sub = new SOUNDIMPL;
        sub->m_parent = root;
        sub->m_mode = mode;
        sub->m_entry = entry;
        // Listed under the root before the pool allocation, so that when that fails the sub-sound
        // can still be reached from the root CreateAny releases.
        root->m_subsounds.push_back(sub);
        // Sized from the table's frame count, not from what was decoded: 1000 stereo frames take
        // 1000 * 2 * 2 = 4000 bytes.
        size_t bytesNeeded = static_cast<size_t>(entry.m_frames) * entry.m_channels * sizeof(int16_t);
        sub->m_pcm = static_cast<int16_t*>(PoolAlloc(bytesNeeded));
        if (!sub->m_pcm)
            return FMOD_ERR_MEMORY;
        // The decoder may give fewer frames than the table states, while RenderSample plays up to
        // m_frames. With 990 of 1000 mono frames decoded, the last 10 play as silence instead of
        // stale pool memory.
        std::fill(sub->m_pcm, sub->m_pcm + static_cast<size_t>(entry.m_frames) * entry.m_channels,
                  int16_t{0});
        std::copy(pcm.begin(), pcm.end(), sub->m_pcm);
    }
    return FMOD_OK;
}

// A bank opened as streams: the table read now, the frames by the stream thread.
FMOD_RESULT BuildStreams(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                         SOUNDIMPL* root)
{
    FILEFUNCTIONS files = Kit().m_files;
    std::vector<unsigned char> head;
    uint64_t fileSize = 0;
    if (mode & FMOD_OPENMEMORY)
    {
        // The root keeps the caller's pointer, not a copy, and the sub-sounds' sources are built
        // on it. `head` is a copy used just for the parse.
        root->m_memory = reinterpret_cast<const unsigned char*>(name_or_data);
        fileSize = exinfo->length;
        head.assign(root->m_memory, root->m_memory + fileSize);
    }
    else
    {
        // Unlike ReadWhole, streaming has no fallback to the host's files.
        if (!files.m_open)
            return FMOD_ERR_UNSUPPORTED;
        unsigned int size = 0;
        FMOD_RESULT result = files.m_open(name_or_data, 0, &size, &root->m_fileHandle, &root->m_fileUserdata);
        if (result != FMOD_OK)
            return result;
        root->m_ownsFile = true;
        fileSize = size;
        // The table's length depends on the entry count, so the fixed-size header is read first,
        // then header and table together from the start. Both sizes are capped at the file's, for
        // banks smaller than that.
        head.resize(std::min<uint64_t>(fileSize, SOUNDBANK_HEADER_SIZE));
        unsigned int read = 0;
        result = files.m_read(root->m_fileHandle, head.data(), static_cast<unsigned>(head.size()), &read,
                              root->m_fileUserdata);
        if (DiscTakenOut(read, head.size()))
            return FMOD_ERR_FILE_DISKEJECTED;
        uint32_t count = SoundBankPeekCount(head.data(), read);
        if (count == 0)
            return FMOD_ERR_FORMAT;
        head.resize(std::min<uint64_t>(fileSize, SoundBankTableBytes(count)));
        if (files.m_seek(root->m_fileHandle, 0, root->m_fileUserdata) != FMOD_OK)
            return FMOD_ERR_FILE_COULDNOTSEEK;
        result = files.m_read(root->m_fileHandle, head.data(), static_cast<unsigned>(head.size()), &read,
                              root->m_fileUserdata);
        if (DiscTakenOut(read, head.size()))
            return FMOD_ERR_FILE_DISKEJECTED;
        // The parser must see only bytes that were really read. It gets the file's full size
        // separately, since the entries' data lies beyond `head`.
        head.resize(read);
    }
    std::vector<SOUNDBANKENTRY> entries;
    if (!SoundBankParse(head.data(), head.size(), fileSize, &entries, nullptr))
        return FMOD_ERR_FORMAT;
    for (const SOUNDBANKENTRY& entry : entries)
    {
        SOUNDIMPL* sub = new SOUNDIMPL;
        sub->m_parent = root;
        sub->m_mode = mode;
        sub->m_entry = entry;
        sub->m_stream = true;
        root->m_subsounds.push_back(sub);
        if (root->m_memory)
            sub->m_source =
                std::make_unique<SOUNDMEMORYSOURCE>(root->m_memory + entry.m_offset, entry.m_size);
        else
            sub->m_source = std::make_unique<FILEREGION>(files, root->m_fileHandle, root->m_fileUserdata,
                                                         entry.m_offset, entry.m_size);
        sub->m_ring.m_channels = entry.m_channels;
        sub->m_ring.m_frames =
            static_cast<int16_t*>(PoolAlloc(size_t{STREAM_RING_FRAMES} * entry.m_channels * sizeof(int16_t)));
        if (!sub->m_ring.m_frames)
            return FMOD_ERR_MEMORY;
        // Ready is set before any decoder exists: Fill makes it on its first pass, so a sound that
        // cannot be decoded shows up as the ring's m_failed, not as an error from this open.
        sub->m_openState = FMOD_OPENSTATE_READY;
        // Comes last because the stream thread may call Fill on the sub-sound at once, and needs
        // its source, ring memory and channel count in place. This function's own reads through
        // the shared file handle are also over by then.
        StreamRegister(sub);
    }
    return FMOD_OK;
}
} // namespace

FMOD_RESULT CreateAny(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                      FMOD::Sound** sound, bool stream)
{
    if (!sound)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!Kit().m_initialised)
        return FMOD_ERR_UNINITIALIZED;
    if (!name_or_data && !(mode & FMOD_OPENUSER))
        return FMOD_ERR_INVALID_PARAM;
    if ((mode & (FMOD_OPENMEMORY | FMOD_OPENUSER)) && !exinfo)
        return FMOD_ERR_INVALID_PARAM;
    SOUNDIMPL* root = new SOUNDIMPL;
    root->m_mode = mode;
    FMOD_RESULT result = FMOD_OK;
    // Tested before `stream`, so a user sound takes this path whichever way it was asked for, and
    // its name is ignored.
    if (mode & FMOD_OPENUSER)
    {
        // The mixer handles one or two channels of 16-bit samples. A decode buffer of 0 frames
        // would keep FillWindow looping forever, as each callback would add nothing to the window.
        if (exinfo->numchannels < 1 || exinfo->numchannels > 2 || exinfo->defaultfrequency < 1000 ||
            exinfo->format != FMOD_SOUND_FORMAT_PCM16 || !exinfo->pcmreadcallback ||
            exinfo->decodebuffersize == 0)
            result = FMOD_ERR_INVALID_PARAM;
        else
        {
            // A user sound gets no ring and is not registered with the stream thread; FillWindow
            // calls m_pcmRead while mixing, one decode buffer at a time. A buffer of 1024 stereo
            // frames asks for 4096 bytes.
            root->m_user = true;
            root->m_entry.m_channels = static_cast<uint32_t>(exinfo->numchannels);
            root->m_entry.m_rate = static_cast<uint32_t>(exinfo->defaultfrequency);
            root->m_entry.m_frames = exinfo->length;
            root->m_pcmRead = exinfo->pcmreadcallback;
            root->m_decodeBufferFrames = exinfo->decodebuffersize;
            root->m_userdata = exinfo->userdata;
        }
    }
    else if (stream)
        result = BuildStreams(name_or_data, mode, exinfo, root);
    else
    {
        std::vector<unsigned char> bytes;
        if (mode & FMOD_OPENMEMORY)
            bytes.assign(reinterpret_cast<const unsigned char*>(name_or_data),
                         reinterpret_cast<const unsigned char*>(name_or_data) + exinfo->length);
        else
            result = ReadWhole(name_or_data, &bytes);
        if (result == FMOD_OK)
            result = BuildSamples(bytes, mode, root);
    }
    if (result != FMOD_OK)
    {
        // A failure may come after some sub-sounds were built, and for streams already registered,
        // so the root is released rather than simply deleted. The caller's pointer stays null.
        root->release();
        return result;
    }
    // The kit lock is taken only to hand over the finished sound; file reads and decoding above
    // run without it, so a long load does not hold up the mix.
    std::lock_guard<std::recursive_mutex> hold(KitLock());
    *sound = root;
    return FMOD_OK;
}
} // namespace soundkit
