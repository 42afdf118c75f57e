// IMAGELOADER, the CPU-side image: decodes JPEG files (libjpeg), is allocated and filled by code, and converts
// formats, resizes (point-sampled and bilinear), halves and block-compresses (DXT1, DXT5). An image is flat, a
// volume (slices one after another) or a cube map (six square faces one after another).
#pragma once

#include <cstdint>

class IMAGEROWS;

class IMAGELOADER
{
public:
    enum FILEFORMAT
    {
        FILEFORMAT_NONE = 0,
        FILEFORMAT_JPEG = 1,
        FILEFORMAT_PNG = 2,
        FILEFORMAT_TGA = 3
    };
    // Pixel formats (bits per pixel, components, one pixel in memory).
    enum FORMAT
    {
        FORMAT_NONE = 0,      // 0, 0
        FORMAT_PALETTE4 = 1,  // 4, 0: two palette indices a byte, the high nibble first
        FORMAT_PALETTE8 = 2,  // 8, 1: palette index
        FORMAT_L8 = 3,        // 8, 1: luminance
        FORMAT_L8A8 = 4,      // 16, 2: luminance, alpha
        FORMAT_R8G8B8 = 5,    // 24, 3: red, green, blue
        FORMAT_A8R8G8B8 = 6,  // 32, 4: alpha, red, green, blue
        FORMAT_DXT1 = 7,      // 8 bytes per 4 x 4 block
        FORMAT_DXT5 = 8       // 16 bytes per 4 x 4 block
    };
    enum KIND
    {
        KIND_NONE = 0,
        KIND_FLAT = 1,
        KIND_VOLUME = 2,
        KIND_CUBEMAP = 3
    };
    // One palette entry.
    struct RGBQUAD
    {
        uint8_t red, green, blue, alpha;
    };

    IMAGELOADER() = default;
    IMAGELOADER(const IMAGELOADER&) = delete;
    IMAGELOADER& operator=(const IMAGELOADER&) = delete;
    // Frees pixels and palette.
    virtual ~IMAGELOADER();

    virtual bool Resize(unsigned int width, unsigned int height, unsigned int depth);
    virtual bool ResizeFilter(unsigned int width, unsigned int height, unsigned int depth);
    virtual bool ConvertFormat(FORMAT format);
    virtual bool Downsample2X();
    // malloc of the size.
    virtual void* AllocateMemory(unsigned int size);

    static unsigned int GetFormatBPP(FORMAT format);
    static unsigned int GetFormatComponents(FORMAT format);
    static unsigned int GetImageSize(unsigned int width, unsigned int height, unsigned int depth, FORMAT format);

    // A flat image of that size and format, contents not initialised; false when the memory is not there.
    bool Allocate(unsigned int width, unsigned int height, FORMAT format);
    void Reset();
    // A content file (".jpg" decoded; ".png" and ".tga" recognised and refused). With `rows`, the decoded rows
    // go to it as they are made and the image keeps its size and format but no pixels.
    bool Load(const char* path, IMAGEROWS* rows = nullptr);
    bool LoadFromMemory(FILEFORMAT fileFormat, void* data, unsigned int size, IMAGEROWS* rows = nullptr);
    // Decodes a JPEG in memory: grey as L8, colour as R8G8B8. A damaged file logs and gives no image.
    bool LoadJPG(void* data, unsigned int size, IMAGEROWS* rows = nullptr);

    // Per-slice workers: source rows at `pitch`, target rows packed.
    bool ConvertFormatBuffer(unsigned int width, unsigned int height, unsigned int pitch, unsigned int components,
                             FORMAT format, const uint8_t* source, FORMAT target, uint8_t* destination,
                             const RGBQUAD* palette);
    static void ResizeBuffer(const uint8_t* source, unsigned int sourceWidth, unsigned int sourceHeight,
                             uint8_t* target, unsigned int targetWidth, unsigned int targetHeight,
                             unsigned int components);
    static void ResizeFilterBuffer(const uint8_t* source, unsigned int sourceWidth, unsigned int sourceHeight,
                                   uint8_t* target, unsigned int targetWidth, unsigned int targetHeight,
                                   unsigned int components);
    // Target pitch 0: half the source pitch.
    static bool Downsample2XBuffer(const uint8_t* source, unsigned int width, unsigned int height,
                                   unsigned int pitch, unsigned int bytesPerPixel, FORMAT format, uint8_t* target,
                                   unsigned int targetPitch);
    // Pixels of 4 bytes: bytes 0 to 2 the colour, byte 3 the alpha.
    static void CompressDXT1Buffer(unsigned int width, unsigned int height, const uint8_t* source, uint8_t* out);
    static void CompressDXT5Buffer(unsigned int width, unsigned int height, const uint8_t* source, uint8_t* out);

    unsigned int GetWidth() const { return m_width; }
    unsigned int GetHeight() const { return m_height; }
    unsigned int GetDepth() const { return m_depth; }
    unsigned int GetBPP() const { return m_bpp; }
    unsigned int GetComponents() const { return m_components; }
    unsigned int GetPitch() const { return m_pitch; }
    unsigned int GetFileSize() const { return m_fileSize; }
    uint8_t* GetPixels() const { return m_pixels; }
    FILEFORMAT GetFileFormat() const { return m_fileFormat; }
    FORMAT GetFormat() const { return m_format; }
    int GetKind() const { return m_kind; }
    RGBQUAD* GetPalette() const { return m_palette; }
    // Takes a palette allocated with malloc (freed with the image).
    void SetPalette(RGBQUAD* palette);

private:
    void SetFormat(FORMAT format);
    // Resize (point-sampled) or ResizeFilter (bilinear).
    bool ResizeTo(unsigned int width, unsigned int height, unsigned int depth, bool filter);
    void FreeMemory();
    // Faces (cube map), slices (volume) or 1.
    unsigned int PlaneCount() const;

    unsigned int m_width = 0;
    unsigned int m_height = 0;
    unsigned int m_depth = 0;
    unsigned int m_bpp = 0;
    unsigned int m_components = 0;
    unsigned int m_pitch = 0;
    unsigned int m_fileSize = 0;
    uint8_t* m_pixels = nullptr;
    FILEFORMAT m_fileFormat = FILEFORMAT_NONE;
    FORMAT m_format = FORMAT_NONE;
    int m_kind = KIND_NONE;
    RGBQUAD* m_palette = nullptr;
    uint8_t m_flag = 0;
};

// Takes the rows of a picture as its decoder makes them, in place of the image holding them: bands of whole
// rows, packed (width times the format's components bytes a row), top to bottom, each band a multiple of four
// rows but the last. A picture that fails after BeginRows leaves what the receiver was given incomplete.
class IMAGEROWS
{
public:
    virtual ~IMAGEROWS() = default;
    // Before the first row: the picture's size and format (L8 or R8G8B8); false refuses the picture.
    virtual bool BeginRows(unsigned int width, unsigned int height, IMAGELOADER::FORMAT format) = 0;
    // `count` rows from row `first` on.
    virtual void TakeRows(unsigned int first, unsigned int count, const uint8_t* rows) = 0;
};

IMAGELOADER* IMAGELOADERCreate();
extern IMAGELOADER* (*IMAGELOADERCreator)();
