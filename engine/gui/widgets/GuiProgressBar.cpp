// Progress bars: the control, its template and their manager.
#include "gui/widgets/GuiProgressBar.h"

#include <algorithm>
#include <cmath>

#include "foundation/Log.h"
#include "gui/GuiLayer.h"
#include "materials/Shader.h"
#include "models/Decal.h"
#include "resources/Resources.h"

// Turns a number into the width of a decal laid over a background decal. Init creates both decals
// from the template's textures and remembers the fill's rectangle in its texture. Script writes
// and steps end in SetValue, which clamps against the template's range, marks the placement dirty
// and calls UpdateResources. That method asks GetFill for the covered fraction and cuts the decal
// and its texture coordinates by it. The range, step and offsets stay in the template and are read
// afresh on use, so no copy of them has to be kept in step.
KORVAN_CMD_DEFINE_ABSTRACT(GUIPROGRESSBARMASTER, GUICONTROLMASTER)

CMDINFO GUIPROGRESSBARMASTER::_CMD_GUIPROGRESSBARMASTER[] = {KORVAN_CMD_END_ROW};
// A field added to this table also needs a line in DoCloneAttributes, or a cloned template would
// keep its own old value for it.
ATTINFO GUIPROGRESSBARMASTER::_ATT_GUIPROGRESSBARMASTER[] = {
    AttRow<ATTTYPE_TEXTURE>("ProgressTexture", &GUIPROGRESSBARMASTER::GetProgressTexture,
                            &GUIPROGRESSBARMASTER::SetProgressTexture),
    AttRow<ATTTYPE_TEXTURE>("BackgroundTexture", &GUIPROGRESSBARMASTER::GetBackgroundTexture,
                            &GUIPROGRESSBARMASTER::SetBackgroundTexture),
    AttRow<ATTTYPE_V2>("Range", &GUIPROGRESSBARMASTER::GetRange, &GUIPROGRESSBARMASTER::SetRange),
    AttRow<ATTTYPE_FLOAT>("Increment", &GUIPROGRESSBARMASTER::GetIncrement,
                          &GUIPROGRESSBARMASTER::SetIncrement),
    AttRow<ATTTYPE_V2>("Pos", &GUIPROGRESSBARMASTER::GetPos, &GUIPROGRESSBARMASTER::SetPos),
    AttRow<ATTTYPE_FLOAT>("BarStartOffset", &GUIPROGRESSBARMASTER::GetBarStartOffset,
                          &GUIPROGRESSBARMASTER::SetBarStartOffset),
    AttRow<ATTTYPE_FLOAT>("BarEndOffset", &GUIPROGRESSBARMASTER::GetBarEndOffset,
                          &GUIPROGRESSBARMASTER::SetBarEndOffset),
    KORVAN_ATT_END_ROW,
};

void GUIPROGRESSBARMASTER::SetProgressTexture(const TEXTUREDESC& texture)
{
    // Assigning the field to itself is skipped, which covers a caller that hands back the
    // reference from GetProgressTexture.
    if (&texture != &m_progressTexture)
        m_progressTexture = texture;
}

void GUIPROGRESSBARMASTER::SetBackgroundTexture(const TEXTUREDESC& texture)
{
    if (&texture != &m_backgroundTexture)
        m_backgroundTexture = texture;
}

// Copies through the virtual setters, so a subclass that overrides one still sees the value
// arrive. When the cast fails the base class has already done its part, so false does not mean
// that nothing was changed.
bool GUIPROGRESSBARMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICONTROLMASTER::DoCloneAttributes(source))
        return false;
    GUIPROGRESSBARMASTER* other = dynamic_cast<GUIPROGRESSBARMASTER*>(source);
    if (!other)
        return false;
    SetProgressTexture(other->GetProgressTexture());
    SetBackgroundTexture(other->GetBackgroundTexture());
    SetRange(other->GetRange());
    SetIncrement(other->GetIncrement());
    SetPos(other->GetPos());
    SetBarStartOffset(other->GetBarStartOffset());
    SetBarEndOffset(other->GetBarEndOffset());
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(GUIPROGRESSBAR)

GUIPROGRESSBARMANAGER::GUIPROGRESSBARMANAGER()
{
    SetTemplateName("GUIPROGRESSBAR");
}

RESOURCEMASTER* GUIPROGRESSBARMANAGER::NewMaster(const char* name)
{
    return new GUIPROGRESSBARMASTER(this, name);
}

const char* GUIPROGRESSBARMANAGER::GetResourceTypeCode()
{
    return "GPGB";
}

int GUIPROGRESSBARMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_GUIPROGRESSBARMASTERId;
}

KORVAN_CMD_DEFINE_ABSTRACT(GUIPROGRESSBAR, GUICONTROL)

CMDINFO GUIPROGRESSBAR::_CMD_GUIPROGRESSBAR[] = {
    CmdRow("Increment", 0, 0, &GUIPROGRESSBAR::Increment),
    CmdRow("IncrementByValue", 1, 1, &GUIPROGRESSBAR::IncrementByValue),
    KORVAN_CMD_END_ROW,
};
// Value is written through SetValue, so a script's number is clamped and placed just like a step.
ATTINFO GUIPROGRESSBAR::_ATT_GUIPROGRESSBAR[] = {
    AttRow<ATTTYPE_FLOAT>("Value", &GUIPROGRESSBAR::GetValue, &GUIPROGRESSBAR::SetValue),
    AttRow<ATTTYPE_TEXTURE>("Background", &GUIPROGRESSBAR::GetBackground, &GUIPROGRESSBAR::SetBackground),
    KORVAN_ATT_END_ROW,
};

GUICONTROL* GUIPROGRESSBAR::Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
{
    return new GUIPROGRESSBAR(master, parent, layer);
}

GUIPROGRESSBAR::GUIPROGRESSBAR(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
    : GUICONTROL(master, parent, layer)
{
    // UpdateResources refuses a value outside the range, so the bar has to start inside it: with a
    // range of 5 to 10 the default 0 would be refused.
    if (GUIPROGRESSBARMASTER* bar = Master())
        m_value = bar->GetRange().x;
}

GUIPROGRESSBARMASTER* GUIPROGRESSBAR::Master() const
{
    return dynamic_cast<GUIPROGRESSBARMASTER*>(m_master);
}

DECALRESOURCE* GUIPROGRESSBAR::GetFillDecal() const
{
    return DecalOf(m_fillId);
}

DECALRESOURCE* GUIPROGRESSBAR::GetBackgroundDecal() const
{
    return DecalOf(m_backgroundId);
}

void GUIPROGRESSBAR::Init()
{
    GUICONTROL::Init();
    GUIPROGRESSBARMASTER* master = Master();
    if (!master)
        return;
    InitResourcesDecal(m_backgroundId, master->GetBackgroundTexture(), true, nullptr);
    InitResourcesDecal(m_fillId, master->GetProgressTexture(), true, nullptr);
    DECALRESOURCE* fill = GetFillDecal();
    SHADERMASTER* shader = fill && g_resources
                               ? dynamic_cast<SHADERMASTER*>(g_resources->GetMaster(fill->GetShaderId()))
                               : nullptr;
    // Without a shader the rectangle keeps its default of 0 to 1 in both directions, and the fill
    // is cut from the whole texture.
    if (!shader)
        return;
    // The picture may be one frame among several in the texture, so the later cut has to stay
    // inside that frame's cell.
    const VECTOR4 cell = shader->GetTextureCoords(master->GetProgressTexture().m_frame);
    m_uv[0] = cell.x;
    m_uv[1] = cell.y;
    m_uv[2] = cell.z;
    m_uv[3] = cell.w;
}

void GUIPROGRESSBAR::Destroy()
{
    // A repeated call while the control is already going down must not release the decals again.
    if (IsBeingDestroyed())
        return;
    ReleaseDecal(m_fillId);
    ReleaseDecal(m_backgroundId);
    GUICONTROL::Destroy();
}

float GUIPROGRESSBAR::GetFill() const
{
    GUIPROGRESSBARMASTER* master = Master();
    if (!master)
        return 0.0f;
    const VECTOR2& range = master->GetRange();
    const float span = std::fabs(range.y - range.x);
    // An empty range has nothing left to reach: the bar is full.
    const float fraction = span > 0.0f ? std::fabs(m_value - range.x) / span : 1.0f;
    // The offsets reserve a share of the width at either end, and the value moves the edge between
    // them. With a range of 0 to 10, a value of 5 and offsets 0.1 and 0.2, this gives 0.5 * 0.7 +
    // 0.1 = 0.45; the minimum gives 0.1 and the maximum 0.8.
    const float fill = fraction * (1.0f - master->GetBarStartOffset() - master->GetBarEndOffset()) +
                       master->GetBarStartOffset();
    return std::clamp(fill, 0.0f, 1.0f);
}

void GUIPROGRESSBAR::UpdateResources()
{
    GUIPROGRESSBARMASTER* master = Master();
    if (!master)
        return;
    const VECTOR2& range = master->GetRange();
    if (m_value < range.x || m_value > range.y)
    {
        // Nothing placed; reported once for the marks, which go, or the bar would try again every frame.
        if (GetDirty() & DIRTY_PLACEMENT)
            LOG::e("Value for progress bar out of range");
        ClearDirty(DIRTY_PLACEMENT);
        return;
    }
    if (range.y < range.x)
        LOG::e("Bad range for progress bar");
    // The fill's centre is worked out from the control's size, so a new size also means a new
    // position.
    if (GetDirty() & (DIRTY_SIZE | DIRTY_ORIENTATION))
        MarkScreenPosDirty();
    const float fill = GetFill();
    const VECTOR2& size = master->GetCtrlSize();
    const VECTOR2& pos = master->GetPos();
    // Shrinking a decal about its centre would move both edges, so the centre shifts left by half
    // the lost width. With width 0.4 and fill 0.25 the fill is 0.1 wide and centred 0.15 left of
    // Pos, which leaves its left edge at 0.2 left of Pos, as for a full bar.
    UpdateResourcesDecal(m_fillId, VECTOR2(pos.x - size.x * (1.0f - fill) * 0.5f, pos.y),
                         VECTOR2(size.x * std::fabs(fill), size.y), 0.0f, 1.0f, 1);
    UpdateResourcesDecal(m_backgroundId, VECTOR2(0.0f, 0.0f), size, 0.0f, 1.0f, 0);
    // The right texture edge moves in by the same fraction as the decal, so the picture is not
    // squeezed: a cell from 0 to 0.5 at fill 0.25 ends at 0.5 - 0.75 * 0.5 = 0.125.
    if (DECALRESOURCE* decal = GetFillDecal())
        decal->SetTextureCoords(m_uv[0], m_uv[2], m_uv[1] - (1.0f - fill) * (m_uv[1] - m_uv[0]), m_uv[3]);
    ClearDirty(DIRTY_PLACEMENT);
}

void GUIPROGRESSBAR::SetValue(float value)
{
    GUIPROGRESSBARMASTER* master = Master();
    if (master)
    {
        const VECTOR2& range = master->GetRange();
        if (value > range.y)
            value = range.y;
        else if (value < range.x)
            value = range.x;
    }
    m_value = value;
    // The value decides both the centre and the width of the fill, so both marks are needed before
    // placing.
    MarkScreenPosDirty();
    MarkSizeDirty();
    UpdateResources();
}

void GUIPROGRESSBAR::SetBackground(const TEXTUREDESC& texture)
{
    // The background decal is the one replaced; the fill stays.
    if (&texture != &m_background)
        m_background = texture;
    ReplaceDecal(m_backgroundId, m_background, m_corners);
}

SRESULT GUIPROGRESSBAR::Increment(const CALLBACKARGUMENT&)
{
    GUIPROGRESSBARMASTER* master = Master();
    // SetValue does the clamping, so a step past the end stops there: 9.5 plus 1 in a range of 0
    // to 10 gives 10. Without a template the step is 0.
    SetValue(m_value + (master ? master->GetIncrement() : 0.0f));
    return BoolResult(true);
}

SRESULT GUIPROGRESSBAR::IncrementByValue(const CALLBACKARGUMENT& arguments)
{
    float step = 0.0f;
    // An argument that cannot be read counts as a step of 0; a negative one moves the bar back.
    if (!arguments.GetArgument(step, 1))
        step = 0.0f;
    SetValue(m_value + step);
    return BoolResult(true);
}

bool GUIPROGRESSBAR::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICONTROL::DoCloneAttributes(source))
        return false;
    GUIPROGRESSBAR* other = dynamic_cast<GUIPROGRESSBAR*>(source);
    if (!other)
        return false;
    SetValue(other->GetValue());
    SetBackground(other->GetBackground());
    return true;
}
