// The platform texture on GX: render targets, image textures tiled by the CPU, and re-binding in another
// format.
#include "materials/TextureBaseWii.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "foundation/Log.h"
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
    if (m_texels)
        GetClassHeap()->Deallocate(m_texels);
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
    GXTexObj& object = m_owner->GetTexObj();
    GXInitTexObj(&object, m_texels, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                 static_cast<GXTexFmt>(format), GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&object, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    DCFlushRange(m_texels, m_texelBytes);
    return true;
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

void SwizzleTexture(unsigned char* source, unsigned char* target, unsigned long width, unsigned long height,
                    unsigned long bytesPerPixel)
{
    if (bytesPerPixel != 4 && bytesPerPixel != 2)
        return;
    const unsigned long tilesPerRow = (width + 3) / 4;
    const unsigned long tileBytes = bytesPerPixel == 4 ? 64 : 32;
    const unsigned long rowBytes = width * bytesPerPixel;
    for (unsigned long y = 0; y < height; ++y)
    {
        const unsigned char* row = source + y * rowBytes;
        // Row y % 4 of every tile of its tile row: 8 bytes of pairs (and 8 more in the second half for RGBA8).
        unsigned char* tile = target + (y / 4) * tilesPerRow * tileBytes + (y % 4) * 8;
        const unsigned long wholeTiles = width / 4;
        if (bytesPerPixel == 4 && std::endian::native == std::endian::little)
        {
            // Four pixels as words: their first byte pairs gathered into one 8-byte store, their second ones
            // into another.
            for (unsigned long t = 0; t < wholeTiles; ++t, row += 16, tile += 64)
            {
                uint32_t pixels[4];
                std::memcpy(pixels, row, 16);
                uint64_t firstPairs = 0, secondPairs = 0;
                for (int p = 0; p < 4; ++p)
                {
                    firstPairs |= static_cast<uint64_t>(pixels[p] & 0xFFFF) << (16 * p);
                    secondPairs |= static_cast<uint64_t>(pixels[p] >> 16) << (16 * p);
                }
                std::memcpy(tile, &firstPairs, 8);
                std::memcpy(tile + 32, &secondPairs, 8);
            }
        }
        else if (bytesPerPixel == 4)
        {
            for (unsigned long t = 0; t < wholeTiles; ++t, row += 16, tile += 64)
                for (int p = 0; p < 4; ++p)
                {
                    tile[2 * p] = row[4 * p];
                    tile[2 * p + 1] = row[4 * p + 1];
                    tile[32 + 2 * p] = row[4 * p + 2];
                    tile[33 + 2 * p] = row[4 * p + 3];
                }
        }
        else
        {
            for (unsigned long t = 0; t < wholeTiles; ++t, row += 8, tile += 32)
                std::memcpy(tile, row, 8);
        }
        // The last, partial tile: only the pixels inside the image.
        for (unsigned long p = 0; p < width % 4; ++p)
        {
            tile[2 * p] = row[p * bytesPerPixel];
            tile[2 * p + 1] = row[p * bytesPerPixel + 1];
            if (bytesPerPixel == 4)
            {
                tile[32 + 2 * p] = row[p * 4 + 2];
                tile[33 + 2 * p] = row[p * 4 + 3];
            }
        }
    }
}
