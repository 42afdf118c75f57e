// Writers of texture content: palette files (.tpl) in every GX texture format from RGBA pixels or palette
// indices, and the texture index "textures.idx".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gx/GX.h"

namespace texturetools
{
// One texture of a palette file. Pixels are RGBA bytes, row by row; colour-indexed formats take `indices`
// (one per pixel) and `palette` (RGBA bytes per entry) instead.
struct TPLIMAGE
{
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t format = GX_TF_RGBA8;
    std::vector<uint8_t> rgba;
    std::vector<uint16_t> indices;
    std::vector<uint8_t> palette;
    uint32_t paletteFormat = GX_TL_RGB5A3;
    uint32_t wrapS = GX_REPEAT;
    uint32_t wrapT = GX_REPEAT;
    uint32_t minFilter = GX_LINEAR;
    uint32_t magFilter = GX_LINEAR;
    float lodBias = 0.0f;
    uint8_t edgeLod = 0;
    // Levels below 0 are made by halving with a 2 x 2 box (direct-colour formats only).
    uint8_t maxLod = 0;
};

// Texels of one level in the GX tiled layout; false for an unknown format or missing pixels.
bool EncodeTexels(uint32_t format, uint32_t width, uint32_t height, const uint8_t* rgba, const uint16_t* indices,
                  std::vector<uint8_t>* out);
// A palette's entries, big-endian.
bool EncodePalette(uint32_t paletteFormat, const std::vector<uint8_t>& rgba, std::vector<uint8_t>* out);
// The whole file; false (with a message in `error`) for an image that cannot be written.
bool WriteTpl(const std::vector<TPLIMAGE>& images, std::vector<uint8_t>* file, std::string* error);

// Indices and a palette of the distinct colours of RGBA pixels; false when there are more than `maxEntries`.
bool MakeIndexed(const std::vector<uint8_t>& rgba, uint32_t maxEntries, std::vector<uint16_t>* indices,
                 std::vector<uint8_t>* palette);

// The GX format of a name (I4, I8, IA4, IA8, RGB565, RGB5A3, RGBA8, CMPR, C4, C8, C14X2); false if unknown.
bool FormatByName(const std::string& name, uint32_t* format);
bool PaletteFormatByName(const std::string& name, uint32_t* format);

struct TEXTUREINDEXENTRY
{
    std::string master;
    std::string palette;
    int16_t index = 0;
};
std::vector<uint8_t> WriteTextureIndex(const std::vector<TEXTUREINDEXENTRY>& entries);

// RGBA pixels of a PNG file; false (with a message) when it cannot be read.
bool ReadPng(const std::string& path, uint16_t* width, uint16_t* height, std::vector<uint8_t>* rgba,
             std::string* error);
} // namespace texturetools
