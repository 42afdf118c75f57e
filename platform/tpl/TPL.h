// Texture palette files: several GX textures (and their colour lookup tables) in one big-endian file.
//
// Layout: a 12-byte header (magic 0x0020AF30, image count, offset of the image table), then per image two
// offsets (image header, palette header or 0). An image header (36 bytes) holds height and width (u16 each),
// GX format, data offset, wrap S and T, min and mag filter (u32 each), LOD bias (f32), edge LOD, min and max
// LOD (u8 each) and a padding byte; a palette header (12 bytes) holds the entry count (u16), two padding bytes,
// the GX palette format and the data offset. Offsets count from the start of the file.
//
// The file's 32-bit offsets are not rewritten: TPLBind checks every offset and count against the file's size
// and builds host descriptors that point into the file, which must outlive the palette.
#pragma once

#include <cstdint>

struct TPLHeader
{
    uint16_t height;
    uint16_t width;
    uint32_t format; // GXTexFmt or GXCITexFmt
    const uint8_t* data;
    uint32_t wrapS; // GXTexWrapMode
    uint32_t wrapT;
    uint32_t minFilter; // GXTexFilter
    uint32_t magFilter;
    float LODBias;
    uint8_t edgeLODEnable;
    uint8_t minLOD;
    uint8_t maxLOD;
};

struct TPLClutHeader
{
    uint16_t numEntries;
    uint32_t format; // GXTlutFmt
    const uint8_t* data;
};

// One entry: its texture and, for the colour-indexed formats, its lookup table (null otherwise).
struct TPLDescriptor
{
    TPLHeader* textureHeader;
    TPLClutHeader* CLUTHeader;
};

struct TPLPalette
{
    uint32_t numDescriptors;
    TPLDescriptor* descriptorArray;
};

// The palette of a whole file in memory, or null (logged) when the file is not a valid palette file.
TPLPalette* TPLBind(const void* file, uint32_t size);
// Frees what TPLBind made (not the file); null is allowed.
void TPLUnbind(TPLPalette* palette);
// Entry `index`; an index not below the count gives entry 0; null for a palette without entries.
TPLDescriptor* TPLGet(TPLPalette* palette, uint32_t index);
