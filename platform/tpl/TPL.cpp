// Texture palette files bound into a host descriptor table, every offset checked against the file's size.
#include "tpl/TPL.h"

#include <cstring>

namespace
{
// TPLBind decodes the big-endian headers in two passes: the first reads and checks each image into
// local tables, the second points the palette's descriptors at them. TPLImageSize supplies the
// byte count that the check of the texel range needs. Texels and palette entries are not copied,
// so the bound headers point into the caller's file. TPLGet then looks descriptors up by index.
constexpr uint32_t FILE_HEADER_SIZE = 12;
constexpr uint32_t TABLE_ROW_SIZE = 8;
constexpr uint32_t IMAGE_HEADER_SIZE = 36;
constexpr uint32_t CLUT_HEADER_SIZE = 12;

uint32_t U32(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

uint16_t U16(const uint8_t* at)
{
    return uint16_t(at[0] << 8 | at[1]);
}

// Subtracts rather than adds, because offset + length can wrap: 0xFFFFFFF0 + 36 gives 20, which
// would pass for a 100-byte file. The first test keeps size - offset from wrapping.
bool Inside(uint32_t offset, uint32_t length, uint32_t size)
{
    return offset <= size && length <= size - offset;
}
} // namespace

uint32_t TPLImageSize(uint32_t format, uint32_t width, uint32_t height)
{
    uint32_t bits = 0;
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    switch (format)
    {
    case TPL_FORMAT_I4:
    case TPL_FORMAT_C4:
    case TPL_FORMAT_CMPR:
        bits = 4, tileWidth = 8, tileHeight = 8;
        break;
    case TPL_FORMAT_I8:
    case TPL_FORMAT_IA4:
    case TPL_FORMAT_C8:
        bits = 8, tileWidth = 8, tileHeight = 4;
        break;
    case TPL_FORMAT_IA8:
    case TPL_FORMAT_RGB565:
    case TPL_FORMAT_RGB5A3:
    case TPL_FORMAT_C14X2:
        bits = 16, tileWidth = 4, tileHeight = 4;
        break;
    case TPL_FORMAT_RGBA8:
        bits = 32, tileWidth = 4, tileHeight = 4;
        break;
    default:
        return 0;
    }
    // Partial tiles take up whole ones: a 10 x 10 CMPR image is stored as 16 x 16 texels of 4
    // bits, 128 bytes.
    uint64_t paddedWidth = (uint64_t(width) + tileWidth - 1) / tileWidth * tileWidth;
    uint64_t paddedHeight = (uint64_t(height) + tileHeight - 1) / tileHeight * tileHeight;
    uint64_t bytes = paddedWidth * paddedHeight * bits / 8;
    // A 65535 x 65535 RGBA8 header gives 2^34 bytes; returning 0 instead of a truncated size makes
    // TPLBind refuse it.
    return bytes > 0xFFFFFFFFu ? 0 : uint32_t(bytes);
}

bool TPLBind(TPLPalette* palette, const void* file, uint32_t size)
{
    // The palette is cleared before the file is checked, so a failed bind also drops an earlier
    // binding.
    if (!palette)
        return false;
    *palette = TPLPalette();
    const auto* bytes = static_cast<const uint8_t*>(file);
    if (!bytes || size < FILE_HEADER_SIZE || U32(bytes) != TPL_MAGIC)
        return false;
    uint32_t count = U32(bytes + 4);
    uint32_t table = U32(bytes + 8);
    // Dividing first bounds count before it is multiplied: 0x20000001 rows of 8 bytes would wrap
    // to 8. It also limits the tables allocated below.
    if (count > (size - FILE_HEADER_SIZE) / TABLE_ROW_SIZE || !Inside(table, count * TABLE_ROW_SIZE, size))
        return false;

    std::vector<TPLHeader> headers(count);
    std::vector<TPLClutHeader> cluts(count);
    std::vector<bool> hasClut(count, false);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* row = bytes + table + i * TABLE_ROW_SIZE;
        uint32_t imageOffset = U32(row);
        uint32_t clutOffset = U32(row + 4);
        if (!Inside(imageOffset, IMAGE_HEADER_SIZE, size))
            return false;
        const uint8_t* at = bytes + imageOffset;
        TPLHeader& header = headers[i];
        header.height = U16(at);
        header.width = U16(at + 2);
        header.format = U32(at + 4);
        uint32_t dataOffset = U32(at + 8);
        header.wrapS = U32(at + 12);
        header.wrapT = U32(at + 16);
        header.minFilter = U32(at + 20);
        header.magFilter = U32(at + 24);
        uint32_t bias = U32(at + 28);
        memcpy(&header.LODBias, &bias, sizeof bias);
        header.edgeLODEnable = at[32];
        header.minLOD = at[33];
        header.maxLOD = at[34];
        header.unpacked = at[35];
        header.dataSize = TPLImageSize(header.format, header.width, header.height);
        // A size of 0 also covers zero width or height. One bad image refuses the whole file.
        if (header.dataSize == 0 || !Inside(dataOffset, header.dataSize, size))
            return false;
        header.data = bytes + dataOffset;
        if (clutOffset != 0)
        {
            if (!Inside(clutOffset, CLUT_HEADER_SIZE, size))
                return false;
            const uint8_t* clut = bytes + clutOffset;
            cluts[i].numEntries = U16(clut);
            cluts[i].unpacked = clut[2];
            cluts[i].format = U32(clut + 4);
            uint32_t clutData = U32(clut + 8);
            // Each entry takes two bytes, so 256 entries need 512.
            if (!Inside(clutData, uint32_t(cluts[i].numEntries) * 2, size))
                return false;
            cluts[i].data = bytes + clutData;
            hasClut[i] = true;
        }
    }

    palette->m_headers = std::move(headers);
    palette->m_cluts = std::move(cluts);
    palette->m_descriptors.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Addresses are taken only once the tables are in the palette; resizing m_headers or
        // m_cluts later could leave them dangling.
        palette->m_descriptors[i].textureHeader = &palette->m_headers[i];
        palette->m_descriptors[i].CLUTHeader = hasClut[i] ? &palette->m_cluts[i] : nullptr;
    }
    palette->versionNumber = TPL_MAGIC;
    palette->numDescriptors = count;
    palette->descriptorArray = count ? palette->m_descriptors.data() : nullptr;
    return true;
}

TPLDescriptor* TPLGet(TPLPalette* palette, uint32_t index)
{
    // An empty palette has numDescriptors 0, so its null descriptorArray is never indexed.
    if (!palette || index >= palette->numDescriptors)
        return nullptr;
    return &palette->descriptorArray[index];
}
