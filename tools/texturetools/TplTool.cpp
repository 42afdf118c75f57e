// korvan_tpl OUT.tpl IMAGE...: writes a palette file. Each IMAGE is FORMAT[/PALETTEFORMAT][@LEVELS]:SOURCE, the
// source a PNG file or RAW:WIDTHxHEIGHT:FILE of RGBA bytes. Colour-indexed formats (C4, C8, C14X2) make their
// palette (default RGB5A3) of the source's distinct colours.
//   korvan_tpl art/ui.tpl RGBA8:logo.png C8/RGB565:icons.png CMPR@3:RAW:64x64:sky.rgba
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TplWriter.h"

using namespace texturetools;

namespace
{
// Turns command-line arguments into images and saves them as a palette file. main gives the
// arguments to ParseImage in order, one TPLIMAGE slot apiece; ParseImage settles the format, has
// ReadSource load RGBA pixels, and passes those of indexed formats through MakeIndexed. WriteTpl
// then builds the complete file in memory. The first failure ends the run with its message before
// the output is opened.
bool ReadSource(const std::string& source, TPLIMAGE* image, std::string* error)
{
    if (source.rfind("RAW:", 0) == 0)
    {
        unsigned width = 0, height = 0;
        // The search starts after "RAW:", so it finds the colon that ends the size: in
        // RAW:64x64:sky.rgba that is position 9.
        const size_t colon = source.find(':', 4);
        if (colon == std::string::npos || std::sscanf(source.c_str() + 4, "%ux%u", &width, &height) != 2 ||
            width == 0 || height == 0 || width > 1024 || height > 1024)
        {
            *error = source + ": expected RAW:WIDTHxHEIGHT:FILE";
            return false;
        }
        std::ifstream file(source.substr(colon + 1), std::ios::binary);
        image->rgba.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as zero bytes and fails here too, since the sides are
        // at least 1. 64x64 needs exactly 16384 bytes.
        if (image->rgba.size() != static_cast<size_t>(width) * height * 4)
        {
            *error = source + ": the file does not hold WIDTH x HEIGHT RGBA pixels";
            return false;
        }
        image->width = static_cast<uint16_t>(width);
        image->height = static_cast<uint16_t>(height);
        return true;
    }
    return ReadPng(source, &image->width, &image->height, &image->rgba, error);
}

bool ParseImage(const std::string& argument, TPLIMAGE* image, std::string* error)
{
    const size_t colon = argument.find(':');
    if (colon == std::string::npos)
    {
        *error = argument + ": expected FORMAT:SOURCE";
        return false;
    }
    std::string format = argument.substr(0, colon);
    const size_t at = format.find('@');
    if (at != std::string::npos)
    {
        // The number is the highest level, counted from 0: CMPR@3 on a 64x64 source stores sides
        // 64, 32, 16 and 8.
        image->maxLod = static_cast<uint8_t>(std::stoi(format.substr(at + 1)));
        image->minFilter = GX_LIN_MIP_LIN;
        // The suffix must go before the names are looked up, or "@3" would become part of one.
        format.resize(at);
    }
    const size_t slash = format.find('/');
    if (slash != std::string::npos && !PaletteFormatByName(format.substr(slash + 1), &image->paletteFormat))
    {
        *error = argument + ": unknown palette format";
        return false;
    }
    // Without a slash the position is npos, and substr then gives the whole string.
    if (!FormatByName(format.substr(0, slash), &image->format))
    {
        *error = argument + ": unknown texture format";
        return false;
    }
    if (!ReadSource(argument.substr(colon + 1), image, error))
        return false;
    const uint32_t entries = image->format == GX_TF_C4 ? 16 : image->format == GX_TF_C8 ? 256 : 16384;
    if (image->format == GX_TF_C4 || image->format == GX_TF_C8 || image->format == GX_TF_C14X2)
    {
        if (!MakeIndexed(image->rgba, entries, &image->indices, &image->palette))
        {
            *error = argument + ": more colours than the format's palette holds";
            return false;
        }
        // WriteTpl encodes indexed images from indices and palette, so the RGBA copy is no longer
        // needed.
        image->rgba.clear();
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s OUT.tpl FORMAT[/PALETTEFORMAT][@LEVELS]:SOURCE...\n", argv[0]);
        return 2;
    }
    // Argument i fills slot i - 2, so images keep their command-line order in the file.
    std::vector<TPLIMAGE> images(static_cast<size_t>(argc - 2));
    std::string error;
    for (int i = 2; i < argc; ++i)
        if (!ParseImage(argv[i], &images[static_cast<size_t>(i - 2)], &error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    std::vector<uint8_t> file;
    if (!WriteTpl(images, &file, &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::ofstream(argv[1], std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
    return 0;
}
