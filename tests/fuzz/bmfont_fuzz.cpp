// BMFont descriptions: the input read as a font's ".fnt" text; every glyph of the Latin ranges and a few of
// the map is looked up.
#include <cstddef>
#include <cstdint>

#include "FuzzFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TEXTMASTER* font = FuzzFont();
    font->ClearGlyphs();
    font->ParseBMFont(FuzzText(data, size).c_str());
    volatile float sum = 0.0f;
    for (unsigned int c = 0; c < 0x10000; c += c < 0x300 ? 1 : 97)
    {
        const VECTOR4 uv = font->GetCharUV(static_cast<wchar_t>(c));
        sum = sum + uv.x + font->GetCharWidth(static_cast<wchar_t>(c)) +
              static_cast<float>(font->GetCharShader(static_cast<wchar_t>(c)));
    }
    return 0;
}
