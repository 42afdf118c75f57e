// The graphics processor calls the engine makes, done in software on the host.
//
// Command stream. Every call below (except the few marked "immediate") is a command appended to a FIFO;
// the host GPU executes the commands in order when the FIFO is flushed (GXFlush, GXDrawDone, GXSetDrawDone,
// GXPeekARGB / GXPeekZ; GXPokeZ when the GPU is not held), when a held breakpoint is released and when 65,536 commands wait. The
// FIFO memory given to GXInit is not written: commands are kept on the side, but the write pointer
// (GXGetFifoPtrs) moves through that memory, 32 bytes per command, wrapping at its end. Re-arming the
// breakpoint where the GPU is held keeps it held without a second callback. A command reads the memory it names (vertex arrays, display
// lists, texels, frame buffers) when the GPU executes it, not when it is issued.
//
// Breakpoint. GXEnableBreakPt(p) arms a breakpoint at write pointer p. When the GPU's read pointer reaches p
// (every command issued before p has been executed) the breakpoint callback runs once, holding the host
// interrupt lock (OSDisableInterrupts), and the GPU stays held at p until the breakpoint is re-armed
// elsewhere or disabled; that release lets the GPU run on at once, in the releasing thread (a callback that
// releases from inside itself simply lets the same run go on). GXSetDrawDone issues a draw-done token whose
// callback runs, the same way, when the GPU executes it. A flush of a held GPU does nothing; GXDrawDone on a
// held GPU logs and returns instead of waiting forever.
//
// Embedded frame buffer (EFB): 640 x 528 pixels, colour RGB8 (no alpha: reads and copies give A = 255) and
// 24-bit depth. Cleared to the copy-clear colour and depth by GXInit.
//
// Rasterisation rule (the same pixels on every run and for any number of threads):
// - Clip space: -w <= x, y <= w, -w <= z <= 0 (the projections of mtx/MTX.h). With clipping on, primitives
//   are clipped against the near and far planes and against a guard band of 4w in x and y; with clipping off
//   only triangles with every w > 0 are drawn. Window x = ox + (x/w + 1) * wd/2, y = oy + (1 - y/w) * ht/2;
//   depth = (far + (z/w) * (far - near)) * zscale + zoffset, as 24-bit 0xFFFFFF * depth, rounded, clamped.
// - Window positions are snapped to 1/16 pixel (round to nearest). Pixel (px, py) has its centre at
//   (px + 0.5, py + 0.5) and is covered when that centre is inside the triangle, or on an edge that is a top
//   edge (horizontal, with the triangle below it) or a left edge (the triangle to its right); two triangles
//   sharing an edge therefore draw each pixel of it once.
// - A triangle is front-facing when its vertices run clockwise on screen (x right, y down). Zero-area
//   triangles draw nothing. Quads are the triangles (0, 1, 2) and (0, 2, 3); strips and fans as usual.
//   A triangle whose window position, depth or 1/w is not a finite number (overflowing data) is dropped
//   with a logged message.
// - Points are squares of side pointSize / 6 pixels centred on the vertex, covering the centres in
//   [x - side/2, x + side/2) on both axes; culling does not apply to them. With point texture offsets on for
//   a coordinate, its (s, t) runs from (s, t) at the square's top-left to (s + o, t + o) at its bottom-right,
//   o from the GXTexOffset (ONE 1, HALF 1/2, FOURTH 1/4, EIGHTH 1/8, SIXTEENTH 1/16; any other value 0).
// - Depth is interpolated linearly in window space; colours and texture coordinates perspective-correctly
//   (through 1/w), each evaluated at the pixel centre from the triangle's plane equations.
// - The EFB is cut into 32 x 32 tiles; each tile draws the primitives that touch it in issue order, so the
//   work can go to several threads (gx/GXHost.h) and give identical pixels.
//
// Vertices. Only GX_VTXFMT0 is declared by the engine, but all eight formats are kept. Vertex arrays
// (GXSetArray) are read in host byte order; display lists are big-endian byte streams (their indices and
// any direct data big-endian). Immediate data (GXPosition3f32 ...) is written in host order. A primitive
// whose data does not match its descriptor and format is dropped with a logged message.
// Display-list commands understood: 0x00 NOP, 0x08 CP load (6 bytes), 0x10 XF load, 0x20/0x28/0x30/0x38
// indexed XF load (5 bytes), 0x48 vertex-cache invalidate, 0x61 BP load (5 bytes), and the draws 0x80 quads,
// 0x90 triangles, 0x98 strip, 0xA0 fan, 0xA8 lines, 0xB0 line strip, 0xB8 points (low 3 bits: vertex format).
// Lines are read and not drawn. Any other byte stops the list with a logged message.
//
// Transforms: positions through the current position matrix (GX_PNMTX0 unless GXSetCurrentMtx), normals
// through the normal matrix (not renormalised), then the projection. Texture coordinates: MTX2x4 gives (s, t)
// from the source's first two rows; MTX3x4 gives (s, t, q), divided by q per pixel; the post-transform matrix
// (GX_PTTEXMTXn, 3 x 4) applies when it is not GX_PTIDENTITY. Texture coordinates are normalised (0..1
// spans the texture).
//
// Lighting (per vertex): a lit channel gives clamp(amb + sum over its lights of colour * diffuse * atten) *
// mat, with diffuse = N.L (DF_NONE: 1, DF_SIGN: N.L, DF_CLAMP: max(N.L, 0)), L the unit vector from the
// vertex to the light; atten for AF_SPOT = max(a0 + a1*c + a2*c^2, 0) / (k0 + k1*d + k2*d^2) with
// c = -L.dir and d the distance, AF_NONE 1; AF_SPEC is treated as AF_NONE. Light positions and directions are
// taken as eye space. An unlit channel gives mat. Colours are 8-bit, clamped per component; the rasterised
// colour is interpolated and rounded to 8 bits.
//
// Textures: texels are read in the console's tiled layouts, 16-bit texels and palette entries big-endian:
// I4 8x8 tiles, I8/IA4/C8 8x4, IA8/RGB565/RGB5A3/C14X2/Z16 4x4 (2 bytes a texel), RGBA8 and Z24X8 4x4 in two
// 32-byte halves (AR pairs then GB pairs), CMPR 8x8 of four 4x4 DXT1-style blocks (big-endian colours).
// I4 and I8 give (I, I, I, I), IA4 and IA8 (I, I, I, A); CMPR colour 2 and 3 are (2*c0 + c1)/3 and
// (c0 + 2*c1)/3 when c0 > c1, else (c0 + c1)/2 and transparent black. Z16 texels are two bytes, low depth byte first: read as IA8 the high
// byte is the intensity, the low byte the alpha. GXLoadTlut copies the palette when executed.
// Sampling: coordinates scaled by the level's size, in 1/256 texel; NEAR takes the texel under the point,
// LINEAR the four around (u - 0.5, v - 0.5) weighted in 1/256. LOD = log2 of the larger texel step per pixel
// + bias, clamped to [minLod, maxLod]; LOD <= 0 uses the mag filter. Wrap CLAMP, REPEAT, MIRROR.
//
// TEV (per stage, per component, integers): a, b, c are the inputs' low 8 bits, d is signed 11-bit.
//   ADD/SUB: r = (d +/- lerp + bias) * scale, lerp = (a*(256 - c') + b*c' + 128) >> 8, c' = c + (c >> 7);
//   bias ZERO 0, ADDHALF +128, SUBHALF -128; scale 1, 2, 4, or DIVIDE_2 as an arithmetic shift right.
//   Compare ops: r = d + (a OP b ? c : 0), bias and scale unused; R8, GR16 (G*256 + R), BGR24 and the colour
//   RGB8 compare use the colour inputs a and b (also in the alpha combiner); A8 compares alphas.
//   Clamp on: 0..255, off: -1024..1023. Konst fractions k/8 give (k*255 + 4) / 8. Inputs HALF = 128.
//   The last stage's PREV colour and alpha (clamped to 0..255) are the pixel's.
// Pixel ops in order (Z compare off: no depth test and no depth write):
// (Z compare and update before texturing when GXSetZCompLoc(TRUE)), alpha compare,
// (Z after texturing otherwise), blending, colour update mask. Blend: dst = (src*sf + dst*df + 127) / 255 per
// component, factors 0..255, clamped to 255; destination alpha reads 255; SUBTRACT: dst - src; LOGIC
// modes use the logic op on the colour bytes. Dither, destination alpha, fog and the copy filter and gamma
// are accepted and have no effect.
//
// Copies: the display copy reads the EFB source rectangle into the external frame buffer as 16-bit units,
// two pixels (Y0, U) (Y1, V), luma in the high byte (gx/GXHost.h has the conversions); line j of the
// destination takes source line floor((j + 0.5) * srcHeight / lines). The texture copy writes RGBA8 (A 255)
// or Z16 (the 16 high bits of depth) texels, halving the size with a 2 x 2 box when the mipmap flag is set.
// With the clear flag the source rectangle is then set to the copy-clear colour and depth.
#pragma once

#include "mtx/MTX.h"

#include <cstddef>
#include <cstdint>

typedef uint8_t GXBool;
constexpr GXBool GX_FALSE = 0;
constexpr GXBool GX_TRUE = 1;
constexpr GXBool GX_DISABLE = 0;
constexpr GXBool GX_ENABLE = 1;

typedef struct _GXColor
{
    uint8_t r, g, b, a;
} GXColor;

typedef struct _GXColorS10
{
    int16_t r, g, b, a;
} GXColorS10;

// --- enumerations (values are the console's register values) ---

enum GXPrimitive
{
    GX_QUADS = 0x80,
    GX_TRIANGLES = 0x90,
    GX_TRIANGLESTRIP = 0x98,
    GX_TRIANGLEFAN = 0xA0,
    GX_LINES = 0xA8,
    GX_LINESTRIP = 0xB0,
    GX_POINTS = 0xB8
};

enum GXVtxFmt
{
    GX_VTXFMT0 = 0,
    GX_VTXFMT1,
    GX_VTXFMT2,
    GX_VTXFMT3,
    GX_VTXFMT4,
    GX_VTXFMT5,
    GX_VTXFMT6,
    GX_VTXFMT7,
    GX_MAX_VTXFMT
};

enum GXAttr
{
    GX_VA_PNMTXIDX = 0,
    GX_VA_TEX0MTXIDX,
    GX_VA_TEX1MTXIDX,
    GX_VA_TEX2MTXIDX,
    GX_VA_TEX3MTXIDX,
    GX_VA_TEX4MTXIDX,
    GX_VA_TEX5MTXIDX,
    GX_VA_TEX6MTXIDX,
    GX_VA_TEX7MTXIDX,
    GX_VA_POS = 9,
    GX_VA_NRM = 10,
    GX_VA_CLR0 = 11,
    GX_VA_CLR1 = 12,
    GX_VA_TEX0 = 13,
    GX_VA_TEX1,
    GX_VA_TEX2,
    GX_VA_TEX3,
    GX_VA_TEX4,
    GX_VA_TEX5,
    GX_VA_TEX6,
    GX_VA_TEX7,
    GX_POS_MTX_ARRAY = 21,
    GX_NRM_MTX_ARRAY,
    GX_TEX_MTX_ARRAY,
    GX_LIGHT_ARRAY,
    GX_VA_NBT = 25,
    GX_VA_MAX_ATTR = 26,
    GX_VA_NULL = 0xFF
};

enum GXAttrType
{
    GX_NONE = 0,
    GX_DIRECT = 1,
    GX_INDEX8 = 2,
    GX_INDEX16 = 3
};

enum GXCompCnt
{
    GX_POS_XY = 0,
    GX_POS_XYZ = 1,
    GX_NRM_XYZ = 0,
    GX_NRM_NBT = 1,
    GX_NRM_NBT3 = 2,
    GX_CLR_RGB = 0,
    GX_CLR_RGBA = 1,
    GX_TEX_S = 0,
    GX_TEX_ST = 1
};

enum GXCompType
{
    GX_U8 = 0,
    GX_S8 = 1,
    GX_U16 = 2,
    GX_S16 = 3,
    GX_F32 = 4,
    GX_RGB565 = 0,
    GX_RGB8 = 1,
    GX_RGBX8 = 2,
    GX_RGBA4 = 3,
    GX_RGBA6 = 4,
    GX_RGBA8 = 5
};

enum GXPosNrmMtx
{
    GX_PNMTX0 = 0,
    GX_PNMTX1 = 3,
    GX_PNMTX2 = 6,
    GX_PNMTX3 = 9,
    GX_PNMTX4 = 12,
    GX_PNMTX5 = 15,
    GX_PNMTX6 = 18,
    GX_PNMTX7 = 21,
    GX_PNMTX8 = 24,
    GX_PNMTX9 = 27
};

enum GXTexMtx
{
    GX_TEXMTX0 = 30,
    GX_TEXMTX1 = 33,
    GX_TEXMTX2 = 36,
    GX_TEXMTX3 = 39,
    GX_TEXMTX4 = 42,
    GX_TEXMTX5 = 45,
    GX_TEXMTX6 = 48,
    GX_TEXMTX7 = 51,
    GX_TEXMTX8 = 54,
    GX_TEXMTX9 = 57,
    GX_IDENTITY = 60
};

enum GXPTTexMtx
{
    GX_PTTEXMTX0 = 64,
    GX_PTTEXMTX1 = 67,
    GX_PTTEXMTX2 = 70,
    GX_PTTEXMTX3 = 73,
    GX_PTTEXMTX4 = 76,
    GX_PTTEXMTX5 = 79,
    GX_PTTEXMTX6 = 82,
    GX_PTTEXMTX7 = 85,
    GX_PTTEXMTX8 = 88,
    GX_PTTEXMTX9 = 91,
    GX_PTTEXMTX10 = 94,
    GX_PTTEXMTX11 = 97,
    GX_PTTEXMTX12 = 100,
    GX_PTTEXMTX13 = 103,
    GX_PTTEXMTX14 = 106,
    GX_PTTEXMTX15 = 109,
    GX_PTTEXMTX16 = 112,
    GX_PTTEXMTX17 = 115,
    GX_PTTEXMTX18 = 118,
    GX_PTTEXMTX19 = 121,
    GX_PTIDENTITY = 125
};

enum GXTexMtxType
{
    GX_MTX3x4 = 0,
    GX_MTX2x4 = 1
};

enum GXProjectionType
{
    GX_PERSPECTIVE = 0,
    GX_ORTHOGRAPHIC = 1
};

enum GXTexCoordID
{
    GX_TEXCOORD0 = 0,
    GX_TEXCOORD1,
    GX_TEXCOORD2,
    GX_TEXCOORD3,
    GX_TEXCOORD4,
    GX_TEXCOORD5,
    GX_TEXCOORD6,
    GX_TEXCOORD7,
    GX_MAX_TEXCOORD = 8,
    GX_TEXCOORD_NULL = 0xFF
};

enum GXTexGenType
{
    GX_TG_MTX3x4 = 0,
    GX_TG_MTX2x4 = 1,
    GX_TG_BUMP0 = 2,
    GX_TG_BUMP1,
    GX_TG_BUMP2,
    GX_TG_BUMP3,
    GX_TG_BUMP4,
    GX_TG_BUMP5,
    GX_TG_BUMP6,
    GX_TG_BUMP7,
    GX_TG_SRTG = 10
};

enum GXTexGenSrc
{
    GX_TG_POS = 0,
    GX_TG_NRM = 1,
    GX_TG_BINRM = 2,
    GX_TG_TANGENT = 3,
    GX_TG_TEX0 = 4,
    GX_TG_TEX1,
    GX_TG_TEX2,
    GX_TG_TEX3,
    GX_TG_TEX4,
    GX_TG_TEX5,
    GX_TG_TEX6,
    GX_TG_TEX7,
    GX_TG_TEXCOORD0 = 12,
    GX_TG_TEXCOORD1,
    GX_TG_TEXCOORD2,
    GX_TG_TEXCOORD3,
    GX_TG_TEXCOORD4,
    GX_TG_TEXCOORD5,
    GX_TG_TEXCOORD6,
    GX_TG_COLOR0 = 19,
    GX_TG_COLOR1 = 20
};

enum GXCompare
{
    GX_NEVER = 0,
    GX_LESS,
    GX_EQUAL,
    GX_LEQUAL,
    GX_GREATER,
    GX_NEQUAL,
    GX_GEQUAL,
    GX_ALWAYS
};

enum GXAlphaOp
{
    GX_AOP_AND = 0,
    GX_AOP_OR,
    GX_AOP_XOR,
    GX_AOP_XNOR
};

enum GXBlendMode
{
    GX_BM_NONE = 0,
    GX_BM_BLEND,
    GX_BM_LOGIC,
    GX_BM_SUBTRACT
};

enum GXBlendFactor
{
    GX_BL_ZERO = 0,
    GX_BL_ONE = 1,
    GX_BL_SRCCLR = 2, // as a destination factor
    GX_BL_DSTCLR = 2, // as a source factor
    GX_BL_INVSRCCLR = 3,
    GX_BL_INVDSTCLR = 3,
    GX_BL_SRCALPHA = 4,
    GX_BL_INVSRCALPHA = 5,
    GX_BL_DSTALPHA = 6,
    GX_BL_INVDSTALPHA = 7
};

enum GXLogicOp
{
    GX_LO_CLEAR = 0,
    GX_LO_AND,
    GX_LO_REVAND,
    GX_LO_COPY,
    GX_LO_INVAND,
    GX_LO_NOOP,
    GX_LO_XOR,
    GX_LO_OR,
    GX_LO_NOR,
    GX_LO_EQUIV,
    GX_LO_INV,
    GX_LO_REVOR,
    GX_LO_INVCOPY,
    GX_LO_INVOR,
    GX_LO_NAND,
    GX_LO_SET
};

enum GXCullMode
{
    GX_CULL_NONE = 0,
    GX_CULL_FRONT, // clockwise on screen
    GX_CULL_BACK,
    GX_CULL_ALL
};

enum GXClipMode
{
    GX_CLIP_ENABLE = 0,
    GX_CLIP_DISABLE = 1
};

enum GXChannelID
{
    GX_COLOR0 = 0,
    GX_COLOR1,
    GX_ALPHA0,
    GX_ALPHA1,
    GX_COLOR0A0,
    GX_COLOR1A1,
    GX_COLOR_ZERO,
    GX_ALPHA_BUMP,
    GX_ALPHA_BUMPN,
    GX_COLOR_NULL = 0xFF
};

enum GXColorSrc
{
    GX_SRC_REG = 0,
    GX_SRC_VTX = 1
};

enum GXLightID
{
    GX_LIGHT_NULL = 0,
    GX_LIGHT0 = 0x01,
    GX_LIGHT1 = 0x02,
    GX_LIGHT2 = 0x04,
    GX_LIGHT3 = 0x08,
    GX_LIGHT4 = 0x10,
    GX_LIGHT5 = 0x20,
    GX_LIGHT6 = 0x40,
    GX_LIGHT7 = 0x80,
    GX_MAX_LIGHT = 0x100
};

enum GXDiffuseFn
{
    GX_DF_NONE = 0,
    GX_DF_SIGN,
    GX_DF_CLAMP
};

enum GXAttnFn
{
    GX_AF_SPEC = 0,
    GX_AF_SPOT = 1,
    GX_AF_NONE = 2
};

enum GXSpotFn
{
    GX_SP_OFF = 0,
    GX_SP_FLAT,
    GX_SP_COS,
    GX_SP_COS2,
    GX_SP_SHARP,
    GX_SP_RING1,
    GX_SP_RING2
};

enum GXDistAttnFn
{
    GX_DA_OFF = 0,
    GX_DA_GENTLE,
    GX_DA_MEDIUM,
    GX_DA_STEEP
};

enum GXTevStageID
{
    GX_TEVSTAGE0 = 0,
    GX_TEVSTAGE1,
    GX_TEVSTAGE2,
    GX_TEVSTAGE3,
    GX_TEVSTAGE4,
    GX_TEVSTAGE5,
    GX_TEVSTAGE6,
    GX_TEVSTAGE7,
    GX_TEVSTAGE8,
    GX_TEVSTAGE9,
    GX_TEVSTAGE10,
    GX_TEVSTAGE11,
    GX_TEVSTAGE12,
    GX_TEVSTAGE13,
    GX_TEVSTAGE14,
    GX_TEVSTAGE15,
    GX_MAX_TEVSTAGE
};

// GXSetTevOp presets: MODULATE ras*tex, DECAL lerp(ras, tex, texA) with ras alpha, BLEND lerp(ras, 1, tex),
// REPLACE tex, PASSCLR ras. Stage 0 reads the rasterised colour where later stages read PREV.
enum GXTevMode
{
    GX_MODULATE = 0,
    GX_DECAL,
    GX_BLEND,
    GX_REPLACE,
    GX_PASSCLR
};

enum GXTevColorArg
{
    GX_CC_CPREV = 0,
    GX_CC_APREV,
    GX_CC_C0,
    GX_CC_A0,
    GX_CC_C1,
    GX_CC_A1,
    GX_CC_C2,
    GX_CC_A2,
    GX_CC_TEXC,
    GX_CC_TEXA,
    GX_CC_RASC,
    GX_CC_RASA,
    GX_CC_ONE,
    GX_CC_HALF,
    GX_CC_KONST,
    GX_CC_ZERO
};

enum GXTevAlphaArg
{
    GX_CA_APREV = 0,
    GX_CA_A0,
    GX_CA_A1,
    GX_CA_A2,
    GX_CA_TEXA,
    GX_CA_RASA,
    GX_CA_KONST,
    GX_CA_ZERO
};

enum GXTevOp
{
    GX_TEV_ADD = 0,
    GX_TEV_SUB = 1,
    GX_TEV_COMP_R8_GT = 8,
    GX_TEV_COMP_R8_EQ = 9,
    GX_TEV_COMP_GR16_GT = 10,
    GX_TEV_COMP_GR16_EQ = 11,
    GX_TEV_COMP_BGR24_GT = 12,
    GX_TEV_COMP_BGR24_EQ = 13,
    GX_TEV_COMP_RGB8_GT = 14,
    GX_TEV_COMP_RGB8_EQ = 15,
    GX_TEV_COMP_A8_GT = 14,
    GX_TEV_COMP_A8_EQ = 15
};

enum GXTevBias
{
    GX_TB_ZERO = 0,
    GX_TB_ADDHALF,
    GX_TB_SUBHALF
};

enum GXTevScale
{
    GX_CS_SCALE_1 = 0,
    GX_CS_SCALE_2,
    GX_CS_SCALE_4,
    GX_CS_DIVIDE_2
};

enum GXTevRegID
{
    GX_TEVPREV = 0,
    GX_TEVREG0,
    GX_TEVREG1,
    GX_TEVREG2
};

enum GXTevKColorID
{
    GX_KCOLOR0 = 0,
    GX_KCOLOR1,
    GX_KCOLOR2,
    GX_KCOLOR3
};

enum GXTevKColorSel
{
    GX_TEV_KCSEL_8_8 = 0x00,
    GX_TEV_KCSEL_7_8 = 0x01,
    GX_TEV_KCSEL_6_8 = 0x02,
    GX_TEV_KCSEL_5_8 = 0x03,
    GX_TEV_KCSEL_4_8 = 0x04,
    GX_TEV_KCSEL_3_8 = 0x05,
    GX_TEV_KCSEL_2_8 = 0x06,
    GX_TEV_KCSEL_1_8 = 0x07,
    GX_TEV_KCSEL_1 = 0x00,
    GX_TEV_KCSEL_3_4 = 0x02,
    GX_TEV_KCSEL_1_2 = 0x04,
    GX_TEV_KCSEL_1_4 = 0x06,
    GX_TEV_KCSEL_K0 = 0x0C,
    GX_TEV_KCSEL_K1 = 0x0D,
    GX_TEV_KCSEL_K2 = 0x0E,
    GX_TEV_KCSEL_K3 = 0x0F,
    GX_TEV_KCSEL_K0_R = 0x10,
    GX_TEV_KCSEL_K1_R = 0x11,
    GX_TEV_KCSEL_K2_R = 0x12,
    GX_TEV_KCSEL_K3_R = 0x13,
    GX_TEV_KCSEL_K0_G = 0x14,
    GX_TEV_KCSEL_K1_G = 0x15,
    GX_TEV_KCSEL_K2_G = 0x16,
    GX_TEV_KCSEL_K3_G = 0x17,
    GX_TEV_KCSEL_K0_B = 0x18,
    GX_TEV_KCSEL_K1_B = 0x19,
    GX_TEV_KCSEL_K2_B = 0x1A,
    GX_TEV_KCSEL_K3_B = 0x1B,
    GX_TEV_KCSEL_K0_A = 0x1C,
    GX_TEV_KCSEL_K1_A = 0x1D,
    GX_TEV_KCSEL_K2_A = 0x1E,
    GX_TEV_KCSEL_K3_A = 0x1F
};

enum GXTevKAlphaSel
{
    GX_TEV_KASEL_8_8 = 0x00,
    GX_TEV_KASEL_7_8 = 0x01,
    GX_TEV_KASEL_6_8 = 0x02,
    GX_TEV_KASEL_5_8 = 0x03,
    GX_TEV_KASEL_4_8 = 0x04,
    GX_TEV_KASEL_3_8 = 0x05,
    GX_TEV_KASEL_2_8 = 0x06,
    GX_TEV_KASEL_1_8 = 0x07,
    GX_TEV_KASEL_1 = 0x00,
    GX_TEV_KASEL_3_4 = 0x02,
    GX_TEV_KASEL_1_2 = 0x04,
    GX_TEV_KASEL_1_4 = 0x06,
    GX_TEV_KASEL_K0_R = 0x10,
    GX_TEV_KASEL_K1_R = 0x11,
    GX_TEV_KASEL_K2_R = 0x12,
    GX_TEV_KASEL_K3_R = 0x13,
    GX_TEV_KASEL_K0_G = 0x14,
    GX_TEV_KASEL_K1_G = 0x15,
    GX_TEV_KASEL_K2_G = 0x16,
    GX_TEV_KASEL_K3_G = 0x17,
    GX_TEV_KASEL_K0_B = 0x18,
    GX_TEV_KASEL_K1_B = 0x19,
    GX_TEV_KASEL_K2_B = 0x1A,
    GX_TEV_KASEL_K3_B = 0x1B,
    GX_TEV_KASEL_K0_A = 0x1C,
    GX_TEV_KASEL_K1_A = 0x1D,
    GX_TEV_KASEL_K2_A = 0x1E,
    GX_TEV_KASEL_K3_A = 0x1F
};

// Swap tables start as 0 RGBA, 1 RRRA, 2 GGGA, 3 BBBA.
enum GXTevSwapSel
{
    GX_TEV_SWAP0 = 0,
    GX_TEV_SWAP1,
    GX_TEV_SWAP2,
    GX_TEV_SWAP3,
    GX_MAX_TEVSWAP
};

enum GXTevColorChan
{
    GX_CH_RED = 0,
    GX_CH_GREEN,
    GX_CH_BLUE,
    GX_CH_ALPHA
};

// Indirect texture stages: an indirect stage reads a texture map through a texture coordinate (nearest
// texel of level 0, the map's own wrap) and gives three 8-bit offsets per pixel, s from the texel's alpha, t
// from its blue and u from its green component (an IA8 texel: s its alpha byte, t and u its intensity). A
// TEV stage set to an indirect stage (GXSetTevIndirect) takes them, subtracts the bias (128 for 8-bit
// offsets) from each selected component, multiplies them by an indirect matrix (GXSetIndTexMtx: two rows
// of three elements, rounded to 1/1024, times 2 to the scale exponent) and adds the two results, in texels
// of the stage's map, to the stage's texture coordinate before it samples. Only 8-bit offsets, the three
// static matrices, no wrap, no previous-stage accumulation and no bump alpha are offered; the other choices
// are logged and draw the stage direct.
enum GXIndTexStageID
{
    GX_INDTEXSTAGE0 = 0,
    GX_INDTEXSTAGE1,
    GX_INDTEXSTAGE2,
    GX_INDTEXSTAGE3,
    GX_MAX_INDTEXSTAGE
};

enum GXIndTexFormat
{
    GX_ITF_8 = 0,
    GX_ITF_5,
    GX_ITF_4,
    GX_ITF_3
};

enum GXIndTexBiasSel
{
    GX_ITB_NONE = 0,
    GX_ITB_S,
    GX_ITB_T,
    GX_ITB_ST,
    GX_ITB_U,
    GX_ITB_SU,
    GX_ITB_TU,
    GX_ITB_STU
};

enum GXIndTexMtxID
{
    GX_ITM_OFF = 0,
    GX_ITM_0,
    GX_ITM_1,
    GX_ITM_2,
    GX_ITM_S0 = 5,
    GX_ITM_S1,
    GX_ITM_S2,
    GX_ITM_T0 = 9,
    GX_ITM_T1,
    GX_ITM_T2
};

enum GXIndTexWrap
{
    GX_ITW_OFF = 0,
    GX_ITW_256,
    GX_ITW_128,
    GX_ITW_64,
    GX_ITW_32,
    GX_ITW_16,
    GX_ITW_0
};

enum GXIndTexAlphaSel
{
    GX_ITBA_OFF = 0,
    GX_ITBA_S,
    GX_ITBA_T,
    GX_ITBA_U
};

enum GXTexMapID
{
    GX_TEXMAP0 = 0,
    GX_TEXMAP1,
    GX_TEXMAP2,
    GX_TEXMAP3,
    GX_TEXMAP4,
    GX_TEXMAP5,
    GX_TEXMAP6,
    GX_TEXMAP7,
    GX_MAX_TEXMAP = 8,
    GX_TEXMAP_NULL = 0xFF,
    GX_TEX_DISABLE = 0x100
};

enum GXTexFmt
{
    GX_TF_I4 = 0x0,
    GX_TF_I8 = 0x1,
    GX_TF_IA4 = 0x2,
    GX_TF_IA8 = 0x3,
    GX_TF_RGB565 = 0x4,
    GX_TF_RGB5A3 = 0x5,
    GX_TF_RGBA8 = 0x6,
    GX_TF_CMPR = 0xE,
    GX_TF_Z8 = 0x11,
    GX_TF_Z16 = 0x13,
    GX_TF_Z24X8 = 0x16
};

enum GXCITexFmt
{
    GX_TF_C4 = 0x8,
    GX_TF_C8 = 0x9,
    GX_TF_C14X2 = 0xA
};

enum GXTlutFmt
{
    GX_TL_IA8 = 0,
    GX_TL_RGB565 = 1,
    GX_TL_RGB5A3 = 2
};

// Palette slots: GX_TLUT0..15 hold up to 256 entries, GX_BIGTLUT0..3 up to 16384.
enum GXTlut
{
    GX_TLUT0 = 0,
    GX_TLUT1,
    GX_TLUT2,
    GX_TLUT3,
    GX_TLUT4,
    GX_TLUT5,
    GX_TLUT6,
    GX_TLUT7,
    GX_TLUT8,
    GX_TLUT9,
    GX_TLUT10,
    GX_TLUT11,
    GX_TLUT12,
    GX_TLUT13,
    GX_TLUT14,
    GX_TLUT15,
    GX_BIGTLUT0,
    GX_BIGTLUT1,
    GX_BIGTLUT2,
    GX_BIGTLUT3,
    GX_MAX_TLUT
};

enum GXTexWrapMode
{
    GX_CLAMP = 0,
    GX_REPEAT,
    GX_MIRROR
};

enum GXTexFilter
{
    GX_NEAR = 0,
    GX_LINEAR,
    GX_NEAR_MIP_NEAR,
    GX_LIN_MIP_NEAR,
    GX_NEAR_MIP_LIN,
    GX_LIN_MIP_LIN
};

enum GXAnisotropy
{
    GX_ANISO_1 = 0,
    GX_ANISO_2,
    GX_ANISO_4
};

enum GXTexOffset
{
    GX_TO_ZERO = 0,
    GX_TO_SIXTEENTH,
    GX_TO_EIGHTH,
    GX_TO_FOURTH,
    GX_TO_HALF,
    GX_TO_ONE
};

enum GXPixelFmt
{
    GX_PF_RGB8_Z24 = 0,
    GX_PF_RGBA6_Z24,
    GX_PF_RGB565_Z16,
    GX_PF_Z24,
    GX_PF_Y8,
    GX_PF_U8,
    GX_PF_V8,
    GX_PF_YUV420
};

enum GXZFmt16
{
    GX_ZC_LINEAR = 0,
    GX_ZC_NEAR,
    GX_ZC_MID,
    GX_ZC_FAR
};

enum GXGamma
{
    GX_GM_1_0 = 0,
    GX_GM_1_7,
    GX_GM_2_2
};

enum GXFogType
{
    GX_FOG_NONE = 0,
    GX_FOG_PERSP_LIN = 2,
    GX_FOG_PERSP_EXP = 4,
    GX_FOG_PERSP_EXP2 = 5,
    GX_FOG_PERSP_REVEXP = 6,
    GX_FOG_PERSP_REVEXP2 = 7,
    GX_FOG_ORTHO_LIN = 10,
    GX_FOG_ORTHO_EXP = 12,
    GX_FOG_ORTHO_EXP2 = 13,
    GX_FOG_ORTHO_REVEXP = 14,
    GX_FOG_ORTHO_REVEXP2 = 15
};

enum GXMiscToken
{
    GX_MT_NULL = 0,
    GX_MT_XF_FLUSH = 1,
    GX_MT_DL_SAVE_CONTEXT = 2,
    GX_MT_ABORT_WAIT_COPYOUT = 3
};

// --- objects (their fields are this host's own; callers treat them as opaque) ---

struct GXFifoObj
{
    uint8_t* m_base;
    uint32_t m_size;
};

struct GXTexObj
{
    const void* m_image;
    uint16_t m_width;
    uint16_t m_height;
    uint32_t m_format; // GXTexFmt or GXCITexFmt
    uint8_t m_wrapS;
    uint8_t m_wrapT;
    uint8_t m_mipmap;
    uint8_t m_minFilter;
    uint8_t m_magFilter;
    uint8_t m_biasClamp;
    uint8_t m_edgeLod;
    uint8_t m_anisotropy;
    float m_minLod;
    float m_maxLod;
    float m_lodBias;
    uint32_t m_tlut;
};

struct GXTlutObj
{
    const void* m_data;
    uint32_t m_format; // GXTlutFmt
    uint16_t m_entries;
};

struct GXLightObj
{
    float m_position[3];
    float m_direction[3];
    float m_a[3]; // angle attenuation a0 + a1 c + a2 c^2
    float m_k[3]; // distance attenuation k0 + k1 d + k2 d^2
    GXColor m_color;
};

struct GXFogAdjTable
{
    uint16_t r[10];
};

// A video mode: the engine overwrites the sizes of the six modes below before use. viTVmode is
// tvFormat * 4 + scan (0 interlaced, 1 double-strike, 2 progressive); tvFormat 0 NTSC, 1 PAL, 5 EuRGB60.
struct GXRenderModeObj
{
    uint32_t viTVmode;
    uint16_t fbWidth;
    uint16_t efbHeight;
    uint16_t xfbHeight;
    uint16_t viXOrigin;
    uint16_t viYOrigin;
    uint16_t viWidth;
    uint16_t viHeight;
    uint32_t xFBmode; // 0 single field, 1 double field
    uint8_t field_rendering;
    uint8_t aa;
    uint8_t sample_pattern[12][2];
    uint8_t vfilter[7];
};

extern GXRenderModeObj GXNtsc480IntDf;
extern GXRenderModeObj GXNtsc480Prog;
extern GXRenderModeObj GXPal528IntDf;
extern GXRenderModeObj GXEurgb60Hz480Int;
extern GXRenderModeObj GXEurgb60Hz480IntDf;
extern GXRenderModeObj GXEurgb60Hz480Prog;

typedef void (*GXBreakPtCallback)(void);
typedef void (*GXDrawDoneCallback)(void);

constexpr uint16_t GX_EFB_WIDTH = 640;
constexpr uint16_t GX_EFB_HEIGHT = 528;
constexpr uint32_t GX_MAX_Z24 = 0xFFFFFF;

// --- device and FIFO ---

// Resets every GX state to its start value (below), clears the EFB and the command stream and takes `base`
// (size bytes) as the FIFO. Start values: viewport and scissor 640 x 456 at (0, 0), depth 0..1, Z scale 1
// offset 0, display copy source (0, 0, 640, 456) and destination 640 x 456, copy clear (0, 0, 0, 255) and
// 0xFFFFFF, Z compare on LEQUAL with update, Z before texturing, blend NONE, alpha compare ALWAYS, cull BACK,
// colour and alpha update on, clipping on, 1 channel, 1 texture generation (TEXCOORDn from TEXn by
// identity), 1 TEV stage, stage n ordered (TEXCOORDn, TEXMAPn, COLOR0A0) and set to PASSCLR, all matrices
// identity, projection orthographic identity, no vertex attributes, channels unlit with material white.
GXFifoObj* GXInit(void* base, uint32_t size);
GXFifoObj* GXGetCPUFifo();
GXFifoObj* GXGetGPFifo();
// Read pointer: where the GPU is; write pointer: where the next command goes.
void GXGetFifoPtrs(GXFifoObj* fifo, void** readPtr, void** writePtr);
// In real time (a window), a flush that ends a presented frame (the breakpoint armed, a display copy issued
// since the last flush) returns once that copy has run and is on display: the host's frame pacing
// (HostWaitUntilShown, host/HostVideo.h). Headless it never waits.
void GXFlush();
void GXEnableBreakPt(void* breakPt);
void GXDisableBreakPt();
// Returns the previous callback.
GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback callback);
void GXSetDrawDone();
void GXWaitDrawDone();
void GXDrawDone();
GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback callback);
// Accepted, no effect: GX_MT_XF_FLUSH and the others.
void GXSetMisc(GXMiscToken token, uint32_t value);
void GXInvalidateVtxCache();
void GXInvalidateTexAll();
void GXPixModeSync();

// --- transforms, viewport, scissor ---

void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ);
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);
void GXSetZScaleOffset(float scale, float offset);
void GXSetClipMode(GXClipMode mode);
void GXSetProjection(const Mtx44 m, GXProjectionType type);
// id: GX_PNMTXn. Only the 3 x 3 part of a normal matrix is used.
void GXLoadPosMtxImm(const Mtx m, uint32_t id);
void GXLoadNrmMtxImm(const Mtx m, uint32_t id);
void GXSetCurrentMtx(uint32_t id);
// id: GX_TEXMTXn (a 2 x 4 matrix reads the first two rows) or GX_PTTEXMTXn (always 3 x 4).
void GXLoadTexMtxImm(const Mtx m, uint32_t id, GXTexMtxType type);
void GXSetTexCoordGen2(GXTexCoordID coord, GXTexGenType func, GXTexGenSrc source, uint32_t mtx,
                       GXBool normalize, uint32_t postMtx);
inline void GXSetTexCoordGen(GXTexCoordID coord, GXTexGenType func, GXTexGenSrc source, uint32_t mtx)
{
    GXSetTexCoordGen2(coord, func, source, mtx, GX_FALSE, GX_PTIDENTITY);
}
void GXSetNumTexGens(uint8_t count);

// --- vertices and primitives ---

void GXClearVtxDesc();
void GXSetVtxDesc(GXAttr attribute, GXAttrType type);
void GXSetVtxAttrFmt(GXVtxFmt format, GXAttr attribute, GXCompCnt count, GXCompType type, uint8_t frac);
void GXSetArray(GXAttr attribute, const void* base, uint8_t stride);

// Immediate primitive: GXBegin, then per vertex the attributes in order (position, normal, colours, texture
// coordinates) as the descriptor says, then GXEnd.
void GXBegin(GXPrimitive type, GXVtxFmt format, uint16_t vertexCount);
void GXEnd();

// The room of the immediate primitive's vertex data: its next byte and the end of the room (both null outside
// GXBegin/GXEnd). The 16-bit index calls write there in line; bytes past the room, or outside a primitive, go
// through HostGXWriteImmediate, which makes more room (or logs them).
struct HostGXVertexRoom
{
    uint8_t* m_write = nullptr;
    uint8_t* m_writeEnd = nullptr;
};
inline constinit HostGXVertexRoom g_hostGXVertexRoom;
void HostGXWriteImmediate(const void* data, size_t size);
// An index that finds no room, through HostGXWriteImmediate (the value passed as it is: the calls in line
// keep it in a register).
[[gnu::cold]] void HostGXWriteIndex16PastRoom(uint16_t index);

// A 16-bit index written in the room. Stored as an index (unaligned) rather than as bytes: a store of that
// type changes no pointer, so a vertex's indices one after another keep the room's pointers in registers.
// The room's end is compared with the index's own as addresses (the null room's has none past it).
inline void HostGXWriteIndex16(uint16_t index)
{
    HostGXVertexRoom& room = g_hostGXVertexRoom;
    uint8_t* const write = room.m_write;
    if (reinterpret_cast<uintptr_t>(write) + sizeof(index) <= reinterpret_cast<uintptr_t>(room.m_writeEnd))
    {
        typedef uint16_t __attribute__((aligned(1))) UnalignedIndex;
        *reinterpret_cast<UnalignedIndex*>(write) = index;
        room.m_write = write + sizeof(index);
        return;
    }
    HostGXWriteIndex16PastRoom(index);
}

void GXPosition3f32(float x, float y, float z);
void GXPosition2f32(float x, float y);
void GXPosition3s16(int16_t x, int16_t y, int16_t z);
void GXPosition2s16(int16_t x, int16_t y);
void GXPosition3u8(uint8_t x, uint8_t y, uint8_t z);
inline void GXPosition1x16(uint16_t index)
{
    HostGXWriteIndex16(index);
}
void GXPosition1x8(uint8_t index);
void GXNormal3f32(float x, float y, float z);
inline void GXNormal1x16(uint16_t index)
{
    HostGXWriteIndex16(index);
}
void GXNormal1x8(uint8_t index);
// 0xRRGGBBAA.
void GXColor1u32(uint32_t rgba);
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void GXColor3u8(uint8_t r, uint8_t g, uint8_t b);
inline void GXColor1x16(uint16_t index)
{
    HostGXWriteIndex16(index);
}
void GXColor1x8(uint8_t index);
void GXTexCoord2f32(float s, float t);
void GXTexCoord2s16(int16_t s, int16_t t);
void GXTexCoord2u16(uint16_t s, uint16_t t);
inline void GXTexCoord1x16(uint16_t index)
{
    HostGXWriteIndex16(index);
}
void GXTexCoord1x8(uint8_t index);

// The list must stay readable until the GPU has executed the call.
void GXCallDisplayList(const void* list, uint32_t byteSize);

void GXSetPointSize(uint8_t pointSize, GXTexOffset texOffset);
void GXSetLineWidth(uint8_t width, GXTexOffset texOffset);
void GXEnableTexOffsets(GXTexCoordID coord, GXBool lineEnable, GXBool pointEnable);

// --- pixel engine ---

void GXSetCullMode(GXCullMode mode);
void GXSetZMode(GXBool compare, GXCompare function, GXBool update);
void GXSetZCompLoc(GXBool beforeTexture);
void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1);
void GXSetBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination, GXLogicOp op);
void GXSetColorUpdate(GXBool update);
void GXSetAlphaUpdate(GXBool update);
void GXSetDither(GXBool dither);
void GXSetDstAlpha(GXBool enable, uint8_t alpha);
void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 zFormat);
void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor color);
void GXSetFogRangeAdj(GXBool enable, uint16_t center, const GXFogAdjTable* table);
// Write one EFB depth: after the commands issued before it, at once unless the GPU is held at the breakpoint.
void GXPokeZ(uint16_t x, uint16_t y, uint32_t z);
// Immediate (after the GPU has caught up): read one EFB pixel. Colour as 0xAARRGGBB (A 255).
void GXPeekZ(uint16_t x, uint16_t y, uint32_t* z);
void GXPeekARGB(uint16_t x, uint16_t y, uint32_t* color);

// --- colour channels and lights ---

void GXSetNumChans(uint8_t count);
void GXSetChanCtrl(GXChannelID channel, GXBool enable, GXColorSrc ambientSource, GXColorSrc materialSource,
                   uint32_t lightMask, GXDiffuseFn diffuse, GXAttnFn attenuation);
void GXSetChanAmbColor(GXChannelID channel, GXColor color);
void GXSetChanMatColor(GXChannelID channel, GXColor color);

// Light object set-up is immediate (the object is the caller's); GXLoadLightObjImm is a command.
void GXInitLightPos(GXLightObj* light, float x, float y, float z);
void GXInitLightDir(GXLightObj* light, float nx, float ny, float nz);
void GXInitLightColor(GXLightObj* light, GXColor color);
void GXInitLightAttn(GXLightObj* light, float a0, float a1, float a2, float k0, float k1, float k2);
void GXInitLightAttnA(GXLightObj* light, float a0, float a1, float a2);
void GXInitLightAttnK(GXLightObj* light, float k0, float k1, float k2);
// The angle attenuation of the spot function for a cut-off angle in degrees (above 90 or 0 and below:
// GX_SP_OFF, angle attenuation 1).
void GXInitLightSpot(GXLightObj* light, float cutoff, GXSpotFn function);
// The distance attenuation that has `refBrightness` at `refDistance` (GX_DA_OFF or bad values: none).
void GXInitLightDistAttn(GXLightObj* light, float refDistance, float refBrightness, GXDistAttnFn function);
void GXLoadLightObjImm(const GXLightObj* light, GXLightID id);

// --- textures ---

// Object set-up is immediate (the object is the caller's); the default filter is LINEAR (mip: LIN_MIP_LIN
// when mipmap is set), LOD 0..(levels - 1) with no bias.
void GXInitTexObj(GXTexObj* object, const void* image, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap);
void GXInitTexObjCI(GXTexObj* object, const void* image, uint16_t width, uint16_t height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap, uint32_t tlut);
void GXInitTexObjLOD(GXTexObj* object, GXTexFilter minFilter, GXTexFilter magFilter, float minLod,
                     float maxLod, float lodBias, GXBool biasClamp, GXBool edgeLod, GXAnisotropy anisotropy);
void GXInitTexObjTlut(GXTexObj* object, uint32_t tlut);
void GXInitTexObjWrapMode(GXTexObj* object, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
void GXInitTexObjFilter(GXTexObj* object, GXTexFilter minFilter, GXTexFilter magFilter);
// Copies the object's settings now; its texels are read when drawing.
void GXLoadTexObj(const GXTexObj* object, GXTexMapID map);
// Bytes of the tiled texels (and of every level down to maxLod when mipmap is set).
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod);
void GXInitTlutObj(GXTlutObj* tlut, const void* data, GXTlutFmt format, uint16_t entries);
void GXLoadTlut(const GXTlutObj* tlut, uint32_t slot);

// --- TEV ---

void GXSetNumTevStages(uint8_t count);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID channel);
void GXSetTevOp(GXTevStageID stage, GXTevMode mode);
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out);
void GXSetTevColor(GXTevRegID reg, GXColor color);
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color);
void GXSetTevKColor(GXTevKColorID reg, GXColor color);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel select);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel select);
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSwap, GXTevSwapSel texSwap);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha);
// Direct texturing (no indirect offset) for the stage.
void GXSetTevDirect(GXTevStageID stage);
// Indirect stages in use (0 to 4), each one's coordinate and map, the matrices, and a TEV stage's use of one
// (the rules above the indirect enumerations).
void GXSetNumIndStages(uint8_t count);
void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map);
void GXSetIndTexMtx(GXIndTexMtxID matrix, const float offsets[2][3], int8_t scaleExp);
void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indirectStage, GXIndTexFormat format,
                      GXIndTexBiasSel bias, GXIndTexMtxID matrix, GXIndTexWrap wrapS, GXIndTexWrap wrapT,
                      GXBool addPrevious, GXBool unmodifiedLod, GXIndTexAlphaSel alpha);

// --- copies ---

void GXSetCopyClear(GXColor color, uint32_t z);
// Immediate: the vertical scale that turns efbHeight lines into xfbHeight.
float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight);
// Returns the number of destination lines: the display copy source height * scale, rounded to the nearest
// line (so xfbHeight for the scale of GXGetYScaleFactor(source height, xfbHeight)), at most 1024.
uint32_t GXSetDispCopyYScale(float scale);
void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
// width: pixels of a destination line (2 bytes each).
void GXSetDispCopyDst(uint16_t width, uint16_t height);
void GXSetDispCopyGamma(GXGamma gamma);
void GXSetCopyFilter(GXBool antialias, const uint8_t samplePattern[12][2], GXBool verticalFilter,
                     const uint8_t verticalCoefficients[7]);
void GXCopyDisp(void* destination, GXBool clear);
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetTexCopyDst(uint16_t width, uint16_t height, GXTexFmt format, GXBool mipmap);
void GXCopyTex(void* destination, GXBool clear);
