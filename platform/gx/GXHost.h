// Host controls of the software GX, for tests, tools and the presenter; the engine calls only the two that
// make it safe to give memory back and to bound its arrays.
#pragma once

#include <cstddef>

#include "gx/GX.h"

#include <cstdint>
#include <string>
#include <vector>

// Threads that draw the EFB tiles (default 1: the GPU's own thread only; at most 64). The pixels do not
// depend on it.
void HostGXSetThreadCount(int threads);
int HostGXGetThreadCount();

// Whether draw states that allow it are shaded through the packed pipeline (default on); off, every
// pixel goes through the span stages. The pixels do not depend on it.
void HostGXSetPackedPipeline(bool enabled);
// The packed pipeline's group: 16 pixels where the GX is built for AVX2 (KORVAN_AVX2), else 8. Set to 8
// there, it takes groups of eight (anything else: 16); elsewhere it stays 8. The pixels do not depend on it.
void HostGXSetPackedLanes(int lanes);
int HostGXGetPackedLanes();

// The call log: when on, every GX command issued is recorded as "GXName(arg, arg, ...)" with integer and
// enumeration arguments in decimal, floats with %g, pointers as "ptr" (or "null"), colours as four
// decimals; vertex data calls (GXPosition..., GXColor..., GXTexCoord..., GXNormal...) are not recorded.
void HostGXSetCallLog(bool enabled);
const std::vector<std::string>& HostGXGetCallLog();
void HostGXClearCallLog();

// The EFB after the GPU has caught up: 0x00RRGGBB colour and 24-bit depth.
uint32_t HostGXReadColor(uint16_t x, uint16_t y);
uint32_t HostGXReadDepth(uint16_t x, uint16_t y);
// The EFB's top-left width x height pixels row by row, as those two give them, the GPU caught up once: a whole
// frame read back at the cost of one pixel's. Either array may be null.
void HostGXReadEfb(uint16_t width, uint16_t height, uint32_t* colors, uint32_t* depths);
// Bytes the command stream keeps for its commands (their records, arguments and immediate vertex data).
size_t HostGXQueuedBytes();
// Memory the GPU may still read (texels of a texture object loaded by a queued command) is given back with
// this: release(context, block) runs once the GPU has run every command issued so far, at once when it has.
// The GPU runs a frame behind the engine while a frame waits at the breakpoint.
void HostGXReleaseAfterQueued(void (*release)(void* context, void* block), void* context, void* block);

// The array GXSetArray last bound to the attribute holds `bytes` bytes (in stream order, like GXSetArray): an
// indexed read whose element would reach past them fails its draw with a message instead of reading beyond.
// GXSetArray leaves an array unbounded until this is called again; 0 unbounds it.
void HostGXSetArraySize(GXAttr attribute, uint32_t bytes);

// The external frame buffer's 16-bit units: a pixel pair (Y0 << 8 | U, Y1 << 8 | V), BT.601 studio range.
inline uint8_t HostGXClampByte(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}
inline uint8_t HostGXLuma(int r, int g, int b)
{
    return HostGXClampByte(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
// U and V of a pair are taken from the rounded average of its two pixels.
inline uint8_t HostGXChromaU(int r, int g, int b)
{
    return HostGXClampByte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
inline uint8_t HostGXChromaV(int r, int g, int b)
{
    return HostGXClampByte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}
// Back to RGB: the presenter's conversion.
inline void HostGXYuvToRgb(int y, int u, int v, uint8_t* r, uint8_t* g, uint8_t* b)
{
    const int c = y - 16, d = u - 128, e = v - 128;
    *r = HostGXClampByte((298 * c + 409 * e + 128) >> 8);
    *g = HostGXClampByte((298 * c - 100 * d - 208 * e + 128) >> 8);
    *b = HostGXClampByte((298 * c + 516 * d + 128) >> 8);
}
// Converts a whole external frame buffer of `width` x `height` pixels (width even) to packed RGB8.
void HostGXXfbToRgb(const uint16_t* xfb, int width, int height, uint8_t* rgb);
