// The remote-speaker sound encoder: 4-bit samples, so `count` samples give count / 2 bytes. The host's
// speakers play nothing: the bytes are all zero.
#pragma once

#include <cstdint>

struct WENCInfo
{
    uint8_t state[32];
};

constexpr uint32_t WENC_FLAG_FIRST = 0;
constexpr uint32_t WENC_FLAG_CONT = 1;

// Returns the number of bytes written to `out`.
int32_t WENCGetEncodeData(WENCInfo* info, uint32_t flag, const int16_t* samples, int32_t count, uint8_t* out);
