// Rich texts: GUIRICHTEXT (control kind 11) shows a wide text with inline tags ("<:" word [',' argument] '>')
// that splice in named strings and script values, change colour, opacity, scale, alignment and font, put small
// decals between the letters and attach scripts to text positions. Every visible character is its own decal
// copy from its font's texture page. Its template GUIRICHTEXTMASTER holds the text, the fonts of the 16 font
// slots and the layout options; its manager GUIRICHTEXTMANAGER has the type code "GRTX".
//
// This unit builds the character list and the formatting runs from the tags, and keeps the cache of character
// decals; guirichtextlayout.cpp lays the list out in lines, pages or a scrolling column, places the decals and
// reveals them over time.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <boost/pool/pool_alloc.hpp>

#include "foundation/BoostPoolManager.h"
#include "foundation/ConstString.h"
#include "gui/GuiControl.h"
#include "resources/ResourceManager.h"

class DECALRESOURCE;
class TEXTMASTER;
struct CHARINFO;

enum RICHTEXTALIGNMENT
{
    RICHTEXTALIGNMENT_LEFT = 0,
    RICHTEXTALIGNMENT_CENTER = 1,
    RICHTEXTALIGNMENT_RIGHT = 2
};
enum RICHTEXTVALIGNMENT
{
    RICHTEXTVALIGNMENT_TOP = 0,
    RICHTEXTVALIGNMENT_CENTER = 1,
    RICHTEXTVALIGNMENT_BOTTOM = 2
};
enum RICHTEXTDISPLAYTYPE
{
    RICHTEXTDISPLAYTYPE_NORMAL = 0,
    RICHTEXTDISPLAYTYPE_WORDWRAP = 1,
    RICHTEXTDISPLAYTYPE_PAGEWRAP = 2,
    RICHTEXTDISPLAYTYPE_SCROLL = 3
};
extern const CMDENUMWORD RICHTEXTALIGNMENTSTRINGS[];
extern const CMDENUMWORD RICHTEXTVALIGNMENTSTRINGS[];
extern const CMDENUMWORD RICHTEXTDISPLAYTYPESTRINGS[];

class GUIRICHTEXTMASTER : public GUICONTROLMASTER
{
    KORVAN_CMD_DECLARE(GUIRICHTEXTMASTER, GUICONTROLMASTER)

public:
    static constexpr int FONT_SLOTS = 16;
    static constexpr uint32_t FLAG_LOCALIZE = 1;
    static constexpr uint32_t FLAG_IGNOREBREAKLINE = 2;

    GUIRICHTEXTMASTER(RESOURCEMANAGER* manager, const char* name) : GUICONTROLMASTER(manager, name) {}

    // Resolves the 16 font slots.
    void OnLoad() override;
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    virtual void SetText(const CONSTANTSTRING<wchar_t>& text);
    virtual void SetScale(const VECTOR2& scale) { m_scale = scale; }
    virtual void SetSpacingVertical(float spacing) { m_spacingVertical = spacing; }
    virtual void SetAlignment(int alignment) { m_alignment = alignment; }
    virtual void SetAlignmentV(int alignment) { m_alignmentV = alignment; }
    virtual void SetColor(RGBCOLOR color) { m_color = color; }
    virtual void SetLocalize(bool on) { SetFlag(FLAG_LOCALIZE, on); }
    virtual void SetTextFormat(int format) { m_textFormat = format; }
    virtual void SetFadeSpeed(float seconds) { m_fadeSpeed = seconds; }
    virtual void SetDisplaySpeed(float perSecond) { m_displaySpeed = perSecond; }
    virtual void SetScrollSpeed(float speed) { m_scrollSpeed = speed; }
    virtual void SetIgnoreBreakLine(bool on) { SetFlag(FLAG_IGNOREBREAKLINE, on); }
    // Grows the name array to index + 1 (new entries empty), stores the name and resolves that slot; indexes
    // of 16 and more are refused.
    virtual void SetFont(unsigned long index, const CONSTANTSTRING<char>& name);

    const CONSTANTSTRING<wchar_t>& GetText() const { return m_text; }
    const VECTOR2& GetScale() const { return m_scale; }
    float GetSpacingVertical() const { return m_spacingVertical; }
    int GetAlignment() const { return m_alignment; }
    int GetAlignmentV() const { return m_alignmentV; }
    RGBCOLOR GetColor() const { return m_color; }
    bool GetLocalize() const { return (m_flags & FLAG_LOCALIZE) != 0; }
    int GetTextFormat() const { return m_textFormat; }
    float GetFadeSpeed() const { return m_fadeSpeed; }
    float GetDisplaySpeed() const { return m_displaySpeed; }
    float GetScrollSpeed() const { return m_scrollSpeed; }
    bool GetIgnoreBreakLine() const { return (m_flags & FLAG_IGNOREBREAKLINE) != 0; }
    // The stored name; empty for an index at or past the array's end.
    const CONSTANTSTRING<char>& GetFont(unsigned long index) const;
    unsigned long GetFontCount() const { return static_cast<unsigned long>(m_fontNames.size()); }

    // Slot i's font from the text manager (null for an empty or unknown name); -1 resolves every slot.
    void UpdateFonts(int index);
    // The resolved font of a slot; null outside 0 to 15.
    TEXTMASTER* GetResolvedFont(int slot) const;

private:
    void SetFlag(uint32_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }

    CONSTANTSTRING<wchar_t> m_text;
    VECTOR2 m_scale{0.05f, 0.05f};
    float m_spacingVertical = 0.0f;
    int m_alignment = RICHTEXTALIGNMENT_LEFT;
    int m_alignmentV = RICHTEXTVALIGNMENT_TOP;
    RGBCOLOR m_color{255, 255, 255};
    uint32_t m_flags = FLAG_LOCALIZE;
    int m_textFormat = RICHTEXTDISPLAYTYPE_NORMAL;
    float m_fadeSpeed = 0.0f;
    float m_displaySpeed = -1.0f;
    float m_scrollSpeed = 0.5f;
    std::vector<CONSTANTSTRING<char>, boost::pool_allocator<CONSTANTSTRING<char>, KorvanUserAllocator>>
        m_fontNames;
    TEXTMASTER* m_fonts[FONT_SLOTS] = {};
};

// One element of the text: a glyph, an inline decal or the placeholder of an empty line.
struct CHARDECALINFO
{
    static constexpr uint16_t CODE_DECAL = 0xFFFF;
    static constexpr uint16_t CODE_PLACEHOLDER = 10;
    static constexpr uint16_t SLOT_DECAL = 0xFFFF;
    static constexpr uint16_t SLOT_PLACEHOLDER = 0xFFFE;

    SAFEID decal;
    const void* info = nullptr; // CHARINFO of a glyph, RTINLINEDECAL of an inline decal, null for a placeholder
    uint16_t code = 0;
    uint16_t slot = 0;
    int32_t index = 0;
    CHARDECALINFO* next = nullptr;

    bool IsDecal() const { return slot == SLOT_DECAL; }
    bool IsPlaceholder() const { return slot == SLOT_PLACEHOLDER; }
    bool IsGlyph() const { return slot < SLOT_PLACEHOLDER; }
    const CHARINFO* Glyph() const { return IsGlyph() ? static_cast<const CHARINFO*>(info) : nullptr; }
};

// An inline decal's values (the "decal" tag).
struct RTINLINEDECAL
{
    SAFEID master;
    float pad = 0.0f;
    float verticalOffset = 0.0f;
    float size = 0.0f;
    uint16_t frame = 0;
    uint16_t tint = 1;
};

// A line's measures, in font units.
struct RTLINEINFO
{
    int first = 0;
    float height = 0.0f;
    float width = 0.0f;
    float descent = 0.0f;
    float ascent = 0.0f;
};

// A page's first character, height (its lines summed) and width (its widest line).
struct RTSECTIONINFO
{
    int first = 0;
    float height = 0.0f;
    float width = 0.0f;
};

// One cached character decal, on the stack of its decal slot.
struct RTCACHEENTRY
{
    SAFEID decal;
    RTCACHEENTRY* below = nullptr;
    int sizeBelow = 0;
};

class GUIRICHTEXTMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "guirichtext".
    GUIRICHTEXTMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    // Takes the pools of the character, inline-decal and decal-cache records.
    void Init() override;
    void Step() override {}

    // A record from the pool: no decal, no glyph, no successor.
    CHARDECALINFO* GetDecalInfo();
    void FreeDecalInfo(CHARDECALINFO* record);
    RTINLINEDECAL* GetInlineDecal();
    void FreeInlineDecal(RTINLINEDECAL* record);
    KORVANPOOL* GetCachePool();

private:
    KORVANPOOL* m_recordPool = nullptr;
    KORVANPOOL* m_inlinePool = nullptr;
    KORVANPOOL* m_cachePool = nullptr;
};

KORVAN_RESOURCEMANAGER_EXTERN(GUIRICHTEXT)

class GUIRICHTEXT : public GUICONTROL
{
    KORVAN_CMD_DECLARE(GUIRICHTEXT, GUICONTROL)

public:
    static constexpr int DECAL_SLOTS = 160;
    static constexpr int CACHE_DEPTH_MAX = 1024;
    // How deep named strings and script values may splice each other in.
    static constexpr int SPLICE_DEPTH_MAX = 8;
    // The most records, and the most named strings and script values spliced in, of one text: strings that
    // splice each other in several times over grow by a power of the depth, and are cut here.
    static constexpr int RECORDS_MAX = 4096;
    static constexpr int SPLICES_MAX = 4096;

    // The update flags.
    enum UPDATEFLAG : uint32_t
    {
        UPDATE_TEXT = 0x1,
        UPDATE_PAGE = 0x2,
        UPDATE_LINE = 0x4,
        UPDATE_PERCENTAGE = 0x8,
        UPDATE_DISPLAY = 0x10,
        UPDATE_RESET = 0x20
    };

    // Where the last placement put an element's decal (screen units), before any clipping.
    struct PLACEMENT
    {
        VECTOR2 centre{0.0f, 0.0f};
        VECTOR2 scale{0.0f, 0.0f};
    };

    static GUICONTROL* Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer);

    GUIRICHTEXT(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer) : GUICONTROL(master, parent, layer) {}
    ~GUIRICHTEXT() override;

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetType() const override { return GUICONTROLTYPE_RICHTEXT; }
    int GetBaseType() const override { return GUICONTROLTYPE_CONTROL; }
    // Registration, the cleared cache and state, then the template's speeds and text.
    void Init() override;
    // Every record with its decal, then the cached decals.
    void Destroy() override;
    // The text update and nothing else (no tweens).
    void Step() override;
    // Only clears the placement marks.
    void UpdateResources() override;

    // Stores the text and lays it out at once.
    virtual void SetText(const CONSTANTSTRING<wchar_t>& text);
    virtual void SetPage(int page);
    virtual void SetPause(bool pause);
    virtual void SetLine(int line);
    virtual void SetPercentage(float percentage);
    virtual void SetScrollSpeed(float speed) { m_scrollSpeed = speed; }
    virtual void SetDisplaySpeed(float speed) { m_displaySpeed = speed; }
    virtual void SetFadeSpeed(float seconds) { m_fadeSpeed = seconds; }
    // The page then current; paging past either end changes nothing.
    virtual int NextPage();
    virtual int PrevPage();
    virtual int NumPages() const { return static_cast<int>(m_pages.size()); }
    virtual int NumLines() const { return static_cast<int>(m_lines.size()); }
    // Every displayed character revealed and done fading.
    virtual bool TextIsDisplayed() const { return !m_cursor && m_fades.empty(); }
    // The next opacity update reveals the rest at once.
    virtual void DisplayFullText() { m_showAll = 1; }
    // Records a reset request.
    virtual void ResetTextDisplayed() { m_flags |= UPDATE_RESET; }

    // Commands.
    virtual SRESULT NextPage(const CALLBACKARGUMENT& arguments);
    virtual SRESULT PrevPage(const CALLBACKARGUMENT& arguments);
    virtual SRESULT NumPages(const CALLBACKARGUMENT& arguments);
    virtual SRESULT NumLines(const CALLBACKARGUMENT& arguments);
    virtual SRESULT TextIsDisplayed(const CALLBACKARGUMENT& arguments);
    virtual SRESULT DisplayFullText(const CALLBACKARGUMENT& arguments);
    virtual SRESULT ResetTextDisplayed(const CALLBACKARGUMENT& arguments);

    const CONSTANTSTRING<wchar_t>& GetText() const { return m_text; }
    int GetPage() const { return m_page; }
    bool GetPause() const { return (m_state & 1u) != 0; }
    int GetLine() const { return m_line; }
    float GetPercentage() const { return m_percentage; }
    float GetScrollSpeed() const { return m_scrollSpeed; }
    float GetDisplaySpeed() const { return m_displaySpeed; }
    float GetFadeSpeed() const { return m_fadeSpeed; }

    // What the layout produced, for the tests and the bench.
    const CHARDECALINFO* GetFirstRecord() const { return m_head; }
    const CHARDECALINFO* GetDisplayFirst() const { return m_displayFirst; }
    const CHARDECALINFO* GetDisplayEnd() const { return m_displayEnd; }
    const std::map<int, RGBCOLOR>& GetColorRuns() const { return m_colorRuns; }
    const std::map<int, float>& GetOpacityRuns() const { return m_opacityRuns; }
    const std::map<int, float>& GetScaleRuns() const { return m_scaleRuns; }
    const std::map<int, int>& GetAlignmentRuns() const { return m_alignmentRuns; }
    const std::map<int, int>& GetFontRuns() const { return m_fontRuns; }
    const std::map<int, SAFEID>& GetCharScriptRuns() const { return m_charScriptRuns; }
    const std::multimap<int, SAFEID>& GetRunScripts() const { return m_runScripts; }
    const std::multimap<int, SAFEID>& GetOptionalRunScripts() const { return m_optionalRunScripts; }
    const std::set<int>& GetBreaks() const { return m_breaks; }
    const std::map<int, RTLINEINFO>& GetLineInfo() const { return m_lineInfo; }
    const std::map<int, RTSECTIONINFO>& GetPageInfo() const { return m_pages; }
    float GetTotalHeight() const { return m_totalHeight; }
    float GetScrollOffset() const { return m_scrollOffset; }
    int GetEndLine() const { return m_endLine; }
    uint32_t GetUpdateFlags() const { return m_flags; }
    DECALRESOURCE* GetRecordDecal(const CHARDECALINFO* record) const;
    // The unclipped placement of a displayed record (null outside the displayed range).
    const PLACEMENT* GetPlacement(const CHARDECALINFO* record) const;
    // The cached decals of a slot, and the recorded depth of the deepest stack.
    int GetCachedCount(int slot) const;
    int GetCacheDepth() const { return m_cacheDepth; }

private:
    GUIRICHTEXTMASTER* Master() const;
    GUIRICHTEXTMANAGER* Manager() const;

    // Tags (guirichtext.cpp).
    void UpdateCharacters();
    // `trusted` is false for text that a script value brought in: its script tags are shown as text.
    void ProcessString(const wchar_t* text, int depth, bool trusted);
    void AddCharacter(wchar_t c);
    // The tag at text (just past "<:"); the characters it used, or 0 when it is refused (shown as text).
    int ProcessTag(const wchar_t* text, int depth, bool trusted);
    void AddScriptTag(const char* word, const char* name, std::multimap<int, SAFEID>* into);
    void AddDecalTag(const char* argument);
    void AddEvalTag(const char* expression, int depth);
    // Null once the text has RECORDS_MAX records.
    CHARDECALINFO* NewRecord();
    // Counts a named string or script value spliced in; false once the text has SPLICES_MAX of them.
    bool TakeSplice();
    // Ends the text's processing at a bound, with one message.
    void CutText(const char* what, int bound);
    void AppendRecord(CHARDECALINFO* record);
    void FreeRecords(CHARDECALINFO* head);

    // Decals and their cache (guirichtext.cpp).
    void GetDecal(CHARDECALINFO* record);
    void FreeDecal(CHARDECALINFO* record);
    // Sets up a decal that a record shows: passes, active, depth and its texture rectangle or frame.
    void SetUpDecal(CHARDECALINFO* record, DECALRESOURCE* decal);
    void ReleaseCache();

    // Layout (guirichtextlayout.cpp).
    void UpdateText();
    void UpdateWrap();
    CHARDECALINFO* FindNextLine(CHARDECALINFO* start, int paragraphEnd, float maxWidth);
    float WordWrapCharWidth(const CHARDECALINFO* record) const;
    void CalculateLine(int line, CHARDECALINFO* first, int nextFirst);
    void UpdateDisplayedDecal();
    void UpdatePos();
    void UpdateOptions();
    void UpdateScrolling(float t);
    void ScrollDecals(bool revealedBefore);
    void ClipDecal(CHARDECALINFO* record, bool top);
    // k of an element: its scale run times its font's global scale factor.
    float ScaleAt(int index) const;
    TEXTMASTER* FontAt(int index) const;
    float LineHeight(int line) const;
    float PageLimit() const;
    VECTOR2 FontUnits() const;
    // Runs the scripts of a list; false when the control went away or its text changed while they ran.
    bool RunScripts(const std::vector<SAFEID>& scripts, const SAFEID& context);

    CONSTANTSTRING<wchar_t> m_text;
    int m_page = 0;
    int m_line = 0;
    float m_percentage = 0.0f;
    float m_scrollSpeed = 0.0f;
    float m_displaySpeed = 0.0f;
    float m_fadeSpeed = 0.0f;
    uint32_t m_state = 0;
    uint32_t m_flags = 0;
    // Bumped by every rebuild of the character list.
    uint32_t m_generation = 0;

    RTCACHEENTRY** m_cache = nullptr;
    int m_cacheDepth = 0;
    int m_cacheDeepSlot = -1;

    CHARDECALINFO* m_head = nullptr;
    CHARDECALINFO* m_tail = nullptr;
    CHARDECALINFO* m_displayFirst = nullptr;
    CHARDECALINFO* m_displayEnd = nullptr; // one past the displayed range, null at the text's end

    // Tag processing.
    CHARDECALINFO* m_spare = nullptr;
    int m_nextIndex = 0;
    int m_recordCount = 0;
    int m_spliceCount = 0;
    // The text reached a bound: the rest of it is left out (logged once).
    bool m_cut = false;
    int m_fontSlot = 0;
    TEXTMASTER* m_font = nullptr;

    std::map<int, float> m_opacityRuns;
    std::map<int, RGBCOLOR> m_colorRuns;
    std::map<int, float> m_scaleRuns;
    std::map<int, int> m_alignmentRuns;
    std::map<int, int> m_fontRuns;
    std::map<int, SAFEID> m_charScriptRuns;
    std::multimap<int, SAFEID> m_runScripts;
    std::multimap<int, SAFEID> m_optionalRunScripts;
    std::set<int> m_breaks;

    // Layout.
    std::map<int, std::pair<int, CHARDECALINFO*>> m_lines;
    std::map<int, std::pair<int, CHARDECALINFO*>> m_pageStarts;
    std::map<int, RTLINEINFO> m_lineInfo;
    std::map<int, RTSECTIONINFO> m_pages;
    float m_totalHeight = 0.0f;
    float m_scrollOffset = 0.0f;
    float m_topLineBottom = 0.0f;
    float m_visibleHeight = 0.0f;
    float m_lastScrollStep = 0.0f;
    int m_endLine = 0;

    // Progressive display.
    CHARDECALINFO* m_cursor = nullptr;
    CHARDECALINFO* m_firstFading = nullptr;
    float m_revealTimer = 0.0f;
    int m_lastRevealed = -1;
    uint8_t m_showAll = 0;
    std::map<int, std::pair<float, float>> m_fades;

    // Placement.
    VECTOR2 m_axisX{1.0f, 0.0f};
    VECTOR2 m_axisY{0.0f, 1.0f};
    VECTOR2 m_units{0.0f, 0.0f};
    VECTOR2 m_clipTop{0.0f, 0.0f};
    VECTOR2 m_clipBottom{0.0f, 0.0f};
    std::vector<PLACEMENT> m_placements;
};
