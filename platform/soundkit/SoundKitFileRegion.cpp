// The byte source over a region of a file opened through the program's file functions, read in the disc's
// whole aligned units.
#include <algorithm>
#include <cstring>

#include "soundkit/SoundKitInternal.h"

namespace soundkit
{
uint8_t* FILEREGION::Staging(size_t bytes)
{
    // The spare unit leaves room to move the start up by as many as 31 bytes.
    if (m_staging.size() < bytes + READ_UNIT)
        m_staging.resize(bytes + READ_UNIT);
    const uintptr_t at = reinterpret_cast<uintptr_t>(m_staging.data());
    // An address 8 past a boundary skips 24 bytes; the outer remainder makes an aligned one skip
    // 0, not 32.
    return m_staging.data() + ((READ_UNIT - at % READ_UNIT) % READ_UNIT);
}

// Gives the bytes copied, perhaps fewer than asked, 0 past the region's end, or -1 when a seek or
// read fails.
long FILEREGION::Read(uint64_t position, void* buffer, size_t bytes)
{
    const FILEFUNCTIONS& files = m_files;
    if (position >= m_size || !files.m_read)
        return 0;
    bytes = static_cast<size_t>(std::min<uint64_t>(bytes, m_size - position));
    const uint64_t first = m_start + position;
    const uint64_t aligned = first - first % READ_UNIT;
    const size_t lead = static_cast<size_t>(first - aligned);
    // With first 70 and bytes 30, aligned is 64, lead 6 and units 64.
    const size_t units = (lead + bytes + READ_UNIT - 1) / READ_UNIT * READ_UNIT;
    uint8_t* staging = Staging(units);
    if (files.m_seek(m_handle, static_cast<unsigned>(aligned), m_userdata) != FMOD_OK)
        return -1;
    unsigned int read = 0;
    FMOD_RESULT result = files.m_read(m_handle, staging, static_cast<unsigned>(units), &read, m_userdata);
    // The rounded-up request can run past the file's end, so EOF still delivers what was read.
    if (result != FMOD_OK && result != FMOD_ERR_FILE_EOF)
        return -1;
    // Nothing from the wanted position arrived; going on would wrap the unsigned subtraction
    // below.
    if (read <= lead)
        return 0;
    const size_t copied = std::min<size_t>(read - lead, bytes);
    std::memcpy(buffer, staging + lead, copied);
    return static_cast<long>(copied);
}
} // namespace soundkit
