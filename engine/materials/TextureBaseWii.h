// The console side of a built texture (TEXTUREBASE): owns the texels of render targets and of textures made
// from images, in GX tiled layout, and writes the GX texture object, size and format into its owning
// texture master, which is what the renderer binds. Palette-file textures do not use it.
#pragma once

#include <cstdint>

#include "foundation/HeapManager.h"
#include "gx/GX.h"
#include "materials/ImageLoader.h"

class TEXTUREMASTER;

// Render-target kinds (the render-to-texture master's Type).
enum RENDERTOTEXTURETYPE
{
    RENDERTOTEXTURETYPE_COLOR = 0,
    RENDERTOTEXTURETYPE_SHADOWMAP = 1,
    RENDERTOTEXTURETYPE_HDR = 2,
    RENDERTOTEXTURETYPE_SHADOWMAPGAUS = 3,
    RENDERTOTEXTURETYPE_CUBEMAP = 4,
    RENDERTOTEXTURETYPE_SHADOWMAPCUBE = 5,
    RENDERTOTEXTURETYPE_VERTEXONE = 6,
    RENDERTOTEXTURETYPE_LINEALTEXTURE = 7,
    RENDERTOTEXTURETYPE_LINEALTEXTUREALPHA = 8,
    RENDERTOTEXTURETYPE_LEA8R8G8B8 = 9,
    RENDERTOTEXTURETYPE_SINGLEFLOAT = 10,
    RENDERTOTEXTURETYPE_CUBEMAPSINGLEFLOAT = 11,
    // Not a render target.
    RENDERTOTEXTURETYPE_NONE = 12
};

enum RTTANTIALISING
{
    RTTANTIALISING_DEFAULT = 0,
    RTTANTIALISING_NONE = 1
};

class TEXTUREBASE
{
    KORVAN_HEAP_ROOT(TEXTUREBASE)

public:
    static constexpr uint32_t FLAG_RENDERTARGETDIRTY = 1u << 0;
    static constexpr uint32_t FLAG_CUBEMAP = 1u << 1;
    static constexpr uint32_t FLAG_FLOAT = 1u << 2;

    TEXTUREBASE() = default;
    TEXTUREBASE(const TEXTUREBASE&) = delete;
    TEXTUREBASE& operator=(const TEXTUREBASE&) = delete;
    // Frees the texels.
    virtual ~TEXTUREBASE();

    // A render target of that size and kind (mipmaps and antialiasing are not used). False without an owner,
    // when the texels cannot be allocated, and when the size exceeds the frame buffer (logged; the texture
    // then has no size).
    bool PLATFORMCreateRenderToTexture(int width, int height, RENDERTOTEXTURETYPE type, int mipmaps,
                                       RTTANTIALISING antialiasing);
    void ClearRenderToTexture();
    bool PLATFORMStartRenderToTexture(bool clear);
    // Copies the embedded frame buffer into the texels (clearing it); false without an owner.
    bool PLATFORMEndRenderToTexture();
    void PLATFORMDestroyTexture(bool force);
    // Tiles the image into GX RGBA8 (IA8 for luminance-alpha images; other formats are converted to ARGB
    // first) and binds it in the owner; mipmaps and compression are not used.
    bool PLATFORMLoadFromImage(IMAGELOADER* image, int mipmaps, bool compress);
    // Loads the picture file at `path` through `image` (IMAGELOADER::Load) and tiles its rows into GX RGBA8 as
    // the decoder makes them, band after band, without the image holding them: the texture PLATFORMLoadFromImage
    // makes of a picture decoded to L8 or R8G8B8, bound in the owner; false without an owner and when the
    // picture does not load (the image's messages).
    bool PLATFORMLoadFromFile(IMAGELOADER* image, const char* path);
    // Binds the same texels in another format into texture map `stage`.
    bool LoadAs(GXTexFmt format, unsigned int stage);

    // The video mode whose frame buffer bounds render targets while no renderer has one (NTSC 480 by default).
    static void SetRenderMode(const GXRenderModeObj* mode) { s_renderMode = mode; }

    void SetOwner(TEXTUREMASTER* owner) { m_owner = owner; }
    TEXTUREMASTER* GetOwner() const { return m_owner; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool IsCubeMap() const { return (m_flags & FLAG_CUBEMAP) != 0; }
    uint32_t GetFlags() const { return m_flags; }
    RENDERTOTEXTURETYPE GetTargetType() const { return m_targetType; }
    uint8_t* GetTexels() const { return m_texels; }
    uint32_t GetTexelBytes() const { return m_texelBytes; }

private:
    // Frees the texels (from the class heap).
    void FreeTexels();
    // m_texelBytes of 32-byte aligned texels from the class heap; false (nothing kept) when that fails.
    bool AllocateTexels(uint32_t bytes);
    // Binds the texels, tiled in `format`, in the owner's texture object.
    void BindTexels(uint32_t width, uint32_t height, uint32_t format);

    static const GXRenderModeObj* s_renderMode;

    RENDERTOTEXTURETYPE m_targetType = RENDERTOTEXTURETYPE_NONE;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_flags = 0;
    uint8_t* m_texels = nullptr;
    uint32_t m_texelBytes = 0;
    TEXTUREMASTER* m_owner = nullptr;
};

TEXTUREBASE* TEXTUREBASECreate();
extern TEXTUREBASE* (*TEXTUREBASECreator)();

// GX 4 x 4 tiles from rows of width pixels of bytesPerPixel: RGBA8 tiles (AR pairs, then GB pairs) from ARGB
// pixels (4), RGB pixels (3, opaque) and grey pixels (1, opaque, the grey as red, green and blue); IA8 tiles
// from luminance-alpha pixels (2). Texels of the last tiles outside the image are not written.
void SwizzleTexture(const unsigned char* source, unsigned char* target, unsigned long width, unsigned long height,
                    unsigned long bytesPerPixel);

// A row receiver (IMAGELOADER::Load with rows) that tiles each band of a picture's L8 or R8G8B8 rows into GX
// RGBA8 texels as it comes, while the band is in the cache; the texels are wherever TexelsFor puts them.
class IMAGETILER : public IMAGEROWS
{
public:
    bool BeginRows(unsigned int width, unsigned int height, IMAGELOADER::FORMAT format) override;
    void TakeRows(unsigned int first, unsigned int count, const uint8_t* rows) override;

protected:
    // Room for `bytes` of texels, or null to refuse the picture.
    virtual uint8_t* TexelsFor(unsigned int width, unsigned int height, uint32_t bytes) = 0;

private:
    uint8_t* m_texels = nullptr;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    unsigned int m_bytesPerPixel = 0;
};
