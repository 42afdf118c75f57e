// The entries of one of the sample disc's language banks (id to text), read as the language switch reads them.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "text/TextBankReader.h"

// Loads a language's whole XML file, swaps its byte pairs, converts them to wide units and steps a
// TEXTBANKREADER through them to fill the map.
inline std::map<std::string, std::wstring> BankEntries(const std::string& language)
{
    std::ifstream in(std::string(KORVAN_SAMPLE_DISC) + "/data/languages/" + language + ".xml", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Bytes 00 41 become 41 00; an odd last byte stays put.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    const std::vector<wchar_t> units = TextBankUnits(bytes.data(), static_cast<uint32_t>(bytes.size()));
    TEXTBANKREADER reader;
    reader.setStreamFile(units.data());
    // Both buffers are static, so every call shares them and calls must not overlap across
    // threads.
    static wchar_t id[257];
    static wchar_t text[8192];
    std::map<std::string, std::wstring> entries;
    while (reader.ReadText(id, text))
    {
        std::string narrow;
        for (const wchar_t* c = id; *c; ++c)
            narrow += static_cast<char>(*c);
        // A repeated id keeps its last text.
        entries[narrow] = text;
    }
    return entries;
}
