// The CPU-side image: memory, loading, format conversion, resizing and halving. JPEG decoding is in
// ImageLoaderJpeg.cpp, block compression in ImageLoaderDxt.cpp.
#include "materials/ImageLoader.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "foundation/Log.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"

// Holds one picture in main memory and changes its format or size by building a complete new
// buffer and swapping it in, so an operation that fails midway leaves the old pixels untouched.
// Loading picks a decoder and sets the kind, while Allocate gives an empty flat image for code to
// fill. ConvertFormat, ResizeTo and Downsample2X check the whole image, then run a static or
// buffer-level worker over each plane. They share the width, height, format and the pitch that
// SetFormat derives, so the width must be set before SetFormat runs.
IMAGELOADER* IMAGELOADERCreate()
{
    return new IMAGELOADER();
}
// A variable and not a function, so the creator that callers go through can be pointed at another
// one. The object comes from new and belongs to the caller.
IMAGELOADER* (*IMAGELOADERCreator)() = IMAGELOADERCreate;

namespace
{
bool IsPowerOfTwo(unsigned int value)
{
    // A power of two has a single bit set, and subtracting one clears it and sets those below: 64
    // & 63 is 0, but 6 & 5 is 4. Zero would pass that test too, so it is excluded first.
    return value && (value & (value - 1)) == 0;
}

// Stores the word so that its low byte comes first in memory.
inline void StoreWordInMemoryOrder(uint8_t* out, uint32_t word)
{
    // The copy goes through memcpy because the output address need not be aligned for a 32-bit
    // write.
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(out, &word, 4);
    else
    {
        out[0] = static_cast<uint8_t>(word);
        out[1] = static_cast<uint8_t>(word >> 8);
        out[2] = static_cast<uint8_t>(word >> 16);
        out[3] = static_cast<uint8_t>(word >> 24);
    }
}

bool IsCompressed(IMAGELOADER::FORMAT format)
{
    return format == IMAGELOADER::FORMAT_DXT1 || format == IMAGELOADER::FORMAT_DXT5;
}

#if defined(__x86_64__) || defined(__i386__)
// RGB to ARGB, sixteen pixels (48 bytes in, 64 out) a step with byte shuffles; returns the pixels done.
__attribute__((target("ssse3"))) unsigned int RgbToArgbSsse3(const uint8_t* row, uint8_t* out, unsigned int width)
{
    // Each pixel's three bytes moved up one under an opaque alpha byte.
    const __m128i spread = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    // 0xFF in the low byte of each 32-bit lane, which is the first byte in memory and so the
    // alpha. The shuffle index -1 leaves that byte zero for the OR to fill.
    const __m128i alpha = _mm_set1_epi32(0xFF);
    unsigned int x = 0;
    // A step runs only when sixteen whole pixels remain, so the three loads read exactly 48 bytes
    // and never pass the end of the row. The caller finishes the remainder.
    for (; x + 16 <= width; x += 16, row += 48, out += 64)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 32));
        // Each output register needs twelve source bytes, starting at bytes 0, 12, 24 and 36. The
        // first group lies wholly in a. The second starts at a's byte 12 and the third at b's byte
        // 8, so both are joined from two registers by alignr. The fourth starts at c's byte 4 and
        // needs only a shift.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_shuffle_epi8(a, spread), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
                         _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48),
                         _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(c, 4), spread), alpha));
    }
    return x;
}
#endif

// RGB rows to ARGB: alpha 255, then red, green and blue.
void RgbRowToArgb(const uint8_t* row, uint8_t* out, unsigned int width)
{
    // x counts the pixels done across all three stages, each one continuing where the previous
    // stopped. With the byte shuffles available, a row of 23 pixels takes 16 by shuffle, 4 by
    // words and 3 singly.
    unsigned int x = 0;
#if defined(__x86_64__) || defined(__i386__)
    // Tested at run time because the function is compiled for SSSE3 on its own, whatever the rest
    // of the program targets, and would fault on a processor without it.
    if (__builtin_cpu_supports("ssse3"))
    {
        x = RgbToArgbSsse3(row, out, width);
        // The row and output pointers were passed by value, so they must be moved here past the
        // pixels already converted, 3 bytes in and 4 bytes out for each.
        row += 3 * x;
        out += 4 * x;
    }
#endif
    if constexpr (std::endian::native == std::endian::little)
    {
        // Four pixels from three words: each pixel's red, green and blue moved up one byte under an opaque
        // alpha.
        for (; x + 4 <= width; x += 4, out += 16, row += 12)
        {
            uint32_t in[3];
            std::memcpy(in, row, 12);
            // In memory the words hold R0 G0 B0 R1, G1 B1 R2 G2 and B2 R3 G3 B3, with the first
            // byte lowest. Pixel 1 therefore takes its red from the top of in[0] and its green and
            // blue from the bottom of in[1]. The shifts depend on little-endian loading, hence the
            // surrounding condition.
            const uint32_t pixels[4] = {0xFFu | in[0] << 8, 0xFFu | (in[0] >> 24) << 8 | in[1] << 16,
                                        0xFFu | (in[1] >> 16) << 8 | in[2] << 24, 0xFFu | (in[2] & 0xFFFFFF00u)};
            std::memcpy(out, pixels, 16);
        }
    }
    // Whole pixels as words: alpha, red, green, blue in memory order.
    for (; x < width; ++x, out += 4, row += 3)
    {
        const uint32_t argb = 0xFFu | static_cast<uint32_t>(row[0]) << 8 | static_cast<uint32_t>(row[1]) << 16 |
                              static_cast<uint32_t>(row[2]) << 24;
        StoreWordInMemoryOrder(out, argb);
    }
}
} // namespace

IMAGELOADER::~IMAGELOADER()
{
    FreeMemory();
}

void* IMAGELOADER::AllocateMemory(unsigned int size)
{
    // The buffers obtained here are released with std::free, so an override has to return memory
    // that std::free accepts.
    return std::malloc(size);
}

void IMAGELOADER::FreeMemory()
{
    // Both pointers are cleared after freeing, which makes repeated calls harmless: Reset,
    // Allocate and the destructor can each call this without knowing whether anything is held.
    std::free(m_pixels);
    m_pixels = nullptr;
    std::free(m_palette);
    m_palette = nullptr;
}

void IMAGELOADER::SetPalette(RGBQUAD* palette)
{
    // The previous palette is freed before the new one is stored, so the argument must not be the
    // pointer already held. Null simply drops the palette.
    std::free(m_palette);
    m_palette = palette;
}

unsigned int IMAGELOADER::GetFormatBPP(FORMAT format)
{
    // Indexed by the FORMAT value. The entries for DXT1 and DXT5 are 24 and 32, not their stored
    // size, so the memory needed for a compressed image has to come from GetImageSize.
    static const unsigned int bits[] = {0, 4, 8, 8, 16, 24, 32, 24, 32};
    return format >= 1 && format <= 8 ? bits[format] : 0;
}

unsigned int IMAGELOADER::GetFormatComponents(FORMAT format)
{
    // For the uncompressed formats of 8 bits or more this equals the bytes per pixel, which
    // ResizeTo relies on. PALETTE4 gives 0 because its pixels are smaller than a byte.
    static const unsigned int components[] = {0, 0, 1, 1, 2, 3, 4, 3, 4};
    return format >= 1 && format <= 8 ? components[format] : 0;
}

unsigned int IMAGELOADER::GetImageSize(unsigned int width, unsigned int height, unsigned int depth, FORMAT format)
{
    if (depth < 1)
        depth = 1;
    // Partial blocks count as whole ones. A 5 x 5 DXT1 image needs 2 x 2 blocks of 8 bytes, 32 in
    // all, and even a 1 x 1 image takes a full block.
    if (IsCompressed(format))
        return ((width + 3) / 4) * ((height + 3) / 4) * (format == FORMAT_DXT1 ? 8 : 16) * depth;
    // Rows of whole bytes: a 4-bit row of an odd width ends in a half-used byte.
    const unsigned long long rowBytes = (static_cast<unsigned long long>(width) * GetFormatBPP(format) + 7) / 8;
    // Each row is rounded up before multiplying by the height. A PALETTE4 image 5 wide and 3 high
    // has rows of (20 + 7) / 8 = 3 bytes and takes 9, whereas rounding the total bits once would
    // give 8.
    return static_cast<unsigned int>(depth * rowBytes * height);
}

void IMAGELOADER::SetFormat(FORMAT format)
{
    m_format = format;
    m_bpp = GetFormatBPP(format);
    m_components = GetFormatComponents(format);
    // Derived from the current width, so any change of m_width must be followed by a call to
    // SetFormat, even when the format stays the same. The result is the packed row length for
    // uncompressed formats.
    m_pitch = (m_width * m_bpp + 7) / 8;
}

unsigned int IMAGELOADER::PlaneCount() const
{
    // A cube map has six planes whatever m_depth says. A volume whose depth is still 0 counts as
    // one slice, so the loops over planes run at least once.
    if (m_kind == KIND_CUBEMAP)
        return 6;
    if (m_kind == KIND_VOLUME)
        return m_depth ? m_depth : 1;
    return 1;
}

bool IMAGELOADER::Allocate(unsigned int width, unsigned int height, FORMAT format)
{
    // The old pixels and palette go first, so nothing of the previous image survives even when the
    // new allocation fails.
    FreeMemory();
    m_width = width;
    m_height = height;
    m_depth = 1;
    m_fileFormat = FILEFORMAT_NONE;
    SetFormat(format);
    m_kind = KIND_FLAT;
    m_pixels = static_cast<uint8_t*>(AllocateMemory(GetImageSize(width, height, 1, format)));
    return m_pixels != nullptr;
}

void IMAGELOADER::Reset()
{
    // Returns the object to its freshly constructed state except for m_fileSize, which is left
    // alone. Load depends on that.
    FreeMemory();
    m_width = 0;
    m_height = 0;
    m_depth = 0;
    m_fileFormat = FILEFORMAT_NONE;
    SetFormat(FORMAT_NONE);
    m_kind = KIND_NONE;
    m_flag = 0;
}

// --- loading ---

bool IMAGELOADER::Load(const char* path, IMAGEROWS* rows)
{
    Reset();
    // A missing image is this loader's failure, not the fatal path of a missing content file.
    FILELOADER* loader = path && g_fileSystem && g_fileSystem->Exists(path) ? FILELOADERCreator() : nullptr;
    // Covers a null path, a missing file system, an absent file and a failed open alike. Deleting
    // a null loader is allowed, so one exit serves them all.
    if (!loader || !loader->Open(path, false))
    {
        LOG::e("%s> Cannot load: %s", "Load", path ? path : "");
        delete loader;
        return false;
    }
    // Set before decoding and kept through the Reset inside LoadFromMemory, so GetFileSize still
    // answers after a load.
    m_fileSize = loader->GetFileSize();
    char* data = loader->GetFileInBuffer();
    // Stays false when the file gave no buffer, so that case ends in the general failure message
    // below. The extension is matched with regard to case and anywhere in the path, with .jpg
    // tried first.
    bool loaded = false;
    if (!data)
        ;
    else if (std::strstr(path, ".jpg"))
        loaded = LoadFromMemory(FILEFORMAT_JPEG, data, m_fileSize, rows);
    else if (std::strstr(path, ".png"))
        loaded = LoadFromMemory(FILEFORMAT_PNG, data, m_fileSize, rows);
    else if (std::strstr(path, ".tga"))
        loaded = LoadFromMemory(FILEFORMAT_TGA, data, m_fileSize, rows);
    else
        LOG::e("%s> Unsupported file format: %s", "Load", path);
    // Deleted only once decoding has finished, because the data being decoded was obtained from
    // this loader.
    delete loader;
    if (!loaded)
        LOG::e("%s> Cannot load: %s", "Load", path);
    return loaded;
}

bool IMAGELOADER::LoadFromMemory(FILEFORMAT fileFormat, void* data, unsigned int size, IMAGEROWS* rows)
{
    // The previous image is dropped before decoding starts, so a failed load leaves an empty image
    // and not the old one.
    Reset();
    bool loaded = false;
    if (fileFormat == FILEFORMAT_JPEG)
        loaded = LoadJPG(data, size, rows);
    else
        LOG::e("%s> Unsupported file format: %d", "LoadFromMemory", fileFormat);
    if (loaded)
    {
        // Set after decoding has succeeded. When rows were sent to a receiver, the kind is flat
        // although there are no pixels, so code should test GetPixels before using them.
        m_fileFormat = fileFormat;
        m_kind = KIND_FLAT;
    }
    else
    {
        // Clears whatever size, format or partial pixels the decoder may have set before it gave
        // up.
        Reset();
        LOG::e("%s> Cannot load: (from memory)", "LoadFromMemory");
    }
    return loaded;
}

// --- conversion ---

bool IMAGELOADER::ConvertFormatBuffer(unsigned int width, unsigned int height, unsigned int pitch,
                                      unsigned int components, FORMAT format, const uint8_t* source, FORMAT target,
                                      uint8_t* destination, const RGBQUAD* palette)
{
    // Tested before the other checks, so equal formats succeed without a palette and for
    // compressed data too.
    if (format == target)
    {
        LOG::d("%s> Src format == Dest format", "ConvertFormatBuffer");
        std::memcpy(destination, source, static_cast<size_t>(components) * width * height);
        return true;
    }
    if (IsCompressed(format))
    {
        LOG::e("%s> Cannot convert a compressed image", "ConvertFormatBuffer");
        return false;
    }
    if ((format == FORMAT_PALETTE4 || format == FORMAT_PALETTE8) && !palette)
    {
        LOG::e("%s> Format is palettized and palette == NULL", "ConvertFormatBuffer");
        return false;
    }
    // The palette entry of pixel x of a row (4-bit rows: two pixels a byte, the high nibble first).
    auto entry = [&](const uint8_t* row, unsigned int x) -> const RGBQUAD& {
        // With row bytes 0x12 0x34, pixel 2 is in byte 1 and even, so it uses entry 3, and pixel 3
        // uses entry 4. Indices are not checked against the palette's length, so it needs 16
        // entries for PALETTE4 and 256 for PALETTE8.
        if (format == FORMAT_PALETTE4)
            return palette[(x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4)];
        return palette[row[x]];
    };

    if (target == FORMAT_R8G8B8)
    {
        if (format != FORMAT_PALETTE4 && format != FORMAT_PALETTE8 && format != FORMAT_L8 && format != FORMAT_L8A8 &&
            format != FORMAT_A8R8G8B8)
        {
            LOG::e("%s> unsupported conversion %d -> RGB", "ConvertFormatBuffer", format);
            return false;
        }
        for (unsigned int y = 0; y < height; ++y)
        {
            // Source rows are stepped by the given pitch and output rows by the packed width, so a
            // source with padding at its row ends comes out without it.
            const uint8_t* row = source + static_cast<size_t>(y) * pitch;
            uint8_t* out = destination + static_cast<size_t>(y) * width * 3;
            for (unsigned int x = 0; x < width; ++x, out += 3)
            {
                switch (format)
                {
                case FORMAT_PALETTE4:
                case FORMAT_PALETTE8:
                {
                    const RGBQUAD& color = entry(row, x);
                    out[0] = color.red;
                    out[1] = color.green;
                    out[2] = color.blue;
                    break;
                }
                case FORMAT_L8: out[0] = out[1] = out[2] = row[x]; break;
                // Only the luminance at the even byte is used. The alpha after it has no place in
                // RGB and is lost.
                case FORMAT_L8A8: out[0] = out[1] = out[2] = row[x * 2]; break;
                // The only format left here is A8R8G8B8. Starting one byte in skips the alpha and
                // copies red, green and blue in order.
                default: std::memcpy(out, row + x * 4 + 1, 3); break;
                }
            }
        }
        return true;
    }
    if (target == FORMAT_A8R8G8B8)
    {
        if (format != FORMAT_PALETTE4 && format != FORMAT_PALETTE8 && format != FORMAT_L8 && format != FORMAT_L8A8 &&
            format != FORMAT_R8G8B8)
        {
            LOG::e("%s> unsupported conversion %d -> ARGB", "ConvertFormatBuffer", format);
            return false;
        }
        for (unsigned int y = 0; y < height; ++y)
        {
            const uint8_t* row = source + static_cast<size_t>(y) * pitch;
            uint8_t* out = destination + static_cast<size_t>(y) * width * 4;
            switch (format)
            {
            case FORMAT_R8G8B8: RgbRowToArgb(row, out, width); break;
            case FORMAT_L8:
                for (unsigned int x = 0; x < width; ++x, out += 4)
                {
                    out[0] = 255;
                    out[1] = out[2] = out[3] = row[x];
                }
                break;
            case FORMAT_L8A8:
                for (unsigned int x = 0; x < width; ++x, out += 4)
                {
                    out[0] = row[x * 2 + 1];
                    out[1] = out[2] = out[3] = row[x * 2];
                }
                break;
            default:
                for (unsigned int x = 0; x < width; ++x, out += 4)
                {
                    const RGBQUAD& color = entry(row, x);
                    out[0] = color.alpha;
                    out[1] = color.red;
                    out[2] = color.green;
                    out[3] = color.blue;
                }
                break;
            }
        }
        return true;
    }
    if (target == FORMAT_DXT1 || target == FORMAT_DXT5)
    {
        if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
        {
            LOG::e("%s> Cannot compress non-power-of-two images", "ConvertFormatBuffer");
            return false;
        }
        const uint8_t* argb = source;
        uint8_t* temporary = nullptr;
        // The compressors take four-byte pixels and no pitch. Other formats are first expanded
        // into a packed temporary buffer, while an A8R8G8B8 source goes to them directly and must
        // already be packed.
        if (format != FORMAT_A8R8G8B8)
        {
            temporary = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height * 4));
            // This recursion goes one level deep, since its target is A8R8G8B8. It also rejects
            // sources that cannot be expanded, and the temporary buffer is freed on that path.
            if (!temporary || !ConvertFormatBuffer(width, height, pitch, components, format, source,
                                                   FORMAT_A8R8G8B8, temporary, palette))
            {
                std::free(temporary);
                return false;
            }
            argb = temporary;
        }
        if (target == FORMAT_DXT1)
            CompressDXT1Buffer(width, height, argb, destination);
        else
            CompressDXT5Buffer(width, height, argb, destination);
        std::free(temporary);
        return true;
    }
    LOG::e("%s> unsupported outFormat %d", "ConvertFormatBuffer", target);
    return false;
}

bool IMAGELOADER::ConvertFormat(FORMAT target)
{
    // An image already in the target format counts as success, even when it is compressed or has
    // no pixels.
    if (target == m_format)
        return true;
    if (IsCompressed(m_format))
    {
        LOG::e("%s> Cannot convert a compressed image", "ConvertFormat");
        return false;
    }
    if (target == FORMAT_PALETTE4 || target == FORMAT_PALETTE8)
    {
        LOG::e("%s> Cannot convert to a palettized image", "ConvertFormat");
        return false;
    }
    if (IsCompressed(target) && (!IsPowerOfTwo(m_width) || !IsPowerOfTwo(m_height)))
    {
        LOG::e("%s> Cannot compress non-power-of-two images", "ConvertFormat");
        return false;
    }
    if (m_kind == KIND_NONE || !m_pixels)
        return false;
    // Planes are stored back to back, so plane n starts at n times the plane size. Six 64 x 64
    // cube faces going from L8 to R8G8B8 have source planes of 4096 bytes and target planes of
    // 12288, 73728 in all.
    const unsigned int planes = PlaneCount();
    const unsigned int sourcePlane = GetImageSize(m_width, m_height, 1, m_format);
    const unsigned int targetPlane = GetImageSize(m_width, m_height, 1, target);
    auto* converted = static_cast<uint8_t*>(AllocateMemory(targetPlane * planes));
    if (!converted)
        return false;
    for (unsigned int plane = 0; plane < planes; ++plane)
    {
        if (!ConvertFormatBuffer(m_width, m_height, m_pitch, m_components, m_format,
                                 m_pixels + static_cast<size_t>(plane) * sourcePlane, target,
                                 converted + static_cast<size_t>(plane) * targetPlane, m_palette))
        {
            // One failed plane discards the whole result, and the image keeps its old pixels,
            // format and palette.
            std::free(converted);
            return false;
        }
    }
    // Delayed until every plane has been converted, because the source pixels and the palette are
    // read up to then. The palette is freed as well, since none of the formats produced here uses
    // one.
    FreeMemory();
    m_pixels = converted;
    SetFormat(target);
    return true;
}

// --- resizing ---

void IMAGELOADER::ResizeBuffer(const uint8_t* source, unsigned int sourceWidth, unsigned int sourceHeight,
                               uint8_t* target, unsigned int targetWidth, unsigned int targetHeight,
                               unsigned int components)
{
    for (unsigned int y = 0; y < targetHeight; ++y)
    {
        // The product is formed in 64 bits so large sizes do not overflow. Division rounds down,
        // so shrinking 4 rows to 2 reads rows 0 and 2, enlarging 2 to 4 reads 0, 0, 1, 1, and the
        // index stays below sourceHeight.
        const unsigned int sy = static_cast<unsigned int>(static_cast<unsigned long long>(y) * sourceHeight / targetHeight);
        for (unsigned int x = 0; x < targetWidth; ++x)
        {
            const unsigned int sx = static_cast<unsigned int>(static_cast<unsigned long long>(x) * sourceWidth / targetWidth);
            std::memcpy(target + (static_cast<size_t>(y) * targetWidth + x) * components,
                        source + (static_cast<size_t>(sy) * sourceWidth + sx) * components, components);
        }
    }
}

void IMAGELOADER::ResizeFilterBuffer(const uint8_t* source, unsigned int sourceWidth, unsigned int sourceHeight,
                                     uint8_t* target, unsigned int targetWidth, unsigned int targetHeight,
                                     unsigned int components)
{
    const float xs = static_cast<float>(sourceWidth) / static_cast<float>(targetWidth);
    const float ys = static_cast<float>(sourceHeight) / static_cast<float>(targetHeight);
    auto pixel = [&](unsigned int x, unsigned int y, unsigned int c) {
        return static_cast<float>(source[(static_cast<size_t>(y) * sourceWidth + x) * components + c]);
    };
    for (unsigned int y = 0; y < targetHeight; ++y)
    {
        const float fy0 = static_cast<float>(y) * ys;
        const unsigned int y0 = static_cast<unsigned int>(fy0);
        // The second row is the one where the next target row would begin. Enlarging 2 rows to 4
        // gives a step of 0.5, so target row 1 lies at 0.5 and blends rows 0 and 1 equally.
        unsigned int y1 = static_cast<unsigned int>(static_cast<float>(y + 1) * ys);
        // For the last target row the next position is the source height itself, one past the end,
        // so it is held at the last row. Columns are limited in the same way below.
        if (y1 > sourceHeight - 1)
            y1 = sourceHeight - 1;
        const float fy = fy0 - static_cast<float>(y0);
        for (unsigned int x = 0; x < targetWidth; ++x)
        {
            const float fx0 = static_cast<float>(x) * xs;
            const unsigned int x0 = static_cast<unsigned int>(fx0);
            unsigned int x1 = static_cast<unsigned int>(static_cast<float>(x + 1) * xs);
            if (x1 > sourceWidth - 1)
                x1 = sourceWidth - 1;
            const float fx = fx0 - static_cast<float>(x0);
            for (unsigned int c = 0; c < components; ++c)
            {
                // Blends horizontally within each of the two rows, then vertically between the
                // results. The weights add up to 1, and the cast to a byte cuts off the fraction.
                const float top = pixel(x0, y0, c) * (1.0f - fx) + pixel(x1, y0, c) * fx;
                const float bottom = pixel(x0, y1, c) * (1.0f - fx) + pixel(x1, y1, c) * fx;
                target[(static_cast<size_t>(y) * targetWidth + x) * components + c] =
                    static_cast<uint8_t>((1.0f - fy) * top + fy * bottom);
            }
        }
    }
}

bool IMAGELOADER::Resize(unsigned int width, unsigned int height, unsigned int depth)
{
    return ResizeTo(width, height, depth, false);
}

bool IMAGELOADER::ResizeFilter(unsigned int width, unsigned int height, unsigned int depth)
{
    return ResizeTo(width, height, depth, true);
}

bool IMAGELOADER::ResizeTo(unsigned int width, unsigned int height, unsigned int depth, bool filter)
{
    const char* source = filter ? "ResizeFilter" : "Resize";
    if (!m_pixels)
        return false;
    if (depth < 1)
        depth = 1;
    // A size that would change nothing returns false, unlike ConvertFormat, which returns true for
    // an unchanged format. Callers cannot read false as an error alone.
    if (width == m_width && height == m_height && depth == (m_depth ? m_depth : 1))
    {
        if (filter)
            LOG::d("%s> Src dimensions == Dest dimensions", source);
        else
            LOG::w("%s> Src dimensions == Dest dimensions", source);
        return false;
    }
    if (IsCompressed(m_format))
    {
        LOG::e("%s> Cannot resize a compressed image", source);
        return false;
    }
    if (m_bpp < 8)
    {
        LOG::e("%s> Cannot resize an image with a bit depth less than 8", source);
        return false;
    }
    if (width == 0 || height == 0)
        return false;
    auto worker = filter ? ResizeFilterBuffer : ResizeBuffer;
    // Components stand in for bytes per pixel, which holds because compressed formats and those
    // below 8 bits have been turned away above.
    const unsigned int bytes = m_components;
    const unsigned int sourcePlane = GetImageSize(m_width, m_height, 1, m_format);
    const unsigned int targetPlane = GetImageSize(width, height, 1, m_format);
    uint8_t* resized = nullptr;
    if (m_kind == KIND_VOLUME)
    {
        const unsigned int sourceDepth = m_depth ? m_depth : 1;
        resized = static_cast<uint8_t*>(AllocateMemory(targetPlane * depth));
        if (!resized)
            return false;
        const double s = static_cast<double>(sourceDepth) / depth;
        for (unsigned int z = 0; z < depth; ++z)
        {
            uint8_t* out = resized + static_cast<size_t>(z) * targetPlane;
            if (!filter)
            {
                // Picks the nearest lower source slice, by the same rule ResizeBuffer uses for
                // rows and columns.
                const unsigned int slice = static_cast<unsigned int>(static_cast<unsigned long long>(z) * sourceDepth / depth);
                worker(m_pixels + static_cast<size_t>(slice) * sourcePlane, m_width, m_height, out, width, height,
                       bytes);
                continue;
            }
            const double position = z * s;
            const unsigned int s0 = static_cast<unsigned int>(position);
            unsigned int s1 = static_cast<unsigned int>(position + 1);
            // Going from 2 slices to 4, slice 3 lies at 1.5 and would want slice 2, which does not
            // exist. Holding it at slice 1 blends that slice with itself.
            if (s1 > sourceDepth - 1)
                s1 = sourceDepth - 1;
            const float f = static_cast<float>(position - s0);
            auto* second = static_cast<uint8_t*>(std::malloc(targetPlane));
            if (!second)
            {
                std::free(resized);
                return false;
            }
            // The first slice is resized straight into its place in the result and the second into
            // scratch memory. The loop below then mixes them in place, with f as the share of the
            // second.
            worker(m_pixels + static_cast<size_t>(s0) * sourcePlane, m_width, m_height, out, width, height, bytes);
            worker(m_pixels + static_cast<size_t>(s1) * sourcePlane, m_width, m_height, second, width, height, bytes);
            for (unsigned int i = 0; i < targetPlane; ++i)
                out[i] = static_cast<uint8_t>(out[i] * (1.0f - f) + second[i] * f);
            std::free(second);
        }
        // Changed only after all slices have succeeded, so an allocation failure inside the loop
        // leaves the image consistent.
        m_depth = depth;
    }
    else
    {
        const unsigned int planes = m_kind == KIND_CUBEMAP ? 6 : 1;
        resized = static_cast<uint8_t*>(AllocateMemory(targetPlane * planes));
        if (!resized)
            return false;
        for (unsigned int plane = 0; plane < planes; ++plane)
            worker(m_pixels + static_cast<size_t>(plane) * sourcePlane, m_width, m_height,
                   resized + static_cast<size_t>(plane) * targetPlane, width, height, bytes);
    }
    // Only the pixels are replaced. The palette stays because the format has not changed.
    std::free(m_pixels);
    m_pixels = resized;
    m_width = width;
    m_height = height;
    SetFormat(m_format);
    return true;
}

// --- halving ---

bool IMAGELOADER::Downsample2XBuffer(const uint8_t* source, unsigned int width, unsigned int height,
                                     unsigned int pitch, unsigned int bytesPerPixel, FORMAT format, uint8_t* target,
                                     unsigned int targetPitch)
{
    if (width < 2 || height < 2)
    {
        LOG::e("%s> Src dimensions must be bigger than 2", "Downsample2XBuffer");
        return false;
    }
    if (IsCompressed(format))
        return false;
    if (targetPitch == 0)
        targetPitch = pitch / 2;
    // Halving rounds down, so the last column or row of an odd size is not read.
    const unsigned int rowBytes = (width / 2) * bytesPerPixel;
    for (unsigned int y = 0; y < height / 2; ++y)
    {
        const uint8_t* top = source + static_cast<size_t>(2 * y) * pitch;
        const uint8_t* bottom = top + pitch;
        uint8_t* out = target + static_cast<size_t>(y) * targetPitch;
        for (unsigned int i = 0; i < rowBytes; ++i)
        {
            // Maps an output byte to the same component of the left pixel in its 2 x 2 group. With
            // 3 bytes per pixel, output byte 4 is component 1 of pixel 1, so x is 7 and its right
            // neighbour is at 10.
            const unsigned int x = (i / bytesPerPixel) * 2 * bytesPerPixel + i % bytesPerPixel;
            // The sum is an int of at most 1020, so it cannot overflow a byte before the division.
            // The result is rounded down: 10, 11, 12 and 14 give 47 / 4 = 11.
            out[i] = static_cast<uint8_t>((top[x] + top[x + bytesPerPixel] + bottom[x] + bottom[x + bytesPerPixel]) / 4);
        }
    }
    return true;
}

bool IMAGELOADER::Downsample2X()
{
    const char* source = "Downsample2X";
    if (!m_pixels)
        return false;
    if (!IsPowerOfTwo(m_width) || !IsPowerOfTwo(m_height))
    {
        LOG::e("%s> Src dimensions must be power of 2", source);
        return false;
    }
    // A side of 1 is a power of two and passes the check above, so it is caught here. An 8 x 1
    // image therefore cannot be halved.
    if (m_width < 2 || m_height < 2)
    {
        LOG::e("%s> Src dimensions must be bigger than 1", source);
        return false;
    }
    if (IsCompressed(m_format))
    {
        LOG::e("%s> Cannot downsample a compressed image", source);
        return false;
    }
    if (m_format == FORMAT_PALETTE4)
    {
        LOG::e("%s> Cannot downsample a 4-bit palette image", source);
        return false;
    }
    const unsigned int bytes = m_bpp / 8;
    const unsigned int width = m_width / 2;
    const unsigned int height = m_height / 2;
    const unsigned int sourcePlane = GetImageSize(m_width, m_height, 1, m_format);
    const unsigned int targetPlane = GetImageSize(width, height, 1, m_format);
    const unsigned int planes = PlaneCount();
    const unsigned int targetPlanes = m_kind == KIND_VOLUME ? (planes / 2 ? planes / 2 : 1) : planes;
    // Sized for all source slices even for a volume, because every slice is first halved in width
    // and height here and only then merged with its neighbour.
    auto* halved = static_cast<uint8_t*>(AllocateMemory(targetPlane * planes));
    if (!halved)
        return false;
    // The result needs no check, since size and format were tested above against the conditions
    // under which the worker refuses.
    for (unsigned int plane = 0; plane < planes; ++plane)
        Downsample2XBuffer(m_pixels + static_cast<size_t>(plane) * sourcePlane, m_width, m_height, m_pitch, bytes,
                           m_format, halved + static_cast<size_t>(plane) * targetPlane, width * bytes);
    if (m_kind == KIND_VOLUME)
    {
        // Slices 2k and 2k + 1 averaged into slice k.
        for (unsigned int k = 0; k < targetPlanes; ++k)
        {
            const uint8_t* a = halved + static_cast<size_t>(2 * k) * targetPlane;
            // A volume of a single slice has no partner, so the slice is averaged with itself and
            // stays unchanged.
            const uint8_t* b = 2 * k + 1 < planes ? a + targetPlane : a;
            // Writing into the buffer being read works because k never exceeds 2k and k rises:
            // slice 1 is overwritten from slices 2 and 3 only after slice 0 has used it. Running
            // the loop downwards would destroy slices still needed.
            uint8_t* out = halved + static_cast<size_t>(k) * targetPlane;
            for (unsigned int i = 0; i < targetPlane; ++i)
                out[i] = static_cast<uint8_t>((a[i] + b[i]) / 2);
        }
        m_depth = targetPlanes;
    }
    std::free(m_pixels);
    m_pixels = halved;
    m_width = width;
    m_height = height;
    // Recomputes the pitch for the halved width, which later conversions and halvings use to step
    // through the rows.
    SetFormat(m_format);
    return true;
}
