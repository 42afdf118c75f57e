// The file loader's text reads: the input as a file read line by line into a small and a large buffer,
// then as records, a big-endian number and the byte-swapped wide text buffer.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "resources/FileLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = FuzzWriteDiscFile("data/fuzz/lines.txt", data, size);
    FILELOADER loader;
    for (int capacity : {16, 1024})
    {
        if (!loader.Open(path, false))
            return 0;
        char line[1024];
        while (loader.ReadLine(line, capacity))
        {
        }
    }

    loader.Open(path, false);
    char records[3][7];
    loader.Read(records, sizeof(records[0]), 3);
    loader.ReadIntNoSwap();
    loader.Seek(static_cast<int>(size / 2), FILELOADER_SEEK_SET);
    loader.ReadIntNoSwap();
    char line[64];
    loader.ReadLine(line, sizeof(line));
    loader.GetUnicodeTextFileBuffer();
    loader.Close();
    return 0;
}
