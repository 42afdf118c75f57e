// PNG and XWD readers for the end-to-end picture tests, and the sample disc's copy.
#include "Pictures.h"

#include <png.h>

#include "gx/GXHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
// The caller must make sure four bytes exist at the offset, since nothing is checked here. Only
// the top byte needs the cast: a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t BigEndian32(const std::vector<uint8_t>& data, size_t at)
{
    return static_cast<uint32_t>(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
}

// Counts the zero bits below the lowest set bit: 0x00FF0000 gives 16. The test for a zero mask
// keeps the loop from running without end and gives 0.
int Shift(uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1))
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
} // namespace

PICTURE ReadPng(const std::string& path)
{
    PICTURE picture;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // The format must be set before PNG_IMAGE_SIZE, which works out the buffer size from it. A row
    // stride of 0 below means tightly packed rows, as PICTURE::At expects.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return picture;
    picture.m_width = static_cast<int>(image.width);
    picture.m_height = static_cast<int>(image.height);
    picture.m_rgb = std::move(rgb);
    return picture;
}

PICTURE ReadJpeg(const std::string& path)
{
    PICTURE picture;
    const std::string command = "djpeg -pnm '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return picture;
    std::vector<uint8_t> data;
    uint8_t block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;)
        data.insert(data.end(), block, block + got);
    pclose(pipe);
    // "P6", width, height, 255, one blank, then the pixels.
    int width = 0, height = 0, maximum = 0, header = 0;
    // sscanf needs a terminated string, so the first 64 bytes are copied. The %n stores the length
    // read without counting as a conversion, hence the 3. Failed or greyscale output does not
    // start with P6 and leaves the picture empty.
    const std::string head(data.begin(), data.begin() + static_cast<long>(std::min<size_t>(data.size(), 64)));
    if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &header) != 3 ||
        maximum != 255 || width <= 0 || height <= 0)
        return picture;
    // For "P6", "640 480" and "255" on three lines the header length is 14, so the pixels start at
    // byte 15.
    const size_t start = static_cast<size_t>(header) + 1;
    const size_t size = static_cast<size_t>(width) * height * 3;
    if (data.size() < start + size)
        return picture;
    picture.m_width = width;
    picture.m_height = height;
    picture.m_rgb.assign(data.begin() + static_cast<long>(start),
                         data.begin() + static_cast<long>(start + size));
    return picture;
}

PICTURE ReadXwd(const std::string& path)
{
    PICTURE picture;
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    constexpr size_t FIELDS = 25;
    // The 100 bytes cover every field read below, the last of which ends at byte 80.
    if (data.size() < FIELDS * 4)
        return picture;
    uint32_t header = BigEndian32(data, 0);
    uint32_t width = BigEndian32(data, 16), height = BigEndian32(data, 20);
    uint32_t byteOrder = BigEndian32(data, 28);
    uint32_t bitsPerPixel = BigEndian32(data, 44), bytesPerLine = BigEndian32(data, 48);
    uint32_t masks[3] = {BigEndian32(data, 56), BigEndian32(data, 60), BigEndian32(data, 64)};
    uint32_t colours = BigEndian32(data, 76);
    // The header length comes from the file because a window name may follow the fixed fields. The
    // colour map lies between header and pixels, 12 bytes an entry: a header of 107 and 256
    // colours put the pixels at 3179.
    size_t pixels = header + static_cast<size_t>(colours) * 12;
    if ((bitsPerPixel != 32 && bitsPerPixel != 24) ||
        pixels + static_cast<size_t>(bytesPerLine) * height > data.size())
        return picture;
    picture.m_width = static_cast<int>(width);
    picture.m_height = static_cast<int>(height);
    picture.m_rgb.resize(static_cast<size_t>(width) * height * 3);
    size_t step = bitsPerPixel / 8;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint8_t* p = &data[pixels + y * bytesPerLine + x * step];
            uint32_t value = 0;
            // Order 0 means the lowest byte comes first: 33 22 11 00 becomes 0x00112233. Otherwise
            // the first byte goes to the top.
            for (size_t b = 0; b < step; ++b)
                value |= static_cast<uint32_t>(p[b]) << (byteOrder == 0 ? 8 * b : 8 * (step - 1 - b));
            // The masks are in red, green, blue order. With mask 0x00FF0000 the value 0x00112233
            // gives 0x11.
            for (int c = 0; c < 3; ++c)
                picture.m_rgb[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<uint8_t>((value & masks[c]) >> Shift(masks[c]));
        }
    return picture;
}

void CopySampleDisc(const std::string& root)
{
    // Files already below the root are replaced, so a test that changes a disc file must write it
    // after this copy.
    std::filesystem::copy(KORVAN_SAMPLE_DISC, root,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

uint32_t ShownColour(int r, int g, int b)
{
    uint8_t outR, outG, outB;
    HostGXYuvToRgb(HostGXLuma(r, g, b), HostGXChromaU(r, g, b), HostGXChromaV(r, g, b), &outR, &outG, &outB);
    return static_cast<uint32_t>(outR) << 16 | outG << 8 | outB;
}

bool NearColour(uint32_t got, uint32_t expected, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>(got >> shift & 0xFF) - static_cast<int>(expected >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}
