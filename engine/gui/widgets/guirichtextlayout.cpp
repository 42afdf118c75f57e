// Rich texts: the layout of the character list. The text update chooses how much to redo from the update
// flags and the placement marks; the levels break the text into lines (forced breaks and word wrap), measure
// them, group them into pages, choose the displayed range (a page, the visible lines of the scrolling column or
// everything), place its decals, and reveal them one after another with a fade-in.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "gui/widgets/guirichtext.h"
#include "models/Decal.h"
#include "text/Text.h"
#include "text/wordwrap.h"

namespace
{
// The value of a run map at an index: the last entry at or before it.
template <class V> V RunAt(const std::map<int, V>& runs, int index, V fallback)
{
    // An index before the first entry has no earlier run, so it takes the fallback. With entries
    // at 0 and 5, index 4 reads the entry at 0 and index 5 reads the one at 5.
    auto it = runs.upper_bound(index);
    if (it == runs.begin())
        return fallback;
    return (--it)->second;
}

bool IsBlankCode(unsigned int code)
{
    // Tab, carriage return, space and the ideographic space count as blank; a line feed does not.
    return code == 9 || code == 13 || code == 32 || code == 0x3000;
}

bool IsBlankRecord(const CHARDECALINFO* record)
{
    // The glyph test comes first, so an inline decal or a placeholder is not treated as blank
    // whatever its code holds.
    return record->IsGlyph() && IsBlankCode(record->code);
}

VECTOR2 Minus(const VECTOR2& a, const VECTOR2& b)
{
    return VECTOR2(a.x - b.x, a.y - b.y);
}

float Dot(const VECTOR2& a, const VECTOR2& b)
{
    return a.x * b.x + a.y * b.y;
}

VECTOR2 Normalised(const VECTOR2& v)
{
    const float length = std::sqrt(Dot(v, v));
    // A zero vector comes back unchanged, which avoids a division by zero.
    return length > 0.0f ? VECTOR2(v.x / length, v.y / length) : v;
}

// A break between two neighbouring elements of a line.
bool BreakAllowed(const CHARDECALINFO* first, const CHARDECALINFO* second)
{
    const wchar_t a = static_cast<wchar_t>(first->code);
    const wchar_t b = static_cast<wchar_t>(second->code);
    // The break falls between the two, so the second element would open the next line. A blank
    // second element, an East Asian character on either side or a hyphen before the gap offers a
    // place, and the two character rules can still veto it.
    const bool place = IsBlankCode(second->code) || IsEastAsianChar(b) || IsEastAsianChar(a) || a == L'-';
    return place && !IsNonBeginningChar(b) && !IsNonEndingChar(a);
}

// A font's measures; a slot without a font measures as a font of the defaults.
struct FONTMETRICS
{
    // These defaults keep text without a font measurable: its lines are one unit high times the
    // scale, with no spacing and the whole height below the baseline.
    float base = 0.0f;
    float verticalOffset = 0.0f;
    float height = 1.0f;
    float spacingVertical = 0.0f;
    float spacingHorizontal = 0.0f;
    float globalScale = 1.0f;

    explicit FONTMETRICS(const TEXTMASTER* font)
    {
        if (!font)
            return;
        base = font->GetBMFontBase();
        verticalOffset = font->GetVerticalOffset();
        height = font->GetDefaultHeight();
        spacingVertical = font->GetSpacingVertical();
        spacingHorizontal = font->GetSpacingHorizontal();
        globalScale = font->GetGlobalScaleFactor();
    }
};
} // namespace

// ---- measures

TEXTMASTER* GUIRICHTEXT::FontAt(int index) const
{
    GUIRICHTEXTMASTER* master = Master();
    // The run map holds font slots, and text before the first font run uses slot 0.
    return master ? master->GetResolvedFont(RunAt(m_fontRuns, index, 0)) : nullptr;
}

float GUIRICHTEXT::ScaleAt(int index) const
{
    // Measuring and placing both take their scale from here, so the font's global factor has to
    // enter at this one point for the line widths to agree with the drawn glyphs.
    return RunAt(m_scaleRuns, index, 1.0f) * FONTMETRICS(FontAt(index)).globalScale;
}

VECTOR2 GUIRICHTEXT::FontUnits() const
{
    GUIRICHTEXTMASTER* master = Master();
    VECTOR2 scale = master ? master->GetScale() : VECTOR2(0.05f, 0.05f);
    // A zero component would make the wrap width and the page limit infinite.
    if (scale.x == 0.0f)
        scale.x = 1.0f;
    if (scale.y == 0.0f)
        scale.y = 1.0f;
    return scale;
}

float GUIRICHTEXT::PageLimit() const
{
    GUIRICHTEXTMASTER* master = Master();
    // The result is in font units, the same units as the line heights. The 0.75 mirrors the
    // division by 0.75 in UpdatePos: a control height of 1 with a scale of 0.05 gives 0.75 / 0.05
    // = 15 units.
    return 0.75f * (master ? master->GetCtrlSize().y : 1.0f) / FontUnits().y;
}

float GUIRICHTEXT::LineHeight(int line) const
{
    auto it = m_lineInfo.find(line);
    // An unknown line number counts as height 0, so the scrolling code can add up heights without
    // checking the number first.
    return it == m_lineInfo.end() ? 0.0f : it->second.height;
}

float GUIRICHTEXT::WordWrapCharWidth(const CHARDECALINFO* record) const
{
    // The spacing after the element is included here, while CalculateLine adds spacing only
    // between elements. Wrapping therefore tests a slightly larger width than the one stored for
    // the line when the spacing is positive.
    const float k = ScaleAt(record->index);
    const float hs = FONTMETRICS(FontAt(record->index)).spacingHorizontal;
    if (const CHARINFO* glyph = record->Glyph())
        return (glyph->xAdvance + hs) * k;
    if (record->IsDecal())
    {
        const RTINLINEDECAL* values = static_cast<const RTINLINEDECAL*>(record->info);
        // The padding applies to both sides and grows with the decal's size. Size 2, pad 0.1,
        // spacing 0.5 and scale 1 give 2 * 1.2 + 0.5 = 2.9.
        return k * (values->size * (1.0f + 2.0f * values->pad) + hs);
    }
    return 0.0f;
}

// ---- lines and pages

CHARDECALINFO* GUIRICHTEXT::FindNextLine(CHARDECALINFO* start, int paragraphEnd, float maxWidth)
{
    // Returns the record that opens the line after the one at start, or null when the rest of the
    // paragraph fits. The paragraph end is exclusive, and this test keeps the walks below from
    // crossing it.
    auto inside = [paragraphEnd](const CHARDECALINFO* record)
    { return record != nullptr && record->index < paragraphEnd; };
    if (!inside(start))
        return nullptr;
    float used = 0.0f;
    CHARDECALINFO* e = start;
    bool over = false;
    // Leading blanks use up width but are kept from becoming the break candidate; otherwise a
    // break could leave a line holding nothing but its indent.
    while (inside(e) && IsBlankRecord(e))
    {
        used += WordWrapCharWidth(e);
        if (used > maxWidth)
        {
            over = true;
            break;
        }
        e = e->next;
    }
    CHARDECALINFO* candidate = nullptr;
    if (!over)
        while (inside(e) && used <= maxWidth)
        {
            // The candidate is the last blank met before the overflow, and e stops on the element
            // that no longer fits. With widths of 1 and a limit of 5, "ab cdef" stops at "e" with
            // the space as candidate, so the next line opens at "c".
            if (IsBlankRecord(e))
                candidate = e;
            used += WordWrapCharWidth(e);
            if (used > maxWidth)
                break;
            e = e->next;
        }
    // The walk ended without overflow, so the paragraph needs no further line.
    if (used <= maxWidth)
        return nullptr;
    // Either the first element alone is too wide and stays on its line, or a blank overflowed. The
    // next line then opens after e and the blanks that follow, so that it doesn't begin with the
    // gap between two words. If only blanks remain, no new line is made.
    if (e == start || IsBlankRecord(e))
    {
        CHARDECALINFO* next = e->next;
        while (inside(next) && IsBlankRecord(next))
            next = next->next;
        if (inside(next) && next->IsPlaceholder())
            next = next->next;
        return inside(next) ? next : nullptr;
    }
    // One unbroken stretch fills the line, so it is cut just before the element that overflows. As
    // e is past start here, the caller still moves forward.
    if (!candidate)
        return e;
    CHARDECALINFO* next = candidate->next;
    // Starting from the blank, the last permitted break up to and including the one before e wins.
    // This lets a line fill further than its last space, for instance up to a hyphen or into East
    // Asian text.
    for (CHARDECALINFO* a = candidate; a != e && a->next; a = a->next)
        if (BreakAllowed(a, a->next))
            next = a->next;
    return next;
}

void GUIRICHTEXT::CalculateLine(int line, CHARDECALINFO* first, int nextFirst)
{
    GUIRICHTEXTMASTER* master = Master();
    const float sv = master ? master->GetSpacingVertical() : 0.0f;
    RTLINEINFO info;
    info.first = first->index;
    bool measured = false;
    float runScale = 0.0f;
    const TEXTMASTER* runFont = nullptr;
    float width = 0.0f;
    // The width of blanks waits here until a visible element follows. Trailing blanks thus stay
    // out of the line's width and do not push centred or right-aligned text aside, while leading
    // and inner blanks count.
    float heldBack = 0.0f;
    // Spacing belongs to the previous element and is added only once another one follows, so
    // nothing is added after the last.
    float spacing = 0.0f;
    bool firstElement = true;
    for (CHARDECALINFO* record = first; record && record->index < nextFirst; record = record->next)
    {
        const TEXTMASTER* font = FontAt(record->index);
        const float k = ScaleAt(record->index);
        const FONTMETRICS metrics(font);
        // The vertical measure is taken again only where the font or scale changes. It comes
        // before the placeholder test, which is what gives an empty line its height.
        if (!measured || k != runScale || font != runFont)
        {
            runScale = k;
            runFont = font;
            // The ascent reaches from the line's top to the baseline, the descent from there down.
            // Base 0.8, height 1, no offset or spacing and scale 2 give 1.6 and 0.4.
            const float ascent = k * (std::max(0.0f, -metrics.verticalOffset) + metrics.base);
            const float descent =
                k * (std::fabs(metrics.verticalOffset) + metrics.height + metrics.spacingVertical + sv) - ascent;
            // The largest ascent and the largest descent are kept separately because mixed fonts
            // and scales share one baseline; the line's height is their sum, which can exceed the
            // height of any single run.
            info.ascent = measured ? std::max(info.ascent, ascent) : ascent;
            info.descent = measured ? std::max(info.descent, descent) : descent;
            measured = true;
        }
        if (record->IsPlaceholder())
            continue;
        float add = firstElement ? 0.0f : spacing;
        if (const CHARINFO* glyph = record->Glyph())
            add += glyph->xAdvance * k;
        else
        {
            const RTINLINEDECAL* values = static_cast<const RTINLINEDECAL*>(record->info);
            add += k * values->size * (1.0f + 2.0f * values->pad);
        }
        if (IsBlankRecord(record))
            heldBack += add;
        else
        {
            width += heldBack + add;
            heldBack = 0.0f;
        }
        spacing = metrics.spacingHorizontal * k;
        firstElement = false;
    }
    info.height = info.ascent + info.descent;
    info.width = width;
    // This map is keyed by line number, while m_lines is keyed by the index of a line's first
    // record. RTLINEINFO::first leads from the one to the other.
    m_lineInfo[line] = info;
}

void GUIRICHTEXT::UpdateWrap()
{
    // Everything derived from the line breaks goes first, so a text without records ends up with
    // no lines, no pages and a total height of 0.
    m_lines.clear();
    m_pageStarts.clear();
    m_lineInfo.clear();
    m_pages.clear();
    m_totalHeight = 0.0f;
    if (!m_head)
        return;
    GUIRICHTEXTMASTER* master = Master();
    const int format = master ? master->GetTextFormat() : RICHTEXTDISPLAYTYPE_NORMAL;
    if (master && (master->GetScale().x == 0.0f || master->GetScale().y == 0.0f))
        LOG::e("GUIRICHTEXT %s: a zero Scale component is taken as 1", master->GetName().S());
    // The control's width is turned into font units so it compares directly with the glyph
    // advances: a width of 1 with a scale of 0.05 allows 20 units.
    const float maxWidth = (master ? master->GetCtrlSize().x : 1.0f) / FontUnits().x;

    int number = 0;
    CHARDECALINFO* record = m_head;
    for (auto it = m_breaks.begin(); it != m_breaks.end(); ++it)
    {
        auto following = std::next(it);
        // A paragraph runs from its break up to the next one, exclusive; the last is open-ended.
        const int end = following == m_breaks.end() ? INT_MAX : *following;
        while (record && record->index < *it)
            record = record->next;
        // No record lies between this break and the next, so the paragraph takes no line and uses
        // up no line number.
        if (!record || record->index >= end)
            continue;
        m_lines[record->index] = std::make_pair(number++, record);
        // Without wrapping, the forced breaks alone make the lines.
        if (format == RICHTEXTDISPLAYTYPE_NORMAL)
            continue;
        for (CHARDECALINFO* start = record;;)
        {
            CHARDECALINFO* next = FindNextLine(start, end, maxWidth);
            // A next line has to start later than the current one and inside the paragraph.
            // Without the strict advance this loop could run forever.
            if (!next || next->index <= start->index || next->index >= end)
                break;
            m_lines[next->index] = std::make_pair(number++, next);
            start = next;
        }
    }

    // Measuring waits until all lines are known, since a line ends where the next one in the map
    // begins.
    for (auto it = m_lines.begin(); it != m_lines.end(); ++it)
    {
        auto following = std::next(it);
        CalculateLine(it->second.first, it->second.second, following == m_lines.end() ? INT_MAX : following->first);
    }

    // Lines are gathered into pages from here on. The height and width describe the page being
    // filled, and closePage stores them, adds the height to the total and starts afresh at the
    // given line.
    const float limit = PageLimit();
    float height = 0.0f;
    float width = 0.0f;
    auto pageFirst = m_lines.begin();
    auto closePage = [&](std::map<int, std::pair<int, CHARDECALINFO*>>::iterator next)
    {
        m_pageStarts[pageFirst->first] = pageFirst->second;
        RTSECTIONINFO page;
        page.first = pageFirst->first;
        page.height = height;
        page.width = width;
        const int index = static_cast<int>(m_pages.size());
        m_pages[index] = page;
        m_totalHeight += height;
        height = 0.0f;
        width = 0.0f;
        pageFirst = next;
    };
    for (auto it = m_lines.begin(); it != m_lines.end(); ++it)
    {
        const RTLINEINFO& line = m_lineInfo[it->second.first];
        // A page closes before the line that would overflow it: with a limit of 15 and lines of 4,
        // three lines make 12 and the fourth opens a new page. The test for a non-zero height lets
        // a line taller than the limit stand alone instead of closing an empty page. The other
        // formats never split and get one page.
        if (format == RICHTEXTDISPLAYTYPE_PAGEWRAP && height != 0.0f && height + line.height > limit)
            closePage(it);
        width = std::max(width, line.width);
        height += line.height;
    }
    if (height != 0.0f)
        closePage(m_lines.end());
    // Fresh breaks make the old page, line and scroll position meaningless, so the display returns
    // to the start.
    m_scrollOffset = 0.0f;
    m_endLine = 0;
    SetPage(0);
    SetLine(0);
    SetPercentage(0.0f);
}

// ---- the displayed range

void GUIRICHTEXT::UpdateDisplayedDecal()
{
    if (!m_head)
        return;
    GUIRICHTEXTMASTER* master = Master();
    const int format = master ? master->GetTextFormat() : RICHTEXTDISPLAYTYPE_NORMAL;
    // The default range is the whole text; a null end means up to the last record. The range's end
    // is exclusive in every format.
    CHARDECALINFO* first = m_head;
    CHARDECALINFO* end = nullptr;
    if (format == RICHTEXTDISPLAYTYPE_PAGEWRAP)
    {
        auto page = m_pages.find(m_page);
        if (page != m_pages.end())
        {
            auto start = m_pageStarts.find(page->second.first);
            if (start != m_pageStarts.end())
                first = start->second.second;
            auto nextPage = m_pages.find(m_page + 1);
            if (nextPage != m_pages.end())
            {
                auto nextStart = m_pageStarts.find(nextPage->second.first);
                end = nextStart != m_pageStarts.end() ? nextStart->second.second : nullptr;
            }
        }
    }
    else if (format == RICHTEXTDISPLAYTYPE_SCROLL)
    {
        // The column shows the lines from m_line up to, but not including, m_endLine.
        // UpdateScrolling has to set both before this runs.
        auto line = m_lineInfo.find(m_line);
        if (line != m_lineInfo.end())
            first = m_lines[line->second.first].second;
        auto endLine = m_lineInfo.find(m_endLine);
        if (m_endLine < NumLines() && endLine != m_lineInfo.end())
            end = m_lines[endLine->second.first].second;
    }
    const int newFirst = first->index;
    const int newEnd = end ? end->index : INT_MAX;

    // The old range's records that the new one leaves, in text order.
    std::vector<CHARDECALINFO*> leaving;
    for (CHARDECALINFO* record = m_displayFirst; record && record != m_displayEnd; record = record->next)
        if ((record->index < newFirst || record->index >= newEnd) && record->decal.Valid())
            leaving.push_back(record);
    size_t nextLeaving = 0;
    for (CHARDECALINFO* record = first; record && record != end; record = record->next)
    {
        // A record that stays on display keeps its decal, but it is set up again because the
        // reveal starts over.
        if (DECALRESOURCE* own = GetRecordDecal(record))
        {
            SetUpDecal(record, own);
            continue;
        }
        if (record->IsPlaceholder())
            continue;
        if (nextLeaving < leaving.size())
        {
            CHARDECALINFO* old = leaving[nextLeaving++];
            // Glyph decals of one slot move over; an inline decal's copy shows its own picture.
            DECALRESOURCE* moving = old->slot == record->slot && record->IsGlyph() ? GetRecordDecal(old) : nullptr;
            if (moving)
            {
                // The decal changes hands, and clearing the old record's id leaves it with a
                // single owner. Otherwise both records would refer to the same decal.
                record->decal = old->decal;
                old->decal = SAFEID::NOTVALID;
                SetUpDecal(record, moving);
                continue;
            }
            FreeDecal(old);
        }
        GetDecal(record);
    }
    // The new range needed fewer decals than the old one gave up; the surplus is released.
    for (; nextLeaving < leaving.size(); ++nextLeaving)
        FreeDecal(leaving[nextLeaving]);

    m_displayFirst = first;
    m_displayEnd = end;
    const CHARDECALINFO* last = first;
    for (const CHARDECALINFO* record = first; record && record != end; record = record->next)
        last = record;
    // Placements are addressed by index minus the first index, so the array covers the whole index
    // span, gaps included. First index 10 and last index 14 need 5 entries.
    m_placements.assign(static_cast<size_t>(last->index - first->index + 1), PLACEMENT());
    m_cursor = first;
    // One before the first record, so the first reveal looks for scripts from that record's own
    // index and not from earlier text.
    m_lastRevealed = first->index - 1;
    m_firstFading = nullptr;
    m_revealTimer = 0.0f;
    m_showAll = 0;
    m_flags &= ~UPDATE_RESET;
    m_fades.clear();
    m_flags |= UPDATE_DISPLAY;
}

// ---- placement

void GUIRICHTEXT::UpdatePos()
{
    if (!m_displayFirst)
        return;
    GUIRICHTEXTMASTER* master = Master();
    const int format = master ? master->GetTextFormat() : RICHTEXTDISPLAYTYPE_NORMAL;
    const VECTOR2 units = FontUnits();
    const VECTOR2 relSize = GetRelSize();
    // Converts font units to screen units. PageLimit applies the same 0.75 the other way round, so
    // a full page matches the control's height.
    m_units = VECTOR2(relSize.x * units.x, relSize.y / 0.75f * units.y);
    const float degrees = GetAbsOrientation();
    // All offsets below run along these two axes, so a rotated control needs no separate handling
    // per glyph.
    m_axisX = VECTOR2(1.0f, 0.0f);
    m_axisY = VECTOR2(0.0f, 1.0f);
    if (degrees != 0.0f)
    {
        m_axisX.RotateScreenCoords(degrees);
        m_axisY.RotateScreenCoords(degrees);
    }
    const VECTOR2 origin = RelToAbsScreenPos(VECTOR2(0.0f, 0.0f));
    const VECTOR2 size = GetAbsSize();
    // The scrolling column starts at the top edge whatever the master asks for, because the scroll
    // offset and the clip edges count from there.
    const int alignV = format == RICHTEXTDISPLAYTYPE_SCROLL
                           ? RICHTEXTVALIGNMENT_TOP
                           : (master ? master->GetAlignmentV() : RICHTEXTVALIGNMENT_TOP);
    // Formats other than page wrap have a single page 0 that holds the whole text, so vertical
    // alignment can use its height.
    auto page = m_pages.find(format == RICHTEXTDISPLAYTYPE_PAGEWRAP ? m_page : 0);
    const float pageHeight = (page != m_pages.end() ? page->second.height : 0.0f) * m_units.y;
    const VECTOR2 topEdge = origin + (-size.y / 2.0f) * m_axisY;
    VECTOR2 lineTop = topEdge;
    if (alignV == RICHTEXTVALIGNMENT_CENTER)
        lineTop = origin + (-pageHeight / 2.0f) * m_axisY;
    else if (alignV == RICHTEXTVALIGNMENT_BOTTOM)
        lineTop = origin + (size.y / 2.0f - pageHeight) * m_axisY;
    else
    {
        // ClipDecal cuts against these edges. Scrolling forces top alignment, so this branch sets
        // them for every scrolling column.
        m_clipTop = topEdge;
        m_clipBottom = origin + (size.y / 2.0f) * m_axisY;
    }

    const int firstIndex = m_displayFirst->index;
    std::vector<SAFEID> scripts;
    VECTOR2 pen = lineTop;
    float ascent = 0.0f;
    float previousHeight = 0.0f;
    bool firstLine = true;
    for (CHARDECALINFO* record = m_displayFirst; record && record != m_displayEnd; record = record->next)
    {
        const int index = record->index;
        auto line = m_lines.find(index);
        if (line != m_lines.end())
        {
            // The step down uses the height of the line just finished, so the first line stays at
            // the aligned top.
            if (!firstLine)
                lineTop = lineTop + (previousHeight * m_units.y) * m_axisY;
            firstLine = false;
            const RTLINEINFO& info = m_lineInfo[line->second.first];
            previousHeight = info.height;
            ascent = info.ascent;
            const int align = RunAt(m_alignmentRuns, index, static_cast<int>(RICHTEXTALIGNMENT_LEFT));
            float offset = -size.x / 2.0f;
            if (align == RICHTEXTALIGNMENT_CENTER)
                offset = -info.width * m_units.x / 2.0f;
            else if (align == RICHTEXTALIGNMENT_RIGHT)
                offset = size.x / 2.0f - info.width * m_units.x;
            pen = lineTop + offset * m_axisX;
        }
        // Collected before the placeholder test, so a script attached to an empty line is not
        // lost.
        for (auto it = m_runScripts.lower_bound(index); it != m_runScripts.end() && it->first == index; ++it)
            scripts.push_back(it->second);
        if (record->IsPlaceholder())
            continue;
        const float k = ScaleAt(index);
        const FONTMETRICS metrics(FontAt(index));
        PLACEMENT& placement = m_placements[static_cast<size_t>(index - firstIndex)];
        bool tint = true;
        if (const CHARINFO* glyph = record->Glyph())
        {
            // Decals are positioned by their centre, hence the half width and half height.
            // Dropping by the ascent minus the glyph's own scaled base puts all runs on one
            // baseline: in a line with ascent 1.6, a glyph of base 0.8 and scale 1 starts 0.8
            // lower.
            placement.centre = pen + (m_units.y * (ascent - metrics.base * k)) * m_axisY +
                               (k * m_units.x * (glyph->xOffset + glyph->width / 2.0f)) * m_axisX +
                               (k * m_units.y * (metrics.verticalOffset + glyph->yOffset + glyph->height / 2.0f)) *
                                   m_axisY;
            placement.scale = VECTOR2(glyph->width * m_units.x * k, glyph->height * m_units.y * k);
            pen = pen + (m_units.x * (glyph->xAdvance + metrics.spacingHorizontal) * k) * m_axisX;
        }
        else
        {
            const RTINLINEDECAL* values = static_cast<const RTINLINEDECAL*>(record->info);
            const float s = values->size * k;
            placement.centre = pen + (m_units.y * (ascent - metrics.base * s)) * m_axisY +
                               (m_units.x * (0.5f + values->pad) * s) * m_axisX +
                               (m_units.y * (0.5f + values->verticalOffset) * s) * m_axisY;
            placement.scale = VECTOR2(m_units.x * s, m_units.y * s);
            pen = pen + (m_units.x * s * (1.0f + 2.0f * values->pad + metrics.spacingHorizontal)) * m_axisX;
            tint = values->tint != 0;
        }
        // The placement is stored even for a record without a decal; only the drawing calls depend
        // on one.
        if (DECALRESOURCE* decal = GetRecordDecal(record))
        {
            decal->SetScreenPos(placement.centre);
            decal->SetScale(placement.scale.x, placement.scale.y, 1.0f);
            if (tint)
                decal->SetColor(RunAt(m_colorRuns, index, RGBCOLOR(255, 255, 255)));
            decal->SetAng(degrees, 0.0f, 0.0f);
        }
    }
    // The scripts run once the walk is over, so that one that changes the text finds no walk under way.
    RunScripts(scripts, GetSafeId());
}

bool GUIRICHTEXT::RunScripts(const std::vector<SAFEID>& scripts, const SAFEID& context)
{
    // A script can replace the text or close the control, and then the caller's records may be
    // gone. The generation tells a replaced text apart, and after a false result the caller must
    // return without touching any record.
    const uint32_t generation = m_generation;
    for (const SAFEID& script : scripts)
    {
        if (g_cmdMgr)
            g_cmdMgr->RunScriptMaster(script, context);
        if (IsBeingDestroyed() || generation != m_generation)
            return false;
    }
    return true;
}

// ---- reveal, fade and the scrolling column

void GUIRICHTEXT::UpdateOptions()
{
    if (!m_displayFirst)
        return;
    GUIRICHTEXTMASTER* master = Master();
    const int format = master ? master->GetTextFormat() : RICHTEXTDISPLAYTYPE_NORMAL;
    const float dt = g_kernel ? g_kernel->m_gameDt : 0.0f;
    // A negative display speed means everything appears at once, and the scrolling column has no
    // gradual reveal either.
    if (m_displaySpeed < 0.0f || format == RICHTEXTDISPLAYTYPE_SCROLL)
        m_showAll = 1;
    // A pause stops new characters from appearing, while fades already under way continue with the
    // game time.
    const float speed = GetPause() ? 0.0f : m_displaySpeed;
    // After the speed goes up, the remaining wait is cut to one interval of the new speed: a wait
    // of 0.5 at 10 characters a second becomes 0.1.
    if (speed > 0.0f && m_revealTimer > 1.0f / speed)
        m_revealTimer = 1.0f / speed;
    // Taken before the loop, which may finish the reveal in this very call; ScrollDecals needs to
    // know the state on entry.
    const bool revealedBefore = m_cursor == nullptr;
    const uint32_t generation = m_generation;
    if (m_cursor && (speed > 0.0f || m_showAll))
    {
        m_revealTimer -= dt;
        // One long frame can reveal several characters. At speed 10 with the timer at 0 and a step
        // of 0.25, the timer runs -0.25, -0.15, -0.05 and 0.05, so three appear.
        while (m_cursor && (m_revealTimer < 0.0f || m_showAll))
        {
            CHARDECALINFO* record = m_cursor;
            // The fade walk below adds dt in this same call, so it is taken off here. What remains
            // is the time since the character was due: in a frame of 0.25 at speed 10, about 0.25,
            // 0.15 and 0.05 for the three characters.
            m_fades[record->index] = std::make_pair(-dt - m_revealTimer + 0.00001f, m_fadeSpeed);
            std::vector<SAFEID> scripts;
            // Indices may have gaps between records, and scripts can sit in them. Starting just
            // after the last revealed index picks those up too.
            auto from = record->index > m_lastRevealed ? m_lastRevealed + 1 : record->index;
            // Showing everything at once skips the optional scripts; the ones in m_runScripts
            // still run.
            if (!m_showAll)
                for (auto it = m_optionalRunScripts.lower_bound(from);
                     it != m_optionalRunScripts.end() && it->first <= record->index; ++it)
                    scripts.push_back(it->second);
            for (auto it = m_runScripts.lower_bound(from); it != m_runScripts.end() && it->first <= record->index;
                 ++it)
                scripts.push_back(it->second);
            if (!RunScripts(scripts, GetSafeId()))
                return;
            const SAFEID charScript = RunAt(m_charScriptRuns, record->index, SAFEID::NOTVALID);
            // The character's script gets the decal as its context, not the control.
            if (charScript.Valid() && !RunScripts(std::vector<SAFEID>{charScript}, record->decal))
                return;
            m_lastRevealed = record->index;
            if (!m_firstFading)
                m_firstFading = record;
            m_cursor = record->next != m_displayEnd ? record->next : nullptr;
            // The loop is entered with a positive speed or with m_showAll set, so this division
            // never meets a speed of 0.
            if (!m_showAll)
                m_revealTimer += 1.0f / speed;
        }
    }
    if (generation != m_generation)
        return;

    const unsigned int dirty = GetDirty();
    const bool zSort = (dirty & DIRTY_ZSORT) != 0;
    const bool opacityMark = (dirty & DIRTY_OPACITY) != 0;
    if (zSort || opacityMark || format == RICHTEXTDISPLAYTYPE_SCROLL || m_firstFading)
    {
        const int absZSort = GetAbsZSort();
        const float absOpacity = GetAbsOpacity();
        bool beforeCursor = true;
        for (CHARDECALINFO* record = m_displayFirst; record && record != m_displayEnd; record = record->next)
        {
            // Records from the cursor on are not revealed yet and need nothing but a new depth, so
            // the walk ends here unless the depth has changed.
            if (record == m_cursor)
            {
                beforeCursor = false;
                if (!zSort)
                    break;
            }
            // An empty line's placeholder has no decal but fades all the same, so that the display ends.
            DECALRESOURCE* decal = GetRecordDecal(record);
            if (decal)
                decal->SetZSort(absZSort);
            const float target = RunAt(m_opacityRuns, record->index, 1.0f) * absOpacity;
            // A negative value means the decal's opacity is left as it is.
            float shown = -1.0f;
            auto fade = m_fades.find(record->index);
            if (fade != m_fades.end())
            {
                fade->second.first += dt;
                // A fade of no time shows the target at once; one due later than now shows nothing yet.
                if (fade->second.first > fade->second.second || fade->second.second <= 0.0f)
                {
                    shown = target;
                    m_fades.erase(fade);
                }
                else
                    shown = target * std::max(0.0f, fade->second.first) / fade->second.second;
            }
            else if ((opacityMark || m_showAll) && beforeCursor)
                shown = target;
            if (decal && shown >= 0.0f)
                decal->SetOpacity(shown);
        }
        // The first record still fading: the one of the lowest index left in the fade map.
        m_firstFading = nullptr;
        if (!m_fades.empty())
            for (CHARDECALINFO* record = m_displayFirst; record && record != m_displayEnd; record = record->next)
                if (record->index == m_fades.begin()->first)
                {
                    m_firstFading = record;
                    break;
                }
    }
    // Scrolling comes last because it overwrites the positions, scales and texture coordinates
    // with shifted and clipped ones.
    if (format == RICHTEXTDISPLAYTYPE_SCROLL)
        ScrollDecals(revealedBefore);
    m_showAll = 0;
    // The display mark stays while anything is unrevealed or fading, and UpdateText comes back
    // here on its account.
    if (m_fades.empty() && !m_cursor)
        m_flags &= ~UPDATE_DISPLAY;
}

void GUIRICHTEXT::ScrollDecals(bool revealedBefore)
{
    // On a fresh display the column moves up by the part of the top line already scrolled past:
    // with offset 5 and a top line of height 4 whose bottom is at 8, that is 5 - (8 - 4) = 1. Once
    // revealed, just the latest step is added, because the stored centres keep the earlier shifts.
    const float shift =
        revealedBefore ? m_lastScrollStep : m_scrollOffset - (m_topLineBottom - LineHeight(m_line));
    const VECTOR2 up = (-shift * m_units.y) * m_axisY;
    const int firstIndex = m_displayFirst->index;
    auto secondLine = m_lineInfo.find(m_line + 1);
    auto lastLine = m_lineInfo.find(m_endLine - 1);
    const int topEnd = secondLine != m_lineInfo.end() ? secondLine->second.first : INT_MAX;
    const int lastFirst = lastLine != m_lineInfo.end() ? lastLine->second.first : INT_MAX;
    for (CHARDECALINFO* record = m_displayFirst; record && record != m_displayEnd; record = record->next)
    {
        PLACEMENT& placement = m_placements[static_cast<size_t>(record->index - firstIndex)];
        placement.centre = placement.centre + up;
        DECALRESOURCE* decal = GetRecordDecal(record);
        if (!decal)
            continue;
        // Clipping alters the decal itself, so the full position and scale are written again
        // before each cut; otherwise the cuts would add up from frame to frame.
        decal->SetScreenPos(placement.centre);
        decal->SetScale(placement.scale.x, placement.scale.y, 1.0f);
        const CHARINFO* glyph = record->Glyph();
        if (glyph && glyph->cell == -1)
            decal->SetTextureCoords(glyph->left, glyph->top, glyph->right, glyph->bottom);
        else
            decal->ResetDecalOrder();
        // Only the outer lines can cross an edge. When one line is visible, its records are tested
        // against both.
        if (record->index < topEnd)
            ClipDecal(record, true);
        if (record->index >= lastFirst)
            ClipDecal(record, false);
    }
}

void GUIRICHTEXT::ClipDecal(CHARDECALINFO* record, bool top)
{
    DECALRESOURCE* decal = GetRecordDecal(record);
    if (!decal)
        return;
    const VECTOR3 scale = decal->GetScale();
    const float height = scale.y;
    if (height <= 0.0f)
        return;
    const VECTOR2 down = Normalised(m_axisY);
    const VECTOR2 centre = decal->GetScreenPosition();
    float cut = 0.0f;
    // The cut is the length of the decal beyond the edge. A decal of height 2 centred 0.4 below
    // the top edge sticks out by 1 - 0.4 = 0.6.
    if (top)
        cut = -(Dot(Minus(centre, m_clipTop), down) - height / 2.0f);
    else
        cut = Dot(Minus(centre, m_clipBottom), down) + height / 2.0f;
    if (cut <= 0.0f)
        return;
    if (cut >= height)
    {
        // Wholly outside, the decal shrinks to no height and is thereby hidden; ScrollDecals
        // restores the scale the next time.
        decal->SetScale(scale.x, 0.0f, 1.0f);
        return;
    }
    const VECTOR4 uv = decal->GetTextureCoords();
    // The texture loses the same share as the height, so the picture is cropped and not squashed.
    // Cutting 0.6 of 2 from coordinates 0 to 0.5 removes 0.15.
    const float vCut = (uv.w - uv.y) * cut / height;
    decal->SetScale(scale.x, height - cut, 1.0f);
    if (top)
    {
        // Moving the centre by half the cut keeps the opposite edge where it was.
        decal->SetScreenPos(centre + (cut / 2.0f) * down);
        decal->SetTextureCoords(uv.x, uv.y + vCut, uv.z, uv.w);
    }
    else
    {
        decal->SetScreenPos(centre + (-cut / 2.0f) * down);
        decal->SetTextureCoords(uv.x, uv.y, uv.z, uv.w - vCut);
    }
}

void GUIRICHTEXT::UpdateScrolling(float t)
{
    GUIRICHTEXTMASTER* master = Master();
    if (!master || master->GetTextFormat() != RICHTEXTDISPLAYTYPE_SCROLL || !m_head || m_lineInfo.empty())
        return;
    const int lines = NumLines();
    if (m_flags & UPDATE_LINE)
    {
        // A requested line is placed with its top at the top of the column, so the offset is the
        // height of all lines before it.
        float before = 0.0f;
        for (int i = 0; i < m_line; ++i)
            before += LineHeight(i);
        m_scrollOffset = before;
        m_topLineBottom = before + LineHeight(m_line);
        SetPercentage(m_totalHeight > 0.0f ? m_scrollOffset / m_totalHeight : 0.0f);
        m_endLine = m_line + 1;
        m_visibleHeight = LineHeight(m_line);
    }
    else if (m_flags & UPDATE_PERCENTAGE)
    {
        m_flags &= ~UPDATE_PERCENTAGE;
        m_scrollOffset = m_totalHeight * m_percentage;
        float sum = 0.0f;
        int line = lines - 1;
        for (int i = 0; i < lines; ++i)
        {
            sum += LineHeight(i);
            if (sum > m_scrollOffset)
            {
                line = i;
                break;
            }
        }
        SetLine(line);
        m_endLine = line + 1;
        m_visibleHeight = sum - m_scrollOffset;
        m_topLineBottom = sum;
    }
    else if (m_scrollSpeed != 0.0f)
    {
        const float step = t * m_scrollSpeed;
        m_scrollOffset += step;
        m_visibleHeight -= step;
        // A large step can pass several lines. The bounds keep the top line within the text, and
        // an offset beyond the total is handled below.
        while (m_scrollOffset > m_topLineBottom && m_scrollOffset < m_totalHeight && m_line < lines - 1)
        {
            SetLine(m_line + 1);
            m_topLineBottom += LineHeight(m_line);
        }
        m_lastScrollStep = step;
    }
    // Once the whole text has scrolled past, the column starts again from its first line.
    if (m_scrollOffset > m_totalHeight)
    {
        m_scrollOffset = 0.0f;
        SetLine(0);
        m_endLine = 1;
        m_topLineBottom = LineHeight(0);
        m_visibleHeight = LineHeight(0);
        SetPercentage(0.0f);
    }
    const float limit = PageLimit();
    // Lines are added until the column is full. With 2 units visible, a limit of 15 and lines of
    // 4, the height goes 6, 10, 14, 18, so the last one added reaches past the bottom and gets
    // clipped.
    while (m_endLine < lines && m_visibleHeight < limit)
    {
        m_visibleHeight += LineHeight(m_endLine);
        ++m_endLine;
    }
    // Keeps UpdateOptions running for the scrolling column, even after its fades have ended.
    m_flags |= UPDATE_DISPLAY;
    m_percentage = m_totalHeight > 0.0f ? m_scrollOffset / m_totalHeight : 0.0f;
}

// ---- the text update

void GUIRICHTEXT::UpdateText()
{
    GUIRICHTEXTMASTER* master = Master();
    const int format = master ? master->GetTextFormat() : RICHTEXTDISPLAYTYPE_NORMAL;
    // With a new text pending, the lines still describe the old one, so scrolling waits until
    // UpdateWrap has run.
    if (!(m_flags & UPDATE_TEXT))
        UpdateScrolling(g_kernel ? g_kernel->m_rawDt : 0.0f);
    const unsigned int dirty = GetDirty();
    // The level is an entry point into the switch below and not a rank: 6 runs on through 1, 2 and
    // 4 to the options, while 3 and 5 do the options alone. The tests go from the most work to the
    // least, so the first match covers the later ones.
    int level = 0;
    if (m_flags & UPDATE_TEXT)
        level = 6;
    else if (dirty & DIRTY_SIZE)
        level = format != RICHTEXTDISPLAYTYPE_NORMAL ? 1 : 4;
    else if (m_flags & (UPDATE_PAGE | UPDATE_LINE | UPDATE_PERCENTAGE))
        level = 2;
    else if (dirty & (DIRTY_POS | DIRTY_ORIENTATION))
        level = 4;
    else if (dirty & (DIRTY_ZSORT | DIRTY_OPACITY))
        level = 3;
    else if (m_flags & UPDATE_DISPLAY)
        level = 5;
    uint32_t generation = m_generation;
    // A script run by the update may close the control or give it a new text, which is laid out at once.
    auto overtaken = [&] { return IsBeingDestroyed() || m_generation != generation; };
    switch (level)
    {
    case 6:
        UpdateCharacters();
        // UpdateCharacters is expected to raise the generation by exactly one. Any other value
        // means that a different text has taken over, and the lines must not be built from this
        // call.
        if (IsBeingDestroyed() || m_generation != generation + 1)
            return;
        generation = m_generation;
        [[fallthrough]];
    case 1:
        UpdateWrap();
        // A time of 0 works out the visible lines for the new breaks without moving the column.
        UpdateScrolling(0.0f);
        [[fallthrough]];
    case 2:
        UpdateDisplayedDecal();
        [[fallthrough]];
    case 4:
        UpdatePos();
        if (overtaken())
            return;
        [[fallthrough]];
    case 3:
    case 5:
        UpdateOptions();
        if (overtaken())
            return;
        break;
    default:
        break;
    }
    // The early returns above skip this clean-up, so marks that belong to a newer text are not
    // wiped by the call it overtook.
    ClearDirty(DIRTY_PLACEMENT);
    // The other marks have been dealt with; the display mark survives so that fades and the reveal
    // can go on next time.
    m_flags &= UPDATE_DISPLAY;
}
