// A fresh software GX with a pixel-space orthographic projection (x right, y down, position z = -depth),
// one unlit colour channel and one TEV stage, and helpers to draw flat quads and triangles.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gx/GXHost.h"
#include "platform/LogRecorder.h"
#include "mtx/MTX.h"

class GXFixture : public ::testing::Test
{
protected:
    std::vector<std::string> Messages() const { return m_log.Lines(); }

    void SetUp() override
    {
        m_fifo.assign(0x10000, 0);
        GXInit(m_fifo.data(), static_cast<uint32_t>(m_fifo.size()));
        HostGXSetThreadCount(1);
        Mtx44 ortho;
        C_MTXOrtho(ortho, 0.0f, 456.0f, 0.0f, 640.0f, 0.0f, 1.0f);
        GXSetProjection(ortho, GX_ORTHOGRAPHIC);
        GXSetViewport(0, 0, 640, 456, 0, 1);
        GXSetScissor(0, 0, 640, 456);
        GXSetCullMode(GX_CULL_NONE);
        GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
        GXSetNumChans(1);
        GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        GXSetNumTexGens(0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        UseColorVertices();
    }

    void TearDown() override
    {
        HostGXSetThreadCount(1);
        HostGXSetCallLog(false);
        HostGXClearCallLog();
    }

    // Position (F32 xyz) and colour (RGBA8), both direct.
    void UseColorVertices()
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    }

    // Position, colour and one texture coordinate, with the texgen passing it through.
    void UseTexturedVertices()
    {
        UseColorVertices();
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    }

    static void Vertex(float x, float y, float depth, uint32_t rgba)
    {
        GXPosition3f32(x, y, -depth);
        GXColor1u32(rgba);
    }

    static void Rect(float x0, float y0, float x1, float y1, uint32_t rgba, float depth = 0.5f)
    {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        Vertex(x0, y0, depth, rgba);
        Vertex(x1, y0, depth, rgba);
        Vertex(x1, y1, depth, rgba);
        Vertex(x0, y1, depth, rgba);
        GXEnd();
    }

    // A quad with texture coordinates (s0, t0) to (s1, t1).
    static void TexturedRect(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1,
                             uint32_t rgba = 0xFFFFFFFF)
    {
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        const float ss[4] = {s0, s1, s1, s0}, ts[4] = {t0, t0, t1, t1};
        for (int i = 0; i < 4; ++i)
        {
            GXPosition3f32(xs[i], ys[i], -0.5f);
            GXColor1u32(rgba);
            GXTexCoord2f32(ss[i], ts[i]);
        }
        GXEnd();
    }

    static void Triangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t rgba,
                         float depth = 0.5f)
    {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        Vertex(x0, y0, depth, rgba);
        Vertex(x1, y1, depth, rgba);
        Vertex(x2, y2, depth, rgba);
        GXEnd();
    }

    // Clears the whole EFB to a colour (and depth) through a display copy with the clear flag.
    void ClearEfb(GXColor color, uint32_t depth = GX_MAX_Z24)
    {
        std::vector<uint16_t> scratch(640 * 528);
        GXSetCopyClear(color, depth);
        GXSetDispCopySrc(0, 0, 640, 528);
        GXSetDispCopyDst(640, 528);
        GXCopyDisp(scratch.data(), GX_TRUE);
        GXDrawDone();
    }

    // An 8 x 8 I8 texture of varied texels (i * 53 % 256), LINEAR, repeated along s and clamped along t,
    // over `texels`.
    static void InitVariedTexture(std::vector<uint8_t>& texels, GXTexObj* texture)
    {
        texels.resize(64);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<uint8_t>(i * 53 % 256);
        GXInitTexObj(texture, texels.data(), 8, 8, GX_TF_I8, GX_REPEAT, GX_CLAMP, GX_FALSE);
        GXInitTexObjLOD(texture, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    }

    // A vertex of the perspective scenes: a position, an RGBA8 colour and a coordinate.
    struct ColoredVertex
    {
        float m_position[3];
        uint32_t m_rgba; // as its bytes lie in memory: r first
        float m_st[2];
    };
    // A vertex form of the perspective scenes: channels, coordinates, and each coordinate's matrix and kind.
    struct VertexLook
    {
        uint8_t m_chans, m_texGens;
        uint32_t m_matrices[2];
        GXTexGenType m_types[2];
    };

    // A perspective scene out to `farPlane`, seen through a view turned about y, then about x (no product of
    // the turn 0 or 1) and moved 9 away, loaded into `positionMatrix`; a depth range inside 0..1; a texture
    // matrix of two rows (GX_TEXMTX0) and one of three whose q divides s and t (GX_TEXMTX1); depth-tested
    // alpha blending; the look's channels (the second unlit) and coordinates from the vertex's; the
    // vertices' position, colour and coordinate indexed by 16 bits into `vertices`; one stage modulating the
    // texture by the first channel, or passing the channel where the look has no coordinate.
    static void SetUpPerspectiveScene(float farPlane, uint32_t positionMatrix, const VertexLook& look,
                                      const ColoredVertex* vertices, const GXTexObj* texture)
    {
        Mtx44 projection;
        C_MTXPerspective(projection, 53.0f, 640.0f / 456.0f, 0.5f, farPlane);
        const float c = std::cos(0.2967f), s = std::sin(0.2967f), cx = std::cos(0.4111f),
                    sx = std::sin(0.4111f);
        Mtx view = {{c, 0.0f, s, 0.3f}, {sx * s, cx, -sx * c, -0.2f}, {-cx * s, sx, cx * c, -9.0f}};
        const Mtx texture2 = {{0.75f, 0.3f, 0.1f, 0.05f}, {-0.2f, 1.3f, 0.0f, 0.4f}, {0, 0, 0, 0}};
        const Mtx texture3 = {
            {0.9f, 0.1f, 0.2f, 0.3f}, {0.15f, 0.8f, -0.1f, 0.2f}, {0.05f, -0.07f, 0.6f, 0.5f}};
        GXSetProjection(projection, GX_PERSPECTIVE);
        GXSetViewport(0.25f, -0.5f, 640, 456, 0.125f, 0.8f);
        GXLoadPosMtxImm(view, positionMatrix);
        GXSetCurrentMtx(positionMatrix);
        GXLoadTexMtxImm(texture2, GX_TEXMTX0, GX_MTX2x4);
        GXLoadTexMtxImm(texture3, GX_TEXMTX1, GX_MTX3x4);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
        GXSetNumChans(look.m_chans);
        GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
        GXClearVtxDesc();
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetArray(GX_VA_POS, vertices[0].m_position, sizeof(ColoredVertex));
        GXSetArray(GX_VA_CLR0, &vertices[0].m_rgba, sizeof(ColoredVertex));
        GXSetArray(GX_VA_TEX0, vertices[0].m_st, sizeof(ColoredVertex));
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
        GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
        GXSetNumTexGens(look.m_texGens);
        for (int coord = 0; coord < look.m_texGens; ++coord)
            GXSetTexCoordGen(static_cast<GXTexCoordID>(coord), look.m_types[coord], GX_TG_TEX0,
                             look.m_matrices[coord]);
        GXLoadTexObj(texture, GX_TEXMAP0);
        GXSetTevOrder(GX_TEVSTAGE0, look.m_texGens > 0 ? GX_TEXCOORD0 : GX_TEXCOORD_NULL,
                      look.m_texGens > 0 ? GX_TEXMAP0 : GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, look.m_texGens > 0 ? GX_MODULATE : GX_PASSCLR);
    }

    // Every pixel's colour and depth, row by row.
    static std::vector<uint32_t> ColorsAndDepths()
    {
        std::vector<uint32_t> frame;
        frame.reserve(2 * 640 * 456);
        for (int y = 0; y < 456; ++y)
            for (int x = 0; x < 640; ++x)
                frame.push_back(Pixel(x, y)), frame.push_back(Depth(x, y));
        return frame;
    }

    static uint32_t Pixel(int x, int y)
    {
        return HostGXReadColor(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    }
    static uint32_t Depth(int x, int y)
    {
        return HostGXReadDepth(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    }
    static uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r << 16 | g << 8 | b); }
    static uint32_t Z24(double depth) { return static_cast<uint32_t>(std::floor(depth * 0xFFFFFF + 0.5)); }

    LOGRECORDER m_log{HOSTLOG_TRACE};
    std::vector<uint8_t> m_fifo;
};
