// Text resources: tags, wrapping, the character decals, their layout and their colours.
#include "text/TextResource.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "models/Decal.h"
#include "render/Renderer.h"
#include "resources/Resources.h"
#include "scene/Camera.h"
#include "scripting/ScriptInterpreter.h"
#include "text/Text.h"
#include "text/UniStringsManager.h"
#include "text/wordwrap.h"

// Turns a text with tags into a row of decals, with one slot for each character position. SetText
// stores the raw text; the next active Step has SearchTags expand the tags in m_text itself,
// WrapText mark line ends in m_wrap, UpdateDecalStructure fetch or reuse the decals and
// UpdateDecalPosition place them. That order matters, because later stages read what earlier ones
// filled. Other changes of place, scale or colour run just the stages they need. Sizes, wrap
// flags, pages and cells share the character's index, while colours and opacities wait in lists
// that marker characters consume in order.
const CMDENUMWORD TEXTALIGNMENTSTRINGS[] = {"LEFT", "CENTER", "RIGHT", ""};
const CMDENUMWORD TEXTALIGNMENTVSTRINGS[] = {"TOP", "CENTER", "BOTTOM", ""};

namespace
{
// OPENERS and CLOSERS are read with the same index, so the two lists and TAG_KINDS must change
// together: "{:" ends at "}", "&:" at ";".
constexpr wchar_t OPENERS[] = {L'[', L'@', L'{', L'&', L'!', L'%'};
constexpr wchar_t CLOSERS[] = {L']', L';', L'}', L';', L';', L';'};
constexpr int TAG_KINDS = 6;
// A tag inside the result of this many nested tags is left as typed: a named string whose text names
// itself, or two that name each other, would otherwise be expanded for ever.
constexpr int TAG_DEPTH_MAX = 8;
constexpr int TEXT_KEEP = TEXTRESOURCE::TEXT_MAX - 1; // 511

int OpenerKind(wchar_t c)
{
    for (int k = 0; k < TAG_KINDS; ++k)
        if (OPENERS[k] == c)
            return k;
    return -1;
}

// The body narrowed (the low byte of each unit), as "%ls" into a narrow text does.
std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (; *text; ++text)
        out.push_back(NarrowChar(*text));
    return out;
}

// Fields separated by spaces; runs of spaces count as one.
std::vector<std::string> Fields(const std::string& body)
{
    // "255 0  10" gives three fields; a body of spaces alone gives none, so callers must check the
    // count before indexing.
    std::vector<std::string> fields;
    std::string field;
    for (char c : body)
    {
        if (c == ' ')
        {
            if (!field.empty())
                fields.push_back(field);
            field.clear();
        }
        else
        {
            field.push_back(c);
        }
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

// Text that is no number gives 0 and trailing letters are ignored, so "12px" is 12; nothing is
// reported.
long IntegerOf(const std::string& field)
{
    return std::strtol(field.c_str(), nullptr, 10);
}

float NumberOf(const std::string& field)
{
    return std::strtof(field.c_str(), nullptr);
}

void CopyWide(wchar_t* out, int capacity, const wchar_t* text)
{
    int n = 0;
    for (; text && text[n] && n < capacity - 1; ++n)
        out[n] = text[n];
    out[n] = 0;
}

void WidenInto(wchar_t* out, int capacity, const char* text)
{
    int n = 0;
    for (; text && text[n] && n < capacity - 1; ++n)
        out[n] = WidenChar(text[n]);
    out[n] = 0;
}

VECTOR3 Scale3(const VECTOR3& v, float f)
{
    return VECTOR3(v.x * f, v.y * f, v.z * f);
}

// Turned in the screen plane by a degrees, with y seen at 3:4.
VECTOR3 TurnOnScreen(const VECTOR3& v, float degrees)
{
    // y is squeezed before the turn and stretched after it, so a length keeps its look on a 4:3
    // screen: (1, 0) turned by 90 degrees becomes (0, 1.33).
    const float a = degrees * 3.14159265358979f / 180.0f;
    const float y = v.y * 0.75f;
    return VECTOR3(v.x * std::cos(a) - y * std::sin(a), (y * std::cos(a) + v.x * std::sin(a)) * (4.0f / 3.0f),
                   v.z);
}
} // namespace

TEXTRESOURCE::TEXTRESOURCE(TEXTMASTER* master) : ATTACHABLERESOURCE(master)
{
    for (int i = 0; i <= TEXT_MAX; ++i)
    {
        m_charDecals[i] = SAFEID::NOTVALID;
        m_cells[i] = -1;
        m_pages[i] = -1;
        m_sizes[i] = 1.0f;
        m_centres[i] = VECTOR3(0.0f, 0.0f, 0.0f);
        m_charScales[i] = VECTOR3(0.0f, 0.0f, 0.0f);
    }
    for (RGBCOLOR& colour : m_colors)
        colour = RGBCOLOR::WHITE;
    // The wrapper measures through a static function, which has no object of its own; WrapText
    // passes the resource along with the text.
    WordWrap_SetCallback(&TEXTRESOURCE::MyGetCharWidthW, nullptr);
    WordWrap_SetOption(WORDWRAP_OPTION_LINERULES);
}

TEXTRESOURCE::~TEXTRESOURCE()
{
    for (int i = 0; i <= TEXT_MAX; ++i)
        ReleaseDecal(i);
}

TEXTMASTER* TEXTRESOURCE::GetFont() const
{
    return static_cast<TEXTMASTER*>(GetMaster());
}

// Decals are held by id and looked up at each use, so one that is gone gives null instead of a
// dangling pointer. Callers must test the result.
DECALRESOURCE* TEXTRESOURCE::GetCharDecal(int index) const
{
    if (index < 0 || index > TEXT_MAX || !m_charDecals[index].Valid() || !g_resources)
        return nullptr;
    return dynamic_cast<DECALRESOURCE*>(g_resources->GetResource(m_charDecals[index]));
}

// The slot is emptied even when the decal can no longer be found. index is not checked here and
// must lie in 0 to TEXT_MAX.
void TEXTRESOURCE::ReleaseDecal(int index)
{
    if (!m_charDecals[index].Valid())
        return;
    if (DECALRESOURCE* decal = GetCharDecal(index))
        decal->Release();
    m_charDecals[index] = SAFEID::NOTVALID;
}

// The caller takes over the copy and has to store its id in a slot, or nothing will release it. A
// copy of another resource kind goes straight back and null is returned.
DECALRESOURCE* TEXTRESOURCE::NewDecal(const SAFEID& master)
{
    if (!master.Valid() || !g_resources)
        return nullptr;
    RESOURCEMASTER* decalMaster = g_resources->GetMaster(master);
    RESOURCE* copy = decalMaster ? decalMaster->GetUnusedCopy() : nullptr;
    DECALRESOURCE* decal = dynamic_cast<DECALRESOURCE*>(copy);
    if (copy && !decal)
        copy->Release();
    return decal;
}

// --- life ---

void TEXTRESOURCE::Acquire()
{
    ATTACHABLERESOURCE::Acquire();
    m_changeFlags = ATTACHABLECHANGE_ALL;
    m_angle = QUATERNION();
    m_text[0] = 0;
    m_textChanged = true;
    m_baseColor = RGBCOLOR::WHITE;
    m_lastColor = RGBCOLOR::WHITE;
    SetOpacity(1.0f);
    m_wrapOn = false;
    m_boxSize = VECTOR2(0.0f, 0.0f);
    m_lineSpacing = 1.0f;
    m_alignH = TEXTALIGNMENT_CENTER;
    m_alignV = TEXTALIGNMENTV_CENTER;
    // Differs from the CENTER just set, so the first active Step sees a changed alignment and lays
    // the text out.
    m_lastAlignH = 3;
    m_colorCount = 0;
    m_opacityCount = 0;
}

void TEXTRESOURCE::Release()
{
    // Acquire does not reset the override, so it has to be cleared here or the next user would
    // inherit it.
    m_renderPassOverride = 0;
    ATTACHABLERESOURCE::Release();
}

void TEXTRESOURCE::OnActivate()
{
    // Step stops early while the text is inactive, so decals kept from before are switched on
    // here; those made later are activated by UpdateDecalStructure.
    for (unsigned int i = 0; i < m_charCount; ++i)
        if (DECALRESOURCE* decal = GetCharDecal(static_cast<int>(i)))
        {
            decal->SetOverrideRenderPasses(m_renderPassOverride);
            decal->Activate(true);
        }
}

void TEXTRESOURCE::OnDeactivate()
{
    for (unsigned int i = 0; i < m_charCount; ++i)
        if (DECALRESOURCE* decal = GetCharDecal(static_cast<int>(i)))
            decal->Activate(false);
}

void TEXTRESOURCE::SetPos(const VECTOR3& position)
{
    // The last call decides the placement: SetPos puts the text in the world, SetScreenPosition on
    // the screen.
    ATTACHABLERESOURCE::SetPos(position);
    m_screenPlacement = false;
}

void TEXTRESOURCE::SetText(const wchar_t* text)
{
    // The raw text is cut to TEXT_MAX characters. SearchTags later overwrites it with the expanded
    // form, so named strings and expressions are looked up once for each SetText, and setting the
    // same text again refreshes them.
    CopyWide(m_text, TEXT_MAX + 1, text ? text : L"");
    m_textChanged = true;
}

void TEXTRESOURCE::SetScreenPosition(const VECTOR2& position)
{
    // No change flag is needed, because Step compares the position with the one it last used.
    m_screenPos = position;
    m_screenPlacement = true;
}

void TEXTRESOURCE::SetBoxSize(const VECTOR2& size)
{
    m_boxSize = size;
    // One positive side is enough to turn wrapping on. The scale flag makes Step lay out again
    // and, with wrapping on, find the line ends for the new width.
    m_wrapOn = size.x > 0.0f || size.y > 0.0f;
    RaiseChangeFlags(ATTACHABLECHANGE_SCALE);
}

void TEXTRESOURCE::SetRenderPassOverride(int flags)
{
    m_renderPassOverride = flags;
    for (unsigned int i = 0; i < m_charCount; ++i)
        if (DECALRESOURCE* decal = GetCharDecal(static_cast<int>(i)))
            decal->SetOverrideRenderPasses(flags);
}

void TEXTRESOURCE::Dump()
{
    ATTACHABLERESOURCE::Dump();
    LOG::l("TEXT SPECIFIC:");
    char narrow[TEXT_MAX * 4 + 1];
    size_t n = 0;
    for (const wchar_t* p = m_text; *p && n + 1 < sizeof(narrow); ++p)
        narrow[n++] = NarrowChar(*p);
    narrow[n] = 0;
    LOG::l("   text (%d chars): %s", static_cast<int>(std::wcslen(m_text)), narrow);
    if (!IsActive())
        return;
    for (unsigned int i = 0; i < m_charCount; ++i)
        LOG::l("     char(%2d):%c shader/pos:%d/%d scale:%f wrap:%d", static_cast<int>(i),
               NarrowChar(m_text[i]), m_pages[i], m_cells[i], static_cast<double>(m_sizes[i]), m_wrap[i]);
}

// --- measures ---

const CHARINFO* TEXTRESOURCE::Glyph(wchar_t c) const
{
    const TEXTMASTER* font = GetFont();
    return font ? font->GetCharInfo(c) : nullptr;
}

float TEXTRESOURCE::GetCharHorizontalSize(wchar_t c) const
{
    // Tested before IsPicture so that the index into m_pictures stays below the first invalid
    // code.
    if (c >= TEXT_PICTURE_INVALID_FIRST)
    {
        LOG::e("TEXTRESOURCE::GetCharHorizontalSize - Invalid code for extra decal");
        return 0.0f;
    }
    if (IsPicture(c))
        return m_pictures[c - TEXT_PICTURE_FIRST].advance;
    if (c == TEXT_COLOR_MARKER)
        return 0.0f;
    const CHARINFO* glyph = Glyph(c);
    if (glyph && glyph->cell == -1)
        return glyph->xAdvance;
    return glyph ? glyph->width : 0.0f;
}

float TEXTRESOURCE::GetCharWidth(wchar_t c) const
{
    if (c >= TEXT_PICTURE_INVALID_FIRST)
        return 0.0f;
    if (IsPicture(c))
        return m_pictures[c - TEXT_PICTURE_FIRST].advance;
    if (c == TEXT_COLOR_MARKER)
        return 0.0f;
    const TEXTMASTER* font = GetFont();
    return font ? font->GetCharWidth(c) : 0.0f;
}

float TEXTRESOURCE::GetCharWidthAt(int index) const
{
    return GetCharWidth(m_text[index]) * m_sizes[index];
}

float TEXTRESOURCE::GetCharVerticalOffsets(wchar_t c) const
{
    if (c >= TEXT_PICTURE_INVALID_FIRST)
        return 0.0f;
    if (IsPicture(c))
        return m_pictures[c - TEXT_PICTURE_FIRST].verticalOffset;
    if (c == TEXT_COLOR_MARKER)
        return 0.0f;
    const TEXTMASTER* font = GetFont();
    return font ? font->GetCharVerticalOffsets(c) : 0.0f;
}

uint32_t TEXTRESOURCE::MyGetCharWidthW(TEXTRESOURCE* resource, wchar_t c)
{
    if (!resource)
        return 0;
    const TEXTMASTER* font = resource->GetFont();
    // Whole thousandths of a font unit: width 0.5 with spacing 0.1 gives 600. WrapText gives the
    // line width in thousandths too.
    const float width =
        1000.0f * (resource->GetCharHorizontalSize(c) + (font ? font->GetHorizontalSpacing() : 0.0f));
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    if (!(width > 0.0f))
        return 0;
    // 4294967040 is the largest float below 2 to the 32nd; larger values do not fit the result
    // type.
    return width >= 4294967040.0f ? 0xFFFFFF00u : static_cast<uint32_t>(width);
}

// Measures one line from index on, with the character sizes applied. At a line end the spacing
// after the last character counted is taken off again: two characters of width 0.5 with spacing
// 0.1 before a line feed give 1.2 - 0.1 = 1.1.
float TEXTRESOURCE::GetTotalWidth(int index) const
{
    const TEXTMASTER* font = GetFont();
    const float hs = font ? font->GetHorizontalSpacing() : 0.0f;
    float total = 0.0f;
    float lastSpacing = 0.0f;
    for (int i = index; i < static_cast<int>(m_charCount) && m_text[i]; ++i)
    {
        const wchar_t c = m_text[i];
        // A line feed, a carriage return or the position that carries the wrap flag ends the measure (that
        // position is still drawn on the line).
        if (c == L'\n' || c == L'\r' || m_wrap[i])
        {
            total -= lastSpacing;
            return total;
        }
        const float s = m_sizes[i];
        const CHARINFO* glyph = IsPicture(c) || c == TEXT_COLOR_MARKER ? nullptr : Glyph(c);
        total += glyph && glyph->cell == -1 ? glyph->xAdvance * s : GetCharWidthAt(i);
        lastSpacing = hs * s;
        total += lastSpacing;
    }
    return total;
}

// --- tags ---

void TEXTRESOURCE::HandleTag(wchar_t opener, const wchar_t* body, wchar_t* result, int capacity, int position,
                             bool* keepBody)
{
    // result starts empty, so a tag that fails without keepBody vanishes from the text. Whatever
    // is stored in result is scanned again by SearchTags.
    result[0] = 0;
    *keepBody = false;
    const std::string narrow = Narrow(body);
    switch (opener)
    {
    case L'[':
        // The fallback has no colon after its bracket, so SearchTags does not take it for another
        // tag.
        CopyWide(result, capacity,
                 g_UNISTRINGSManager ? g_UNISTRINGSManager->GetText(narrow.c_str(), L"[Not Found]")
                                     : L"[Not Found]");
        return;
    case L'@':
    {
        const SRESULT value = EvaluateExpression(narrow.c_str(), GetSafeId(), g_scriptInterpreterDefault);
        char number[64];
        switch (value.GetType())
        {
        case SRESULT::UNICODESTRING:
            CopyWide(result, capacity, value.GetUnicodeString(L""));
            return;
        case SRESULT::INT:
            std::snprintf(number, sizeof(number), "%d", value.GetInt(0));
            WidenInto(result, capacity, number);
            return;
        case SRESULT::FLOAT:
            // "%f" writes six decimals, so 2.5 appears as "2.500000".
            std::snprintf(number, sizeof(number), "%f", static_cast<double>(value.GetFloat(0.0f)));
            WidenInto(result, capacity, number);
            return;
        default:
        {
            static const char* const TYPE_NAMES[] = {
                "NOTSET", "CHAR", "INT",     "STRING", "UNICODESTRING",    "FLOAT", "BOOL", "V4", "V3", "V2",
                "ANG",    "RGB",  "TEXTURE", "SCRIPT", "SCRIPTEXPRESSION", "SAFEID"};
            const unsigned int type = value.GetType();
            LOG::e("Error - Variable in TEXT - Type not supported %s", type < 16 ? TYPE_NAMES[type] : "?");
            return;
        }
        }
    }
    case L'{':
    {
        if (m_pictureCount >= PICTURES_MAX)
        {
            LOG::e("  Error at decal in text %s - max decal reached ", GetName().S());
            return;
        }
        LOG::d(" DECAL IN TEXT:%s", narrow.c_str());
        const std::vector<std::string> fields = Fields(narrow);
        // Decal, frame, size, advance and vertical offset, then an optional tint: "{:star 0 1 1.2
        // 0}" takes up 1.2 font units and is drawn at size 1. Without a sixth field the picture
        // takes the text's colour.
        if (fields.size() != 5 && fields.size() != 6)
        {
            LOG::e("  Error at scanning decal in text %s - incorrect params", GetName().S());
            return;
        }
        PICTURE& picture = m_pictures[m_pictureCount];
        picture.decal =
            g_DECALManager ? g_DECALManager->GetResourceMasterId(fields[0].c_str()) : SAFEID::NOTVALID;
        picture.frame = static_cast<int32_t>(IntegerOf(fields[1]));
        picture.size = NumberOf(fields[2]);
        picture.advance = NumberOf(fields[3]);
        picture.verticalOffset = NumberOf(fields[4]);
        picture.tint = fields.size() == 6 ? static_cast<uint8_t>(IntegerOf(fields[5]) != 0) : 1;
        // The character itself carries the slot number, so the third picture becomes
        // TEXT_PICTURE_FIRST + 2. The count goes up just after a valid tag, so a failed one uses
        // no slot.
        result[0] = static_cast<wchar_t>(TEXT_PICTURE_FIRST + m_pictureCount);
        result[1] = 0;
        ++m_pictureCount;
        return;
    }
    case L'&':
    {
        const std::vector<std::string> fields = Fields(narrow);
        if (fields.size() < 3 || m_colorCount >= TEXT_MAX)
        {
            LOG::e("Error at scanning values for color in text %s - incorrect params", GetName().S());
            *keepBody = true;
            return;
        }
        // Values are reduced to their low byte, so 256 becomes 0. The marker carries no index:
        // later passes pair the n-th marker with the n-th colour, which works because SearchTags
        // handles tags from left to right.
        m_colors[m_colorCount++] = RGBCOLOR(static_cast<uint8_t>(IntegerOf(fields[0]) & 0xFF),
                                            static_cast<uint8_t>(IntegerOf(fields[1]) & 0xFF),
                                            static_cast<uint8_t>(IntegerOf(fields[2]) & 0xFF));
        result[0] = TEXT_COLOR_MARKER;
        result[1] = 0;
        return;
    }
    case L'%':
    {
        const std::vector<std::string> fields = Fields(narrow);
        if (fields.empty() || m_opacityCount >= TEXT_MAX)
        {
            LOG::e("Error at scanning values for opacity in text %s - incorrect params", GetName().S());
            *keepBody = true;
            return;
        }
        // Paired with its marker by order, as colours are. In UpdateColors the value replaces the
        // text's opacity and is not multiplied with it.
        m_opacities[m_opacityCount++] = NumberOf(fields[0]);
        result[0] = TEXT_OPACITY_MARKER;
        result[1] = 0;
        return;
    }
    case L'!':
    {
        const std::vector<std::string> fields = Fields(narrow);
        if (fields.empty())
        {
            LOG::e("Error at scanning values for size in text %s - incorrect params", GetName().S());
            return;
        }
        // The tag leaves no character, so the one after it moves to this position and takes the
        // size. Text before an opener is already final, which keeps the position valid.
        m_sizes[position] = NumberOf(fields[0]);
        return;
    }
    default:
        return;
    }
}

void TEXTRESOURCE::SearchTags()
{
    // 0 stands for "no size given here" until the loop at the end fills the gaps; a size tag of 0
    // therefore counts as none.
    for (float& size : m_sizes)
        size = 0.0f;
    m_pictureCount = 0;
    m_colorCount = 0;
    m_opacityCount = 0;
    // The depth of the tags each character came from (0: the text as set).
    uint8_t depth[TEXT_MAX + 1] = {0};
    int length = static_cast<int>(std::wcslen(m_text));
    if (length > TEXT_MAX)
        length = TEXT_MAX;
    int from = 0;
    wchar_t body[TEXT_MAX + 1];
    wchar_t result[TEXT_MAX + 1];
    wchar_t joined[TEXT_MAX + 1];
    uint8_t joinedDepth[TEXT_MAX + 1];
    while (from < length)
    {
        int opener = from;
        while (opener < length && OpenerKind(m_text[opener]) < 0)
            ++opener;
        if (opener >= length)
            break;
        // Reads at most the terminator, as opener is below length. A lone "!" or "&" in ordinary
        // text is passed over here.
        if (m_text[opener + 1] != L':')
        {
            from = opener + 1;
            continue;
        }
        const int kind = OpenerKind(m_text[opener]);
        int closer = opener + 2;
        while (closer < length && m_text[closer] != CLOSERS[kind])
            ++closer;
        // Ends the whole search: the unclosed tag and everything after it stay as typed.
        if (closer >= length)
        {
            LOG::e("tag error, %c: is not closed", NarrowChar(OPENERS[kind]));
            break;
        }
        if (depth[opener] >= TAG_DEPTH_MAX)
        {
            LOG::e("TEXTRESOURCE %s - tags nested more than %d deep (a named string that names itself?): the "
                   "rest is shown as typed",
                   GetName().S(), TAG_DEPTH_MAX);
            from = closer + 1;
            continue;
        }
        // For "[:ab]" at 0 the closer is at 4 and the length is 2.
        int bodyLength = closer - (opener + 2);
        if (bodyLength > TEXT_KEEP)
            bodyLength = TEXT_KEEP;
        std::memcpy(body, m_text + opener + 2, sizeof(wchar_t) * static_cast<size_t>(bodyLength));
        body[bodyLength] = 0;
        bool keepBody = false;
        HandleTag(OPENERS[kind], body, result, TEXT_MAX, opener, &keepBody);
        const wchar_t* insert = keepBody ? body : result;
        // A kept body gets no extra depth: it is shorter than its tag, so it cannot make the text
        // grow without end.
        const uint8_t insertDepth = static_cast<uint8_t>(depth[opener] + (keepBody ? 0 : 1));
        // The text before the opener, the result, the text after the closer, cut to 511 characters.
        int n = 0;
        // Built in a second buffer because the result may be longer or shorter than the tag and
        // the parts would overlap. joinedDepth moves in step, so characters outside the tag keep
        // their depth.
        for (int i = 0; i < opener && n < TEXT_KEEP; ++i, ++n)
        {
            joined[n] = m_text[i];
            joinedDepth[n] = depth[i];
        }
        for (int i = 0; insert[i] && n < TEXT_KEEP; ++i, ++n)
        {
            joined[n] = insert[i];
            joinedDepth[n] = insertDepth;
        }
        for (int i = closer + 1; i < length && n < TEXT_KEEP; ++i, ++n)
        {
            joined[n] = m_text[i];
            joinedDepth[n] = depth[i];
        }
        joined[n] = 0;
        std::memcpy(m_text, joined, sizeof(wchar_t) * static_cast<size_t>(n + 1));
        std::memcpy(depth, joinedDepth, static_cast<size_t>(n));
        length = n;
        // Tags inside the result (or a body kept as typed) are expanded too.
        from = opener;
    }
    // A size holds until the next size tag: 0, 0, 2, 0 becomes 1, 1, 2, 2.
    for (int i = 0; i <= TEXT_MAX; ++i)
        if (m_sizes[i] == 0.0f)
            m_sizes[i] = i == 0 ? 1.0f : m_sizes[i - 1];
}

// --- wrapping ---

bool TEXTRESOURCE::WrapText()
{
    // Cleared even with wrapping off, since the measuring and layout code reads the flags in
    // either case.
    for (uint8_t& flag : m_wrap)
        flag = 0;
    if (!m_wrapOn)
        return false;
    bool cut = false;
    const float scaleX = m_scale.x;
    // The box width is divided by the scale and then taken in thousandths, to compare with
    // MyGetCharWidthW: a box of 300 at scale 20 gives 15000. A scale of 0 gives width 0 instead of
    // a division by zero.
    float width = scaleX != 0.0f ? 1000.0f * (m_boxSize.x / scaleX) : 0.0f;
    if (!(width > 0.0f))
        width = 0.0f;
    const uint32_t lineWidth = width >= 4294967040.0f ? 0xFFFFFF00u : static_cast<uint32_t>(width);
    const wchar_t* p = m_text;
    int guard = 0;
    // The guard and the test for no progress both end the loop, whatever the wrapper returns.
    while (p && *p && guard++ <= TEXT_MAX)
    {
        const wchar_t* lineEnd = nullptr;
        const wchar_t* next = WordWrap_FindNextLineW(p, lineWidth, &lineEnd, this, &cut);
        if (!next)
            break;
        const long at = next - m_text;
        // The flag sits on the last character of the line: when the next line starts at 6,
        // character 5 carries it.
        if (at > 0 && at <= TEXT_MAX)
            m_wrap[at - 1] = 1;
        if (next <= p)
            break;
        p = next;
    }
    return cut;
}

// --- decals ---

void TEXTRESOURCE::UpdateDecalStructure()
{
    TEXTMASTER* font = GetFont();
    const unsigned int n = static_cast<unsigned int>(std::wcslen(m_text));
    RGBCOLOR colour = m_baseColor;
    int colourTag = 0;
    for (unsigned int i = 0; i < n; ++i)
    {
        const int index = static_cast<int>(i);
        const wchar_t c = m_text[i];
        if (IsPicture(c))
        {
            m_pages[i] = -1;
            m_cells[i] = -1;
            // A picture's slot is renewed each time, because the same code may now stand for
            // another entry of m_pictures.
            ReleaseDecal(index);
            if (c >= TEXT_PICTURE_INVALID_FIRST)
                continue;
            const int number = c - TEXT_PICTURE_FIRST;
            const PICTURE& picture = m_pictures[number];
            DECALRESOURCE* decal = NewDecal(picture.decal);
            if (!decal)
            {
                LOG::e("Can't use extra decal %d of text %s", number, font ? font->GetName().S() : "");
                continue;
            }
            decal->SetOverrideRenderPasses(m_renderPassOverride);
            if (picture.tint)
                decal->SetColor(colour);
            decal->SetZSort(m_zSort);
            decal->SetOpacity(m_opacity);
            decal->SetSpecificValue(picture.frame);
            if (IsActive())
                decal->Activate(true);
            m_charDecals[i] = decal->GetSafeId();
            continue;
        }
        if (c == TEXT_COLOR_MARKER || c == L'\n' || c == L'\r')
        {
            m_pages[i] = -1;
            m_cells[i] = -1;
            ReleaseDecal(index);
            if (c == TEXT_COLOR_MARKER && colourTag < m_colorCount)
                colour = m_colors[colourTag++];
            continue;
        }
        const int page = font ? font->GetCharShader(c) : -1;
        const int cell = font ? font->GetCharPos(c) : -1;
        if (page == -1)
        {
            m_pages[i] = -1;
            m_cells[i] = -1;
            ReleaseDecal(index);
            continue;
        }
        // m_charCount is still the count of the previous text here, which is why it is updated at
        // the very end. A decal is reused when the same index had the same page, since the page
        // decides the decal template.
        DECALRESOURCE* old = i < m_charCount && m_pages[i] == page ? GetCharDecal(index) : nullptr;
        if (old)
        {
            old->SetOverrideRenderPasses(m_renderPassOverride);
            // -1 is shared by all glyphs with their own rectangle, so equal cells prove nothing
            // then and the texture coordinates are set again.
            if (!(cell == m_cells[i] && cell != -1))
            {
                old->SetSpecificValue(cell);
                if (cell == -1)
                {
                    const VECTOR4 uv = font->GetCharUV(c);
                    old->SetTextureCoords(uv.x, uv.y, uv.z, uv.w);
                }
            }
            old->SetColor(colour);
            m_cells[i] = cell;
            continue;
        }
        ReleaseDecal(index);
        // Stored even if no decal can be had: the next rebuild then finds no old decal and tries
        // again.
        m_pages[i] = page;
        m_cells[i] = cell;
        DECALRESOURCE* decal = NewDecal(font->GetPageDecal(page));
        if (!decal)
        {
            LOG::e("Can't use decal %d of text %s", page, font->GetName().S());
            continue;
        }
        decal->SetOverrideRenderPasses(m_renderPassOverride);
        decal->SetColor(colour);
        decal->SetZSort(m_zSort);
        decal->SetOpacity(m_opacity);
        decal->SetSpecificValue(cell);
        if (cell == -1)
        {
            const VECTOR4 uv = font->GetCharUV(c);
            decal->SetTextureCoords(uv.x, uv.y, uv.z, uv.w);
        }
        if (IsActive())
            decal->Activate(true);
        m_charDecals[i] = decal->GetSafeId();
    }
    // Slots beyond the new end give their decals back, so a shorter text leaves no characters of
    // the longer one.
    for (unsigned int i = n; i <= static_cast<unsigned int>(TEXT_MAX); ++i)
    {
        ReleaseDecal(static_cast<int>(i));
        m_pages[i] = -1;
        m_cells[i] = -1;
    }
    m_charCount = n;
}

float TEXTRESOURCE::TotalHeight() const
{
    const TEXTMASTER* font = GetFont();
    const float h = font ? font->GetDefaultHeight() : 1.0f;
    const float vs = font ? font->GetVerticalSpacing() : 0.0f;
    // The first line has no break of its own. With height 1, vertical spacing 0.2, size 1 and line
    // spacing 1, one line feed gives 1 + 1.2 = 2.2 font units. A line feed that also carries a
    // wrap flag counts once.
    float total = h;
    for (unsigned int i = 0; i < m_charCount; ++i)
        if (m_text[i] == L'\n' || m_wrap[i])
            total += m_sizes[i] * m_lineSpacing * (h + vs);
    return total;
}

void TEXTRESOURCE::UpdateDecalPosition()
{
    TEXTMASTER* font = GetFont();
    if (!font)
        return;
    const float h = font->GetDefaultHeight();
    const float vs = font->GetVerticalSpacing();
    const float hs = font->GetHorizontalSpacing();
    const float l = m_lineSpacing;
    const float g = font->GetGlobalScaleFactor();
    const float yaw = m_angle.GetYaw();
    // 1. Axes.
    const float sx = m_scale.x * g;
    // axisX and axisY are one font unit long and carry the text's scale; unitX and unitY stay
    // unscaled for box measures. With scale.y 3 and factor 1, sy is 4.
    const float sy = m_scale.y / 0.75f * g;
    VECTOR3 axisX(sx, 0.0f, 0.0f);
    VECTOR3 axisY(0.0f, sy, 0.0f);
    VECTOR3 unitX(1.0f, 0.0f, 0.0f);
    VECTOR3 unitY(0.0f, 1.0f, 0.0f);
    // 2. Origin and orientation.
    VECTOR3 origin;
    if (m_screenPlacement)
    {
        origin = VECTOR3(m_screenPos.x, m_screenPos.y, 0.0f);
        if (yaw != 0.0f)
        {
            axisX = TurnOnScreen(axisX, yaw);
            axisY = TurnOnScreen(axisY, yaw);
            unitX = TurnOnScreen(unitX, yaw);
            unitY = TurnOnScreen(unitY, yaw);
        }
    }
    else
    {
        origin = m_position;
        CAMERA* camera = RENDERER::GetCurrentCamera();
        if (camera)
        {
            const QUATERNION& turn = camera->GetAng();
            axisX = turn.TransformVector(axisX);
            axisY = turn.TransformVector(axisY);
            unitX = turn.TransformVector(unitX);
            unitY = turn.TransformVector(unitY);
        }
        // The layout counts downwards along axisY, so both y axes are flipped for the world.
        axisY = Scale3(axisY, -1.0f);
        unitY = Scale3(unitY, -1.0f);
    }
    // 3. to 5. Height and vertical alignment.
    const float total = TotalHeight();
    origin = origin + Scale3(axisY, font->GetVerticalOffset());
    if (m_alignV == TEXTALIGNMENTV_CENTER)
        origin = origin - Scale3(axisY, total / 2.0f);
    else if (m_wrapOn)
    {
        // The position is the middle of the box, so its top edge lies half a box height away.
        // total is in font units and unitY is not scaled, hence total * sy for the bottom edge.
        if (m_alignV == TEXTALIGNMENTV_TOP)
            origin = origin - Scale3(unitY, m_boxSize.y / 2.0f);
        else if (m_alignV == TEXTALIGNMENTV_BOTTOM)
            origin = origin + Scale3(unitY, m_boxSize.y / 2.0f - total * sy);
    }
    else if (m_alignV == TEXTALIGNMENTV_BOTTOM)
        origin = origin - Scale3(axisY, total);
    VECTOR3 lineStart = origin;
    // 6. The characters.
    bool newLine = true;
    for (unsigned int i = 0; i < m_charCount; ++i)
    {
        const int index = static_cast<int>(i);
        const wchar_t c = m_text[i];
        // The width is measured when a line's first character is reached, so each line is aligned
        // on its own: centred, a width of 4 starts 2 font units to the left.
        if (newLine)
        {
            newLine = false;
            origin = lineStart;
            const float w = GetTotalWidth(index);
            if (m_alignH == TEXTALIGNMENT_CENTER)
                origin = origin - Scale3(axisX, w / 2.0f);
            else if (m_wrapOn)
            {
                if (m_alignH == TEXTALIGNMENT_LEFT)
                    origin = origin - Scale3(unitX, m_boxSize.x / 2.0f);
                else if (m_alignH == TEXTALIGNMENT_RIGHT)
                    origin = origin + Scale3(unitX, m_boxSize.x / 2.0f - w * sx);
            }
            else if (m_alignH == TEXTALIGNMENT_RIGHT)
                origin = origin - Scale3(axisX, w);
        }
        if (c == L'\n')
        {
            lineStart = lineStart + Scale3(axisY, (h + vs) * l);
            newLine = true;
            continue;
        }
        if (c == L'\r')
            continue;
        // Just lineStart moves on; origin stays, so the flagged character is still placed at the
        // end of the present line.
        if (m_wrap[i])
        {
            lineStart = lineStart + Scale3(axisY, (h + vs) * l);
            newLine = true;
        }
        // Comes after the wrap test so that a marker carrying the flag still ends its line.
        if (c == TEXT_COLOR_MARKER || c == TEXT_OPACITY_MARKER)
            continue;
        const float s = m_sizes[i];
        const CHARINFO* glyph = IsPicture(c) ? nullptr : Glyph(c);
        const bool own = glyph && glyph->cell == -1;
        const float w = GetCharWidth(c);
        const float v = GetCharVerticalOffsets(c);
        VECTOR3 centre;
        VECTOR3 scale;
        if (own)
        {
            // With width 0.4, xOffset 0.1 and size 1 the centre lies 0.3 units from the pen, half
            // the width past the glyph's left edge.
            centre = origin + Scale3(axisX, (glyph->width / 2.0f + glyph->xOffset) * s) +
                     Scale3(axisY, glyph->height / 2.0f + glyph->yOffset);
            scale = VECTOR3(sx * glyph->width * s, sy * glyph->height * s, 1.0f);
        }
        else
        {
            // A grid glyph is drawn as a full cell of one unit, centred over the glyph's own
            // width; the offset v moves it up.
            centre = origin + Scale3(axisX, w / 2.0f * s) + Scale3(axisY, h / 2.0f - v);
            if (IsPicture(c) && c < TEXT_PICTURE_INVALID_FIRST)
            {
                const float z = m_pictures[c - TEXT_PICTURE_FIRST].size;
                scale = VECTOR3(sx * z * s, sy * z * s, 1.0f);
            }
            else
                scale = VECTOR3(sx * s, sy * s, 1.0f);
        }
        m_centres[i] = centre;
        m_charScales[i] = scale;
        if (DECALRESOURCE* decal = GetCharDecal(index))
        {
            if (m_screenPlacement)
                decal->SetScreenPos(VECTOR2(centre.x, centre.y));
            else
                decal->SetPos(centre);
            decal->SetScale(scale);
            decal->SetAng(yaw, 0.0f, 0.0f);
        }
        // The pen moves whether or not a decal was found, so a character that could not get one
        // still leaves its space.
        origin = origin + Scale3(axisX, ((own ? glyph->xAdvance : w) + hs) * s);
    }
}

void TEXTRESOURCE::UpdateColors()
{
    // Starts from the base values and applies the markers in order, so a new base colour reaches
    // the characters before the first colour tag and leaves later ones at their tag's colour.
    RGBCOLOR colour = m_baseColor;
    float opacity = m_opacity;
    int colourTag = 0;
    int opacityTag = 0;
    for (unsigned int i = 0; i < m_charCount; ++i)
    {
        const wchar_t c = m_text[i];
        if (c == TEXT_COLOR_MARKER)
        {
            if (colourTag < m_colorCount)
                colour = m_colors[colourTag++];
            continue;
        }
        if (c == TEXT_OPACITY_MARKER)
        {
            if (opacityTag < m_opacityCount)
                opacity = m_opacities[opacityTag++];
            continue;
        }
        DECALRESOURCE* decal = GetCharDecal(static_cast<int>(i));
        if (!decal)
            continue;
        decal->SetZSort(m_zSort);
        if (decal->GetOpacity() != opacity || decal->HasChanged(ATTACHABLECHANGE_OPACITY))
            decal->SetOpacity(opacity);
        // Pictures with tint 0 keep their own colour.
        if (!IsPicture(c) || (c < TEXT_PICTURE_INVALID_FIRST && m_pictures[c - TEXT_PICTURE_FIRST].tint))
            decal->SetColor(colour);
    }
}

// --- the step ---

void TEXTRESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    // This return leaves the change flags and m_textChanged as they are, so changes made while
    // inactive take effect on the first active Step.
    if (!IsActive())
        return;
    bool layout = false;
    bool colours = false;
    if (m_screenPlacement != m_lastScreenPlacement)
    {
        m_lastScreenPlacement = m_screenPlacement;
        layout = true;
    }
    if (m_screenPlacement)
    {
        if (m_screenPos.x != m_lastScreenPos.x || m_screenPos.y != m_lastScreenPos.y)
        {
            m_lastScreenPos = m_screenPos;
            layout = true;
        }
    }
    else if (HasChanged(ATTACHABLECHANGE_POS))
    {
        ClearChangeFlags(ATTACHABLECHANGE_POS);
        layout = true;
    }
    if (HasChanged(ATTACHABLECHANGE_SCALE))
    {
        ClearChangeFlags(ATTACHABLECHANGE_SCALE);
        layout = true;
        // The line width passed to the wrapper depends on the scale, so line ends found for the
        // old one no longer hold.
        if (m_wrapOn)
            m_rewrap = true;
    }
    if (HasChanged(ATTACHABLECHANGE_ANG))
    {
        ClearChangeFlags(ATTACHABLECHANGE_ANG);
        layout = true;
    }
    if (m_alignH != m_lastAlignH || m_alignV != m_lastAlignV || m_lineSpacing != m_lastLineSpacing)
    {
        m_lastAlignH = m_alignH;
        m_lastAlignV = m_alignV;
        m_lastLineSpacing = m_lineSpacing;
        layout = true;
    }
    if (HasChanged(ATTACHABLECHANGE_OPACITY))
    {
        ClearChangeFlags(ATTACHABLECHANGE_OPACITY);
        colours = true;
    }
    if (m_baseColor.r != m_lastColor.r || m_baseColor.g != m_lastColor.g || m_baseColor.b != m_lastColor.b)
    {
        m_lastColor = m_baseColor;
        colours = true;
    }
    if (HasChanged(ATTACHABLECHANGE_ZSORT))
    {
        ClearChangeFlags(ATTACHABLECHANGE_ZSORT);
        colours = true;
    }
    if (m_textChanged)
    {
        m_textChanged = false;
        SearchTags();
        WrapText();
        UpdateDecalStructure();
        layout = true;
        // WrapText has just run on the new text, so a pending rewrap is already done.
        m_rewrap = false;
    }
    else if (m_rewrap)
    {
        m_rewrap = false;
        WrapText();
    }
    // Runs after any rebuild because it needs the new wrap flags, character count and decals.
    if (layout)
        UpdateDecalPosition();
    if (colours)
        UpdateColors();
}

float TEXTRESOURCE::FitHeight(VECTOR2 size)
{
    const TEXTMASTER* font = GetFont();
    const float g = font ? font->GetGlobalScaleFactor() : 1.0f;
    const float boxHeight = m_wrapOn ? m_boxSize.y : 0.0f;
    // The loop subtracts before its first try, so the factors run 1.00, 0.95, 0.90 and on, to
    // about 0.10. The last one is returned even when the text still does not fit, and its scale
    // and wrap flags stay in place.
    float factor = 1.05f;
    bool cut = false;
    float height = 0.0f;
    do
    {
        factor -= 0.05f;
        SetScale(VECTOR3(size.x * factor, size.y * factor, 1.0f));
        // Has to follow SetScale and come before TotalHeight, which counts the wrap flags.
        // TotalHeight also uses m_charCount, so a text just set must pass through an active Step
        // before it can be fitted.
        cut = WrapText();
        height = TotalHeight() * (m_scale.y / 0.75f) * g;
    } while ((height > boxHeight || cut) && factor > 0.1f);
    return factor;
}
