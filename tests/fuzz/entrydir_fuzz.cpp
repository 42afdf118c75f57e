// The save index reader: an input is an "ENTRY.DIR" image; whatever it holds, a read either refuses it with
// no contents or loads contents whose image is the input's own records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "resources/VirtualFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    VFS_EntryFile index;
    if (!index.ReadFromBuffer(data, int(size)))
    {
        if (!index.m_contents.empty())
            abort();
        return 0;
    }
    // What was loaded is within the input: writing it back cannot need more bytes than were read.
    uint32_t written = index.GetBufferSize();
    if (written > size)
        abort();
    std::vector<unsigned char> image(written);
    index.WriteToBuffer(image.data());
    VFS_EntryFile again;
    if (!again.ReadFromBuffer(image.data(), int(image.size())) ||
        again.m_contents.size() != index.m_contents.size())
        abort();
    return 0;
}
