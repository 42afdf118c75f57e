// Bitmap fonts: the font template, its two character-data readers and the default font.
#include "text/Text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/BoostPoolManager.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "materials/ImageLoader.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "models/Decal.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"
#include "text/TextResource.h"

// Holds a font's glyphs and page names and answers lookups by character.
// UpdateCharactersInformation loads the data file and hands it to ParseBMFont or ParseCharTable,
// which both store through SetGlyph. Codes below DIRECT_GLYPHS go into an array and the others
// into a map, and the character getters read both through GetCharInfo. A page is a shader name
// with a decal id at the same index, set by SetShaderNames. TEXTMANAGER builds the font "_default"
// in code, from picture to texture, shader, glyphs and page.
KORVAN_CMD_DEFINE_ABSTRACT(TEXTMASTER, ATTACHABLEMASTER)

CMDINFO TEXTMASTER::_CMD_TEXTMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO TEXTMASTER::_ATT_TEXTMASTER[] = {
    AttArrayRow<ATTTYPE_STRING>("ShaderNames", TEXTMASTER::PAGES_MAX, &TEXTMASTER::GetShaderNames,
                                &TEXTMASTER::SetShaderNames),
    AttRow<ATTTYPE_FLOAT>("SpacingHorizontal", &TEXTMASTER::GetSpacingHorizontal,
                          &TEXTMASTER::SetSpacingHorizontal),
    AttRow<ATTTYPE_FLOAT>("SpacingVertical", &TEXTMASTER::GetSpacingVertical,
                          &TEXTMASTER::SetSpacingVertical),
    AttRow<ATTTYPE_FLOAT>("BaseLine", &TEXTMASTER::GetBaseLine, &TEXTMASTER::SetBaseLine),
    AttRow<ATTTYPE_FLOAT>("VerticalOffset", &TEXTMASTER::GetVerticalOffset, &TEXTMASTER::SetVerticalOffset),
    AttRow<ATTTYPE_FLOAT>("DefaultHeight", &TEXTMASTER::GetDefaultHeight, &TEXTMASTER::SetDefaultHeight),
    AttRow<ATTTYPE_FLOAT>("GlobalScaleFactor", &TEXTMASTER::GetGlobalScaleFactor,
                          &TEXTMASTER::SetGlobalScaleFactor),
    AttRow<ATTTYPE_STRING>("CharactersDataFile", &TEXTMASTER::GetCharactersDataFile,
                           &TEXTMASTER::SetCharactersDataFile),
    KORVAN_ATT_END_ROW};

namespace
{
// The page names come from the pool of blocks of four names.
constexpr unsigned int PAGE_BLOCK = 4;

KORVANPOOL* PagePool()
{
    return BoostPoolManager::Get().GetPool(sizeof(CONSTANTSTRING<char>) * PAGE_BLOCK);
}

const CONSTANTSTRING<char>& EmptyName()
{
    // GetShaderNames returns a reference, so the empty name has to outlive the call.
    static const CONSTANTSTRING<char> s_empty;
    return s_empty;
}
} // namespace

TEXTMASTER::TEXTMASTER(RESOURCEMANAGER* manager, const char* name) : ATTACHABLEMASTER(manager, name)
{
    for (SAFEID& id : m_pageDecals)
        id = SAFEID::NOTVALID;
}

TEXTMASTER::~TEXTMASTER()
{
    FreePages();
}

void TEXTMASTER::FreePages()
{
    if (!m_pages)
        return;
    // The names were constructed in raw pool memory, so their destructors are run by hand before
    // the memory goes back.
    for (unsigned int i = 0; i < m_pageCapacity; ++i)
        m_pages[i].~CONSTANTSTRING<char>();
    // The pool counts in blocks of four names, so the capacity is rounded up to match what
    // SetShaderNames took: a capacity of 6 would be 2 blocks.
    PagePool()->ordered_free(m_pages, m_pageCapacity / PAGE_BLOCK + (m_pageCapacity % PAGE_BLOCK ? 1 : 0));
    m_pages = nullptr;
    m_pageCapacity = 0;
    for (SAFEID& id : m_pageDecals)
        id = SAFEID::NOTVALID;
}

RESOURCE* TEXTMASTER::NewCopy()
{
    return new TEXTRESOURCE(this);
}

void TEXTMASTER::OnLoad()
{
    // Until the font is loaded, SetCharactersDataFile only stores the name; the file is read here.
    UpdateCharactersInformation();
}

bool TEXTMASTER::DoCloneAttributes(CMDBASE* source)
{
    TEXTMASTER* other = dynamic_cast<TEXTMASTER*>(source);
    // The type is checked before anything is copied, so a source of another type leaves this font
    // unchanged, base attributes included.
    if (!other)
        return false;
    ATTACHABLEMASTER::DoCloneAttributes(source);
    SetSpacingHorizontal(other->GetSpacingHorizontal());
    SetSpacingVertical(other->GetSpacingVertical());
    SetBaseLine(other->GetBaseLine());
    SetVerticalOffset(other->GetVerticalOffset());
    SetDefaultHeight(other->GetDefaultHeight());
    SetGlobalScaleFactor(other->GetGlobalScaleFactor());
    SetCharactersDataFile(other->GetCharactersDataFile());
    // The old pages go first, so that a source with fewer pages leaves none of them behind.
    // Setting each name again also looks up its decal.
    FreePages();
    for (unsigned int i = 0; i < other->GetPageCapacity(); ++i)
        SetShaderNames(i, other->GetShaderNames(i));
    return true;
}

void TEXTMASTER::SetCharactersDataFile(const CONSTANTSTRING<char>& name)
{
    m_charactersDataFile = name;
    if (IsLoaded())
        UpdateCharactersInformation();
}

void TEXTMASTER::SetShaderNames(unsigned long index, const CONSTANTSTRING<char>& name)
{
    if (index >= static_cast<unsigned long>(PAGES_MAX))
    {
        LOG::e("TEXTMASTER %s> page %lu refused: a font has at most %d pages", GetName().S(), index,
               PAGES_MAX);
        return;
    }
    if (index >= m_pageCapacity)
    {
        // Rounds up to the next multiple of four above the index: index 3 gives 4 * (7 / 4) = 4,
        // index 4 gives 4 * (8 / 4) = 8.
        unsigned int capacity = PAGE_BLOCK * ((static_cast<unsigned int>(index) + PAGE_BLOCK) / PAGE_BLOCK);
        // Blocks are counted before the capacity is cut to PAGES_MAX; FreePages reaches the same
        // number by rounding up.
        const unsigned int blocks = capacity / PAGE_BLOCK;
        if (capacity > static_cast<unsigned int>(PAGES_MAX))
            capacity = PAGES_MAX;
        auto* grown = static_cast<CONSTANTSTRING<char>*>(PagePool()->ordered_malloc(blocks));
        if (!grown)
        {
            LOG::e("TEXTMASTER %s> no memory for the page names", GetName().S());
            return;
        }
        // Each slot is constructed, unused ones with "", because FreePages destroys the full
        // capacity. The old names are copied here, so the old array must still exist.
        for (unsigned int i = 0; i < capacity; ++i)
            new (&grown[i]) CONSTANTSTRING<char>(i < m_pageCapacity ? m_pages[i].S() : "");
        // FreePages also wipes the decal ids, while the pages already named remain valid, so the
        // ids are saved around the call.
        SAFEID kept[PAGES_MAX];
        for (int i = 0; i < PAGES_MAX; ++i)
            kept[i] = m_pageDecals[i];
        FreePages();
        for (int i = 0; i < PAGES_MAX; ++i)
            m_pageDecals[i] = kept[i];
        m_pages = grown;
        m_pageCapacity = capacity;
    }
    m_pages[index] = name;
    // The old id is dropped before the lookup, so an empty name or an absent decal manager leaves
    // the page without a decal.
    m_pageDecals[index] = SAFEID::NOTVALID;
    if (name.Length() == 0)
        return;
    // The shader manager makes no template for an unknown name; the decal manager does.
    if (g_SHADERManager)
        g_SHADERManager->FindMaster(name.S());
    if (g_DECALManager)
        m_pageDecals[index] = g_DECALManager->GetResourceMasterId(name.S());
}

const CONSTANTSTRING<char>& TEXTMASTER::GetShaderNames(unsigned long index) const
{
    return index < m_pageCapacity ? m_pages[index] : EmptyName();
}

SAFEID TEXTMASTER::GetPageDecal(int page) const
{
    // A negative page is expected input: GetCharShader gives -1 for a character without a glyph.
    if (page < 0 || page >= PAGES_MAX || static_cast<unsigned int>(page) >= m_pageCapacity)
        return SAFEID::NOTVALID;
    return m_pageDecals[page];
}

// --- glyph lookup ---

const CHARINFO* TEXTMASTER::GetCharInfo(wchar_t c) const
{
    // The code is cut to 16 bits to fit the map's key, since wchar_t is wider on some platforms:
    // 0x10041 is looked up as 0x0041. SetGlyph makes the same cut, and the two must agree.
    const unsigned int code = static_cast<unsigned int>(c) & 0xFFFF;
    // In the array a width of 0 marks an empty slot, so a low code stored with width 0 counts as
    // having no glyph. In the map, presence alone decides.
    if (code < static_cast<unsigned int>(DIRECT_GLYPHS))
        return m_direct[code].width != 0.0f ? &m_direct[code] : nullptr;
    auto found = m_glyphMap.find(static_cast<uint16_t>(code));
    return found == m_glyphMap.end() ? nullptr : &found->second;
}

int TEXTMASTER::GetCharShader(wchar_t c) const
{
    const CHARINFO* glyph = GetCharInfo(c);
    return glyph ? glyph->page : -1;
}

int TEXTMASTER::GetCharPos(wchar_t c) const
{
    const CHARINFO* glyph = GetCharInfo(c);
    // The result is -1 for a missing glyph and also for one read by ParseBMFont, which has a
    // texture rectangle instead of a grid cell.
    return glyph ? glyph->cell : -1;
}

float TEXTMASTER::GetCharWidth(wchar_t c) const
{
    const CHARINFO* glyph = GetCharInfo(c);
    return glyph ? glyph->width : 0.0f;
}

float TEXTMASTER::GetCharVerticalOffsets(wchar_t c) const
{
    const CHARINFO* glyph = GetCharInfo(c);
    return glyph ? glyph->yOffset : 0.0f;
}

VECTOR4 TEXTMASTER::GetCharUV(wchar_t c) const
{
    const CHARINFO* glyph = GetCharInfo(c);
    return glyph ? VECTOR4(glyph->left, glyph->top, glyph->right, glyph->bottom)
                 : VECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
}

void TEXTMASTER::ClearGlyphs()
{
    m_glyphMap.clear();
    for (CHARINFO& glyph : m_direct)
        glyph = CHARINFO();
}

void TEXTMASTER::SetGlyph(wchar_t c, const CHARINFO& glyph)
{
    const unsigned int code = static_cast<unsigned int>(c) & 0xFFFF;
    if (code < static_cast<unsigned int>(DIRECT_GLYPHS))
        m_direct[code] = glyph;
    else
        m_glyphMap[static_cast<uint16_t>(code)] = glyph;
}

// --- character data ---

void TEXTMASTER::UpdateCharactersInformation()
{
    // An empty name returns before the glyphs are cleared, so glyphs set directly through SetGlyph
    // are kept.
    if (m_charactersDataFile.Length() == 0)
        return;
    // Clearing comes before the file is opened, so a failed load leaves the font without glyphs.
    // ParseCharTable needs it too, since it treats a glyph that is already there as a duplicate.
    ClearGlyphs();
    const char* file = m_charactersDataFile.S();
    FILELOADER* loader = g_fileSystem && g_fileSystem->Exists(file) ? FILELOADERCreator() : nullptr;
    if (!loader || !loader->Open(file, false))
    {
        LOG::e("could not open font data file '%s' for font '%s'", file, GetName().S());
        delete loader;
        return;
    }
    const uint32_t size = loader->GetFileSize();
    // The extra zero byte ends the text for ParseBMFont, which takes no size.
    std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
    const char* bytes = size ? loader->GetFileInBuffer() : nullptr;
    if (bytes)
        std::memcpy(buffer.data(), bytes, size);
    buffer[size] = 0;
    // The extension is matched anywhere in the path and with exact case: "a.FNT" is read as a
    // character table.
    if (std::strstr(file, ".fnt"))
        ParseBMFont(buffer.data());
    else
        ParseCharTable(reinterpret_cast<const uint8_t*>(buffer.data()), size);
    delete loader;
}

namespace
{
// The words of a BMFont description: a word ends at a space, a line feed, '=' or ','; the run of those after
// it is skipped. Tabs and carriage returns are ordinary characters. Words keep at most 63 characters.
class BMFONTWORDS
{
public:
    explicit BMFONTWORDS(const char* text) : m_p(text) {}

    // The first word: delimited by white space.
    bool First(char* word)
    {
        while (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n')
            ++m_p;
        return Take(word, true);
    }
    // The next word; false at the end of the text.
    bool Next(char* word) { return Take(word, false); }
    // Skips words up to (and including) the marker; false when the text ends first.
    bool SkipTo(const char* marker)
    {
        char word[64];
        // Whole words are compared, ignoring case, so "char" does not stop at "chars". Names and
        // values are both passed over, and the search only moves forward.
        while (Next(word))
            if (stricmp(word, marker) == 0)
                return true;
        return false;
    }
    // One skipped word (a field name), then the value.
    bool Value(char* word)
    {
        char name[64];
        // The field name is read and thrown away, so values are known by their position, not by
        // their name.
        return Next(name) && Next(word);
    }

private:
    static bool Delimiter(char c, bool white)
    {
        return c == ' ' || c == '\n' || (white ? c == '\t' || c == '\r' : c == '=' || c == ',');
    }

    bool Take(char* word, bool white)
    {
        if (!*m_p)
            return false;
        int length = 0;
        // A longer word is consumed to its end but stored only up to 63 characters, so each buffer
        // passed in must hold 64 with the closing zero.
        while (*m_p && !Delimiter(*m_p, white))
        {
            if (length < 63)
                word[length++] = *m_p;
            ++m_p;
        }
        word[length] = 0;
        // A run of separators counts as one: "padding=1,2,3,4" gives the words padding, 1, 2, 3
        // and 4.
        while (*m_p == ' ' || *m_p == '\n' || *m_p == '=' || *m_p == ',')
            ++m_p;
        return true;
    }

    const char* m_p;
};

float Number(const char* word)
{
    // Text that does not start with a number gives 0, here and in Integer.
    return std::strtof(word, nullptr);
}

long Integer(const char* word)
{
    return std::strtol(word, nullptr, 10);
}
} // namespace

// Reads the description front to back, so the markers must come in the order searched for here:
// info, padding, lineHeight, base, scaleW, scaleH, chars. Lengths are stored as fractions of the
// line height and texture positions as fractions of the page size.
void TEXTMASTER::ParseBMFont(const char* text)
{
    if (!text)
        return;
    BMFONTWORDS words(text);
    char word[64];
    if (!words.First(word) || stricmp(word, "info") != 0)
    {
        LOG::e("TEXTMASTER::ParseBMFont - bad bmfont file");
        return;
    }
    // A description cut before a marker or a value ends the parse, keeping the glyphs read whole.
    auto cut = [this](const char* where)
    { LOG::e("TEXTMASTER::ParseBMFont - bmfont file of font %s ends before %s", GetName().S(), where); };
    // The padding stands before the line height in the text, so it is held raw until there is
    // something to divide by.
    float padding[4];
    if (!words.SkipTo("padding"))
        return cut("padding");
    for (float& value : padding)
    {
        if (!words.Next(word))
            return cut("padding");
        value = Number(word);
    }
    if (!words.SkipTo("lineHeight") || !words.Next(word))
        return cut("lineHeight");
    const float lineHeight = Number(word);
    // Written as a negated comparison so that NaN is refused along with zero and negative heights;
    // the value divides nearly everything below.
    if (!(lineHeight > 0.0f) || !std::isfinite(lineHeight))
    {
        LOG::e("TEXTMASTER::ParseBMFont - bad lineHeight in font %s", GetName().S());
        return;
    }
    for (int i = 0; i < 4; ++i)
        m_padding[i] = padding[i] / lineHeight;
    if (!words.SkipTo("base") || !words.Next(word))
        return cut("base");
    m_bmBase = Number(word) / lineHeight;
    if (!words.SkipTo("scaleW") || !words.Next(word))
        return cut("scaleW");
    const float scaleW = Number(word);
    if (!words.SkipTo("scaleH") || !words.Next(word))
        return cut("scaleH");
    const float scaleH = Number(word);
    if (!(scaleW > 0.0f) || !(scaleH > 0.0f) || !std::isfinite(scaleW) || !std::isfinite(scaleH))
    {
        LOG::e("TEXTMASTER::ParseBMFont - bad page size in font %s", GetName().S());
        return;
    }
    // Value skips the name of the field after "chars" and takes what follows it, the number of
    // glyph records.
    if (!words.SkipTo("chars") || !words.Value(word))
        return cut("chars");
    const long count = Integer(word);
    for (long n = 0; n < count; ++n)
    {
        // In order, the values are id, x, y, width, height, horizontal and vertical offset,
        // advance and page. All nine are read before one is used, so a record cut short stores
        // nothing.
        char values[9][64];
        bool whole = words.SkipTo("char");
        for (int i = 0; whole && i < 9; ++i)
            whole = words.Value(values[i]);
        if (!whole)
        {
            LOG::e("TEXTMASTER::ParseBMFont - bmfont file of font %s is cut after %ld of %ld chars",
                   GetName().S(), n, count);
            return;
        }
        const long id = Integer(values[0]);
        // A code that does not fit 16 bits drops this one record; the loop goes on with the next.
        if (id < 0 || id > 0xFFFF)
        {
            LOG::e("TEXTMASTER::ParseBMFont - char id %ld of font %s is not a 16-bit code", id,
                   GetName().S());
            continue;
        }
        const float x = Number(values[1]);
        const float y = Number(values[2]);
        const float width = Number(values[3]);
        const float height = Number(values[4]);
        CHARINFO glyph;
        // With a line height of 32 and a page 256 wide, a glyph at x = 64 with width 16 gets width
        // 16 / 32 = 0.5, left 64 / 256 = 0.25 and right 80 / 256 = 0.3125.
        glyph.width = width / lineHeight;
        glyph.height = height / lineHeight;
        glyph.xOffset = Number(values[5]) / lineHeight;
        glyph.yOffset = Number(values[6]) / lineHeight;
        glyph.xAdvance = Number(values[7]) / lineHeight;
        // Only the low 8 bits are kept and read as signed, so 255 becomes page -1.
        glyph.page = static_cast<int8_t>(static_cast<uint8_t>(Integer(values[8]) & 0xFF));
        glyph.cell = -1;
        glyph.left = x / scaleW;
        glyph.top = y / scaleH;
        glyph.right = (x + width) / scaleW;
        glyph.bottom = (y + height) / scaleH;
        SetGlyph(static_cast<wchar_t>(id), glyph);
    }
}

// Each line describes one character: the character itself, one unit that is skipped whatever it
// is, then page, cell, width and vertical offset separated by commas. The line "A,0,33,0.5,0" puts
// 'A' on page 0 in cell 33 with width 0.5.
void TEXTMASTER::ParseCharTable(const uint8_t* bytes, size_t size)
{
    if (!bytes || size < 2)
        return;
    // 16-bit big-endian units after the byte-order mark (skipped unchecked).
    std::vector<wchar_t> units;
    units.reserve(size / 2);
    // The high byte comes first: 0x00 0x41 gives 'A'. An odd byte at the end is ignored.
    for (size_t i = 2; i + 1 < size; i += 2)
        units.push_back(static_cast<wchar_t>((bytes[i] << 8) | bytes[i + 1]));
    int lineNumber = 0;
    size_t start = 0;
    while (start < units.size())
    {
        size_t end = start;
        while (end < units.size() && units[end] != 0x000A)
            ++end;
        if (end > start)
        {
            // Empty lines are not counted, so the number in the message can be lower than the
            // line's place in the file.
            ++lineNumber;
            const wchar_t c = units[start];
            // The first line for a character wins, whereas ParseBMFont lets a later record replace
            // an earlier one.
            if (GetCharInfo(c))
            {
                LOG::e("TEXTMASTER %s Char 0x%04X has duplicated information! (line %d)", GetName().S(),
                       static_cast<unsigned int>(c), lineNumber);
            }
            else
            {
                // Fields from the third unit on, split at ',' with empty ones skipped.
                std::vector<std::string> fields;
                std::string field;
                // The loop runs one step past the last unit so that the final field is stored too;
                // i == end is tested first, so units[end] is not read. A line of one unit skips
                // the loop and is reported for its format.
                for (size_t i = start + 2; i <= end; ++i)
                {
                    if (i == end || units[i] == L',')
                    {
                        if (!field.empty())
                            fields.push_back(field);
                        field.clear();
                    }
                    else
                    {
                        field.push_back(NarrowChar(units[i]));
                    }
                }
                if (fields.size() != 4)
                {
                    LOG::e("TEXTMASTER %s Char 0x%04X has incorrect format!", GetName().S(),
                           static_cast<unsigned int>(c));
                }
                else
                {
                    CHARINFO glyph;
                    glyph.page = static_cast<int8_t>(static_cast<uint8_t>(Integer(fields[0].c_str()) & 0xFF));
                    // long can be wider than 32 bits, so the cell is clamped to the int32_t range
                    // before the cast instead of being cut.
                    const long cell = Integer(fields[1].c_str());
                    glyph.cell = static_cast<int32_t>(cell < INT32_MIN   ? INT32_MIN
                                                      : cell > INT32_MAX ? INT32_MAX
                                                                         : cell);
                    // Width and offset are taken as written, without the division by a line height
                    // that ParseBMFont applies.
                    glyph.width = Number(fields[2].c_str());
                    glyph.yOffset = Number(fields[3].c_str());
                    SetGlyph(c, glyph);
                }
            }
        }
        start = end + 1;
    }
}

// --- the manager ---

KORVAN_RESOURCEMANAGER_DEFINE(TEXT)

TEXTMANAGER::TEXTMANAGER()
{
    SetTemplateName("TEXT");
}

TEXTMANAGER::~TEXTMANAGER()
{
    // The texture was made from the image, so its reference is given up before the image is
    // deleted.
    if (m_defaultTexture)
        m_defaultTexture->ReleaseRef();
    m_defaultTexture = nullptr;
    delete m_defaultImage;
    m_defaultImage = nullptr;
}

void TEXTMANAGER::Init()
{
    RESOURCEMANAGER::Init();
    m_defaultTexture = nullptr;
    m_defaultImage = nullptr;
}

void TEXTMANAGER::OnLoad()
{
    RESOURCEMANAGER::OnLoad();
    CreateDefaultFont();
}

RESOURCEMASTER* TEXTMANAGER::NewMaster(const char* name)
{
    return new TEXTMASTER(this, name);
}

const char* TEXTMANAGER::GetResourceTypeCode()
{
    return "TEXT";
}

int TEXTMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_TEXTMASTERId;
}

void TEXTMANAGER::CreateDefaultFont()
{
    // The image marks that the font was already attempted: a later call returns here even when the
    // first one stopped after step 1.
    if (m_defaultImage)
        return;
    // 1. The picture: 16 columns and 8 rows of 8 x 16 cells, intensity and alpha.
    IMAGELOADER* image = IMAGELOADERCreator();
    if (!image || !image->Allocate(128, 128, IMAGELOADER::FORMAT_L8A8))
    {
        LOG::e("could not create font bitmap!");
        delete image;
        return;
    }
    m_defaultImage = image;
    uint8_t* pixels = image->GetPixels();
    std::memset(pixels, 0, 128 * 128 * 2);
    // 2. The glyphs: a set bit writes 0xFFFF (white, opaque).
    for (int g = 0; g < 95; ++g)
    {
        // Cell 33, which step 5 assigns to code 0x41, lies in column 33 % 16 = 1 and row 33 / 16 =
        // 2, so it starts at pixel (8, 32).
        const int cellX = (g % 16) * 8;
        const int cellY = (g / 16) * 16;
        for (int row = 0; row < 16; ++row)
        {
            const uint8_t bits = sDefaultFontData[static_cast<size_t>(g * 16 + row)];
            for (int x = 0; x < 8; ++x)
            {
                // The highest bit of a row byte is the leftmost pixel. Clear bits keep the zeros
                // of the memset, which are transparent.
                if (!(bits & (0x80 >> x)))
                    continue;
                // A pixel takes two bytes, intensity and alpha: the first pixel of cell 33 is at
                // (32 * 128 + 8) * 2 = 8208.
                uint8_t* pixel = pixels + ((cellY + row) * 128 + cellX + x) * 2;
                pixel[0] = 0xFF;
                pixel[1] = 0xFF;
            }
        }
    }
    // 3. The texture, held with one reference.
    m_defaultTexture =
        g_TEXTUREManager ? g_TEXTUREManager->GetCodeCreatedTexture("_default_font", image) : nullptr;
    // On this and the later failures the image stays with the manager, whose destructor deletes
    // it.
    if (!m_defaultTexture)
    {
        LOG::e("could not create texture for default font!");
        return;
    }
    m_defaultTexture->AcquireRef();
    // 4. The shader: one layer of the picture in a grid of 8 rows and 16 columns.
    SHADERMASTER* shader =
        g_SHADERManager ? static_cast<SHADERMASTER*>(g_SHADERManager->AddMaster("fonts/_default")) : nullptr;
    if (!shader)
    {
        LOG::e("could not create shader for default font!");
        return;
    }
    shader->SetLayers(1);
    // The layer finds its picture by name, so this must be the name given to the texture in step
    // 3.
    shader->SetLayersDiffuseName(0, CONSTANTSTRING<char>("_default_font"));
    shader->SetLighting(false);
    shader->SetCulling(0);
    shader->SetFiltering(2);
    shader->SetFog(false);
    shader->SetGridRows(8);
    shader->SetGridCols(16);
    // The composite type takes its grid from the flip-book of its first layer.
    shader->SetFlipX(0, 16);
    shader->SetFlipY(0, 8);
    shader->SetDiffuseColor(RGBCOLOR::WHITE);
    shader->SetDiffuseAlpha(255);
    shader->SetAmbientColor(RGBCOLOR::WHITE);
    shader->SetSpecularColor(RGBCOLOR::BLACK);
    shader->SetEmissiveColor(RGBCOLOR::BLACK);
    shader->SetSpecularPowerValue(0.0f);
    shader->SetLayersSource(0, SLS_TEXTURE);
    // With depth writing and depth testing both off, the text neither hides later drawing nor is
    // hidden by what is nearer.
    shader->SetZWrite(false);
    shader->SetZTest(false);
    // Without resizing, compression or further mipmap levels the picture keeps its 128 x 128
    // pixels, and the 8 x 16 cells stay intact.
    shader->SetAllowResize(0, false);
    shader->SetAllowCompress(0, false);
    shader->SetLayersBlend(0, SLB_MULTIPLY);
    shader->SetLayersMipmaps(0, 1);
    shader->SetLayersUVChannel(0, 0);
    shader->SetLayersUVEffect(0, SLUV_NONE);
    shader->SetShifterScale(0, VECTOR2(1.0f, 1.0f));
    shader->SetShifterSpeed(0, VECTOR2(0.0f, 0.0f));
    // 5. The font: 95 glyphs, 0.9 units wide, in cells 0 to 94.
    TEXTMASTER* font = static_cast<TEXTMASTER*>(AddMaster("_default"));
    if (!font)
    {
        LOG::e("could not create default font!");
        return;
    }
    for (int code = 0x20; code <= 0x7E; ++code)
    {
        CHARINFO glyph;
        glyph.width = 0.9f;
        glyph.page = 0;
        // This must match the order in which step 2 laid out the picture: code 0x20 is cell 0 and
        // 0x7E is cell 94.
        glyph.cell = code - 0x20;
        font->SetGlyph(static_cast<wchar_t>(code), glyph);
    }
    // The glyphs were set in code and no data file is named, so the font is marked as loaded by
    // hand.
    font->SetLoaded(true);
    // 6. Its page.
    font->SetShaderNames(0, CONSTANTSTRING<char>("fonts/_default"));
    // 7. The page's decal never turns.
    DECALMASTER* decal =
        g_DECALManager ? static_cast<DECALMASTER*>(g_DECALManager->GetMaster("fonts/_default")) : nullptr;
    // A missing decal only causes a warning; the font made above stays registered.
    if (decal)
        decal->SetNeverRotate(true);
    else
        LOG::w("Text decal not found");
}
