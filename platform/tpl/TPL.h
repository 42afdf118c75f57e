// Texture palette files: the console SDK's public TPL layout, big-endian. A file begins with the magic
// 0x0020AF30, the image count and the offset of the image table; each table row holds the offsets of an
// image header and of a palette (CLUT) header (0 when none). An image header: height, width (16 bits each),
// format, data offset, wrap S and T, minification and magnification filters (32 bits each), the LOD bias
// (32-bit float), and the edge-LOD flag, smallest and largest LOD and the unpacked flag (8 bits each).
//
// On the console TPLBind turns the file's offsets into pointers in place; the host keeps its own descriptor
// table beside the file instead, so TPLBind takes the file's size and refuses a file whose headers or image
// data do not lie inside it.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t TPL_MAGIC = 0x0020AF30;

// Texel formats.
constexpr uint32_t TPL_FORMAT_I4 = 0;
constexpr uint32_t TPL_FORMAT_I8 = 1;
constexpr uint32_t TPL_FORMAT_IA4 = 2;
constexpr uint32_t TPL_FORMAT_IA8 = 3;
constexpr uint32_t TPL_FORMAT_RGB565 = 4;
constexpr uint32_t TPL_FORMAT_RGB5A3 = 5;
constexpr uint32_t TPL_FORMAT_RGBA8 = 6;
constexpr uint32_t TPL_FORMAT_C4 = 8;
constexpr uint32_t TPL_FORMAT_C8 = 9;
constexpr uint32_t TPL_FORMAT_C14X2 = 10;
constexpr uint32_t TPL_FORMAT_CMPR = 14;

struct TPLHeader
{
    uint16_t height = 0;
    uint16_t width = 0;
    uint32_t format = 0;
    const uint8_t* data = nullptr; // inside the bound file
    uint32_t dataSize = 0;         // bytes of the first level
    uint32_t wrapS = 0;
    uint32_t wrapT = 0;
    uint32_t minFilter = 0;
    uint32_t magFilter = 0;
    float LODBias = 0.0f;
    uint8_t edgeLODEnable = 0;
    uint8_t minLOD = 0;
    uint8_t maxLOD = 0;
    uint8_t unpacked = 0;
};

struct TPLClutHeader
{
    uint16_t numEntries = 0;
    uint8_t unpacked = 0;
    uint32_t format = 0;
    const uint8_t* data = nullptr;
};

struct TPLDescriptor
{
    TPLHeader* textureHeader = nullptr;
    TPLClutHeader* CLUTHeader = nullptr;
};

struct TPLPalette
{
    uint32_t versionNumber = 0;
    uint32_t numDescriptors = 0;
    TPLDescriptor* descriptorArray = nullptr;
    // The host's tables behind the descriptors.
    std::vector<TPLDescriptor> m_descriptors;
    std::vector<TPLHeader> m_headers;
    std::vector<TPLClutHeader> m_cluts;
};

// Bytes of one level of a width x height image in a texel format (whole tiles), 0 for an unknown format.
uint32_t TPLImageSize(uint32_t format, uint32_t width, uint32_t height);
// Binds the file of `size` bytes at `file` (which must outlive the palette); false, with no descriptors, for
// a foreign, cut or damaged file.
bool TPLBind(TPLPalette* palette, const void* file, uint32_t size);
// The descriptor of image `index`, or null past the last.
TPLDescriptor* TPLGet(TPLPalette* palette, uint32_t index);
