// The "WC" symbol table and the encoding of one UTF-16 unit in three symbols.
#include "foundation/Safestring.h"

namespace
{

constexpr char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
static_assert(sizeof(k_alphabet) == 65, "the alphabet has 64 symbols");

// One array serves both directions. The symbols are ASCII codes 45 to 122, so their reverse
// entries land at 173 to 250 and can't touch the forward entries 0 to 63. For example 'a' (97) is
// value 26, so entry 26 holds 'a' and entry 225 holds 26.
constexpr std::array<unsigned char, 256> BuildTable()
{
    std::array<unsigned char, 256> table{};
    for (int value = 0; value < 64; ++value)
    {
        table[value] = static_cast<unsigned char>(k_alphabet[value]);
        table[128 + static_cast<signed char>(k_alphabet[value])] = static_cast<unsigned char>(value);
    }
    return table;
}

unsigned int SymbolValue(char symbol)
{
    signed char value = static_cast<signed char>(symbol);
    // A negative byte would index entries 0 to 127, where the forward alphabet lies, so it yields
    // 0 instead.
    return value < 0 ? 0 : B64T[128 + value];
}

} // namespace

// Constant-initialised: ready before any unit's dynamic initialisation.
constinit const std::array<unsigned char, 256> B64T = BuildTable();

bool WCIsEncoded(const char* text, size_t length, size_t* units)
{
    // "WC" alone passes with zero units; on failure *units stays unwritten.
    if (!text || length < 2 || text[0] != 'W' || text[1] != 'C' || (length - 2) % 3 != 0)
        return false;
    *units = (length - 2) / 3;
    return true;
}

void WCEncodeUnit(wchar_t unit, char* out)
{
    unsigned int u = static_cast<unsigned int>(unit) & 0xFFFF;
    out[0] = static_cast<char>(B64T[u & 0x3F]);
    out[1] = static_cast<char>(B64T[(u >> 6) & 0x3F]);
    out[2] = static_cast<char>(B64T[(u >> 12) & 0x3F]);
}

wchar_t WCDecodeUnit(const char* symbols)
{
    // Reverses WCEncodeUnit: 0x41 is written as "BBA", and 1 | (1 << 6) | 0 gives 0x41 back.
    unsigned int u =
        SymbolValue(symbols[0]) | (SymbolValue(symbols[1]) << 6) | ((SymbolValue(symbols[2]) & 0xF) << 12);
    return static_cast<wchar_t>(u & 0xFFFF);
}
