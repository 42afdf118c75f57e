// What the end-to-end screen tests read of a run's captured frames (a frame's file by number is FramePath, in
// app/MoonvaleRun.h): a file's bytes, and whether two colours are alike within the few steps the frames' colour
// conversion moves them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

inline bool Near(uint32_t a, uint32_t b, int tolerance = 12)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance)
            return false;
    return true;
}

inline std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
