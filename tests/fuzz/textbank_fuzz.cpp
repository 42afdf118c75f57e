// Language text banks: the input's bytes as a bank file (16-bit little-endian units, swapped as the file
// loader swaps them), every entry read and its id split as the language switch splits it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "text/TextBankReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    const std::vector<wchar_t> units = TextBankUnits(bytes.data(), static_cast<uint32_t>(bytes.size()));
    TEXTBANKREADER reader;
    reader.setStreamFile(units.data());
    reader.GoFirst();
    static wchar_t id[1024];
    static wchar_t text[8192];
    char type[1024], name[1024], attribute[1024];
    int index = 0;
    while (reader.ReadText(id, text))
        SplitTextBankId(id, type, name, attribute, static_cast<int>(sizeof(type)), &index);
    return 0;
}
