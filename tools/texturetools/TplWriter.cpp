// Texture content writers: GX tiled encodings, palettes, palette files and the texture index.
#include "TplWriter.h"

#include <cstring>
#include <map>

#include <png.h>

#include "materials/ImageLoader.h"

namespace texturetools
{
namespace
{
// Encodes RGBA pixels or palette indices as big-endian GX tiles and assembles them into a palette
// file. WriteTpl works in two passes: it first checks and encodes the images, making smaller
// levels as it goes, then lays out the file and fills in offsets once they are known. EncodeTexels
// takes the tile shape from Tile and packs texels itself, except for CMPR, which CmprBlock
// compresses. Palette entries and texels share the same colour converters. MakeIndexed, ReadPng
// and the name lookups prepare a caller's input, while WriteTextureIndex produces a separate,
// little-endian format.
struct TILE
{
    uint32_t width, height, bytes;
};

// The byte count is the texel count times the bits per texel: 8 x 8 at 4 bits is 32 bytes, 4 x 4
// at 32 bits is 64. EncodeTexels relies on the false result to refuse unknown formats.
bool Tile(uint32_t format, TILE* tile)
{
    switch (format)
    {
    case GX_TF_I4:
    case GX_TF_C4:
    case GX_TF_CMPR: *tile = {8, 8, 32}; return true;
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_C8: *tile = {8, 4, 32}; return true;
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    case GX_TF_C14X2: *tile = {4, 4, 32}; return true;
    case GX_TF_RGBA8: *tile = {4, 4, 64}; return true;
    default: return false;
    }
}

bool Indexed(uint32_t format)
{
    return format == GX_TF_C4 || format == GX_TF_C8 || format == GX_TF_C14X2;
}

// The weights add up to 256, so the shift by 8 keeps the range: white gives (65280 + 128) >> 8 =
// 255, and pure red gives 77.
uint8_t Intensity(const uint8_t* p)
{
    return static_cast<uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29 + 128) >> 8);
}

// Low bits are cut off, not rounded: (255, 128, 0) becomes 31, 32, 0, which packs to 0xFC00.
uint16_t RGB565(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
}

// The top bit selects the layout. Opaque colours keep 5 bits a channel; others get 3 bits of alpha
// and 4 a channel, so white at alpha 128 is 0x4FFF. Even alpha 254 takes the second form, as 7.
uint16_t RGB5A3(const uint8_t* p)
{
    if (p[3] == 255)
        return static_cast<uint16_t>(0x8000 | (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    return static_cast<uint16_t>((p[3] >> 5) << 12 | (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
}

// Writes into space the caller has already made; shifting bytes out keeps the result independent
// of the host's byte order.
void Put16(uint8_t* at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v >> 8);
    at[1] = static_cast<uint8_t>(v);
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    // The counter is signed so that it can fall below 0 and end the loop.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// A CMPR sub-block (4 x 4 at x0, y0) as a big-endian DXT1 block with row-major index bytes.
void CmprBlock(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t x0, uint32_t y0, uint8_t* out)
{
    uint8_t pixels[16 * 4];
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            // Positions past the edge repeat the last column or row, so padding brings no foreign
            // colours into the block. At width 6, the block at x0 = 4 reads columns 4, 5, 5, 5.
            const uint32_t sx = x0 + x < width ? x0 + x : width - 1;
            const uint32_t sy = y0 + y < height ? y0 + y : height - 1;
            std::memcpy(pixels + (y * 4 + x) * 4, rgba + (static_cast<size_t>(sy) * width + sx) * 4, 4);
        }
    uint8_t block[8];
    IMAGELOADER::CompressDXT1Buffer(4, 4, pixels, block);
    // DXT1 stores its two 16-bit colours low byte first; swapping the bytes makes them big-endian
    // without changing their order.
    out[0] = block[1];
    out[1] = block[0];
    out[2] = block[3];
    out[3] = block[2];
    // Texel n has its index in bits 2n and 2n + 1 of this word. The cast keeps the top byte from
    // being shifted into an int's sign bit.
    const uint32_t word = block[4] | block[5] << 8 | block[6] << 16 | static_cast<uint32_t>(block[7]) << 24;
    for (uint32_t y = 0; y < 4; ++y)
    {
        uint8_t row = 0;
        // The leftmost texel moves from the lowest bits to the highest: indices 0, 1, 2, 3 arrive
        // as 0xE4 and leave as 0x1B.
        for (uint32_t x = 0; x < 4; ++x)
            row = static_cast<uint8_t>(row | ((word >> (2 * (y * 4 + x))) & 3) << (6 - 2 * x));
        out[4 + y] = row;
    }
}
} // namespace

// The source array the format calls for must hold width x height pixels, row by row; the other
// pointer may be null. The previous contents of the output are replaced.
bool EncodeTexels(uint32_t format, uint32_t width, uint32_t height, const uint8_t* rgba, const uint16_t* indices,
                  std::vector<uint8_t>* out)
{
    TILE tile;
    if (!Tile(format, &tile) || width == 0 || height == 0 || (Indexed(format) ? !indices : !rgba))
        return false;
    // Partly covered tiles count as whole ones: width 10 with 8-wide tiles gives (10 + 7) / 8 = 2.
    const uint32_t tilesX = (width + tile.width - 1) / tile.width;
    const uint32_t tilesY = (height + tile.height - 1) / tile.height;
    // The zero fill matters twice: texels beyond the image stay 0, and the 4-bit formats OR their
    // halves into these bytes.
    out->assign(static_cast<size_t>(tilesX) * tilesY * tile.bytes, 0);
    for (uint32_t ty = 0; ty < tilesY; ++ty)
        for (uint32_t tx = 0; tx < tilesX; ++tx)
        {
            uint8_t* base = out->data() + (static_cast<size_t>(ty) * tilesX + tx) * tile.bytes;
            if (format == GX_TF_CMPR)
            {
                // The four 8-byte sub-blocks go left to right, then down: sub 2 covers x + 0, y +
                // 4 and lands at byte 16.
                for (uint32_t sub = 0; sub < 4; ++sub)
                    CmprBlock(rgba, width, height, tx * 8 + (sub & 1) * 4, ty * 8 + (sub >> 1) * 4, base + sub * 8);
                continue;
            }
            for (uint32_t y = 0; y < tile.height; ++y)
                for (uint32_t x = 0; x < tile.width; ++x)
                {
                    const uint32_t px = tx * tile.width + x, py = ty * tile.height + y;
                    if (px >= width || py >= height)
                        continue;
                    const size_t pixel = static_cast<size_t>(py) * width + px;
                    // Indexed formats may come without RGBA, and their cases below read the index
                    // instead of p.
                    const uint8_t* p = rgba ? rgba + pixel * 4 : nullptr;
                    const uint32_t n = y * tile.width + x;
                    switch (format)
                    {
                    // Two texels share a byte, the even one in the high half: n = 5 goes to the
                    // low half of byte 2.
                    case GX_TF_I4: base[n / 2] |= (Intensity(p) >> 4) << ((n & 1) ? 0 : 4); break;
                    case GX_TF_C4: base[n / 2] |= (indices[pixel] & 15) << ((n & 1) ? 0 : 4); break;
                    case GX_TF_I8: base[n] = Intensity(p); break;
                    case GX_TF_C8: base[n] = static_cast<uint8_t>(indices[pixel]); break;
                    case GX_TF_IA4: base[n] = static_cast<uint8_t>((p[3] >> 4) << 4 | Intensity(p) >> 4); break;
                    case GX_TF_IA8:
                        base[n * 2] = p[3];
                        base[n * 2 + 1] = Intensity(p);
                        break;
                    case GX_TF_RGB565: Put16(base + n * 2, RGB565(p)); break;
                    case GX_TF_RGB5A3: Put16(base + n * 2, RGB5A3(p)); break;
                    case GX_TF_C14X2: Put16(base + n * 2, indices[pixel] & 0x3FFF); break;
                    // The tile is split in two 32-byte halves, alpha and red pairs first, then
                    // green and blue. Texel 5 fills bytes 10, 11, 42 and 43.
                    case GX_TF_RGBA8:
                        base[n * 2] = p[3];
                        base[n * 2 + 1] = p[0];
                        base[32 + n * 2] = p[1];
                        base[33 + n * 2] = p[2];
                        break;
                    default: break;
                    }
                }
        }
    return true;
}

// Each four input bytes give one two-byte entry. The format is checked inside the loop, so an
// empty palette succeeds with an empty result whatever the format.
bool EncodePalette(uint32_t paletteFormat, const std::vector<uint8_t>& rgba, std::vector<uint8_t>* out)
{
    const size_t entries = rgba.size() / 4;
    out->assign(entries * 2, 0);
    for (size_t i = 0; i < entries; ++i)
    {
        const uint8_t* p = rgba.data() + i * 4;
        switch (paletteFormat)
        {
        case GX_TL_IA8:
            (*out)[i * 2] = p[3];
            (*out)[i * 2 + 1] = Intensity(p);
            break;
        case GX_TL_RGB565: Put16(out->data() + i * 2, RGB565(p)); break;
        case GX_TL_RGB5A3: Put16(out->data() + i * 2, RGB5A3(p)); break;
        default: return false;
        }
    }
    return true;
}

bool MakeIndexed(const std::vector<uint8_t>& rgba, uint32_t maxEntries, std::vector<uint16_t>* indices,
                 std::vector<uint8_t>* palette)
{
    std::map<uint32_t, uint16_t> known;
    indices->clear();
    palette->clear();
    // Adding to i, not subtracting from size(), keeps the test right for empty input, where the
    // unsigned difference would wrap.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    {
        // The key serves just to tell colours apart, so host byte order does not affect the
        // result. Alpha is part of it: equal RGB with different alpha takes two entries.
        uint32_t key;
        std::memcpy(&key, rgba.data() + i, 4);
        auto found = known.find(key);
        if (found == known.end())
        {
            // Tested for new colours only: with a limit of 16, a repeated colour still passes when
            // the palette is full, and the 17th distinct one fails. The outputs are then left
            // partly filled.
            if (known.size() >= maxEntries)
                return false;
            // size() is read before the insertion, so the index equals the colour's position in
            // the palette. Pixels A, B, A give 0, 1, 0.
            found = known.emplace(key, static_cast<uint16_t>(known.size())).first;
            palette->insert(palette->end(), rgba.begin() + static_cast<long>(i), rgba.begin() + static_cast<long>(i) + 4);
        }
        indices->push_back(found->second);
    }
    return true;
}

bool WriteTpl(const std::vector<TPLIMAGE>& images, std::vector<uint8_t>* file, std::string* error)
{
    // Header, image table, then per image its header, palette header, palette and texels (32-byte aligned).
    std::vector<std::vector<uint8_t>> texels(images.size()), palettes(images.size());
    for (size_t i = 0; i < images.size(); ++i)
    {
        const TPLIMAGE& image = images[i];
        const size_t pixels = static_cast<size_t>(image.width) * image.height;
        const bool indexed = Indexed(image.format);
        // An image with a zero side can pass this test with empty pixels; EncodeTexels refuses it
        // below.
        if (indexed ? image.indices.size() != pixels || image.palette.empty() : image.rgba.size() != pixels * 4)
        {
            *error = "image " + std::to_string(i) + ": pixel data do not match its size";
            return false;
        }
        // Averaging indices would give the number of some unrelated palette entry.
        if (indexed && image.maxLod)
        {
            *error = "image " + std::to_string(i) + ": levels are made for direct-colour formats only";
            return false;
        }
        std::vector<uint8_t> level = image.rgba;
        uint32_t width = image.width, height = image.height;
        // maxLod is included, so maxLod 0 still writes the full-size level. Levels are appended
        // largest first, each padded to whole tiles.
        for (uint32_t lod = 0; lod <= image.maxLod; ++lod)
        {
            std::vector<uint8_t> encoded;
            if (!EncodeTexels(image.format, width, height, indexed ? nullptr : level.data(),
                              indexed ? image.indices.data() : nullptr, &encoded))
            {
                *error = "image " + std::to_string(i) + ": format " + std::to_string(image.format) + " cannot be written";
                return false;
            }
            texels[i].insert(texels[i].end(), encoded.begin(), encoded.end());
            if (lod == image.maxLod)
                break;
            // Sides stop at 1 while the other goes on halving: 8 x 2 becomes 4 x 1, then 2 x 1.
            const uint32_t nextWidth = width > 1 ? width / 2 : 1, nextHeight = height > 1 ? height / 2 : 1;
            std::vector<uint8_t> next(static_cast<size_t>(nextWidth) * nextHeight * 4);
            for (uint32_t y = 0; y < nextHeight; ++y)
                for (uint32_t x = 0; x < nextWidth; ++x)
                    for (uint32_t c = 0; c < 4; ++c)
                    {
                        // When a side is already 1, both samples clamp to the same column or row,
                        // which then counts twice in the average.
                        const uint32_t x0 = x * 2 < width ? x * 2 : width - 1, x1 = x * 2 + 1 < width ? x * 2 + 1 : width - 1;
                        const uint32_t y0 = y * 2 < height ? y * 2 : height - 1, y1 = y * 2 + 1 < height ? y * 2 + 1 : height - 1;
                        const auto at = [&](uint32_t px, uint32_t py) { return level[(static_cast<size_t>(py) * width + px) * 4 + c]; };
                        next[(static_cast<size_t>(y) * nextWidth + x) * 4 + c] =
                            static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1)) / 4);
                    }
            // The size changes together with the pixels and after the loops, because the sampling
            // above addresses the old level through width.
            level.swap(next);
            width = nextWidth;
            height = nextHeight;
        }
        if (indexed && !EncodePalette(image.paletteFormat, image.palette, &palettes[i]))
        {
            *error = "image " + std::to_string(i) + ": unknown palette format";
            return false;
        }
    }

    // The output is first touched here, so a failed image leaves the caller's data as it was.
    file->clear();
    Put32(*file, 0x0020AF30);
    Put32(*file, static_cast<uint32_t>(images.size()));
    Put32(*file, 12);
    const size_t table = file->size();
    // Eight bytes an image, for the offsets of its header and palette header; they are patched in
    // once known.
    file->resize(table + images.size() * 8, 0);
    // Rounds the file's length up to a multiple of 32: 44 becomes 64, and 64 stays.
    auto align = [&] { file->resize((file->size() + 31) & ~size_t(31), 0); };
    auto patch = [&](size_t at, uint32_t v) {
        for (int b = 0; b < 4; ++b)
            (*file)[at + b] = static_cast<uint8_t>(v >> (24 - 8 * b));
    };
    for (size_t i = 0; i < images.size(); ++i)
    {
        const TPLIMAGE& image = images[i];
        uint32_t paletteHeader = 0;
        // For one image with 10 colours, the palette header is at 32, its entries at 64 to 83, the
        // image header at 96 and the texels at 160. Without a palette the table keeps offset 0.
        if (!palettes[i].empty())
        {
            align();
            const size_t header = file->size();
            file->resize(header + 12, 0);
            align();
            const size_t data = file->size();
            file->insert(file->end(), palettes[i].begin(), palettes[i].end());
            (*file)[header] = static_cast<uint8_t>(palettes[i].size() / 2 >> 8);
            (*file)[header + 1] = static_cast<uint8_t>(palettes[i].size() / 2);
            patch(header + 4, image.paletteFormat);
            patch(header + 8, static_cast<uint32_t>(data));
            paletteHeader = static_cast<uint32_t>(header);
        }
        align();
        const size_t header = file->size();
        file->resize(header + 36, 0);
        align();
        const size_t data = file->size();
        file->insert(file->end(), texels[i].begin(), texels[i].end());
        // Taken after the insertion, which may move the buffer; that is also why positions are
        // kept as offsets.
        uint8_t* h = file->data() + header;
        Put16(h, image.height);
        Put16(h + 2, image.width);
        patch(header + 4, image.format);
        patch(header + 8, static_cast<uint32_t>(data));
        patch(header + 12, image.wrapS);
        patch(header + 16, image.wrapT);
        patch(header + 20, image.minFilter);
        patch(header + 24, image.magFilter);
        uint32_t bias;
        // Copies the float's bits unchanged so that patch can write them big-endian.
        std::memcpy(&bias, &image.lodBias, 4);
        patch(header + 28, bias);
        h = file->data() + header;
        h[32] = image.edgeLod;
        h[33] = 0;
        h[34] = image.maxLod;
        patch(table + i * 8, static_cast<uint32_t>(header));
        patch(table + i * 8 + 4, paletteHeader);
    }
    return true;
}

// Names must match exactly, including case; on failure the caller's value is left alone.
bool FormatByName(const std::string& name, uint32_t* format)
{
    static const std::map<std::string, uint32_t> formats = {
        {"I4", GX_TF_I4},         {"I8", GX_TF_I8},       {"IA4", GX_TF_IA4}, {"IA8", GX_TF_IA8},
        {"RGB565", GX_TF_RGB565}, {"RGB5A3", GX_TF_RGB5A3}, {"RGBA8", GX_TF_RGBA8}, {"CMPR", GX_TF_CMPR},
        {"C4", GX_TF_C4},         {"C8", GX_TF_C8},       {"C14X2", GX_TF_C14X2}};
    const auto found = formats.find(name);
    if (found == formats.end())
        return false;
    *format = found->second;
    return true;
}

// Kept apart from the texture formats because the same name, such as IA8, maps to a different
// constant here.
bool PaletteFormatByName(const std::string& name, uint32_t* format)
{
    static const std::map<std::string, uint32_t> formats = {
        {"IA8", GX_TL_IA8}, {"RGB565", GX_TL_RGB565}, {"RGB5A3", GX_TL_RGB5A3}};
    const auto found = formats.find(name);
    if (found == formats.end())
        return false;
    *format = found->second;
    return true;
}

// Strings carry a 32-bit length and no terminator. One entry "ui", "", 1 adds 4 + 2 + 4 + 0 + 2 =
// 12 bytes after the count.
std::vector<uint8_t> WriteTextureIndex(const std::vector<TEXTUREINDEXENTRY>& entries)
{
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<uint8_t>(v >> (8 * b)));
    };
    u32(static_cast<uint32_t>(entries.size()));
    for (const TEXTUREINDEXENTRY& entry : entries)
    {
        u32(static_cast<uint32_t>(entry.master.size()));
        out.insert(out.end(), entry.master.begin(), entry.master.end());
        u32(static_cast<uint32_t>(entry.palette.size()));
        out.insert(out.end(), entry.palette.begin(), entry.palette.end());
        // Low byte first; going through uint16_t makes -1 come out as FF FF.
        out.push_back(static_cast<uint8_t>(entry.index));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(entry.index) >> 8));
    }
    return out;
}

bool ReadPng(const std::string& path, uint16_t* width, uint16_t* height, std::vector<uint8_t>* rgba,
             std::string* error)
{
    png_image image;
    // libpng's simplified interface requires a zeroed structure with its version set before
    // reading begins.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
    {
        *error = path + ": " + image.message;
        return false;
    }
    // Only the header has been read so far, so oversized images are turned away before pixel
    // memory is allocated. The limit also lets the sides fit 16 bits.
    if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024)
    {
        png_image_free(&image);
        *error = path + ": a texture is 1 to 1024 pixels wide and high";
        return false;
    }
    // Asking for RGBA makes libpng convert other PNG layouts. It must be set before
    // PNG_IMAGE_SIZE, which depends on it.
    image.format = PNG_FORMAT_RGBA;
    rgba->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr))
    {
        *error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    *width = static_cast<uint16_t>(image.width);
    *height = static_cast<uint16_t>(image.height);
    return true;
}
} // namespace texturetools
