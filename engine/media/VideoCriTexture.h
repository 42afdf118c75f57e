// The film frame output: CriSmpMvTextureOutputYUVWii draws a frame of the movie kit (three linear 8-bit
// planes, Cb and Cr at half width and height) as one quad into the bound render target, converting YCbCr to
// RGB on the GX. GX textures are tiled, so each plane is sampled as an I8 texture through an indirect stage
// whose small IA8 lookup table gives, for every tiled texel, how far its linear texel lies from it.
#pragma once

#include <cstdint>

#include "gx/GX.h"
#include "moviekit/MovieKit.h"

class CriSmpMvTextureOutputYUVWii
{
public:
    // The lookup tables are built in a scratch table of this many bytes: a table is at most 256 texels
    // wide (4 rows of 2 bytes a texel), so clips are at most 2,048 pixels wide.
    static constexpr uint32_t SCRATCH_BYTES = 2048;
    static constexpr uint32_t TABLE_ROWS = 4;
    static constexpr uint32_t MAX_WIDTH = 2048;

    // Null when the heap is full.
    static CriSmpMvTextureOutputYUVWii* Create(CriHeap heap);
    // Frees the tables and the object.
    void Destroy();
    // Stores the frame size and builds the lookup tables; false (logged) for a clip wider than MAX_WIDTH or
    // a heap without room for the tables.
    bool CreateTexture(uint32_t width, uint32_t height);
    void BindTextures(CriMvYuvBuffers& yuv);
    void DestroyTexture();
    void ReleaseTextureYuvBuffers() {}
    // Draws the frame: `crop` rows cut at the top and at the bottom, the rest stretched over the target (a
    // negative crop: the frame drawn centred at its own height, the target's rows above and below untouched).
    void DrawTexture(CriMvYuvBuffers& yuv, unsigned int top, int crop);
    void SetCamera(int crop);

    // The table builders. fill_offset_buffer writes entry (r, c) of the table `tableWidth` texels wide, for
    // rows 0..3 and the plane's 8-texel groups c: the offsets (biased by 128) of group c of linear row r from
    // the texel the tiled layout stores it at. swizzle_offsets turns that linear table into the IA8 tiled
    // layout (tiles of 4 x 4 texels, `bytesPerTexel` 2).
    static void fill_offset_buffer(uint8_t* scratch, uint32_t planeWidth, uint32_t tableWidth);
    static void swizzle_offsets(uint8_t* table, const uint8_t* scratch, uint32_t tableWidth, uint32_t rows,
                                uint32_t bytesPerTexel);
    // The table widths for a frame width: w / 8 (luma) or w / 16 (chroma) raised to a multiple of 4, then
    // to a power of two.
    static uint32_t LumaTableWidth(uint32_t width);
    static uint32_t ChromaTableWidth(uint32_t width);

    uint32_t GetLumaTableWidth() const { return m_lumaTableWidth; }
    uint32_t GetChromaTableWidth() const { return m_chromaTableWidth; }
    uint32_t GetLumaTableSize() const { return m_lumaTableSize; }
    uint32_t GetChromaTableSize() const { return m_chromaTableSize; }
    const uint8_t* GetLumaTable() const { return m_lumaTable; }
    const uint8_t* GetChromaTable() const { return m_chromaTable; }

private:
    explicit CriSmpMvTextureOutputYUVWii(CriHeap heap) : m_heap(heap) {}
    bool DoDeSwizzlers();
    // Builds one table of `tableWidth` texels for a plane `planeWidth` texels wide into `*table`.
    bool BuildTable(uint32_t planeWidth, uint32_t tableWidth, const char* name, uint8_t** table,
                    uint32_t* size, GXTexObj* object);

    CriHeap m_heap;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_lumaTableWidth = 0;
    uint32_t m_lumaTableHeight = TABLE_ROWS;
    uint32_t m_chromaTableWidth = 0;
    uint32_t m_chromaTableHeight = TABLE_ROWS;
    uint32_t m_lumaTableSize = 0;
    uint32_t m_chromaTableSize = 0;
    uint8_t* m_lumaTable = nullptr;
    uint8_t* m_chromaTable = nullptr;
    GXTexObj m_lumaObject = {};
    GXTexObj m_cbObject = {};
    GXTexObj m_crObject = {};
    GXTexObj m_lumaTableObject = {};
    GXTexObj m_chromaTableObject = {};
};
