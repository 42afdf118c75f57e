// Pictures the end-to-end tests read back: PNG files (libpng) and X window dumps (xwd), as packed RGB8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PICTURE
{
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_rgb;

    bool Empty() const { return m_rgb.empty(); }
    uint32_t At(int x, int y) const
    {
        const uint8_t* p = &m_rgb[(static_cast<size_t>(y) * m_width + x) * 3];
        return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
};

// An 8-bit RGB or RGBA PNG file; empty when it cannot be read.
PICTURE ReadPng(const std::string& path);
// A JPEG file as Debian's djpeg decodes it; empty when it cannot be read.
PICTURE ReadJpeg(const std::string& path);
// A dump of `xwd -silent` of a TrueColor screen of 24 or 32 bits a pixel; empty when it cannot be read.
PICTURE ReadXwd(const std::string& path);
// A colour drawn into the frame as it comes back from the YUYV external frame buffer (0xRRGGBB): one pixel
// pair of it, encoded and decoded with the video path's conversions.
uint32_t ShownColour(int r, int g, int b);
// Whether two packed 0xRRGGBB colours are within `tolerance` of each other in each channel.
bool NearColour(uint32_t got, uint32_t expected, int tolerance);
// A copy of the repository's sample disc below `root`.
void CopySampleDisc(const std::string& root);
