// Texture palette files: the input bound as a palette file; every texel and palette byte it binds is read.
#include <cstddef>
#include <cstdint>

#include "gx/GX.h"
#include "tpl/TPL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TPLPalette* palette = TPLBind(data, static_cast<uint32_t>(size));
    if (!palette)
        return 0;
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < palette->numDescriptors; ++i)
    {
        const TPLDescriptor* descriptor = TPLGet(palette, i);
        const TPLHeader& header = *descriptor->textureHeader;
        const uint32_t levels = header.minLOD != header.maxLOD ? (header.minLOD > header.maxLOD ? header.minLOD : header.maxLOD) : 0;
        const uint32_t bytes = GXGetTexBufferSize(header.width, header.height, header.format, levels ? GX_TRUE : GX_FALSE,
                                                  static_cast<uint8_t>(levels + 1));
        for (uint32_t b = 0; b < bytes; ++b)
            sum = sum + header.data[b];
        if (const TPLClutHeader* clut = descriptor->CLUTHeader)
            for (uint32_t b = 0; b < clut->numEntries * 2u; ++b)
                sum = sum + clut->data[b];
    }
    TPLUnbind(palette);
    return 0;
}
