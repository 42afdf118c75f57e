// The "WC" encoding: its table, its form, recognition, and the round trip of every 16-bit unit.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/ConstString.h"
#include "foundation/Safestring.h"
#include "foundation/ShortString.h"

namespace
{

// Checks a text form for 16-bit strings: the prefix "WC", then three symbols per unit, each drawn
// from a 64-symbol table. GetEncoded writes this form and SetEncodedData reads it back, treating
// input that lacks the prefix or ends in a partial unit as plain text to be widened. WCEncodeUnit
// and WCDecodeUnit handle a single unit, which lets the tests check values that a terminated
// string cannot hold.
TEST(WCEncoding, TableHoldsAnAlphabetOf64PrintableSymbolsAndItsReverse)
{
    std::set<unsigned char> symbols;
    for (int value = 0; value < 64; ++value)
    {
        unsigned char symbol = B64T[value];
        EXPECT_TRUE(symbol > ' ' && symbol < 127) << value;
        // The reverse half of the table starts at offset 128. Symbols lie between 33 and 126, so
        // these lookups use entries 161 to 254.
        EXPECT_EQ(B64T[128 + static_cast<signed char>(symbol)], value);
        symbols.insert(symbol);
    }
    // Two values sharing a symbol would make decoding ambiguous, and the set would then be smaller
    // than 64.
    EXPECT_EQ(symbols.size(), 64u);
    // Symbols that could split or quote attribute text are not in the alphabet.
    for (char c : std::string(" \"'#;(){}.%"))
        EXPECT_EQ(symbols.count(static_cast<unsigned char>(c)), 0u) << c;
}

TEST(WCEncoding, EveryUnitRoundTripsThroughTheEncoding)
{
    std::vector<wchar_t> units;
    for (unsigned int u = 1; u <= 0xFFFF; ++u)
        units.push_back(static_cast<wchar_t>(u));
    // Terminates the text, which is why the loop above starts at 1.
    units.push_back(0);

    CONSTANTSTRING<wchar_t> text;
    text = units.data();
    GENSTRING<char> encoded;
    text.GetEncoded(encoded);
    // Two prefix characters plus three for each of 65535 units, 196607 in all.
    ASSERT_EQ(encoded.Length(), 2 + 3 * 0xFFFFul);
    EXPECT_EQ(std::string(encoded.S(), 2), "WC");

    CONSTANTSTRING<wchar_t> decoded;
    decoded.SetEncodedData(encoded.S());
    ASSERT_EQ(decoded.Length(), 0xFFFFu);
    for (unsigned int u = 1; u <= 0xFFFF; ++u)
        ASSERT_EQ(static_cast<unsigned int>(decoded.S()[u - 1]), u);

    // Unit 0 cannot sit inside a terminated text; check it through the unit codec directly.
    char symbols[3];
    WCEncodeUnit(0, symbols);
    EXPECT_EQ(WCDecodeUnit(symbols), 0);
}

TEST(WCEncoding, SymbolsCarrySixBitsEachLowBitsFirst)
{
    char symbols[3];
    WCEncodeUnit(static_cast<wchar_t>(0xF041), symbols); // bits 0-5: 1, 6-11: 1, 12-15: 15
    EXPECT_EQ(symbols[0], static_cast<char>(B64T[1]));
    EXPECT_EQ(symbols[1], static_cast<char>(B64T[1]));
    // The last symbol carries only the top four bits, so its value never exceeds 15.
    EXPECT_EQ(symbols[2], static_cast<char>(B64T[15]));
}

TEST(WCEncoding, RecognisesOnlyThePrefixWithWholeUnits)
{
    CONSTANTSTRING<wchar_t> value;
    // The bare prefix is a valid encoding of the empty text, not the two letters "WC".
    value.SetEncodedData("WC");
    EXPECT_EQ(value.Length(), 0u);
    EXPECT_EQ(value.S()[0], 0);

    char unit[3];
    WCEncodeUnit(static_cast<wchar_t>(0x20AC), unit);
    // The length is passed because WCEncodeUnit fills three symbols and the array has no room for
    // a terminator.
    std::string one = std::string("WC") + std::string(unit, 3);
    value.SetEncodedData(one.c_str());
    ASSERT_EQ(value.Length(), 1u);
    EXPECT_EQ(value.S()[0], static_cast<wchar_t>(0x20AC));

    // Two symbols are not a whole unit, so the input is kept as plain text, prefix included.
    value.SetEncodedData("WCab");
    EXPECT_EQ(std::wstring(value.S()), L"WCab");
    value.SetEncodedData(("xC" + std::string(unit, 3)).c_str());
    EXPECT_EQ(value.Length(), 5u);

    FIXEDSTRING<512, wchar_t> fixed;
    fixed.SetEncodedData(one.c_str());
    EXPECT_EQ(fixed.Length(), 1u);
    EXPECT_EQ(fixed.S()[0], static_cast<wchar_t>(0x20AC));
    GENSTRING<char> again;
    fixed.GetEncoded(again);
    EXPECT_EQ(std::string(again.S()), one);
}

TEST(WCEncoding, PlainTextWidensByteForByte)
{
    CONSTANTSTRING<wchar_t> value;
    value.SetEncodedData("caf\xe9");
    ASSERT_EQ(value.Length(), 4u);
    // The byte must widen as unsigned; sign extension would give 0xFFE9.
    EXPECT_EQ(value.S()[3], static_cast<wchar_t>(0xE9));
    value.SetEncodedData("");
    EXPECT_EQ(value.Length(), 0u);
}

TEST(WCEncoding, FixedFormCutsAt511Units)
{
    std::string plain(600, 'k');
    FIXEDSTRING<512, wchar_t> fixed;
    fixed.SetEncodedData(plain.c_str());
    EXPECT_EQ(fixed.Length(), 511u);

    std::wstring wide(600, L'\x263A');
    CONSTANTSTRING<wchar_t> source;
    source = wide.c_str();
    GENSTRING<char> encoded;
    source.GetEncoded(encoded);
    // The limit counts decoded units, not encoded characters, so 511 of the 600 survive.
    fixed.SetEncodedData(encoded.S());
    EXPECT_EQ(fixed.Length(), 511u);
    EXPECT_EQ(fixed.S()[510], L'\x263A');
}

} // namespace
