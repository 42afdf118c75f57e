// The software GX's display-list reader (GXCallDisplayList) over any bytes. The first byte picks the vertex
// descriptor (direct or 8/16-bit indexed positions, colours, normals, a textured stage, lighting, culling);
// the rest is the list. Every array holds an entry for each 16-bit index, so that any index stays inside
// the data, and the scissor keeps the drawing to a small corner of the frame buffer. The list is drawn twice:
// on one thread, then on two (where its primitives are recorded and set up in batches) with the host giving the
// arrays half their entries, so that indices past them fail their draws.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gx/GXHost.h"
#include "host/HostLog.h"
#include "mtx/MTX.h"

namespace
{
constexpr size_t ENTRIES = 65536;

struct Arrays
{
    std::vector<uint8_t> m_fifo = std::vector<uint8_t>(0x10000);
    std::vector<float> m_positions = std::vector<float>(ENTRIES * 3);
    std::vector<float> m_normals = std::vector<float>(ENTRIES * 3);
    std::vector<float> m_texCoords = std::vector<float>(ENTRIES * 2);
    std::vector<uint8_t> m_colors = std::vector<uint8_t>(ENTRIES * 4);
    std::vector<uint8_t> m_texels; // 8 x 8 RGBA8
    std::vector<uint8_t> m_list;   // the list, 32-byte aligned and padded
    GXTexObj m_texture;

    Arrays()
    {
        uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        auto unit = [&] { return static_cast<float>(next() >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f; };
        for (float& value : m_positions)
            value = unit() * 2.0f;
        for (float& value : m_normals)
            value = unit();
        for (float& value : m_texCoords)
            value = unit() * 3.0f;
        for (uint8_t& value : m_colors)
            value = static_cast<uint8_t>(next() >> 24);
        m_texels.resize(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_FALSE, 0));
        for (uint8_t& value : m_texels)
            value = static_cast<uint8_t>(next() >> 24);
    }
};

Arrays& A()
{
    static Arrays arrays;
    return arrays;
}

void Quiet(HostLogLevel, const char*) {}

// The descriptor and state picked by `setup`, drawn on `threads`; with `bounded` the host gives each array's
// size as half its entries.
void SetUp(uint8_t setup, int threads, bool bounded)
{
    Arrays& arrays = A();
    GXInit(arrays.m_fifo.data(), static_cast<uint32_t>(arrays.m_fifo.size()));
    HostGXSetThreadCount(threads);
    auto bound = [bounded](GXAttr attribute, size_t entryBytes)
    {
        if (bounded)
            HostGXSetArraySize(attribute, static_cast<uint32_t>(ENTRIES / 2 * entryBytes));
    };
    Mtx44 perspective;
    C_MTXPerspective(perspective, 60.0f, 4.0f / 3.0f, 0.1f, 100.0f);
    GXSetProjection(perspective, GX_PERSPECTIVE);
    Mtx view;
    PSMTXIdentity(view);
    view[2][3] = -3.0f;
    GXLoadPosMtxImm(view, GX_PNMTX0);
    GXLoadNrmMtxImm(view, GX_PNMTX0);
    GXSetViewport(0, 0, 64, 48, 0, 1);
    GXSetScissor(0, 0, 64, 48);
    GXSetCullMode((setup & 0x80) ? GX_CULL_BACK : GX_CULL_NONE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);

    GXClearVtxDesc();
    static const GXAttrType POSITION_TYPES[4] = {GX_DIRECT, GX_INDEX8, GX_INDEX16, GX_INDEX16};
    GXSetVtxDesc(GX_VA_POS, POSITION_TYPES[setup & 3]);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, (setup & 3) == 3 ? GX_S16 : GX_F32, (setup & 3) == 3 ? 8 : 0);
    GXSetArray(GX_VA_POS, arrays.m_positions.data(), (setup & 3) == 3 ? 6 : 12);
    bound(GX_VA_POS, (setup & 3) == 3 ? 6 : 12);
    if (setup & 0x04)
    {
        GXSetVtxDesc(GX_VA_CLR0, (setup & 0x08) ? GX_INDEX16 : GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetArray(GX_VA_CLR0, arrays.m_colors.data(), 4);
        bound(GX_VA_CLR0, 4);
    }
    if (setup & 0x10)
    {
        GXSetVtxDesc(GX_VA_NRM, GX_INDEX16);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
        GXSetArray(GX_VA_NRM, arrays.m_normals.data(), 12);
        bound(GX_VA_NRM, 12);
    }
    const bool lit = (setup & 0x40) != 0;
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, lit ? GX_TRUE : GX_FALSE, GX_SRC_REG, (setup & 0x04) ? GX_SRC_VTX : GX_SRC_REG,
                  GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXLightObj light;
    GXInitLightPos(&light, 1.0f, 2.0f, 1.0f);
    GXInitLightColor(&light, {255, 240, 220, 255});
    GXLoadLightObjImm(&light, GX_LIGHT0);

    GXSetNumTevStages(1);
    if (setup & 0x20)
    {
        GXSetVtxDesc(GX_VA_TEX0, GX_INDEX8);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetArray(GX_VA_TEX0, arrays.m_texCoords.data(), 8);
        bound(GX_VA_TEX0, 8);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXInitTexObj(&arrays.m_texture, arrays.m_texels.data(), 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_MIRROR, GX_FALSE);
        GXLoadTexObj(&arrays.m_texture, GX_TEXMAP0);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    }
    else
    {
        GXSetNumTexGens(0);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    HostLogSetSink(Quiet);
    Arrays& arrays = A();
    arrays.m_list.assign(data + 1, data + size);
    arrays.m_list.resize((arrays.m_list.size() + 31) / 32 * 32, 0);
    for (int threads : {1, 2})
    {
        SetUp(data[0], threads, threads > 1);
        GXCallDisplayList(arrays.m_list.data(), static_cast<uint32_t>(arrays.m_list.size()));
        GXDrawDone();
    }
    HostGXSetThreadCount(1);
    HostLogSetSink(nullptr);
    return 0;
}
