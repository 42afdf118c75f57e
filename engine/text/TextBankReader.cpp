// The text-bank reader and the language switch's application of a bank.
#include "text/TextBankReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command/CmdBase.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "foundation/ShortString.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"
#include "resources/ResourceMaster.h"
#include "resources/Resources.h"

namespace
{
// The text of a child element, copied and cut; empty when the child or its text is missing.
void CopyChildText(const XMLNode& parent, const wchar_t* name, wchar_t* out, int keep)
{
    // Emptied first, so the early return still leaves a terminated text. The caller provides room
    // for keep units and the terminator.
    out[0] = 0;
    XMLNode child = parent.getChildNode(name);
    if (child.isEmpty())
        return;
    const wchar_t* text = child.getText(0);
    int n = 0;
    for (; text && text[n] && n < keep; ++n)
        out[n] = text[n];
    out[n] = 0;
}
} // namespace

TEXTBANKREADER::~TEXTBANKREADER()
{
    delete[] m_owned[0];
    delete[] m_owned[1];
}

void TEXTBANKREADER::setStreamFile(const wchar_t* stream)
{
    // Parsing waits for the first ReadText, and a bank once parsed is not parsed again, so the
    // stream has to be set before that call.
    m_stream = stream;
    m_streamSet = true;
}

bool TEXTBANKREADER::ReadText(wchar_t* id, wchar_t* text)
{
    // The document is parsed once, on the first call that has a stream. Without one the flag stays
    // set, so a later call, after setStreamFile, can still parse.
    if (m_firstRead)
    {
        if (!m_streamSet || !m_stream)
        {
            LOG::e("parsing of xml files not opened with the FILELOADER is not supported in this platform");
            return false;
        }
        m_bank = XMLNode::parseString(m_stream, L"textbank");
        // Without a "textbank" element the reader gets the document's top element: nothing to hand out.
        if (!m_bank.isEmpty() && (!m_bank.GetName() || wcsicmp(m_bank.GetName(), L"textbank") != 0))
            m_bank = XMLNode();
        m_fieldCount = m_bank.isEmpty() ? 0 : m_bank.nChildNode(L"textfield");
        LOG::l("XML fields %d", m_fieldCount);
        m_firstRead = false;
    }
    if (m_position >= m_fieldCount)
        return false;
    // GoFirst resets just the position; the search cursor is put back here, since otherwise a
    // restarted walk would go on behind the last entry found.
    if (m_position == 0)
        m_childPosition = 0;
    XMLNode field = m_bank.getChildNode(L"textfield", &m_childPosition);
    ++m_position;
    id[0] = 0;
    text[0] = 0;
    // False would end the caller's loop, so an entry without an id counts as read.
    if (field.isEmpty() || field.getChildNode(L"id").isEmpty())
        return true;
    CopyChildText(field, L"id", id, ID_MAX);
    CopyChildText(field, L"text", text, TEXT_MAX);
    return true;
}

// Joins byte pairs high byte first: 0x00 0x41 becomes 0x0041. An odd last byte is dropped, a zero
// unit ends the text early, and null bytes give just the terminator.
std::vector<wchar_t> TextBankUnits(const char* bytes, uint32_t size)
{
    std::vector<wchar_t> units;
    units.reserve(size / 2 + 1);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; b && i + 1 < size; i += 2)
    {
        const wchar_t unit = static_cast<wchar_t>((b[i] << 8) | b[i + 1]);
        if (!unit)
            break;
        units.push_back(unit);
    }
    units.push_back(0);
    return units;
}

// "T:menu:Title:2" gives "T", "menu", "Title" and index 2; without the last field the index is 0.
// On false some outputs may already be written while index is untouched, so callers must not use
// them.
bool SplitTextBankId(const wchar_t* id, char* type, char* name, char* attribute, int capacity, int* index)
{
    char* parts[3] = {type, name, attribute};
    const wchar_t* p = id;
    for (int part = 0; part < 3; ++part)
    {
        int n = 0;
        while (p && *p && *p != L':')
        {
            // A field longer than capacity - 1 is cut, yet p still runs on to the colon, so the
            // next field starts at the right place.
            if (n < capacity - 1)
                parts[part][n++] = NarrowChar(*p);
            ++p;
        }
        parts[part][n] = 0;
        if (n == 0)
            return false;
        if (part < 2)
        {
            if (!p || *p != L':')
                return false;
            ++p;
        }
    }
    *index = 0;
    if (p && *p == L':')
    {
        // At most 15 characters are read, and strtol stops at the first non-digit: "2x" gives 2,
        // "x" gives 0.
        char digits[16];
        int n = 0;
        for (++p; *p && n < 15; ++p)
            digits[n++] = NarrowChar(*p);
        digits[n] = 0;
        *index = static_cast<int>(std::strtol(digits, nullptr, 10));
    }
    return true;
}

bool ApplyLanguageTextBank(const char* language)
{
    LOG::i("Setting language:%s", language);
    char path[600];
    std::snprintf(path, sizeof(path), "data/languages/%s.xml", language);
    if (!g_fileSystem || !g_fileSystem->Exists(path))
    {
        LOG::w("%s> could not find %s", "SetLanguage", path);
        return false;
    }
    FILELOADER* loader = FILELOADERCreator();
    if (!loader || !loader->Open(path, false))
    {
        LOG::e("%s> could not open file:%s", "SetLanguage", path);
        delete loader;
        return false;
    }
    const char* bytes = loader->GetUnicodeTextFileBuffer();
    // The units are a copy, so the reader below depends on this vector, which outlives it, and not
    // on the loader's buffer. A null buffer counts as 0 bytes.
    const std::vector<wchar_t> units = TextBankUnits(bytes, bytes ? loader->GetFileSize() : 0);
    {
        TEXTBANKREADER reader;
        reader.setStreamFile(units.data());
        reader.GoFirst();
        LOG::i("Import resources");
        // Static, so the 8,192 units stay off the stack but are shared between calls: two runs of
        // this function must not overlap.
        static wchar_t s_id[1024];
        static wchar_t s_text[8192];
        char type[1024];
        char name[1024];
        char attributeName[1024];
        while (reader.ReadText(s_id, s_text))
        {
            // Also drops entries without an id, which ReadText returns empty. An attribute whose
            // entry has no text keeps its present value.
            if (!s_text[0])
                continue;
            int index = 0;
            if (!SplitTextBankId(s_id, type, name, attributeName, static_cast<int>(sizeof(type)), &index))
            {
                char narrow[TEXTBANKREADER::ID_MAX + 1];
                int n = 0;
                for (; s_id[n] && n < TEXTBANKREADER::ID_MAX; ++n)
                    narrow[n] = NarrowChar(s_id[n]);
                narrow[n] = 0;
                LOG::e("Error - text bank id names no attribute: %s", narrow);
                continue;
            }
            char fullName[2100];
            std::snprintf(fullName, sizeof(fullName), "%s:%s", type, name);
            RESOURCEMASTER* master = g_resources ? g_resources->GetMaster(fullName) : nullptr;
            if (!master)
            {
                LOG::e("Error could not get master for:%s", fullName);
                continue;
            }
            ATTINFO* attribute = master->LocateAttributePtr(attributeName, CMDTYPE_NONEId);
            if (!attribute || !attribute->m_setter)
            {
                LOG::e("Error - could not find attPtr: %s", attributeName);
                continue;
            }
            // The index counts for array attributes; with m_count 1 an id ending in ":3" still
            // writes element 0. An array index out of range also yields 0 here, but the next test
            // skips that entry.
            const unsigned long element = attribute->m_count > 1 && attribute->HoldsIndex(index)
                                              ? static_cast<unsigned long>(index)
                                              : 0;
            if (attribute->m_count > 1 && !attribute->HoldsIndex(index))
            {
                LOG::e("Error - element %d of %s is out of range", index, attributeName);
                continue;
            }
            if (attribute->m_type == ATTTYPE_UNICODESTRING)
            {
                CallSetter<ATTTYPE_UNICODESTRING>(master, attribute, element,
                                                  CONSTANTSTRING<wchar_t>(s_text));
            }
            else if (attribute->m_type == ATTTYPE_FIXEDUNICODESTRING)
            {
                // 511 units and the terminator fill the 512; longer texts are cut.
                FIXEDSTRING<512, wchar_t> fixed;
                wchar_t* buffer = fixed.Buffer();
                int n = 0;
                for (; s_text[n] && n < 511; ++n)
                    buffer[n] = s_text[n];
                buffer[n] = 0;
                CallSetter<ATTTYPE_FIXEDUNICODESTRING>(master, attribute, element, fixed);
            }
            else
            {
                LOG::e("Error - Invalid type name");
            }
        }
    }
    delete loader;
    return true;
}
