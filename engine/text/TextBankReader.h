// Language text banks: TEXTBANKREADER hands out the entries of a text bank
// "data/languages/%s.xml" (UTF-16LE with a byte-order mark on the disc): each "textfield" child of the
// "textbank" element, its "id" ("TYPE:template:Attribute:index") and its "text". ApplyLanguageTextBank does
// the GUI language switch's work: it writes every entry's text into the wide-string attribute
// the id names, creating no template.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/xmlParser.h"

class TEXTBANKREADER
{
public:
    static constexpr int ID_MAX = 256;
    static constexpr int TEXT_MAX = 8191;

    TEXTBANKREADER() = default;
    ~TEXTBANKREADER();
    TEXTBANKREADER(const TEXTBANKREADER&) = delete;
    TEXTBANKREADER& operator=(const TEXTBANKREADER&) = delete;

    // The whole bank as one wide text, kept by pointer (the caller keeps it alive).
    void setStreamFile(const wchar_t* stream);
    // Starts over at the first entry.
    void GoFirst() { m_position = 0; }
    // The next entry into id (room for 257) and text (room for 8,192), terminated; false when every entry
    // has been handed out or the bank cannot be read. An entry without "id" comes with both empty.
    bool ReadText(wchar_t* id, wchar_t* text);
    int GetFieldCount() const { return m_fieldCount; }

private:
    uint32_t m_reserved = 0;
    const wchar_t* m_stream = nullptr;
    wchar_t* m_owned[2] = {nullptr, nullptr};
    int m_position = 0;
    bool m_streamSet = false;
    int m_fieldCount = 0;
    bool m_firstRead = true;
    XMLNode m_bank;
    // Where the search for the next "textfield" goes on.
    int m_childPosition = 0;
};

// The 16-bit units of a loader's unicode buffer (FILELOADER::GetUnicodeTextFileBuffer: big-endian units),
// one a wchar_t, terminated.
std::vector<wchar_t> TextBankUnits(const char* bytes, uint32_t size);

// Splits an id "TYPE:template:Attribute[:index]"; false (nothing named) for fewer than three fields.
bool SplitTextBankId(const wchar_t* id, char* type, char* name, char* attribute, int capacity, int* index);

// Applies "data/languages/<language>.xml": every entry with a text is written into the named wide-string
// attribute of the named template. False (logged) when the bank is not on the disc or cannot be opened;
// entries naming no template, no attribute or another type are logged and skipped. The GUI's language switch
// stores the language when this returns true.
bool ApplyLanguageTextBank(const char* language);
