// Scroll bars: the control, its template and their manager.
#include "gui/widgets/GuiScrollBar.h"

#include <algorithm>
#include <cmath>

#include "gui/Cursor.h"
#include "gui/GuiLayer.h"
#include "models/Decal.h"
#include "resources/Resources.h"

// Lets the user pick a number by clicking arrows or a track, and shows it as the position of a
// scroller. Layout computes sizes and positions from the template, the range and the value;
// drawing, hit tests and the conversion from position to value start from it, so they agree.
// Clicks, steps and script writes end in SetValue, which clamps, rounds if asked, and places the
// decals again. The four parts have a normal decal and a roll-over decal four slots further on,
// and the mouse handlers swap which of the two is active.
KORVAN_CMD_DEFINE_ABSTRACT(GUISCROLLBARMASTER, GUICLICKABLEMASTER)

CMDINFO GUISCROLLBARMASTER::_CMD_GUISCROLLBARMASTER[] = {KORVAN_CMD_END_ROW};
// The roll-over textures are separate attributes and may be left out; ShowRollover then keeps the
// normal picture. A new row also needs its line in DoCloneAttributes.
ATTINFO GUISCROLLBARMASTER::_ATT_GUISCROLLBARMASTER[] = {
    AttRow<ATTTYPE_TEXTURE>("MinArrow", &GUISCROLLBARMASTER::GetMinArrow, &GUISCROLLBARMASTER::SetMinArrow),
    AttRow<ATTTYPE_TEXTURE>("MaxArrow", &GUISCROLLBARMASTER::GetMaxArrow, &GUISCROLLBARMASTER::SetMaxArrow),
    AttRow<ATTTYPE_TEXTURE>("Background", &GUISCROLLBARMASTER::GetBackground,
                            &GUISCROLLBARMASTER::SetBackground),
    AttRow<ATTTYPE_TEXTURE>("Scroller", &GUISCROLLBARMASTER::GetScroller, &GUISCROLLBARMASTER::SetScroller),
    AttRow<ATTTYPE_TEXTURE>("RollMinArrow", &GUISCROLLBARMASTER::GetRollMinArrow,
                            &GUISCROLLBARMASTER::SetRollMinArrow),
    AttRow<ATTTYPE_TEXTURE>("RollMaxArrow", &GUISCROLLBARMASTER::GetRollMaxArrow,
                            &GUISCROLLBARMASTER::SetRollMaxArrow),
    AttRow<ATTTYPE_TEXTURE>("RollBackground", &GUISCROLLBARMASTER::GetRollBackground,
                            &GUISCROLLBARMASTER::SetRollBackground),
    AttRow<ATTTYPE_TEXTURE>("RollScroller", &GUISCROLLBARMASTER::GetRollScroller,
                            &GUISCROLLBARMASTER::SetRollScroller),
    AttRow<ATTTYPE_V2>("MinArrowScale", &GUISCROLLBARMASTER::GetMinArrowScale,
                       &GUISCROLLBARMASTER::SetMinArrowScale),
    AttRow<ATTTYPE_V2>("MaxArrowScale", &GUISCROLLBARMASTER::GetMaxArrowScale,
                       &GUISCROLLBARMASTER::SetMaxArrowScale),
    AttRow<ATTTYPE_V2>("ScrollerScale", &GUISCROLLBARMASTER::GetScrollerScale,
                       &GUISCROLLBARMASTER::SetScrollerScale),
    AttRow<ATTTYPE_V2>("Range", &GUISCROLLBARMASTER::GetRange, &GUISCROLLBARMASTER::SetRange),
    AttRow<ATTTYPE_FLOAT>("ChangeDelta", &GUISCROLLBARMASTER::GetChangeDelta,
                          &GUISCROLLBARMASTER::SetChangeDelta),
    AttRow<ATTTYPE_BOOL>("Discrete", &GUISCROLLBARMASTER::GetDiscrete, &GUISCROLLBARMASTER::SetDiscrete),
    AttRow<ATTTYPE_STRING>("PathTexture", &GUISCROLLBARMASTER::GetPathTexture,
                           &GUISCROLLBARMASTER::SetPathTexture),
    AttRow<ATTTYPE_FLOAT>("PathStartOffset", &GUISCROLLBARMASTER::GetPathStartOffset,
                          &GUISCROLLBARMASTER::SetPathStartOffset),
    AttRow<ATTTYPE_FLOAT>("PathEndOffset", &GUISCROLLBARMASTER::GetPathEndOffset,
                          &GUISCROLLBARMASTER::SetPathEndOffset),
    KORVAN_ATT_END_ROW,
};

void GUISCROLLBARMASTER::SetPathTexture(const CONSTANTSTRING<char>& name)
{
    if (&name != &m_pathTexture)
        m_pathTexture = name;
}

// Goes through the setters one by one. False after the cast means the base class has already run,
// so the template may be partly changed.
bool GUISCROLLBARMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICLICKABLEMASTER::DoCloneAttributes(source))
        return false;
    GUISCROLLBARMASTER* other = dynamic_cast<GUISCROLLBARMASTER*>(source);
    if (!other)
        return false;
    SetMinArrow(other->GetMinArrow());
    SetMaxArrow(other->GetMaxArrow());
    SetBackground(other->GetBackground());
    SetScroller(other->GetScroller());
    SetRollMinArrow(other->GetRollMinArrow());
    SetRollMaxArrow(other->GetRollMaxArrow());
    SetRollBackground(other->GetRollBackground());
    SetRollScroller(other->GetRollScroller());
    SetMinArrowScale(other->GetMinArrowScale());
    SetMaxArrowScale(other->GetMaxArrowScale());
    SetScrollerScale(other->GetScrollerScale());
    SetRange(other->GetRange());
    SetChangeDelta(other->GetChangeDelta());
    SetDiscrete(other->GetDiscrete());
    SetPathTexture(other->GetPathTexture());
    SetPathStartOffset(other->GetPathStartOffset());
    SetPathEndOffset(other->GetPathEndOffset());
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(GUISCROLLBAR)

GUISCROLLBARMANAGER::GUISCROLLBARMANAGER()
{
    SetTemplateName("GUISCROLLBAR");
}

RESOURCEMASTER* GUISCROLLBARMANAGER::NewMaster(const char* name)
{
    return new GUISCROLLBARMASTER(this, name);
}

const char* GUISCROLLBARMANAGER::GetResourceTypeCode()
{
    return "GBAR";
}

int GUISCROLLBARMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_GUISCROLLBARMASTERId;
}

KORVAN_CMD_DEFINE_ABSTRACT(GUISCROLLBAR, GUICLICKABLE)

CMDINFO GUISCROLLBAR::_CMD_GUISCROLLBAR[] = {
    CmdRow("StepDown", 0, 0,
           static_cast<SRESULT (GUISCROLLBAR::*)(const CALLBACKARGUMENT&)>(&GUISCROLLBAR::StepDown)),
    CmdRow("StepUp", 0, 0,
           static_cast<SRESULT (GUISCROLLBAR::*)(const CALLBACKARGUMENT&)>(&GUISCROLLBAR::StepUp)),
    KORVAN_CMD_END_ROW,
};
// Range is kept by the bar itself, so a script can change it for one bar without touching the
// template.
ATTINFO GUISCROLLBAR::_ATT_GUISCROLLBAR[] = {
    AttRow<ATTTYPE_FLOAT>("Value", &GUISCROLLBAR::GetValue, &GUISCROLLBAR::SetValue),
    AttRow<ATTTYPE_V2>("Range", &GUISCROLLBAR::GetRange, &GUISCROLLBAR::SetRange),
    AttRow<ATTTYPE_TEXTURE>("Background", &GUISCROLLBAR::GetBackground, &GUISCROLLBAR::SetBackground),
    KORVAN_ATT_END_ROW,
};

GUICONTROL* GUISCROLLBAR::Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
{
    return new GUISCROLLBAR(master, parent, layer);
}

GUISCROLLBARMASTER* GUISCROLLBAR::Master() const
{
    return dynamic_cast<GUISCROLLBARMASTER*>(m_master);
}

// The slot indexes the array directly and is not checked: pass a part's constant, or that constant
// plus 4 for its roll-over picture. Null means the slot has no decal.
DECALRESOURCE* GUISCROLLBAR::GetDecal(int slot) const
{
    return g_resources ? dynamic_cast<DECALRESOURCE*>(g_resources->GetResource(m_decals[slot])) : nullptr;
}

void GUISCROLLBAR::Init()
{
    GUICLICKABLE::Init();
    GUISCROLLBARMASTER* master = Master();
    if (!master)
        return;
    using M = GUISCROLLBARMASTER;
    InitResourcesDecal(m_decals[DECAL_MINARROW], master->GetTexture(M::MINARROW), true, nullptr);
    InitResourcesDecal(m_decals[DECAL_MAXARROW], master->GetTexture(M::MAXARROW), true, nullptr);
    InitResourcesDecal(m_decals[DECAL_SCROLLER], master->GetTexture(M::SCROLLER), true, nullptr);
    InitResourcesDecal(m_decals[DECAL_BACKGROUND], master->GetTexture(M::BACKGROUND), true, nullptr);
    // Roll-over decals sit exactly four slots after their normal ones; GetDecal's callers,
    // UpdateResources and ShowRollover rely on that distance. They are created with false where
    // the normal ones get true, since they wait for the mouse.
    InitResourcesDecal(m_decals[DECAL_MINARROW + 4], master->GetTexture(M::ROLLMINARROW), false, nullptr);
    InitResourcesDecal(m_decals[DECAL_MAXARROW + 4], master->GetTexture(M::ROLLMAXARROW), false, nullptr);
    InitResourcesDecal(m_decals[DECAL_SCROLLER + 4], master->GetTexture(M::ROLLSCROLLER), false, nullptr);
    InitResourcesDecal(m_decals[DECAL_BACKGROUND + 4], master->GetTexture(M::ROLLBACKGROUND), false, nullptr);
    // Comes last because it goes through SetValue to UpdateResources, which needs the decals to
    // exist. It also brings the starting value into the template's range.
    SetRange(master->GetRange());
}

void GUISCROLLBAR::Destroy()
{
    if (IsBeingDestroyed())
        return;
    for (SAFEID& id : m_decals)
    {
        if (DECALRESOURCE* decal =
                g_resources ? dynamic_cast<DECALRESOURCE*>(g_resources->GetResource(id)) : nullptr)
            decal->Release();
        // Forgetting the id at once keeps a later lookup from reaching a decal that was given
        // back.
        id = SAFEID::NOTVALID;
    }
    GUICLICKABLE::Destroy();
}

// Works in coordinates relative to the control's centre, so the left edge is at -w / 2. The part
// sizes come from the height, which keeps their shape when the bar gets longer. It only fills
// members and places nothing, so hit tests can call it freely; without a template the old measures
// stay.
void GUISCROLLBAR::Layout()
{
    GUISCROLLBARMASTER* master = Master();
    if (!master)
        return;
    const VECTOR2& area = master->GetCtrlSize();
    const float w = area.x;
    const float h = area.y;
    m_minArrowSize = VECTOR2(0.75f * master->GetMinArrowScale().x * h, master->GetMinArrowScale().y * h);
    m_maxArrowSize = VECTOR2(0.75f * master->GetMaxArrowScale().x * h, master->GetMaxArrowScale().y * h);
    m_scrollerSize = VECTOR2(0.75f * master->GetScrollerScale().x * h, master->GetScrollerScale().y * h);
    // Puts the arrow flush with the left edge. For a bar 1 wide and 0.1 high with an arrow scale
    // of 1, the arrow is 0.075 wide and its centre lies at (0.075 - 1) / 2 = -0.4625.
    m_minArrowX = (m_minArrowSize.x - w) / 2;
    m_maxArrowX = (w - m_maxArrowSize.x) / 2;
    // The travel is where the scroller's centre may go, touching an arrow at either end. With a
    // scroller also 0.075 wide, it runs from -0.4625 + 0.075 = -0.3875 to 0.3875.
    m_travelLeft = m_minArrowX + (m_minArrowSize.x + m_scrollerSize.x) / 2;
    m_travelRight = m_maxArrowX - (m_maxArrowSize.x + m_scrollerSize.x) / 2;
    // An empty range or an empty travel keeps the scroller at the start of its travel.
    const float span = m_range.y - m_range.x;
    const float t = span != 0.0f && m_travelRight > m_travelLeft ? (m_value - m_range.x) / span : 0.0f;
    // In that bar a value of 25 in a range of 0 to 100 gives t = 0.25 and a centre at -0.3875 +
    // 0.25 * 0.775 = -0.19375.
    m_scrollerPos = VECTOR2(m_travelLeft + t * (m_travelRight - m_travelLeft), 0.0f);
}

void GUISCROLLBAR::UpdateResources()
{
    GUISCROLLBARMASTER* master = Master();
    if (!master)
        return;
    Layout();
    // The parts' positions follow from the control's size, so a change of size has to move them as
    // well.
    if (GetDirty() & (DIRTY_SIZE | DIRTY_ORIENTATION))
        MarkScreenPosDirty();
    const struct
    {
        int slot;
        VECTOR2 pos;
        VECTOR2 size;
        int z;
    } parts[] = {
        {DECAL_MINARROW, VECTOR2(m_minArrowX, 0.0f), m_minArrowSize, 2},
        {DECAL_MAXARROW, VECTOR2(m_maxArrowX, 0.0f), m_maxArrowSize, 2},
        {DECAL_SCROLLER, m_scrollerPos, m_scrollerSize, 2},
        {DECAL_BACKGROUND, VECTOR2(0.0f, 0.0f), master->GetCtrlSize(), 0},
    };
    for (const auto& part : parts)
    {
        // Both pictures of a part are placed even while one is inactive, so ShowRollover only has
        // to switch them.
        UpdateResourcesDecal(m_decals[part.slot], part.pos, part.size, 0.0f, 1.0f, part.z);
        // One step above its normal picture. The roll-over background thus gets 1, still below the
        // arrows and the scroller at 2, whose own roll-over pictures get 3.
        UpdateResourcesDecal(m_decals[part.slot + 4], part.pos, part.size, 0.0f, 1.0f, part.z + 1);
    }
    ClearDirty(DIRTY_PLACEMENT);
}

void GUISCROLLBAR::SetRange(const VECTOR2& range)
{
    m_range = range;
    // Setting the old value again pulls it into the new range and moves the scroller, which has to
    // shift even if the number stays the same.
    SetValue(m_value);
}

void GUISCROLLBAR::SetValue(float value)
{
    GUISCROLLBARMASTER* master = Master();
    // A value outside the range goes to the nearer end without rounding; only values inside it
    // reach the discrete branch.
    if (value < m_range.x)
        value = m_range.x;
    else if (value > m_range.y)
        value = m_range.y;
    else if (master && master->GetDiscrete() && master->GetChangeDelta() > 0.0f)
    {
        const float delta = master->GetChangeDelta();
        const float r = std::fmod(value - m_range.x, delta);
        // Rounds to the nearest multiple of the step counted from the minimum, with halves going
        // up. With a range of 0 to 10 and a step of 3, 4 leaves r = 1 and becomes 3, while 5
        // leaves r = 2 and becomes 6. The limit matters when the range is no whole number of
        // steps: with a step of 6, 9.5 would round to 12 and is held at 10.
        value = r < delta / 2 ? std::max(m_range.x, value - r) : std::min(m_range.y, value + delta - r);
    }
    m_value = value;
    MarkScreenPosDirty();
    UpdateResources();
}

void GUISCROLLBAR::SetBackground(const TEXTUREDESC& texture)
{
    if (&texture != &m_background)
        m_background = texture;
    // Only the normal background is replaced; the roll-over one in its own slot keeps the
    // template's texture.
    ReplaceDecal(m_decals[DECAL_BACKGROUND], m_background, m_corners);
}

void GUISCROLLBAR::StepDown()
{
    GUISCROLLBARMASTER* master = Master();
    // SetValue stops the step at the minimum. Without a template the step is 0 and the bar is just
    // placed again.
    SetValue(m_value - (master ? master->GetChangeDelta() : 0.0f));
}

void GUISCROLLBAR::StepUp()
{
    GUISCROLLBARMASTER* master = Master();
    SetValue(m_value + (master ? master->GetChangeDelta() : 0.0f));
}

SRESULT GUISCROLLBAR::StepDown(const CALLBACKARGUMENT&)
{
    StepDown();
    return BoolResult(true);
}

SRESULT GUISCROLLBAR::StepUp(const CALLBACKARGUMENT&)
{
    StepUp();
    return BoolResult(true);
}

// Takes a point relative to the control's centre and returns a normal slot, never a roll-over one.
// The arrows are tested before the scroller, so they win where parts overlap. Whatever hits none
// of the three counts as background, even a point outside the control.
int GUISCROLLBAR::CheckOverScrollbar(float x, float y)
{
    // The value or the template may have changed since the last placement, so the measures are
    // taken afresh.
    Layout();
    if (std::fabs(x - m_minArrowX) <= m_minArrowSize.x / 2 && std::fabs(y) <= m_minArrowSize.y / 2)
        return DECAL_MINARROW;
    if (std::fabs(x - m_maxArrowX) <= m_maxArrowSize.x / 2 && std::fabs(y) <= m_maxArrowSize.y / 2)
        return DECAL_MAXARROW;
    if (std::fabs(x - m_scrollerPos.x) <= m_scrollerSize.x / 2 && std::fabs(y) <= m_scrollerSize.y / 2)
        return DECAL_SCROLLER;
    return DECAL_BACKGROUND;
}

float GUISCROLLBAR::GetValueFromPos(float x)
{
    Layout();
    // No travel: the value stays at the minimum.
    if (m_travelRight <= m_travelLeft)
        return m_range.x;
    // The inverse of the scroller position in Layout: in the bar described there, x = -0.19375
    // gives 0.19375 * 100 / 0.775 = 25. A point over an arrow gives a value beyond the range,
    // which SetValue clamps.
    return m_range.x + (x - m_travelLeft) * (m_range.y - m_range.x) / (m_travelRight - m_travelLeft);
}

void GUISCROLLBAR::Click()
{
    if (!IsEnabled() || !IsVisible())
        return;
    if (CURSORMASTER* cursor = GetCursor())
    {
        // Layout measures from the control's centre, so the cursor's absolute position has to be
        // converted first.
        const VECTOR2 at = AbsToRelScreenPos(cursor->GetPosition());
        switch (CheckOverScrollbar(at.x, at.y))
        {
        case DECAL_MINARROW:
            StepDown();
            break;
        case DECAL_MAXARROW:
            StepUp();
            break;
        default:
            // A click on the track or on the scroller itself brings the scroller's centre to the
            // cursor, as far as the travel and the rounding allow.
            SetValue(GetValueFromPos(at.x));
            break;
        }
    }
    // The base click comes after the change, so whatever it triggers already finds the new value.
    // It also runs when there is no cursor.
    GUICLICKABLE::Click();
}

void GUISCROLLBAR::ShowRollover(int part, bool show)
{
    // A part without a roll-over picture keeps its normal one.
    DECALRESOURCE* rollover = GetDecal(part + 4);
    if (!rollover)
        return;
    // Exactly one of the two pictures is active after the swap, provided both exist.
    rollover->Activate(show);
    if (DECALRESOURCE* normal = GetDecal(part))
        normal->Activate(!show);
}

void GUISCROLLBAR::MouseOver()
{
    GUICLICKABLE::MouseOver();
    // The part from the previous call is restored before the new one is found; otherwise, going
    // from an arrow to the scroller would leave both highlighted. The background is left out
    // because it stays highlighted as long as the mouse is over the bar.
    if (m_hovered != DECAL_BACKGROUND)
        ShowRollover(m_hovered, false);
    if (CURSORMASTER* cursor = GetCursor())
    {
        const VECTOR2 at = AbsToRelScreenPos(cursor->GetPosition());
        // Without a cursor the last part is kept and highlighted again below.
        m_hovered = CheckOverScrollbar(at.x, at.y);
    }
    if (m_hovered != DECAL_BACKGROUND)
        ShowRollover(m_hovered, true);
    ShowRollover(DECAL_BACKGROUND, true);
}

void GUISCROLLBAR::MouseOut()
{
    GUICLICKABLE::MouseOut();
    // m_hovered keeps its part after the mouse has left; the next MouseOver switches that part off
    // once more, which changes nothing.
    if (m_hovered != DECAL_BACKGROUND)
        ShowRollover(m_hovered, false);
    ShowRollover(DECAL_BACKGROUND, false);
}

bool GUISCROLLBAR::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICLICKABLE::DoCloneAttributes(source))
        return false;
    GUISCROLLBAR* other = dynamic_cast<GUISCROLLBAR*>(source);
    // By now the base class has copied its share, so a source of another kind can still leave
    // changes behind.
    if (!other)
        return false;
    SetValue(other->GetValue());
    SetRange(other->GetRange());
    SetBackground(other->GetBackground());
    return true;
}
