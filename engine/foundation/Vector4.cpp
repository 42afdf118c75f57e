// The four-component float vector and float colour.
#include "foundation/Vector4.h"

#include "foundation/vector.h"

// Defines the shared vector constants, packs a float colour into a 32-bit word and reads a vector
// from file bytes.
const VECTOR4 VECTOR4::ZERO(0.0f, 0.0f, 0.0f, 0.0f);
const VECTOR4 VECTOR4::UNIT(1.0f, 1.0f, 1.0f, 1.0f);

namespace
{
uint32_t ChannelByte(float value)
{
    // Going through a signed integer keeps negatives defined: 0.5 gives 127, 1.5 gives 382, masked
    // to 126.
    return static_cast<uint32_t>(static_cast<int32_t>(255.0f * value)) & 0xFF;
}
} // namespace

uint32_t VECTOR4::GetARGBColor(float alphaFactor) const
{
    return ChannelByte(x) << 24 | ChannelByte(y) << 16 | ChannelByte(z) << 8 | ChannelByte(w * alphaFactor);
}

char* VECTOR4::ReadBinaryFile(char* position)
{
    x = ReadFloatLE(position);
    y = ReadFloatLE(position + 4);
    z = ReadFloatLE(position + 8);
    w = ReadFloatLE(position + 12);
    return position + 16;
}
