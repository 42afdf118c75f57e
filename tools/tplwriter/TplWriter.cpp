// korvan_tpl_writer OUT.tpl IMAGE.ppm...: writes a texture palette file (tpl/TPL.h) holding one RGB5A3 image
// per input, each a binary PPM (P6, 8 bits a channel) whose sides are multiples of 4. The pixels are opaque:
// each becomes 1rrrrrgggggbbbbb, in 4 x 4 tiles, tiles left to right and top to bottom, big-endian.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tpl/TPL.h"

namespace
{
// Converts binary PPM images to opaque RGB5A3 and writes them as one palette file. main reads the
// inputs through ReadPpm first, so a rejected one stops the run before output is opened. It then
// works out the offsets, allocates a zeroed buffer of the final size and fills it in place with
// PutU16 and PutU32. Fields it does not write therefore stay zero.
constexpr uint32_t IMAGE_HEADER_SIZE = 36;
constexpr uint32_t DATA_ALIGNMENT = 32;

struct Image
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};

// Skips blanks, then reads decimal digits and leaves the position just after them. Other
// characters, such as a '#' comment, make it return false.
bool ReadNumber(const std::vector<uint8_t>& bytes, size_t* at, uint32_t* value)
{
    while (*at < bytes.size() &&
           (bytes[*at] == ' ' || bytes[*at] == '\n' || bytes[*at] == '\r' || bytes[*at] == '\t'))
        ++*at;
    if (*at >= bytes.size() || bytes[*at] < '0' || bytes[*at] > '9')
        return false;
    uint64_t number = 0;
    // Stopping once the number reaches 100000 bounds it at 999999, so it fits 32 bits however long
    // the digits run.
    while (*at < bytes.size() && bytes[*at] >= '0' && bytes[*at] <= '9' && number < 100000)
        number = number * 10 + (bytes[(*at)++] - '0');
    *value = uint32_t(number);
    return true;
}

bool ReadPpm(const char* path, Image* image)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 2;
    uint32_t maximum = 0;
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6' || !ReadNumber(bytes, &at, &image->width) ||
        !ReadNumber(bytes, &at, &image->height) || !ReadNumber(bytes, &at, &maximum) || maximum != 255)
        return false;
    // Exactly one separator byte follows the maximum; what comes after is pixel data, even if it
    // looks like a blank.
    ++at;
    size_t size = size_t(image->width) * image->height * 3;
    if (image->width == 0 || image->height == 0 || image->width % 4 || image->height % 4 ||
        bytes.size() - at < size)
        return false;
    image->rgb.assign(bytes.begin() + long(at), bytes.begin() + long(at + size));
    return true;
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(value >> (24 - 8 * i));
}

void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = uint8_t(value >> 8);
    out[at + 1] = uint8_t(value);
}

// Rounds up to the next multiple of 32: 56 becomes 64, while 64 stays.
uint32_t Align(uint32_t value)
{
    return (value + DATA_ALIGNMENT - 1) / DATA_ALIGNMENT * DATA_ALIGNMENT;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: %s OUT.tpl IMAGE.ppm...\n", argv[0]);
        return 2;
    }
    std::vector<Image> images(size_t(argc - 2));
    for (int i = 2; i < argc; ++i)
    {
        if (!ReadPpm(argv[i], &images[size_t(i - 2)]))
        {
            fprintf(stderr, "%s: %s is not a binary PPM of 8-bit channels with sides in multiples of 4\n",
                    argv[0], argv[i]);
            return 1;
        }
    }

    uint32_t count = uint32_t(images.size());
    uint32_t tableOffset = 12;
    // Image headers follow the table without gaps, and only pixel data is aligned. One image has
    // its header at 20, ending at 56, and data at 64; two have headers at 28 and 64 and data from
    // 128.
    uint32_t headerOffset = tableOffset + 8 * count;
    uint32_t dataOffset = Align(headerOffset + IMAGE_HEADER_SIZE * count);
    std::vector<uint32_t> offsets;
    for (const Image& image : images)
    {
        // Offsets are fixed before the buffer exists, because its size is the final dataOffset.
        offsets.push_back(dataOffset);
        dataOffset = Align(dataOffset + TPLImageSize(TPL_FORMAT_RGB5A3, image.width, image.height));
    }
    std::vector<uint8_t> out(dataOffset, 0);
    PutU32(out, 0, TPL_MAGIC);
    PutU32(out, 4, count);
    PutU32(out, 8, tableOffset);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Image& image = images[i];
        uint32_t header = headerOffset + IMAGE_HEADER_SIZE * i;
        // The second word of the table entry stays zero, as these images have no palette.
        PutU32(out, tableOffset + 8 * i, header);
        PutU16(out, header, uint16_t(image.height));
        PutU16(out, header + 2, uint16_t(image.width));
        PutU32(out, header + 4, TPL_FORMAT_RGB5A3);
        PutU32(out, header + 8, offsets[i]);
        PutU32(out, header + 20, 1); // linear filters
        PutU32(out, header + 24, 1);
        size_t at = offsets[i];
        // Walks tiles, then the pixels inside each, so output is sequential. Sides in multiples of
        // 4 keep x and y inside the image. At width 8, pixel (5, 2) is number 9 of tile 1, at byte
        // 32 + 18 = 50.
        for (uint32_t ty = 0; ty < image.height; ty += 4)
            for (uint32_t tx = 0; tx < image.width; tx += 4)
                for (uint32_t y = ty; y < ty + 4; ++y)
                    for (uint32_t x = tx; x < tx + 4; ++x)
                    {
                        const uint8_t* p = &image.rgb[(size_t(y) * image.width + x) * 3];
                        PutU16(out, at,
                               uint16_t(0x8000 | (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3)));
                        at += 2;
                    }
    }
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    // A stream that failed to open stays failed through the write, so this test catches that too.
    if (!file)
    {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
