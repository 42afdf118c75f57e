// The film frame output: lookup tables once a clip, then per frame three plane textures and one quad drawn
// through four TEV stages and two indirect stages.
#include "media/VideoCriTexture.h"

#include <cstring>
#include <new>

#include "foundation/Log.h"
#include "mtx/MTX.h"
#include "os/OS.h"

namespace
{
// Red in the red channel, blue in the blue one, green in the alpha channel: stages 0 to 2 sum
// reg0 + Cb * kcolor0 + Cr * kcolor1, then double it plus Y * kcolor3; stage 3 moves alpha to green.
constexpr GXColorS10 reg0color = {-111, 0, -137, 68};
constexpr GXColor kcolor0 = {0, 0, 255, 50};
constexpr GXColor kcolor1 = {204, 0, 0, 104};
constexpr GXColor kcolor2 = {255, 0, 255, 255};
constexpr GXColor kcolor3 = {149, 0, 149, 149};
// Table offsets are in 8-texel groups along s and in rows along t.
constexpr float indMtx[2][3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.0625f, 0.0f}};
// The matrix is multiplied by 2^4: 0.5 * 16 moves s by 8 texels per table unit, and 0.0625 * 16
// moves t by one row.
constexpr int8_t IND_SCALE_EXP = 4;

uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// Zero stays zero, which BuildTable takes as "no table needed".
uint32_t PowerOfTwoAtLeast(uint32_t value)
{
    uint32_t power = 1;
    while (power < value)
        power <<= 1;
    return value == 0 ? 0 : power;
}

void InitPointSampled(GXTexObj* object, void* texels, uint32_t width, uint32_t height, GXTexFmt format,
                      GXTexWrapMode wrap)
{
    GXInitTexObj(object, texels, static_cast<uint16_t>(width), static_cast<uint16_t>(height), format, wrap,
                 wrap, GX_FALSE);
    // Nearest sampling is required: mixing neighbouring table entries would give meaningless
    // offsets, and neighbouring texels of an untiled plane are not neighbours in the picture.
    GXInitTexObjLOD(object, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

// A 2 x 4 matrix scaling s and t.
void ScaleMatrix(Mtx m, float s, float t)
{
    PSMTXIdentity(m);
    m[0][0] = s;
    m[1][1] = t;
}
} // namespace

CriSmpMvTextureOutputYUVWii* CriSmpMvTextureOutputYUVWii::Create(CriHeap heap)
{
    void* block =
        CriAllocator::Allocate(heap, sizeof(CriSmpMvTextureOutputYUVWii), "CriSmpMvTextureOutputYUVWii");
    return block ? new (block) CriSmpMvTextureOutputYUVWii(heap) : nullptr;
}

void CriSmpMvTextureOutputYUVWii::Destroy()
{
    // The tables are freed while m_heap is still set. The heap handle is then copied to a local,
    // because the block holding the member goes back to that same heap.
    DestroyTexture();
    CriHeap heap = m_heap;
    m_heap = nullptr;
    this->~CriSmpMvTextureOutputYUVWii();
    CriAllocator::Free(heap, this);
}

uint32_t CriSmpMvTextureOutputYUVWii::LumaTableWidth(uint32_t width)
{
    // One entry serves 8 texels: a 640 wide clip needs 80 entries, rounded up to 128. The power of
    // two is needed because the table is sampled with GX_REPEAT.
    return PowerOfTwoAtLeast(RoundUp(width / 8, 4));
}

uint32_t CriSmpMvTextureOutputYUVWii::ChromaTableWidth(uint32_t width)
{
    return PowerOfTwoAtLeast(RoundUp(width / 16, 4));
}

bool CriSmpMvTextureOutputYUVWii::CreateTexture(uint32_t width, uint32_t height)
{
    // Refused before the size is stored, so an earlier clip's size and tables stay in use.
    if (width > MAX_WIDTH)
    {
        LOG::e("%s> a clip %u pixels wide is wider than %u", "CreateTexture", width, MAX_WIDTH);
        return false;
    }
    m_width = width;
    m_height = height;
    return DoDeSwizzlers();
}

// Computes where GX must look to read a row-by-row plane as an I8 texture, whose 32-byte tiles
// hold 4 rows of 8 texels. Four plane rows fill exactly one row of tiles, so the same few table
// rows serve the whole height.
void CriSmpMvTextureOutputYUVWii::fill_offset_buffer(uint8_t* scratch, uint32_t planeWidth,
                                                     uint32_t tableWidth)
{
    const uint32_t groups = planeWidth / 8;
    for (uint32_t r = 0; r < TABLE_ROWS; ++r)
        for (uint32_t c = 0; c < groups; ++c)
        {
            // n counts 8-byte groups from the start of the plane; as a texture, that group lies in
            // tile n / 4, row n % 4. With 80 groups, r = 1 and c = 5 give n = 85: tile 21, row 1,
            // so the entry is 21 - 5 + 128 = 144 and 1 - 1 + 128 = 128.
            const uint32_t n = r * groups + c;
            uint8_t* entry = scratch + (r * tableWidth + c) * 2;
            // The 128 makes the signed offset fit a byte and is taken off again by the GX_ITB_STU
            // bias in DrawTexture. The s offset grows to about three quarters of the group count,
            // so it limits the plane width.
            entry[0] = static_cast<uint8_t>(int(n / 4) - int(c) + 128);
            entry[1] = static_cast<uint8_t>(int(n % 4) - int(r) + 128);
        }
}

void CriSmpMvTextureOutputYUVWii::swizzle_offsets(uint8_t* table, const uint8_t* scratch, uint32_t tableWidth,
                                                  uint32_t rows, uint32_t bytesPerTexel)
{
    const uint32_t tilesPerRow = (tableWidth + 3) / 4;
    const uint32_t tileBytes = 16 * bytesPerTexel;
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < tableWidth; ++x)
        {
            // Texels are stored in 4 x 4 tiles, row by row inside a tile. With 2 bytes a texel and
            // a width of 128, x = 5, y = 1 goes to tile 1 (byte 32) plus (4 + 1) * 2, byte 42.
            uint8_t* out =
                table + ((y / 4) * tilesPerRow + x / 4) * tileBytes + ((y % 4) * 4 + x % 4) * bytesPerTexel;
            std::memcpy(out, scratch + (y * tableWidth + x) * bytesPerTexel, bytesPerTexel);
        }
}

bool CriSmpMvTextureOutputYUVWii::BuildTable(uint32_t planeWidth, uint32_t tableWidth, const char* name,
                                             uint8_t** table, uint32_t* size, GXTexObj* object)
{
    *size = RoundUp(tableWidth * 8, 128);
    // A plane under 8 texels wide has no groups. This counts as success with the table left null,
    // and DrawTexture then draws nothing.
    if (*size == 0)
        return true;
    *table = static_cast<uint8_t*>(criHeap_AllocFix(m_heap, *size, name, 32));
    if (!*table)
    {
        LOG::e("%s> no room for %s", "DoDeSwizzlers", name);
        return false;
    }
    // Holds the table in plain row order before tiling, tableWidth * TABLE_ROWS * 2 bytes, so
    // SCRATCH_BYTES has to grow with the widest clip allowed. Columns past the last group stay
    // zero and are not sampled.
    uint8_t scratch[SCRATCH_BYTES] = {};
    std::memset(*table, 0, *size);
    fill_offset_buffer(scratch, planeWidth, tableWidth);
    swizzle_offsets(*table, scratch, tableWidth, TABLE_ROWS, 2);
    // The GPU reads main memory, not the CPU cache, so the finished table must be written back
    // before it is drawn with.
    DCFlushRange(*table, *size);
    InitPointSampled(object, *table, tableWidth, TABLE_ROWS, GX_TF_IA8, GX_REPEAT);
    return true;
}

bool CriSmpMvTextureOutputYUVWii::DoDeSwizzlers()
{
    // Frees the previous clip's tables first, so CreateTexture can be called again. If the second
    // table fails, the first stays allocated until the next DestroyTexture.
    DestroyTexture();
    m_lumaTableWidth = LumaTableWidth(m_width);
    m_chromaTableWidth = ChromaTableWidth(m_width);
    return BuildTable(m_width, m_lumaTableWidth, "CriSmpMvTextureOutput:texYDeSwizzbuf", &m_lumaTable,
                      &m_lumaTableSize, &m_lumaTableObject) &&
           BuildTable(m_width / 2, m_chromaTableWidth, "CriSmpMvTextureOutput:texUVDeSwizzbuf",
                      &m_chromaTable, &m_chromaTableSize, &m_chromaTableObject);
}

void CriSmpMvTextureOutputYUVWii::DestroyTexture()
{
    if (m_lumaTable)
        criHeap_Free(m_heap, m_lumaTable);
    if (m_chromaTable)
        criHeap_Free(m_heap, m_chromaTable);
    // Null pointers make a second call harmless and keep DrawTexture from using freed tables.
    m_lumaTable = nullptr;
    m_chromaTable = nullptr;
}

void CriSmpMvTextureOutputYUVWii::BindTextures(CriMvYuvBuffers& yuv)
{
    DCFlushRange(yuv.y.imagebuf, yuv.y.bufsize);
    DCFlushRange(yuv.u.imagebuf, yuv.u.bufsize);
    DCFlushRange(yuv.v.imagebuf, yuv.v.bufsize);
    // The planes are declared as tiled I8 although their rows are stored in plain order; the
    // indirect offsets correct this. The texture objects keep addresses, not copies, so the
    // buffers must stay unchanged until the GPU has drawn the quad.
    InitPointSampled(&m_lumaObject, yuv.y.imagebuf, m_width, m_height, GX_TF_I8, GX_CLAMP);
    InitPointSampled(&m_cbObject, yuv.u.imagebuf, m_width / 2, m_height / 2, GX_TF_I8, GX_CLAMP);
    InitPointSampled(&m_crObject, yuv.v.imagebuf, m_width / 2, m_height / 2, GX_TF_I8, GX_CLAMP);
}

void CriSmpMvTextureOutputYUVWii::SetCamera(int crop)
{
    Mtx44 projection;
    // One unit is one pixel, with y running down from the top. A height of 480 with crop 40 gives
    // 400 rows; 360 with crop -60 gives 480.
    C_MTXOrtho(projection, 0.0f, float(m_height) - 2.0f * float(crop), 0.0f, float(m_width), 0.0f, 10000.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
}

void CriSmpMvTextureOutputYUVWii::DrawTexture(CriMvYuvBuffers& yuv, unsigned int top, int crop)
{
    // Missing tables also mean zero table widths, so this check protects the divisions below as
    // well as the texture loads.
    if (uint16_t(m_width) == 0 || uint16_t(m_height) == 0 || !m_lumaTable || !m_chromaTable)
        return;
    SetCamera(crop);
    BindTextures(yuv);

    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX1, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX1, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(0);
    GXSetNumTexGens(4);
    GXSetNumTevStages(4);
    GXSetNumIndStages(2);

    GXLoadTexObj(&m_lumaObject, GX_TEXMAP0);
    GXLoadTexObj(&m_lumaTableObject, GX_TEXMAP1);
    GXLoadTexObj(&m_chromaTableObject, GX_TEXMAP2);
    GXLoadTexObj(&m_crObject, GX_TEXMAP3);
    GXLoadTexObj(&m_cbObject, GX_TEXMAP4);

    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD1, GX_TEXMAP1);
    GXSetIndTexOrder(GX_INDTEXSTAGE1, GX_TEXCOORD2, GX_TEXMAP2);
    GXSetIndTexMtx(GX_ITM_0, indMtx, IND_SCALE_EXP);

    Mtx id_texmtx, yswiz_texmtx, crcbswiz_texmtx;
    PSMTXIdentity(id_texmtx);
    // s = 1 must land at the end of the used columns, 80 / 128 = 0.625 for a 640 wide clip. t = 1
    // becomes height / 4, so the table repeats every four rows.
    ScaleMatrix(yswiz_texmtx, float(m_width / 8) / float(m_lumaTableWidth), float(m_height) / 4.0f);
    ScaleMatrix(crcbswiz_texmtx, float(m_width / 16) / float(m_chromaTableWidth),
                float(m_height) * 0.5f / 4.0f);
    GXLoadTexMtxImm(id_texmtx, GX_TEXMTX0, GX_MTX2x4);
    GXLoadTexMtxImm(yswiz_texmtx, GX_TEXMTX1, GX_MTX2x4);
    GXLoadTexMtxImm(crcbswiz_texmtx, GX_TEXMTX2, GX_MTX2x4);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX1, GX_FALSE, GX_PTIDENTITY);
    GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX2, GX_FALSE, GX_PTIDENTITY);
    // Carries the same values as TEXCOORD0 but must be separate: GX scales a coordinate by the
    // size of its texture, and the Y plane is twice the size of the chroma planes.
    GXSetTexCoordGen2(GX_TEXCOORD3, GX_TG_MTX2x4, GX_TG_TEX1, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);

    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetTevColorS10(GX_TEVREG0, reg0color);
    GXSetTevKColor(GX_KCOLOR0, kcolor0);
    GXSetTevKColor(GX_KCOLOR1, kcolor1);
    GXSetTevKColor(GX_KCOLOR2, kcolor2);
    GXSetTevKColor(GX_KCOLOR3, kcolor3);
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);

    struct Stage
    {
        GXTexCoordID coord;
        uint32_t map;
        GXIndTexStageID indirect;
        GXTevKColorSel konst;
        GXTevKAlphaSel konstAlpha;
    };
    const Stage planes[3] = {
        {GX_TEXCOORD0, GX_TEXMAP4, GX_INDTEXSTAGE1, GX_TEV_KCSEL_K0, GX_TEV_KASEL_K0_A}, // Cb
        {GX_TEXCOORD0, GX_TEXMAP3, GX_INDTEXSTAGE1, GX_TEV_KCSEL_K1, GX_TEV_KASEL_K1_A}, // Cr
        {GX_TEXCOORD3, GX_TEXMAP0, GX_INDTEXSTAGE0, GX_TEV_KCSEL_K3, GX_TEV_KASEL_K3_A}, // Y
    };
    for (int s = 0; s < 3; ++s)
    {
        const auto stage = static_cast<GXTevStageID>(s);
        GXSetTevOrder(stage, planes[s].coord, planes[s].map, GX_COLOR_NULL);
        // Adds the table's offset to the plane coordinate in whole groups and rows, so the
        // position inside the group of 8 is kept.
        GXSetTevIndirect(stage, planes[s].indirect, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF,
                         GX_FALSE, GX_FALSE, GX_ITBA_OFF);
        GXSetTevKColorSel(stage, planes[s].konst);
        GXSetTevKAlphaSel(stage, planes[s].konstAlpha);
        GXSetTevSwapMode(stage, GX_TEV_SWAP0, GX_TEV_SWAP0);
        const bool luma = s == 2;
        // Computes d + b * c. For Y = 16 and Cb = Cr = 128, red is about -111 + 102 + 9 = 0. The
        // first two stages must not clamp, since their sums go below zero.
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, s == 0 ? GX_CC_C0 : GX_CC_CPREV);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, luma ? GX_CS_SCALE_2 : GX_CS_SCALE_1,
                        luma ? GX_TRUE : GX_FALSE, GX_TEVPREV);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, s == 0 ? GX_CA_A0 : GX_CA_APREV);
        // Green subtracts both chroma terms: 68 - 25 - 52 + 9 = 0 for the same black. I8 texels
        // repeat their value in alpha, so the plane can be read there too.
        GXSetTevAlphaOp(stage, luma ? GX_TEV_ADD : GX_TEV_SUB, GX_TB_ZERO,
                        luma ? GX_CS_SCALE_2 : GX_CS_SCALE_1, luma ? GX_TRUE : GX_FALSE, GX_TEVPREV);
    }
    GXSetTevOrder(GX_TEVSTAGE3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevDirect(GX_TEVSTAGE3);
    GXSetTevKColorSel(GX_TEVSTAGE3, GX_TEV_KCSEL_K2);
    GXSetTevKAlphaSel(GX_TEVSTAGE3, GX_TEV_KASEL_K2_A);
    GXSetTevSwapMode(GX_TEVSTAGE3, GX_TEV_SWAP0, GX_TEV_SWAP0);
    // kcolor2 picks per channel: 255 takes the colour result for red and blue, 0 takes the alpha
    // result for green. These inputs are 8 bits wide, hence the clamp in stage 2.
    GXSetTevColorIn(GX_TEVSTAGE3, GX_CC_APREV, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    // Both inputs are 255, so the frame is written opaque.
    GXSetTevAlphaIn(GX_TEVSTAGE3, GX_CA_ZERO, GX_CA_KONST, GX_CA_KONST, GX_CA_ZERO);
    GXSetTevAlphaOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);

    // A positive crop cuts rows off the frame; a negative one is a band of the target above and below the
    // frame, left as it is (a lower clip drawn centred at its own height).
    const int cut = crop > 0 ? crop : 0;
    const int band = crop < 0 ? -crop : 0;
    // Height 480, top 0 and crop 40 give t = 40 / 480, so rows 40 to 440 fill y 0 to 400,
    // unscaled.
    const float t = (float(top) + float(cut)) / float(m_height);
    const auto x1 = static_cast<int16_t>(m_width);
    const auto y0 = static_cast<int16_t>(int(top) + band);
    // With height 360, top 0 and crop -60 the quad spans y 60 to 420 of the 480 rows set by
    // SetCamera.
    const auto y1 = static_cast<int16_t>(int(m_height) - int(top) - 2 * cut + band);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const int16_t xs[4] = {0, x1, x1, 0}, ys[4] = {y0, y0, y1, y1};
    const float ss[4] = {0.0f, 1.0f, 1.0f, 0.0f}, ts[4] = {t, t, 1.0f - t, 1.0f - t};
    for (int v = 0; v < 4; ++v)
    {
        // The order must match the vertex description: position, TEX0, TEX1.
        GXPosition3s16(xs[v], ys[v], 0);
        GXTexCoord2f32(ss[v], ts[v]);
        GXTexCoord2f32(ss[v], ts[v]);
    }
    GXEnd();

    // Later draws would otherwise have their textures shifted by the film tables. The other state
    // set here, such as the projection and four TEV stages, is left in place.
    GXSetNumIndStages(0);
    GXSetTevDirect(GX_TEVSTAGE0);
    GXSetTevDirect(GX_TEVSTAGE1);
    GXSetTevDirect(GX_TEVSTAGE2);
}
