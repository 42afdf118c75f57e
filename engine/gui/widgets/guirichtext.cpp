// Rich texts: the template, the manager, the control's state and commands, the tag language and the cache of
// character decals. The layout is in guirichtextlayout.cpp.
#include "gui/widgets/guirichtext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "gui/GuiLayer.h"
#include "models/Decal.h"
#include "resources/Resources.h"
#include "scripting/ScriptInterpreter.h"
#include "scripting/Scripts.h"
#include "text/Text.h"
#include "text/UniStringsManager.h"

// Turns a tagged text into a linked list of records, one for a glyph, an inline decal or a blank
// line, with side maps that hold colour, scale, font and script changes by the index of the record
// they start at. UpdateCharacters rebuilds the list by walking the text through ProcessString and
// ProcessTag, which call each other for named strings and script values. Records come from the
// manager's pools and are reused from build to build, and glyph decals wait in stacks, one per
// slot. A script can start a new build in the middle of one, so m_generation tells the outer calls
// to stop.
const CMDENUMWORD RICHTEXTALIGNMENTSTRINGS[] = {"LEFT", "CENTER", "RIGHT", ""};
const CMDENUMWORD RICHTEXTVALIGNMENTSTRINGS[] = {"TOP", "CENTER", "BOTTOM", ""};
const CMDENUMWORD RICHTEXTDISPLAYTYPESTRINGS[] = {"NORMAL", "WORDWRAP", "PAGEWRAP", "SCROLL", ""};

// ---- the template

KORVAN_CMD_DEFINE_ABSTRACT(GUIRICHTEXTMASTER, GUICONTROLMASTER)

CMDINFO GUIRICHTEXTMASTER::_CMD_GUIRICHTEXTMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO GUIRICHTEXTMASTER::_ATT_GUIRICHTEXTMASTER[] = {
    AttRow<ATTTYPE_UNICODESTRING>("Text", &GUIRICHTEXTMASTER::GetText, &GUIRICHTEXTMASTER::SetText),
    AttRow<ATTTYPE_V2>("Scale", &GUIRICHTEXTMASTER::GetScale, &GUIRICHTEXTMASTER::SetScale),
    AttRow<ATTTYPE_FLOAT>("SpacingVertical", &GUIRICHTEXTMASTER::GetSpacingVertical,
                          &GUIRICHTEXTMASTER::SetSpacingVertical),
    AttEnumRow("Alignment", RICHTEXTALIGNMENTSTRINGS, &GUIRICHTEXTMASTER::GetAlignment,
               &GUIRICHTEXTMASTER::SetAlignment),
    AttEnumRow("AlignmentV", RICHTEXTVALIGNMENTSTRINGS, &GUIRICHTEXTMASTER::GetAlignmentV,
               &GUIRICHTEXTMASTER::SetAlignmentV),
    AttRow<ATTTYPE_RGB>("Color", &GUIRICHTEXTMASTER::GetColor, &GUIRICHTEXTMASTER::SetColor),
    AttRow<ATTTYPE_BOOL>("Localize", &GUIRICHTEXTMASTER::GetLocalize, &GUIRICHTEXTMASTER::SetLocalize),
    AttEnumRow("TextFormat", RICHTEXTDISPLAYTYPESTRINGS, &GUIRICHTEXTMASTER::GetTextFormat,
               &GUIRICHTEXTMASTER::SetTextFormat),
    AttRow<ATTTYPE_FLOAT>("FadeSpeed", &GUIRICHTEXTMASTER::GetFadeSpeed, &GUIRICHTEXTMASTER::SetFadeSpeed),
    AttRow<ATTTYPE_FLOAT>("DisplaySpeed", &GUIRICHTEXTMASTER::GetDisplaySpeed,
                          &GUIRICHTEXTMASTER::SetDisplaySpeed),
    AttRow<ATTTYPE_FLOAT>("ScrollSpeed", &GUIRICHTEXTMASTER::GetScrollSpeed,
                          &GUIRICHTEXTMASTER::SetScrollSpeed),
    AttRow<ATTTYPE_BOOL>("IgnoreBreakLine", &GUIRICHTEXTMASTER::GetIgnoreBreakLine,
                         &GUIRICHTEXTMASTER::SetIgnoreBreakLine),
    AttArrayRow<ATTTYPE_STRING>("Font", GUIRICHTEXTMASTER::FONT_SLOTS, &GUIRICHTEXTMASTER::GetFont,
                                &GUIRICHTEXTMASTER::SetFont),
    KORVAN_ATT_END_ROW,
};

void GUIRICHTEXTMASTER::SetText(const CONSTANTSTRING<wchar_t>& text)
{
    if (&text != &m_text)
        m_text = text;
}

void GUIRICHTEXTMASTER::SetFont(unsigned long index, const CONSTANTSTRING<char>& name)
{
    // Refused before the resize below, so a stray index can't grow the name list or write past the
    // resolved fonts.
    if (index >= static_cast<unsigned long>(FONT_SLOTS))
    {
        LOG::e("GUIRICHTEXTMASTER %s: font slot %lu refused (0 to 15)", GetName().S(), index);
        return;
    }
    // Grows just as far as the slot needs: setting slot 3 in an empty list makes four entries, and
    // slots 0 to 2 stay empty and resolve to no font.
    if (index >= m_fontNames.size())
        m_fontNames.resize(index + 1);
    if (&name != &m_fontNames[index])
        m_fontNames[index] = name;
    UpdateFonts(static_cast<int>(index));
}

const CONSTANTSTRING<char>& GUIRICHTEXTMASTER::GetFont(unsigned long index) const
{
    // The result is a reference, so a slot past the stored names needs an empty string that
    // outlives the call.
    static const CONSTANTSTRING<char> s_none;
    return index < m_fontNames.size() ? m_fontNames[index] : s_none;
}

void GUIRICHTEXTMASTER::UpdateFonts(int index)
{
    // A negative index stands for all slots. A slot with an empty or unknown name resolves to
    // null, and AddCharacter then drops the characters written in it.
    if (index < 0)
    {
        for (int i = 0; i < FONT_SLOTS; ++i)
            UpdateFonts(i);
        return;
    }
    if (index >= FONT_SLOTS)
        return;
    const char* name = GetFont(static_cast<unsigned long>(index)).S();
    m_fonts[index] = name[0] && g_TEXTManager ? dynamic_cast<TEXTMASTER*>(g_TEXTManager->GetMaster(name)) : nullptr;
}

TEXTMASTER* GUIRICHTEXTMASTER::GetResolvedFont(int slot) const
{
    return slot >= 0 && slot < FONT_SLOTS ? m_fonts[slot] : nullptr;
}

void GUIRICHTEXTMASTER::OnLoad()
{
    GUICONTROLMASTER::OnLoad();
    // SetFont resolved each name as it was set, perhaps before that font could be found, so all
    // slots are looked up again once the load is through.
    UpdateFonts(-1);
}

bool GUIRICHTEXTMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICONTROLMASTER::DoCloneAttributes(source))
        return false;
    GUIRICHTEXTMASTER* other = dynamic_cast<GUIRICHTEXTMASTER*>(source);
    if (!other)
        return false;
    // SetFont below touches the source's slots alone. Without the clear, a template with five
    // fonts cloned from one with two would keep its old names in slots 2 to 4; the last
    // UpdateFonts then empties their resolved fonts as well.
    m_fontNames.clear();
    SetText(other->GetText());
    SetScale(other->GetScale());
    SetSpacingVertical(other->GetSpacingVertical());
    SetAlignment(other->GetAlignment());
    SetAlignmentV(other->GetAlignmentV());
    SetColor(other->GetColor());
    SetLocalize(other->GetLocalize());
    SetTextFormat(other->GetTextFormat());
    SetFadeSpeed(other->GetFadeSpeed());
    SetDisplaySpeed(other->GetDisplaySpeed());
    SetScrollSpeed(other->GetScrollSpeed());
    SetIgnoreBreakLine(other->GetIgnoreBreakLine());
    for (unsigned long i = 0; i < other->GetFontCount(); ++i)
        SetFont(i, other->GetFont(i));
    UpdateFonts(-1);
    return true;
}

// ---- the manager

KORVAN_RESOURCEMANAGER_DEFINE(GUIRICHTEXT)

GUIRICHTEXTMANAGER::GUIRICHTEXTMANAGER()
{
    SetTemplateName("GUIRICHTEXT");
}

RESOURCEMASTER* GUIRICHTEXTMANAGER::NewMaster(const char* name)
{
    return new GUIRICHTEXTMASTER(this, name);
}

const char* GUIRICHTEXTMANAGER::GetResourceTypeCode()
{
    return "GRTX";
}

int GUIRICHTEXTMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_GUIRICHTEXTMASTERId;
}

void GUIRICHTEXTMANAGER::Init()
{
    RESOURCEMANAGER::Init();
    m_recordPool = BoostPoolManager::Get().GetPool(sizeof(CHARDECALINFO));
    m_inlinePool = BoostPoolManager::Get().GetPool(sizeof(RTINLINEDECAL));
    m_cachePool = BoostPoolManager::Get().GetPool(sizeof(RTCACHEENTRY));
}

CHARDECALINFO* GUIRICHTEXTMANAGER::GetDecalInfo()
{
    // Fetched here too, so a record can be had before Init has run.
    if (!m_recordPool)
        m_recordPool = BoostPoolManager::Get().GetPool(sizeof(CHARDECALINFO));
    // The record is built in place inside a pool block, so it has to go back through
    // FreeDecalInfo, which runs the destructor and then returns the block; a plain delete would
    // hand pool memory to the heap. Null when the pool has no block to give.
    void* block = m_recordPool->malloc();
    return block ? new (block) CHARDECALINFO() : nullptr;
}

void GUIRICHTEXTMANAGER::FreeDecalInfo(CHARDECALINFO* record)
{
    if (!record)
        return;
    record->~CHARDECALINFO();
    m_recordPool->free(record);
}

KORVANPOOL* GUIRICHTEXTMANAGER::GetCachePool()
{
    if (!m_cachePool)
        m_cachePool = BoostPoolManager::Get().GetPool(sizeof(RTCACHEENTRY));
    return m_cachePool;
}

RTINLINEDECAL* GUIRICHTEXTMANAGER::GetInlineDecal()
{
    if (!m_inlinePool)
        m_inlinePool = BoostPoolManager::Get().GetPool(sizeof(RTINLINEDECAL));
    void* block = m_inlinePool->malloc();
    return block ? new (block) RTINLINEDECAL() : nullptr;
}

void GUIRICHTEXTMANAGER::FreeInlineDecal(RTINLINEDECAL* record)
{
    if (!record)
        return;
    record->~RTINLINEDECAL();
    m_inlinePool->free(record);
}

// ---- the control

KORVAN_CMD_DEFINE_ABSTRACT(GUIRICHTEXT, GUICONTROL)

CMDINFO GUIRICHTEXT::_CMD_GUIRICHTEXT[] = {
    CmdRow("NextPage", 0, 0, static_cast<SRESULT (GUIRICHTEXT::*)(const CALLBACKARGUMENT&)>(&GUIRICHTEXT::NextPage)),
    CmdRow("PrevPage", 0, 0, static_cast<SRESULT (GUIRICHTEXT::*)(const CALLBACKARGUMENT&)>(&GUIRICHTEXT::PrevPage)),
    CmdRow("NumPages", 0, 0, static_cast<SRESULT (GUIRICHTEXT::*)(const CALLBACKARGUMENT&)>(&GUIRICHTEXT::NumPages)),
    CmdRow("NumLines", 0, 0, static_cast<SRESULT (GUIRICHTEXT::*)(const CALLBACKARGUMENT&)>(&GUIRICHTEXT::NumLines)),
    CmdRow("TextIsDisplayed", 0, 0,
           static_cast<SRESULT (GUIRICHTEXT::*)(const CALLBACKARGUMENT&)>(&GUIRICHTEXT::TextIsDisplayed)),
    CmdRow("DisplayFullText", 0, 0,
           static_cast<SRESULT (GUIRICHTEXT::*)(const CALLBACKARGUMENT&)>(&GUIRICHTEXT::DisplayFullText)),
    CmdRow("ResetTextDisplayed", 0, 0,
           static_cast<SRESULT (GUIRICHTEXT::*)(const CALLBACKARGUMENT&)>(&GUIRICHTEXT::ResetTextDisplayed)),
    KORVAN_CMD_END_ROW,
};
ATTINFO GUIRICHTEXT::_ATT_GUIRICHTEXT[] = {
    AttRow<ATTTYPE_UNICODESTRING>("Text", &GUIRICHTEXT::GetText, &GUIRICHTEXT::SetText),
    AttRow<ATTTYPE_INT>("Page", &GUIRICHTEXT::GetPage, &GUIRICHTEXT::SetPage),
    AttRow<ATTTYPE_BOOL>("Pause", &GUIRICHTEXT::GetPause, &GUIRICHTEXT::SetPause),
    AttRow<ATTTYPE_INT>("Line", &GUIRICHTEXT::GetLine, &GUIRICHTEXT::SetLine),
    AttRow<ATTTYPE_FLOAT>("Percentage", &GUIRICHTEXT::GetPercentage, &GUIRICHTEXT::SetPercentage),
    AttRow<ATTTYPE_FLOAT>("ScrollSpeed", &GUIRICHTEXT::GetScrollSpeed, &GUIRICHTEXT::SetScrollSpeed),
    AttRow<ATTTYPE_FLOAT>("DisplaySpeed", &GUIRICHTEXT::GetDisplaySpeed, &GUIRICHTEXT::SetDisplaySpeed),
    AttRow<ATTTYPE_FLOAT>("FadeSpeed", &GUIRICHTEXT::GetFadeSpeed, &GUIRICHTEXT::SetFadeSpeed),
    KORVAN_ATT_END_ROW,
};

GUICONTROL* GUIRICHTEXT::Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
{
    return new GUIRICHTEXT(master, parent, layer);
}

GUIRICHTEXT::~GUIRICHTEXT()
{
    // Destroy gave the records back; a control never initialised or destroyed holds none.
    FreeRecords(m_head);
    FreeRecords(m_spare);
    ReleaseCache();
}

GUIRICHTEXTMASTER* GUIRICHTEXT::Master() const
{
    return dynamic_cast<GUIRICHTEXTMASTER*>(m_master);
}

GUIRICHTEXTMANAGER* GUIRICHTEXT::Manager() const
{
    return g_GUIRICHTEXTManager;
}

void GUIRICHTEXT::Init()
{
    GUICONTROL::Init();
    // With nothrow a failed allocation leaves m_cache null. The control still works then: GetDecal
    // makes a new decal each time and FreeDecal releases it instead of storing it.
    if (!m_cache)
        m_cache = new (std::nothrow) RTCACHEENTRY*[DECAL_SLOTS];
    if (m_cache)
        std::memset(m_cache, 0, sizeof(RTCACHEENTRY*) * DECAL_SLOTS);
    m_cacheDepth = 0;
    m_cacheDeepSlot = -1;
    // Cleared ahead of the setters, since SetPage, SetLine and SetPercentage each raise an update
    // flag that a later clear would lose.
    m_flags = 0;
    m_showAll = 0;
    SetPage(0);
    SetLine(0);
    SetPause(false);
    SetPercentage(0.0f);
    GUIRICHTEXTMASTER* master = Master();
    if (!master)
        return;
    SetScrollSpeed(master->GetScrollSpeed());
    SetDisplaySpeed(master->GetDisplaySpeed());
    SetFadeSpeed(master->GetFadeSpeed());
    // Last, because SetText runs UpdateText at once and the speeds should be the template's by
    // then.
    SetText(master->GetText());
}

void GUIRICHTEXT::Destroy()
{
    if (IsBeingDestroyed())
        return;
    FreeRecords(m_head);
    m_head = m_tail = nullptr;
    FreeRecords(m_spare);
    m_spare = nullptr;
    // These point into the records just given back, so they are dropped along with the list.
    m_displayFirst = m_displayEnd = m_cursor = m_firstFading = nullptr;
    m_lines.clear();
    m_pageStarts.clear();
    m_placements.clear();
    m_fades.clear();
    // FreeRecords has just moved the glyph decals into the cache; this is where they are released.
    ReleaseCache();
    GUICONTROL::Destroy();
}

void GUIRICHTEXT::Step()
{
    if (IsBeingDestroyed())
        return;
    UpdateText();
}

void GUIRICHTEXT::UpdateResources()
{
    ClearDirty(DIRTY_PLACEMENT);
}

void GUIRICHTEXT::SetText(const CONSTANTSTRING<wchar_t>& text)
{
    // Raised even when the text is unchanged, so setting the same text again asks for a new build.
    m_flags |= UPDATE_TEXT;
    if (&text != &m_text)
        m_text = text;
    if (!IsBeingDestroyed())
        UpdateText();
}

void GUIRICHTEXT::SetPage(int page)
{
    m_flags |= UPDATE_PAGE;
    const int count = NumPages();
    // Clamped to the pages there are at the time of the call: with 4 pages, 9 becomes 3 and -1
    // becomes 0. Without pages it is 0, so a page set ahead of its text is lost.
    m_page = count == 0 ? 0 : (page < 0 ? 0 : (page > count - 1 ? count - 1 : page));
}

void GUIRICHTEXT::SetLine(int line)
{
    const int count = NumLines();
    m_line = count == 0 ? 0 : (line < 0 ? 0 : (line > count - 1 ? count - 1 : line));
    m_flags |= UPDATE_LINE;
}

void GUIRICHTEXT::SetPercentage(float percentage)
{
    m_flags |= UPDATE_PERCENTAGE;
    m_percentage = percentage < 0.0f ? 0.0f : (percentage > 1.0f ? 1.0f : percentage);
}

void GUIRICHTEXT::SetPause(bool pause)
{
    // Bit 0 of the state is the pause; the other bits are kept.
    m_state = pause ? (m_state | 1u) : (m_state & ~1u);
}

int GUIRICHTEXT::NextPage()
{
    // The last page stays where it is: with 3 pages and page 2 current, 2 + 1 is not below 3 and 2
    // is returned. A caller can tell the end by the unchanged number.
    if (m_page + 1 < NumPages())
    {
        SetPage(m_page + 1);
        m_flags |= UPDATE_PAGE;
    }
    return m_page;
}

int GUIRICHTEXT::PrevPage()
{
    if (m_page - 1 >= 0)
    {
        m_flags |= UPDATE_PAGE;
        SetPage(m_page - 1);
    }
    return m_page;
}

SRESULT GUIRICHTEXT::NextPage(const CALLBACKARGUMENT&)
{
    return IntResult(NextPage());
}

SRESULT GUIRICHTEXT::PrevPage(const CALLBACKARGUMENT&)
{
    return IntResult(PrevPage());
}

SRESULT GUIRICHTEXT::NumPages(const CALLBACKARGUMENT&)
{
    return IntResult(NumPages());
}

SRESULT GUIRICHTEXT::NumLines(const CALLBACKARGUMENT&)
{
    return IntResult(NumLines());
}

SRESULT GUIRICHTEXT::TextIsDisplayed(const CALLBACKARGUMENT&)
{
    return BoolResult(TextIsDisplayed());
}

SRESULT GUIRICHTEXT::DisplayFullText(const CALLBACKARGUMENT&)
{
    DisplayFullText();
    return BoolResult(true);
}

SRESULT GUIRICHTEXT::ResetTextDisplayed(const CALLBACKARGUMENT&)
{
    ResetTextDisplayed();
    return BoolResult(true);
}

bool GUIRICHTEXT::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICONTROL::DoCloneAttributes(source))
        return false;
    GUIRICHTEXT* other = dynamic_cast<GUIRICHTEXT*>(source);
    if (!other)
        return false;
    // The text goes first because SetPage and SetLine clamp to the current counts; set on a
    // control without text, the source's page and line would both become 0.
    SetText(other->GetText());
    SetPage(other->GetPage());
    SetPause(other->GetPause());
    SetLine(other->GetLine());
    SetPercentage(other->GetPercentage());
    SetScrollSpeed(other->GetScrollSpeed());
    SetDisplaySpeed(other->GetDisplaySpeed());
    SetFadeSpeed(other->GetFadeSpeed());
    return true;
}

DECALRESOURCE* GUIRICHTEXT::GetRecordDecal(const CHARDECALINFO* record) const
{
    return record ? DecalOf(record->decal) : nullptr;
}

const GUIRICHTEXT::PLACEMENT* GUIRICHTEXT::GetPlacement(const CHARDECALINFO* record) const
{
    if (!record || !m_displayFirst || record->index < m_displayFirst->index)
        return nullptr;
    // Placements are kept in record order from the first displayed record on, so the difference of
    // the indices is the position: with 40 displayed first, record 43 reads entry 3. A record
    // before or after that stretch has no placement and gives null.
    const size_t at = static_cast<size_t>(record->index - m_displayFirst->index);
    return at < m_placements.size() ? &m_placements[at] : nullptr;
}

int GUIRICHTEXT::GetCachedCount(int slot) const
{
    if (!m_cache || slot < 0 || slot >= DECAL_SLOTS || !m_cache[slot])
        return 0;
    // The top entry knows how many lie below it, so no walk is needed: a sizeBelow of 2 means
    // three cached decals.
    return m_cache[slot]->sizeBelow + 1;
}

// ---- the character list and the tags

namespace
{
// Shown in place of a named string when there is no strings manager, and handed to the manager as
// its fallback.
constexpr const wchar_t* NOT_FOUND = L"[Not Found]";
constexpr int ARGUMENT_MAX = 511;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The next blank-separated value: leading blanks skipped, the value up to a blank or the end. A value that
// must be followed by a blank fails without one.
bool NextValue(const char*& p, std::string& out, bool blankAfter)
{
    while (IsBlank(*p))
        ++p;
    const char* start = p;
    while (*p && !IsBlank(*p))
        ++p;
    out.assign(start, p);
    if (blankAfter)
    {
        if (!IsBlank(*p))
            return false;
        ++p;
    }
    return true;
}

// The wide argument as 8-bit text, at most 511 units (a unit above 0xFF becomes '?').
std::string Narrow(const wchar_t* from, const wchar_t* to)
{
    std::string out;
    // Units up to 0xFF keep their value as a single byte, so 0xE9 stays 0xE9 and is not turned
    // into UTF-8. What lies past the bound is dropped without a message.
    for (const wchar_t* p = from; p < to && out.size() < static_cast<size_t>(ARGUMENT_MAX); ++p)
        out += *p > 0xFF ? '?' : static_cast<char>(*p);
    return out;
}

bool StartsWith(const wchar_t* text, const wchar_t* word)
{
    // A prefix test only: the word may be followed by anything, which is why the order of the tag
    // words in ProcessTag matters.
    return std::wcsncmp(text, word, std::wcslen(word)) == 0;
}
} // namespace

void GUIRICHTEXT::CutText(const char* what, int bound)
{
    // Logged once per build, as m_cut stays set until UpdateCharacters clears it. The flag also
    // ends the loops of ProcessString at every depth.
    if (!m_cut)
        LOG::e("GUIRICHTEXT: the text is cut at %d %s", bound, what);
    m_cut = true;
}

bool GUIRICHTEXT::TakeSplice()
{
    // Counted over the whole build, since the depth bound alone doesn't hold the work down: a
    // string that names itself twice gives 2 copies at the first level, 4 at the next, then 8,
    // doubling down to the deepest.
    if (m_spliceCount >= SPLICES_MAX)
    {
        CutText("named strings and script values", SPLICES_MAX);
        return false;
    }
    ++m_spliceCount;
    return true;
}

CHARDECALINFO* GUIRICHTEXT::NewRecord()
{
    // The bound counts reused and new records alike. A null result makes the caller leave its
    // element out.
    if (m_recordCount >= RECORDS_MAX)
    {
        CutText("records", RECORDS_MAX);
        return nullptr;
    }
    ++m_recordCount;
    if (m_spare)
    {
        // The record still has its old code and slot, and needs them here: FreeDecal picks the
        // cache stack by the slot, and IsDecal decides what info points to. The caller overwrites
        // both afterwards.
        CHARDECALINFO* record = m_spare;
        m_spare = record->next;
        record->next = nullptr;
        // Its decal goes to the cache (the new element may be of another slot), its inline-decal values back.
        FreeDecal(record);
        // Only the values of an inline decal belong to the record. A glyph's info points into the
        // font and must not go to the pool.
        if (record->IsDecal() && Manager())
            Manager()->FreeInlineDecal(static_cast<RTINLINEDECAL*>(const_cast<void*>(record->info)));
        record->info = nullptr;
        return record;
    }
    return Manager() ? Manager()->GetDecalInfo() : nullptr;
}

void GUIRICHTEXT::AppendRecord(CHARDECALINFO* record)
{
    // The index is taken at the moment of linking, so a record that could not be made leaves no
    // gap. GetPlacement and the run maps count on this numbering.
    record->index = m_nextIndex++;
    record->next = nullptr;
    if (m_tail)
        m_tail->next = record;
    else
        m_head = record;
    m_tail = record;
}

void GUIRICHTEXT::FreeRecords(CHARDECALINFO* head)
{
    while (head)
    {
        // Read before the record returns to the pool, after which its memory must not be touched.
        CHARDECALINFO* next = head->next;
        FreeDecal(head);
        if (Manager())
        {
            if (head->IsDecal())
                Manager()->FreeInlineDecal(static_cast<RTINLINEDECAL*>(const_cast<void*>(head->info)));
            Manager()->FreeDecalInfo(head);
        }
        head = next;
    }
}

void GUIRICHTEXT::UpdateCharacters()
{
    // Each build has its own number. A script in an eval tag can set the text and so start a build
    // inside this one; the outer build then sees the number changed and stops, instead of adding
    // its remaining characters to the new list.
    const uint32_t generation = ++m_generation;
    // The old records are kept aside for reuse.
    if (m_tail)
    {
        // The old list is put in front of the spare records still left from a build that was ended
        // midway, so that neither lot is lost.
        m_tail->next = m_spare;
        m_spare = m_head;
    }
    m_head = m_tail = nullptr;
    m_displayFirst = m_displayEnd = m_cursor = m_firstFading = nullptr;
    m_placements.clear();
    m_fades.clear();
    m_opacityRuns.clear();
    m_colorRuns.clear();
    m_scaleRuns.clear();
    m_alignmentRuns.clear();
    m_fontRuns.clear();
    m_charScriptRuns.clear();
    m_runScripts.clear();
    m_optionalRunScripts.clear();
    m_breaks.clear();

    GUIRICHTEXTMASTER* master = Master();
    // A run is stored under the index of the first record it covers. The entries at 0 give the
    // text its starting values, and a tag ahead of the first character replaces them, as
    // m_nextIndex is still 0 there.
    m_alignmentRuns[0] = master ? master->GetAlignment() : RICHTEXTALIGNMENT_LEFT;
    m_colorRuns[0] = master ? master->GetColor() : RGBCOLOR(255, 255, 255);
    m_opacityRuns[0] = 1.0f;
    m_scaleRuns[0] = 1.0f;
    m_fontRuns[0] = 0;
    // A break is the index of a line's first record, so the first line starts at 0.
    m_breaks.insert(0);
    m_fontSlot = 0;
    m_font = master ? master->GetResolvedFont(0) : nullptr;
    m_nextIndex = 0;
    m_recordCount = 0;
    m_spliceCount = 0;
    m_cut = false;

    ProcessString(m_text.S(), 0, true);
    // A script value that gave the control a new text or closed it ended this build.
    if (generation != m_generation || IsBeingDestroyed())
        return;

    // What the new text did not reuse is given back only now. An ended build returns above and
    // leaves the spare records to the build that replaced it.
    FreeRecords(m_spare);
    m_spare = nullptr;
    // Newlines at the end make no lines; a text without records has no breaks.
    if (!m_tail)
        m_breaks.clear();
    else
        m_breaks.erase(m_breaks.upper_bound(m_tail->index), m_breaks.end());
}

void GUIRICHTEXT::AddCharacter(wchar_t c)
{
    // Dropped, so a "\r\n" pair makes one break.
    if (c == L'\r')
        return;
    GUIRICHTEXTMASTER* master = Master();
    if (c == L'\n')
    {
        if (master && master->GetIgnoreBreakLine())
            return;
        const int i = m_nextIndex;
        // A break that is already there means an empty line, which gets a placeholder record of
        // its own. In "a\n\nb" the first newline sets break 1; the second finds it taken, so the
        // placeholder becomes record 1 and break 2 starts the line of b.
        if (!m_breaks.insert(i).second)
        {
            CHARDECALINFO* record = NewRecord();
            if (!record)
                return;
            record->code = CHARDECALINFO::CODE_PLACEHOLDER;
            record->slot = CHARDECALINFO::SLOT_PLACEHOLDER;
            record->info = nullptr;
            AppendRecord(record);
            m_breaks.insert(i + 1);
        }
        return;
    }
    if (!m_font)
        return;
    const CHARINFO* glyph = m_font->GetCharInfo(c);
    // A character the font lacks takes no index, so the records around it stay adjacent.
    if (!glyph)
    {
        LOG::w("Missing character decal, for character: (%lc) (UNICODE:%d) pos: (%d)", static_cast<wint_t>(c),
               static_cast<int>(c), m_nextIndex);
        return;
    }
    CHARDECALINFO* record = NewRecord();
    if (!record)
        return;
    record->info = glyph;
    record->code = static_cast<uint16_t>(c);
    const int page = glyph->page >= 0 && glyph->page < TEXTMASTER::PAGES_MAX ? glyph->page : 0;
    // Font slot and page share one number: font 3, page 2 gives 32, which GetDecal splits again by
    // dividing by 10. This holds only while pages stay below 10.
    record->slot = static_cast<uint16_t>(m_fontSlot * 10 + page);
    AppendRecord(record);
}

void GUIRICHTEXT::ProcessString(const wchar_t* text, int depth, bool trusted)
{
    const uint32_t generation = m_generation;
    const wchar_t* p = text;
    while (*p && !m_cut)
    {
        const wchar_t* tag = std::wcsstr(p, L"<:");
        const wchar_t* plainEnd = tag ? tag : p + std::wcslen(p);
        for (; p < plainEnd && !m_cut; ++p)
            AddCharacter(*p);
        if (!tag || m_cut)
            return;
        // The count starts after the opener: for "<:op,1>" the tag text is "op,1>", 5 units are
        // used and p moves on by 7. Zero means the tag was refused.
        const int used = ProcessTag(tag + 2, depth, trusted);
        // A script may have replaced the text that p and tag point into, so neither is read again
        // once the build has changed.
        if (generation != m_generation || IsBeingDestroyed())
            return;
        if (used > 0)
        {
            p = tag + 2 + used;
            continue;
        }
        // A refused tag shows as text: its opener is taken as two characters and the search goes on.
        AddCharacter(tag[0]);
        AddCharacter(tag[1]);
        // Going past the opener is also what ends the loop, as a search from the same place would
        // find this tag again.
        p = tag + 2;
    }
}

int GUIRICHTEXT::ProcessTag(const wchar_t* text, int depth, bool trusted)
{
    // The first matching prefix wins, so "runo" and "runc" must stand before "run", which would
    // otherwise take them both. The positions are the case numbers below, and 2 to 5 are the
    // script tags.
    static const wchar_t* const s_words[] = {L"br",    L"str",   L"eval", L"runo",  L"runc",  L"run",
                                             L"decal", L"color", L"op",   L"align", L"scale", L"font"};
    int word = -1;
    for (int i = 0; i < static_cast<int>(sizeof(s_words) / sizeof(s_words[0])); ++i)
        if (StartsWith(text, s_words[i]))
        {
            word = i;
            break;
        }
    const wchar_t* close = std::wcschr(text, L'>');
    if (word < 0 || !close)
    {
        LOG::e("GUIRICHTEXT: Tag error, unknown or unclosed tag shown as text");
        return 0;
    }
    if (word == 0)
        return static_cast<int>(close - text) + 1;
    // Every other tag takes its argument between its own ',' and the next '>'.
    const wchar_t* comma = std::wcschr(text, L',');
    if (!comma || comma > close)
    {
        LOG::e("GUIRICHTEXT: Tag error, a tag without its ',' is shown as text");
        return 0;
    }
    close = std::wcschr(comma, L'>');
    // The argument ends at the first '>', so an expression can't contain one: "<:eval,a>b>"
    // evaluates "a" and shows "b>" as text.
    const std::string argument = Narrow(comma + 1, close);
    const int used = static_cast<int>(close - text) + 1;
    // The flag passes unchanged through str, while eval turns it off for its result. A named
    // string spliced into a script value is therefore refused script tags as well.
    const bool script = word >= 2 && word <= 5;
    if (script && !trusted)
    {
        LOG::e("GUIRICHTEXT: Tag error, a script tag inside a script value is shown as text");
        return 0;
    }
    switch (word)
    {
    case 1: // str
        // Stops a string that names itself. The tag still counts as used here, so it vanishes
        // instead of showing as text.
        if (depth >= SPLICE_DEPTH_MAX)
        {
            LOG::e("GUIRICHTEXT: Tag error, '<:str,': '%s' nested more than %d deep", argument.c_str(),
                   SPLICE_DEPTH_MAX);
            break;
        }
        if (!TakeSplice())
            break;
    {
        // A copy: a script value inside may change the named string.
        const std::wstring named =
            g_UNISTRINGSManager ? g_UNISTRINGSManager->GetText(argument.c_str(), NOT_FOUND) : NOT_FOUND;
        ProcessString(named.c_str(), depth + 1, trusted);
    }
        break;
    case 2: // eval
        AddEvalTag(argument.c_str(), depth);
        break;
    case 3: // runo
        AddScriptTag("runo", argument.c_str(), &m_optionalRunScripts);
        break;
    case 4: // runc
        AddScriptTag("runc", argument.c_str(), nullptr);
        break;
    case 5: // run
        AddScriptTag("run", argument.c_str(), &m_runScripts);
        break;
    case 6: // decal
        AddDecalTag(argument.c_str());
        break;
    case 7: // color
    {
        // All three numbers are needed: "255 0" fails on the missing blank after the second, and
        // the colour stays as it was. Each number is cut to 8 bits, so 300 becomes 44.
        const char* q = argument.c_str();
        std::string r, g, b;
        if (NextValue(q, r, true) && NextValue(q, g, true) && NextValue(q, b, false))
            m_colorRuns[m_nextIndex] =
                RGBCOLOR(static_cast<uint8_t>(std::atoi(r.c_str())), static_cast<uint8_t>(std::atoi(g.c_str())),
                         static_cast<uint8_t>(std::atoi(b.c_str())));
        break;
    }
    case 8: // op
        // Holds from the next record on, and a second op tag before that record replaces this one.
        // An argument that is no number reads as 0.
        m_opacityRuns[m_nextIndex] = static_cast<float>(std::atof(argument.c_str()));
        break;
    case 9: // align
        // A search within the argument, so blanks around the word do no harm. An unknown word
        // leaves the alignment alone.
        if (argument.find("center") != std::string::npos)
            m_alignmentRuns[m_nextIndex] = RICHTEXTALIGNMENT_CENTER;
        else if (argument.find("left") != std::string::npos)
            m_alignmentRuns[m_nextIndex] = RICHTEXTALIGNMENT_LEFT;
        else if (argument.find("right") != std::string::npos)
            m_alignmentRuns[m_nextIndex] = RICHTEXTALIGNMENT_RIGHT;
        break;
    case 10: // scale
        m_scaleRuns[m_nextIndex] = static_cast<float>(std::atof(argument.c_str()));
        break;
    case 11: // font
    {
        const int slot = std::atoi(argument.c_str());
        if (slot < 0 || slot >= GUIRICHTEXTMASTER::FONT_SLOTS)
        {
            LOG::e("GUIRICHTEXT: Tag error, '<:font,': slot %d refused (0 to 15), shown as text", slot);
            return 0;
        }
        // The run is kept by record index, while the slot and the resolved font serve the
        // characters that follow at once: m_font finds their glyphs and m_fontSlot goes into their
        // decal slot. The three have to change together.
        m_fontRuns[m_nextIndex] = slot;
        m_fontSlot = slot;
        m_font = Master() ? Master()->GetResolvedFont(slot) : nullptr;
        break;
    }
    default:
        break;
    }
    return used;
}

void GUIRICHTEXT::AddScriptTag(const char* word, const char* name, std::multimap<int, SAFEID>* into)
{
    // Without a map to fill this is runc, whose script covers a stretch of characters; a blank
    // name ends the stretch by storing an invalid id.
    if (!into)
    {
        while (IsBlank(*name))
            ++name;
        if (!name[0])
        {
            m_charScriptRuns[m_nextIndex] = SAFEID::NOTVALID;
            return;
        }
    }
    RESOURCEMASTER* script = g_SCRIPTSManager ? g_SCRIPTSManager->FindMaster(name) : nullptr;
    if (!script)
    {
        LOG::e("GUIRICHTEXT: %sTag error, '<:%s,': SCRIPTMASTER:'%s' Not found", into ? " " : "", word, name);
        return;
    }
    // The multimap lets several run or runo tags stand at one index, all of them kept. A character
    // script is a single value for each index, so a later tag there replaces the earlier one.
    if (into)
        into->emplace(m_nextIndex, script->GetSafeId());
    else
        m_charScriptRuns[m_nextIndex] = script->GetSafeId();
}

void GUIRICHTEXT::AddDecalTag(const char* argument)
{
    const char* q = argument;
    std::string name, frame, size, pad, offset, tint;
    // Expects name, frame, size, pad and offset, with an optional tint: "coin 2 1.5 0.1 0" leaves
    // the tint at 1, and a further " 0" turns it to 0. With fewer than five values the tag adds
    // nothing.
    if (!NextValue(q, name, true) || !NextValue(q, frame, true) || !NextValue(q, size, true) ||
        !NextValue(q, pad, true))
        return;
    // A value that needs no blank after it succeeds even when nothing is there, so the empty
    // string is what tells that the offset is missing.
    NextValue(q, offset, false);
    if (offset.empty())
        return;
    // The blank after the offset was not consumed, so finding one here means a tint may follow.
    if (IsBlank(*q))
        NextValue(q, tint, false);
    const SAFEID master = g_DECALManager ? g_DECALManager->GetResourceMasterId(name.c_str()) : SAFEID::NOTVALID;
    if (!master.Valid() || !g_resources || !dynamic_cast<DECALMASTER*>(g_resources->GetMaster(master)))
    {
        LOG::e("GUIRICHTEXT: Tag error, '<:decal,': decal resource '%s' not found", name.c_str());
        return;
    }
    RTINLINEDECAL* values = Manager() ? Manager()->GetInlineDecal() : nullptr;
    if (!values)
        return;
    values->master = master;
    values->frame = static_cast<uint16_t>(std::atoi(frame.c_str()));
    values->size = static_cast<float>(std::atof(size.c_str()));
    values->pad = static_cast<float>(std::atof(pad.c_str()));
    values->verticalOffset = static_cast<float>(std::atof(offset.c_str()));
    values->tint = tint.empty() ? 1 : static_cast<uint16_t>(std::atoi(tint.c_str()) != 0);
    CHARDECALINFO* record = NewRecord();
    if (!record)
    {
        // No record took the values over, so they go back here. Once linked to a record, they are
        // given back by NewRecord or FreeRecords.
        Manager()->FreeInlineDecal(values);
        return;
    }
    record->info = values;
    record->code = CHARDECALINFO::CODE_DECAL;
    record->slot = CHARDECALINFO::SLOT_DECAL;
    AppendRecord(record);
}

void GUIRICHTEXT::AddEvalTag(const char* expression, int depth)
{
    if (depth >= SPLICE_DEPTH_MAX)
    {
        LOG::e("GUIRICHTEXT: Tag error, '<:eval,': '%s' nested more than %d deep", expression, SPLICE_DEPTH_MAX);
        return;
    }
    // The splice is taken last, so an expression that can't be evaluated for want of a command
    // manager doesn't use up the count.
    if (!g_cmdMgr || !TakeSplice())
        return;
    const uint32_t generation = m_generation;
    const SRESULT value = g_cmdMgr->EvaluateCommand(expression, GetSafeId(), g_scriptInterpreterDefault);
    // The expression may have given the control a new text or closed it: this build is over.
    if (generation != m_generation || IsBeingDestroyed())
        return;
    if (value.GetType() == SRESULT::UNICODESTRING)
    {
        // A script value may carry typed or outside text: its script tags are refused.
        const std::wstring text = value.GetUnicodeString(L"");
        ProcessString(text.c_str(), depth + 1, false);
        return;
    }
    // Numbers are printed and then read like any text, so their digits become ordinary records.
    // The "%g" form drops trailing zeros and keeps six digits: 2.50 shows as 2.5, and 1234567.0 as
    // 1.23457e+06.
    if (value.GetType() == SRESULT::INT || value.GetType() == SRESULT::FLOAT)
    {
        wchar_t printed[64];
        if (value.GetType() == SRESULT::INT)
            std::swprintf(printed, 64, L"%d", value.GetInt(0));
        else
            std::swprintf(printed, 64, L"%g", static_cast<double>(value.GetFloat(0.0f)));
        ProcessString(printed, depth + 1, false);
        return;
    }
    // Any other type shows nothing. The tag is still used up, as ProcessTag doesn't look at the
    // outcome.
    LOG::e("GUIRICHTEXT: The script value can't be displayed: (type:%s)",
           value.GetType() < SRESULT::TYPE_COUNT ? SRESULTTYPENAME[value.GetType()] : "?");
}

// ---- character decals and their cache

void GUIRICHTEXT::SetUpDecal(CHARDECALINFO* record, DECALRESOURCE* decal)
{
    // A decal from the cache was switched off by FreeDecal and keeps the settings of its last
    // character, so everything that depends on the record is set anew.
    decal->SetOverrideRenderPasses(m_layer ? m_layer->GetRenderPassFlag() : 0);
    decal->Activate(true);
    // Starts invisible; showing the character means raising its opacity afterwards.
    if (decal->GetOpacity() != 0.0f)
        decal->SetOpacity(0.0f);
    decal->SetDepth(record->index);
    if (const CHARINFO* glyph = record->Glyph())
    {
        // A table glyph is a cell of its page's grid; a BMFont glyph carries its own rectangle.
        decal->SetSpecificValue(glyph->cell);
        if (glyph->cell == -1)
            decal->SetTextureCoords(glyph->left, glyph->top, glyph->right, glyph->bottom);
        else
            decal->ResetDecalOrder();
    }
    else if (record->IsDecal())
    {
        decal->SetSpecificValue(static_cast<const RTINLINEDECAL*>(record->info)->frame);
        decal->ResetDecalOrder();
    }
}

void GUIRICHTEXT::GetDecal(CHARDECALINFO* record)
{
    if (record->IsPlaceholder())
        return;
    DECALRESOURCE* decal = nullptr;
    if (record->IsDecal())
    {
        // Inline decals are made anew each time, as the cache holds glyph decals alone.
        const RTINLINEDECAL* values = static_cast<const RTINLINEDECAL*>(record->info);
        decal = g_resources ? dynamic_cast<DECALRESOURCE*>(g_resources->GetResource(values->master)) : nullptr;
    }
    else if (m_cache && record->slot < DECAL_SLOTS && m_cache[record->slot])
    {
        // Pops the top of the slot's stack. The entries below need no change, because each counts
        // only what lies under itself.
        RTCACHEENTRY* top = m_cache[record->slot];
        m_cache[record->slot] = top->below;
        decal = DecalOf(top->decal);
        top->~RTCACHEENTRY();
        if (Manager() && Manager()->GetCachePool())
            Manager()->GetCachePool()->free(top);
        // The depth belongs to the stack named by m_cacheDeepSlot, so a pop from another slot
        // leaves it alone.
        if (record->slot == m_cacheDeepSlot && m_cacheDepth > 0)
            --m_cacheDepth;
    }
    // Reached with an empty stack, and also when the id of a cached decal no longer finds
    // anything.
    if (!decal && record->IsGlyph())
    {
        // Undoes the packing of AddCharacter: slot 32 is font 3, page 2.
        const int slot = record->slot / 10;
        TEXTMASTER* font = Master() ? Master()->GetResolvedFont(slot) : nullptr;
        const SAFEID page = font ? font->GetPageDecal(record->slot % 10) : SAFEID::NOTVALID;
        decal = page.Valid() && g_resources ? dynamic_cast<DECALRESOURCE*>(g_resources->GetResource(page)) : nullptr;
    }
    if (!decal)
    {
        // The record stays in the list without a decal, so users of GetRecordDecal have to expect
        // null.
        LOG::e("Character decal cant be created, font id: () shader id: ()");
        return;
    }
    record->decal = decal->GetSafeId();
    SetUpDecal(record, decal);
}

void GUIRICHTEXT::FreeDecal(CHARDECALINFO* record)
{
    DECALRESOURCE* decal = DecalOf(record->decal);
    // Cleared first, so a second call for the same record finds no decal and does nothing.
    record->decal = SAFEID::NOTVALID;
    if (!decal)
        return;
    decal->Activate(false);
    // A glyph decal fits any character of the same font page and is worth keeping. The others, and
    // all decals when there is no cache or manager, are released.
    if (!record->IsGlyph() || !m_cache || record->slot >= DECAL_SLOTS || !Manager())
    {
        decal->Release();
        return;
    }
    const int slot = record->slot;
    if (m_cacheDepth >= CACHE_DEPTH_MAX)
    {
        // The deepest stack is full, so its own slot takes no more. A decal of another slot is
        // still welcome and pushes one entry out of the deepest stack.
        if (slot == m_cacheDeepSlot)
        {
            decal->Release();
            return;
        }
        // One entry of the deepest stack makes room.
        if (m_cacheDeepSlot >= 0 && m_cache[m_cacheDeepSlot])
        {
            RTCACHEENTRY* top = m_cache[m_cacheDeepSlot];
            m_cache[m_cacheDeepSlot] = top->below;
            if (DECALRESOURCE* dropped = DecalOf(top->decal))
                dropped->Release();
            top->~RTCACHEENTRY();
            Manager()->GetCachePool()->free(top);
            --m_cacheDepth;
        }
    }
    KORVANPOOL* pool = Manager()->GetCachePool();
    void* block = pool ? pool->malloc() : nullptr;
    // Without an entry to hold it the decal would be lost to the cache, so it is released at once.
    if (!block)
    {
        decal->Release();
        return;
    }
    RTCACHEENTRY* entry = new (block) RTCACHEENTRY();
    entry->decal = decal->GetSafeId();
    entry->below = m_cache[slot];
    // The first entry of a stack gets 0, the next 1, the third 2. GetDecal and GetCachedCount rely
    // on the top entry for the height.
    entry->sizeBelow = entry->below ? entry->below->sizeBelow + 1 : 0;
    m_cache[slot] = entry;
    // Only a taller stack takes over as the deepest; one of equal height leaves m_cacheDeepSlot as
    // it is.
    if (entry->sizeBelow + 1 > m_cacheDepth)
    {
        m_cacheDepth = entry->sizeBelow + 1;
        m_cacheDeepSlot = slot;
    }
}

void GUIRICHTEXT::ReleaseCache()
{
    if (!m_cache)
        return;
    // Each decal is released before its entry goes back to the pool, since the entry holds the
    // only id by which it can be found.
    for (int slot = 0; slot < DECAL_SLOTS; ++slot)
        while (RTCACHEENTRY* top = m_cache[slot])
        {
            m_cache[slot] = top->below;
            if (DECALRESOURCE* decal = DecalOf(top->decal))
                decal->Release();
            top->~RTCACHEENTRY();
            if (Manager() && Manager()->GetCachePool())
                Manager()->GetCachePool()->free(top);
        }
    delete[] m_cache;
    // A null table makes a second call return at once, as when the destructor follows Destroy, and
    // lets FreeDecal release directly from then on.
    m_cache = nullptr;
    m_cacheDepth = 0;
    m_cacheDeepSlot = -1;
}
