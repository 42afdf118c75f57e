// Texture palette files: the file's tables read big-endian into host descriptors, each offset and count
// checked against the file's size.
#include "tpl/TPL.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "gx/GX.h"
#include "host/HostLog.h"

namespace
{
constexpr uint32_t TPL_MAGIC = 0x0020AF30;
constexpr uint32_t FILE_HEADER_BYTES = 12;
constexpr uint32_t IMAGE_TABLE_ENTRY_BYTES = 8;
constexpr uint32_t IMAGE_HEADER_BYTES = 36;
constexpr uint32_t PALETTE_HEADER_BYTES = 12;
constexpr uint32_t MAX_PALETTE_ENTRIES = 16384;
constexpr uint32_t MAX_LEVEL = 10;

// The palette and everything it points to (but the file) in one block.
struct BOUNDPALETTE
{
    TPLPalette palette;
    TPLDescriptor* descriptors;
    TPLHeader* headers;
    TPLClutHeader* cluts;
};

void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    HostLogWriteV(HOSTLOG_ERROR, format, args);
    va_end(args);
}

uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Whether [offset, offset + bytes) lies inside the file.
bool Inside(uint32_t size, uint32_t offset, uint64_t bytes)
{
    return offset <= size && bytes <= size - offset;
}

bool IsTextureFormat(uint32_t format)
{
    switch (format)
    {
    case GX_TF_I4:
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    case GX_TF_RGBA8:
    case GX_TF_CMPR:
    case GX_TF_C4:
    case GX_TF_C8:
    case GX_TF_C14X2: return true;
    default: return false;
    }
}

bool IsIndexed(uint32_t format)
{
    return format == GX_TF_C4 || format == GX_TF_C8 || format == GX_TF_C14X2;
}

// Texel bytes of levels 0 to lastLevel.
uint64_t TexelBytes(const TPLHeader& header, uint32_t lastLevel)
{
    uint64_t total = 0;
    for (uint32_t level = 0; level <= lastLevel; ++level)
    {
        const uint32_t width = header.width >> level ? header.width >> level : 1;
        const uint32_t height = header.height >> level ? header.height >> level : 1;
        total += GXGetTexBufferSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height), header.format,
                                    GX_FALSE, 0);
    }
    return total;
}

bool ReadImage(const uint8_t* file, uint32_t size, uint32_t image, uint32_t offset, TPLHeader* header)
{
    if (!Inside(size, offset, IMAGE_HEADER_BYTES))
    {
        Fail("TPLBind> image %u: header at %u lies outside the file (%u bytes)", image, offset, size);
        return false;
    }
    const uint8_t* p = file + offset;
    header->height = U16(p);
    header->width = U16(p + 2);
    header->format = U32(p + 4);
    const uint32_t dataOffset = U32(p + 8);
    header->wrapS = U32(p + 12);
    header->wrapT = U32(p + 16);
    header->minFilter = U32(p + 20);
    header->magFilter = U32(p + 24);
    const uint32_t bias = U32(p + 28);
    std::memcpy(&header->LODBias, &bias, 4);
    header->edgeLODEnable = p[32];
    header->minLOD = p[33];
    header->maxLOD = p[34];
    if (header->width == 0 || header->height == 0 || header->width > 1024 || header->height > 1024)
    {
        Fail("TPLBind> image %u: size %u x %u is not a texture size", image, header->width, header->height);
        return false;
    }
    if (!IsTextureFormat(header->format))
    {
        Fail("TPLBind> image %u: unknown texture format %u", image, header->format);
        return false;
    }
    if (header->wrapS > GX_MIRROR || header->wrapT > GX_MIRROR || header->minFilter > GX_LIN_MIP_LIN ||
        header->magFilter > GX_LINEAR)
    {
        Fail("TPLBind> image %u: wrap or filter out of range", image);
        return false;
    }
    if (header->minLOD > MAX_LEVEL || header->maxLOD > MAX_LEVEL || header->LODBias != header->LODBias)
    {
        Fail("TPLBind> image %u: level range %u..%u out of range", image, header->minLOD, header->maxLOD);
        return false;
    }
    const uint32_t lastLevel = header->minLOD != header->maxLOD
                                   ? (header->minLOD > header->maxLOD ? header->minLOD : header->maxLOD)
                                   : 0;
    if (!Inside(size, dataOffset, TexelBytes(*header, lastLevel)))
    {
        Fail("TPLBind> image %u: texels at %u lie outside the file (%u bytes)", image, dataOffset, size);
        return false;
    }
    header->data = file + dataOffset;
    return true;
}

bool ReadPalette(const uint8_t* file, uint32_t size, uint32_t image, uint32_t offset, TPLClutHeader* clut)
{
    if (!Inside(size, offset, PALETTE_HEADER_BYTES))
    {
        Fail("TPLBind> image %u: palette header at %u lies outside the file (%u bytes)", image, offset, size);
        return false;
    }
    const uint8_t* p = file + offset;
    clut->numEntries = U16(p);
    clut->format = U32(p + 4);
    const uint32_t dataOffset = U32(p + 8);
    if (clut->numEntries == 0 || clut->numEntries > MAX_PALETTE_ENTRIES || clut->format > GX_TL_RGB5A3)
    {
        Fail("TPLBind> image %u: palette of %u entries in format %u", image, clut->numEntries, clut->format);
        return false;
    }
    if (!Inside(size, dataOffset, clut->numEntries * 2ull))
    {
        Fail("TPLBind> image %u: palette entries at %u lie outside the file (%u bytes)", image, dataOffset, size);
        return false;
    }
    clut->data = file + dataOffset;
    return true;
}
} // namespace

TPLPalette* TPLBind(const void* fileData, uint32_t size)
{
    const auto* file = static_cast<const uint8_t*>(fileData);
    if (!file || size < FILE_HEADER_BYTES || U32(file) != TPL_MAGIC)
    {
        Fail("TPLBind> not a texture palette file (%u bytes)", size);
        return nullptr;
    }
    const uint32_t count = U32(file + 4);
    const uint32_t tableOffset = U32(file + 8);
    if (count == 0 || !Inside(size, tableOffset, static_cast<uint64_t>(count) * IMAGE_TABLE_ENTRY_BYTES))
    {
        Fail("TPLBind> image table of %u entries at %u does not fit the file (%u bytes)", count, tableOffset, size);
        return nullptr;
    }

    auto* bound = new (std::nothrow) BOUNDPALETTE{};
    if (!bound)
        return nullptr;
    bound->descriptors = new (std::nothrow) TPLDescriptor[count]{};
    bound->headers = new (std::nothrow) TPLHeader[count]{};
    bound->cluts = new (std::nothrow) TPLClutHeader[count]{};
    bound->palette.numDescriptors = count;
    bound->palette.descriptorArray = bound->descriptors;
    bool valid = bound->descriptors && bound->headers && bound->cluts;
    for (uint32_t image = 0; valid && image < count; ++image)
    {
        const uint8_t* entry = file + tableOffset + image * IMAGE_TABLE_ENTRY_BYTES;
        TPLDescriptor& descriptor = bound->descriptors[image];
        valid = ReadImage(file, size, image, U32(entry), &bound->headers[image]);
        descriptor.textureHeader = &bound->headers[image];
        const uint32_t paletteOffset = U32(entry + 4);
        if (valid && IsIndexed(bound->headers[image].format))
        {
            valid = paletteOffset && ReadPalette(file, size, image, paletteOffset, &bound->cluts[image]);
            if (!paletteOffset)
                Fail("TPLBind> image %u: a colour-indexed texture without a palette", image);
            descriptor.CLUTHeader = &bound->cluts[image];
        }
    }
    if (!valid)
    {
        TPLUnbind(&bound->palette);
        return nullptr;
    }
    return &bound->palette;
}

void TPLUnbind(TPLPalette* palette)
{
    if (!palette)
        return;
    auto* bound = reinterpret_cast<BOUNDPALETTE*>(palette);
    delete[] bound->descriptors;
    delete[] bound->headers;
    delete[] bound->cluts;
    delete bound;
}

TPLDescriptor* TPLGet(TPLPalette* palette, uint32_t index)
{
    if (!palette || palette->numDescriptors == 0)
        return nullptr;
    if (index >= palette->numDescriptors)
        index = 0;
    return &palette->descriptorArray[index];
}
