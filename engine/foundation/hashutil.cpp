// The registries' name hash.
#include "foundation/hashutil.h"

namespace
{
// Bounds the scan, so longer names that differ only past this point hash alike.
constexpr int k_maxHashedCharacters = 513;
}

unsigned int GetHash(const char* text, unsigned int size)
{
    if (!text || size == 0)
        return 0;
    unsigned int h = 0;
    for (int i = 0; i < k_maxHashedCharacters && text[i]; ++i)
    {
        signed char c = static_cast<signed char>(text[i]);
        if (c < 96)
            c = static_cast<signed char>(c + 32);
        h = (h << 4) + static_cast<unsigned int>(static_cast<int>(c));
        // Folds the top four bits into bits 4 to 7, then clears them, so h stays below 2^28.
        unsigned int g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h % size;
}
