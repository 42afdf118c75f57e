// The platform texture on GX: render targets, image textures tiled by the CPU, and re-binding in another
// format.
#include "materials/TextureBaseWii.h"

#include <cstdint>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "foundation/Log.h"
#include "gx/GXHost.h"
#include "materials/ImageLoader.h"
#include "materials/Texture.h"
#include "os/OS.h"
#include "render/Renderer.h"

const GXRenderModeObj* TEXTUREBASE::s_renderMode = &GXNtsc480IntDf;

TEXTUREBASE* TEXTUREBASECreate()
{
    return new TEXTUREBASE();
}
TEXTUREBASE* (*TEXTUREBASECreator)() = TEXTUREBASECreate;

TEXTUREBASE::~TEXTUREBASE()
{
    FreeTexels();
}

void TEXTUREBASE::FreeTexels()
{
    // The GPU may still draw with these texels from a queued frame.
    if (m_texels)
        HostGXReleaseAfterQueued([](void* heap, void* texels) { static_cast<HEAP*>(heap)->Deallocate(texels); },
                                 GetClassHeap(), m_texels);
    m_texels = nullptr;
    m_texelBytes = 0;
}

bool TEXTUREBASE::AllocateTexels(uint32_t bytes)
{
    FreeTexels();
    if (bytes == 0)
        return false;
    m_texels = static_cast<uint8_t*>(GetClassHeap()->Align(32, bytes, __FILE__, __LINE__));
    if (!m_texels)
        return false;
    m_texelBytes = bytes;
    return true;
}

bool TEXTUREBASE::PLATFORMCreateRenderToTexture(int width, int height, RENDERTOTEXTURETYPE type, int,
                                                RTTANTIALISING)
{
    if (!m_owner)
        return false;
    const GXRenderModeObj* mode = g_renderer && g_renderer->m_renderMode ? g_renderer->m_renderMode : s_renderMode;
    const int maxWidth = mode->fbWidth;
    const int maxHeight = mode->xfbHeight;
    if (width > maxWidth || height > maxHeight)
    {
        LOG::e("You can't create RTTs bigger than the size of the back buffer. \nOn this video mode the maximal "
               "size is %dx%d\n and you requested %dx%d",
               maxWidth, maxHeight, width, height);
        // Nothing drawable was made: the builder reports the failure.
        return false;
    }
    m_width = width;
    m_height = height;
    m_targetType = type;
    m_flags &= ~FLAG_RENDERTARGETDIRTY;
    FreeTexels();

    uint32_t format = GX_TF_RGBA8;
    m_flags &= ~(FLAG_CUBEMAP | FLAG_FLOAT);
    switch (type)
    {
    case RENDERTOTEXTURETYPE_SHADOWMAP:
    case RENDERTOTEXTURETYPE_SHADOWMAPGAUS: format = GX_TF_Z16; break;
    case RENDERTOTEXTURETYPE_HDR:
    case RENDERTOTEXTURETYPE_VERTEXONE: m_flags |= FLAG_FLOAT; break;
    case RENDERTOTEXTURETYPE_CUBEMAP: m_flags |= FLAG_CUBEMAP; break;
    case RENDERTOTEXTURETYPE_CUBEMAPSINGLEFLOAT: m_flags |= FLAG_CUBEMAP | FLAG_FLOAT; break;
    default: break;
    }
    m_owner->SetTexSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    m_owner->SetTexFormat(format);

    if (!AllocateTexels(GXGetTexBufferSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height), format,
                                           GX_FALSE, 0)))
    {
        LOG::e("%s> Cannot allocate memory for texture", "PLATFORMCreateRenderToTexture");
        return false;
    }
    std::memset(m_texels, 0, m_texelBytes);
    GXTexObj& object = m_owner->GetTexObj();
    GXInitTexObj(&object, m_texels, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                 static_cast<GXTexFmt>(format), GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&object, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXPixModeSync();
    return true;
}

void TEXTUREBASE::ClearRenderToTexture()
{
    if (!m_owner || !m_texels)
        return;
    std::memset(m_texels, 0, m_texelBytes);
    DCFlushRange(m_texels, m_texelBytes);
    GXPixModeSync();
}

bool TEXTUREBASE::PLATFORMStartRenderToTexture(bool)
{
    GXSetViewport(0.0f, 0.0f, static_cast<float>(m_width), static_cast<float>(m_height), 0.0f, 1.0f);
    GXSetScissor(0, 0, static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height));
    GXInvalidateTexAll();
    GXFlush();
    if (m_targetType == RENDERTOTEXTURETYPE_SHADOWMAP && m_owner)
        GXInitTexObj(&m_owner->GetTexObj(), m_texels, static_cast<uint16_t>(m_width),
                     static_cast<uint16_t>(m_height), static_cast<GXTexFmt>(m_owner->GetTexFormat()), GX_CLAMP,
                     GX_CLAMP, GX_FALSE);
    return true;
}

bool TEXTUREBASE::PLATFORMEndRenderToTexture()
{
    if (!m_owner || !m_texels)
        return false;
    // Through the renderer's state cache when there is a renderer.
    if (g_renderer)
    {
        g_renderer->PLATFORMSetZTest(true);
        g_renderer->PLATFORMSetZWrite(true);
    }
    else
    {
        GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE);
    }
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_TRUE);
    GXSetTexCopySrc(0, 0, static_cast<uint16_t>(m_width), static_cast<uint16_t>(m_height));
    GXSetTexCopyDst(static_cast<uint16_t>(m_width), static_cast<uint16_t>(m_height),
                    static_cast<GXTexFmt>(m_owner->GetTexFormat()), GX_FALSE);
    GXCopyTex(m_texels, GX_TRUE);
    DCFlushRange(m_texels, m_texelBytes);
    GXPixModeSync();
    GXFlush();
    return true;
}

void TEXTUREBASE::PLATFORMDestroyTexture(bool)
{
    FreeTexels();
}

bool TEXTUREBASE::PLATFORMLoadFromImage(IMAGELOADER* image, int, bool)
{
    if (!m_owner || !image || !image->GetPixels())
        return false;
    const uint32_t width = image->GetWidth() & 0xFFFF;
    const uint32_t height = image->GetHeight() & 0xFFFF;
    m_owner->SetTexSize(width, height);
    uint32_t format = GX_TF_IA8;
    if (image->GetFormat() != IMAGELOADER::FORMAT_L8A8)
    {
        if (!image->ConvertFormat(IMAGELOADER::FORMAT_A8R8G8B8))
            return false;
        format = GX_TF_RGBA8;
    }
    m_owner->SetTexFormat(format);
    if (!AllocateTexels(GXGetTexBufferSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height), format,
                                           GX_FALSE, 0)))
        return false;
    SwizzleTexture(image->GetPixels(), m_texels, width, height, image->GetComponents());
    BindTexels(width, height, format);
    return true;
}

void TEXTUREBASE::BindTexels(uint32_t width, uint32_t height, uint32_t format)
{
    GXTexObj& object = m_owner->GetTexObj();
    GXInitTexObj(&object, m_texels, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                 static_cast<GXTexFmt>(format), GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&object, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    DCFlushRange(m_texels, m_texelBytes);
}

bool TEXTUREBASE::PLATFORMLoadFromFile(IMAGELOADER* image, const char* path)
{
    // The texture's size and format are the owner's, and its texels this texture's, as PLATFORMLoadFromImage
    // makes them.
    class TILER final : public IMAGETILER
    {
    public:
        explicit TILER(TEXTUREBASE* texture) : m_texture(texture) {}

    protected:
        uint8_t* TexelsFor(unsigned int width, unsigned int height, uint32_t bytes) override
        {
            m_texture->m_owner->SetTexSize(width & 0xFFFF, height & 0xFFFF);
            m_texture->m_owner->SetTexFormat(GX_TF_RGBA8);
            return m_texture->AllocateTexels(bytes) ? m_texture->m_texels : nullptr;
        }

    private:
        TEXTUREBASE* m_texture;
    };
    if (!m_owner || !image)
        return false;
    TILER tiler(this);
    if (!image->Load(path, &tiler))
        return false;
    BindTexels(image->GetWidth() & 0xFFFF, image->GetHeight() & 0xFFFF, GX_TF_RGBA8);
    return true;
}

bool IMAGETILER::BeginRows(unsigned int width, unsigned int height, IMAGELOADER::FORMAT format)
{
    if (format != IMAGELOADER::FORMAT_L8 && format != IMAGELOADER::FORMAT_R8G8B8)
        return false;
    m_width = width;
    m_height = height;
    m_bytesPerPixel = IMAGELOADER::GetFormatComponents(format);
    m_texels = TexelsFor(width, height,
                         GXGetTexBufferSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height), GX_TF_RGBA8,
                                            GX_FALSE, 0));
    return m_texels != nullptr;
}

void IMAGETILER::TakeRows(unsigned int first, unsigned int count, const uint8_t* rows)
{
    if (!m_texels || first % 4 != 0 || first + count > m_height)
        return;
    const unsigned long tileRowBytes = static_cast<unsigned long>((m_width + 3) / 4) * 64;
    SwizzleTexture(rows, m_texels + (first / 4) * tileRowBytes, m_width, count, m_bytesPerPixel);
}

bool TEXTUREBASE::LoadAs(GXTexFmt format, unsigned int stage)
{
    if (!m_owner)
        return false;
    GXTexObj object;
    GXInitTexObj(&object, m_texels, static_cast<uint16_t>(m_owner->GetTexWidth()),
                 static_cast<uint16_t>(m_owner->GetTexHeight()), format, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&object, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    m_owner->GetTexObj() = object;
    GXLoadTexObj(&object, static_cast<GXTexMapID>(stage));
    return true;
}

namespace
{
// Four ARGB pixels in memory order to their RGBA8 tile row: the alpha-red pairs to `pairs`, the green-blue
// pairs 32 bytes further.
inline void TileRowRgba8(const unsigned char* pixels, unsigned char* pairs)
{
#if defined(__SSE2__)
    // 16-bit lanes a0 b0 a1 b1 a2 b2 a3 b3 (a: alpha-red, b: green-blue) to a0 a1 a2 a3 b0 b1 b2 b3.
    __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    lanes = _mm_shufflelo_epi16(lanes, _MM_SHUFFLE(3, 1, 2, 0));
    lanes = _mm_shufflehi_epi16(lanes, _MM_SHUFFLE(3, 1, 2, 0));
    lanes = _mm_shuffle_epi32(lanes, _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pairs), lanes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pairs + 32), _mm_srli_si128(lanes, 8));
#else
    for (int p = 0; p < 4; ++p)
    {
        pairs[2 * p] = pixels[4 * p];
        pairs[2 * p + 1] = pixels[4 * p + 1];
        pairs[32 + 2 * p] = pixels[4 * p + 2];
        pairs[33 + 2 * p] = pixels[4 * p + 3];
    }
#endif
}

// Texel n of a tile from one source pixel: 4 bytes ARGB, 3 bytes RGB and 1 byte grey to RGBA8 (the latter two
// opaque, grey as equal red, green and blue), 2 bytes to IA8 as they are.
inline void TileTexel(const unsigned char* pixel, unsigned long bytesPerPixel, unsigned char* tile, unsigned long n)
{
    unsigned char* pair = tile + 2 * n;
    switch (bytesPerPixel)
    {
    case 4:
        pair[0] = pixel[0];
        pair[1] = pixel[1];
        pair[32] = pixel[2];
        pair[33] = pixel[3];
        break;
    case 3:
        pair[0] = 0xFF;
        pair[1] = pixel[0];
        pair[32] = pixel[1];
        pair[33] = pixel[2];
        break;
    case 2:
        pair[0] = pixel[0];
        pair[1] = pixel[1];
        break;
    default:
        pair[0] = 0xFF;
        pair[1] = pair[32] = pair[33] = pixel[0];
        break;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Four ARGB pixels with their alpha-red pairs moved to the low half and their green-blue pairs to the high half.
__attribute__((target("ssse3"))) inline __m128i SplitPairsSsse3(const unsigned char* pixels)
{
    const __m128i split = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), split);
}

// The same from four RGB pixels (12 bytes; `wide`: 16 may be read) under an opaque alpha.
__attribute__((target("ssse3"))) inline __m128i SplitRgbPairsSsse3(const unsigned char* pixels, bool wide)
{
    const __m128i split = _mm_setr_epi8(-1, 0, -1, 3, -1, 6, -1, 9, 1, 2, 4, 5, 7, 8, 10, 11);
    const __m128i alpha = _mm_setr_epi8(-1, 0, -1, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    __m128i bytes;
    if (wide)
        bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    else
    {
        alignas(16) unsigned char twelve[16] = {};
        std::memcpy(twelve, pixels, 12);
        bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(twelve));
    }
    return _mm_or_si128(_mm_shuffle_epi8(bytes, split), alpha);
}

// The same from four grey pixels: an opaque alpha, the grey as red, green and blue.
__attribute__((target("ssse3"))) inline __m128i SplitGreyPairsSsse3(const unsigned char* pixels)
{
    const __m128i split = _mm_setr_epi8(-1, 0, -1, 1, -1, 2, -1, 3, 0, 0, 1, 1, 2, 2, 3, 3);
    const __m128i alpha = _mm_setr_epi8(-1, 0, -1, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    int word;
    std::memcpy(&word, pixels, 4);
    return _mm_or_si128(_mm_shuffle_epi8(_mm_cvtsi32_si128(word), split), alpha);
}

// The pairs of four pixels of BYTES each (`wide`: 16 bytes may be read).
template <unsigned long BYTES>
__attribute__((target("ssse3"))) inline __m128i SplitAnyPairsSsse3(const unsigned char* pixels, bool wide)
{
    if constexpr (BYTES == 4)
        return SplitPairsSsse3(pixels);
    else if constexpr (BYTES == 3)
        return SplitRgbPairsSsse3(pixels, wide);
    else
        return SplitGreyPairsSsse3(pixels);
}

// A band of four whole rows (rows `rowBytes` apart) of ARGB, RGB or grey pixels (BYTES a pixel) to `count`
// whole RGBA8 tiles, four stores a tile.
template <unsigned long BYTES>
__attribute__((target("ssse3"))) void TileBandRgba8Ssse3(const unsigned char* band, unsigned long rowBytes,
                                                         unsigned char* tiles, unsigned long count)
{
    // An RGB tile reads 16 bytes where 4 more of the row follow it: all but the last when the row ends with
    // it or one pixel after it.
    const unsigned long wide = BYTES == 3 && count * 12 + 4 > rowBytes ? count - 1 : count;
    for (unsigned long t = 0; t < count; ++t, band += 4 * BYTES, tiles += 64)
    {
        const bool whole = t < wide;
        const __m128i row0 = SplitAnyPairsSsse3<BYTES>(band, whole);
        const __m128i row1 = SplitAnyPairsSsse3<BYTES>(band + rowBytes, whole);
        const __m128i row2 = SplitAnyPairsSsse3<BYTES>(band + 2 * rowBytes, whole);
        const __m128i row3 = SplitAnyPairsSsse3<BYTES>(band + 3 * rowBytes, whole);
        auto* out = reinterpret_cast<__m128i*>(tiles);
        _mm_storeu_si128(out, _mm_unpacklo_epi64(row0, row1));
        _mm_storeu_si128(out + 1, _mm_unpacklo_epi64(row2, row3));
        _mm_storeu_si128(out + 2, _mm_unpackhi_epi64(row0, row1));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi64(row2, row3));
    }
}
#endif
} // namespace

void SwizzleTexture(const unsigned char* source, unsigned char* target, unsigned long width, unsigned long height,
                    unsigned long bytesPerPixel)
{
    if (bytesPerPixel < 1 || bytesPerPixel > 4)
        return;
    const unsigned long tilesPerRow = (width + 3) / 4;
    const unsigned long tileBytes = bytesPerPixel == 2 ? 32 : 64;
    const unsigned long rowBytes = width * bytesPerPixel;
    const unsigned long wholeTiles = width / 4;
    // One tile row at a time, each tile filled whole before the next, so that the tiles are written in order.
    for (unsigned long tileRow = 0; tileRow * 4 < height; ++tileRow)
    {
        const unsigned long rows = height - tileRow * 4 < 4 ? height - tileRow * 4 : 4;
        const unsigned char* band = source + tileRow * 4 * rowBytes;
        unsigned char* tiles = target + tileRow * tilesPerRow * tileBytes;
        unsigned long t = 0;
#if defined(__x86_64__) || defined(__i386__)
        if (bytesPerPixel != 2 && rows == 4 && __builtin_cpu_supports("ssse3"))
        {
            if (bytesPerPixel == 4)
                TileBandRgba8Ssse3<4>(band, rowBytes, tiles, wholeTiles);
            else if (bytesPerPixel == 3)
                TileBandRgba8Ssse3<3>(band, rowBytes, tiles, wholeTiles);
            else
                TileBandRgba8Ssse3<1>(band, rowBytes, tiles, wholeTiles);
            t = wholeTiles;
        }
#endif
        for (; t < wholeTiles; ++t)
        {
            unsigned char* tile = tiles + t * tileBytes;
            for (unsigned long r = 0; r < rows; ++r)
            {
                const unsigned char* pixels = band + r * rowBytes + t * 4 * bytesPerPixel;
                // Row r of the tile: 8 bytes of pairs (and 8 more in the second half for RGBA8).
                if (bytesPerPixel == 4)
                    TileRowRgba8(pixels, tile + r * 8);
                else if (bytesPerPixel == 2)
                    std::memcpy(tile + r * 8, pixels, 8);
                else
                    for (unsigned long p = 0; p < 4; ++p)
                        TileTexel(pixels + p * bytesPerPixel, bytesPerPixel, tile, r * 4 + p);
            }
        }
        // The last, partial tile: only the pixels inside the image.
        unsigned char* tile = tiles + wholeTiles * tileBytes;
        for (unsigned long r = 0; r < rows; ++r)
        {
            const unsigned char* row = band + r * rowBytes + wholeTiles * 4 * bytesPerPixel;
            for (unsigned long p = 0; p < width % 4; ++p)
                TileTexel(row + p * bytesPerPixel, bytesPerPixel, tile, r * 4 + p);
        }
    }
}
