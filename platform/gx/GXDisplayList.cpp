// Display lists: their draw commands drawn as primitives of big-endian vertex data, the other commands
// (no-operations and register loads) stepped over by their lengths.
#include "gx/GXInternal.h"

namespace gx
{

// Walks the list with one cursor, `at`, which has to land on the next command byte after each
// step, since nothing in the stream marks where a command starts. An unknown or cut-off command
// therefore ends the walk with a log message; draws issued before it stand.
void ExecuteDisplayList(Gpu& gpu, const uint8_t* list, uint32_t size)
{
    uint32_t at = 0;
    while (at < size)
    {
        const uint8_t command = list[at];
        if (command == 0x00 || command == 0x48)
        {
            ++at;
            continue;
        }
        if (command >= 0x80 && command <= 0xBF)
        {
            // Subtracting cannot wrap, as the loop keeps `at` below `size`.
            if (size - at < 3)
            {
                Log("GXCallDisplayList: a draw command cut off at byte %u", at);
                return;
            }
            const uint16_t count = static_cast<uint16_t>(list[at + 1] << 8 | list[at + 2]);
            size_t used = 0;
            // The command byte packs primitive and vertex format: 0x9A gives primitive 0x98,
            // format 2. Only the draw knows its vertex size, so `used` carries the bytes to step
            // over.
            if (!DrawPrimitive(gpu, command & 0xF8, command & 7, count, list + at + 3, size - at - 3, true,
                               &used))
            {
                Log("GXCallDisplayList: the draw at byte %u does not fit its %d vertices", at, count);
                return;
            }
            at += 3 + static_cast<uint32_t>(used);
            continue;
        }
        uint32_t length = 0;
        switch (command)
        {
        case 0x08:
            length = 6;
            break;
        case 0x61:
            length = 5;
            break;
        case 0x20:
        case 0x28:
        case 0x30:
        case 0x38:
            length = 5;
            break;
        case 0x10:
            // The low four bits hold the word count less one: 00 03 gives 5 + 4 * 4 = 21 bytes.
            if (size - at >= 3)
                length = 5 + 4 * ((static_cast<uint32_t>(list[at + 1] << 8 | list[at + 2]) & 0xF) + 1);
            break;
        default:
            break;
        }
        if (length == 0)
        {
            Log("GXCallDisplayList: unknown command 0x%02X at byte %u", command, at);
            return;
        }
        at += length;
    }
}

} // namespace gx
