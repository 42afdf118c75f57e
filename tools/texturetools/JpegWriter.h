// A JPEG encoder for test and bench pictures, over libjpeg.
#pragma once

#include <cstdint>
#include <vector>

namespace texturetools
{
// The pixels' layout: RGB bytes, one grey byte, or CMYK bytes per pixel, row by row.
enum class JPEGPIXELS
{
    RGB,
    GREY,
    CMYK,
};

// The JPEG file of a width x height picture at the given quality (1 to 100).
std::vector<uint8_t> EncodeJpeg(const uint8_t* pixels, uint32_t width, uint32_t height, JPEGPIXELS layout,
                                int quality);
} // namespace texturetools
