// The engine's own character table: the input read as a table file (16-bit big-endian lines); every glyph of
// the Latin ranges and a few of the map is looked up.
#include <cstddef>
#include <cstdint>

#include "FuzzFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TEXTMASTER* font = FuzzFont();
    font->ClearGlyphs();
    font->ParseCharTable(data, size);
    volatile float sum = 0.0f;
    for (unsigned int c = 0; c < 0x10000; c += c < 0x300 ? 1 : 97)
        sum = sum + font->GetCharWidth(static_cast<wchar_t>(c)) +
              font->GetCharVerticalOffsets(static_cast<wchar_t>(c)) +
              static_cast<float>(font->GetCharPos(static_cast<wchar_t>(c)));
    return 0;
}
