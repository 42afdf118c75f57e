// Texture palette files (TPLBind): whatever the input holds, a bound palette's images and palettes lie inside
// it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tpl/TPL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs above 16 MiB are skipped, which also keeps the size within the uint32_t cast below.
    if (size > (1u << 24))
        return 0;
    TPLPalette palette;
    if (!TPLBind(&palette, data, uint32_t(size)))
    {
        // A refused file must leave no descriptors behind.
        if (palette.numDescriptors != 0)
            abort();
        return 0;
    }
    for (uint32_t i = 0; i < palette.numDescriptors; ++i)
    {
        const TPLDescriptor* descriptor = TPLGet(&palette, i);
        const TPLHeader* header = descriptor->textureHeader;
        // Data may end exactly at the end of the input.
        if (header->data < data || header->data + header->dataSize > data + size)
            abort();
        // The palette is optional; entries take two bytes, so 256 of them need 512.
        if (descriptor->CLUTHeader &&
            (descriptor->CLUTHeader->data < data ||
             descriptor->CLUTHeader->data + descriptor->CLUTHeader->numEntries * 2 > data + size))
            abort();
    }
    return 0;
}
