// The control base: placement, lazy absolute values, life cycle, commands and the decal placement helpers;
// the control template base.
#include "gui/GuiControl.h"

#include <cmath>
#include <cstring>

#include "actors/ActorArguments.h"
#include "app/Input.h"
#include "app/Kernel.h"
#include "gui/GuiClickable.h"
#include "gui/GuiGroup.h"
#include "gui/GuiInput.h"
#include "gui/GuiLayer.h"
#include "gui/gui.h"
#include "models/Decal.h"
#include "resources/Resources.h"
#include "text/TextResource.h"

// The words stand in the order of the TIMESPACE values, Game at 0 and Real at 1, so a new clock
// must be added at the same place in both.
const CMDENUMWORD TIMESPACESTRINGS[] = {"Game", "Real", ""};

// ---- the template base

KORVAN_CMD_DEFINE_ABSTRACT(GUICONTROLMASTER, RESOURCEMASTER)

CMDINFO GUICONTROLMASTER::_CMD_GUICONTROLMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO GUICONTROLMASTER::_ATT_GUICONTROLMASTER[] = {
    AttRow<ATTTYPE_V2>("CtrlSize", &GUICONTROLMASTER::GetCtrlSize, &GUICONTROLMASTER::SetCtrlSize),
    KORVAN_ATT_END_ROW,
};

GUICONTROLMASTER::GUICONTROLMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name)
{
}

// The base attributes are copied before the source's type is checked, so a source that is not a
// control template can leave those copied although the answer is false.
bool GUICONTROLMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    GUICONTROLMASTER* other = dynamic_cast<GUICONTROLMASTER*>(source);
    if (!other)
        return false;
    SetCtrlSize(other->GetCtrlSize());
    return true;
}

// ---- the control

KORVAN_CMD_DEFINE_ABSTRACT(GUICONTROL, CMDBASE)

CMDINFO GUICONTROL::_CMD_GUICONTROL[] = {
    CmdRow("Close", 0, 0, &GUICONTROL::Close),
    CmdRow("QueueBh2", 2, 2, &GUICONTROL::QueueBh2),
    CmdRow("ClearBh2Queue", 0, 0, &GUICONTROL::ClearBh2Queue),
    CmdRow("ForceMouseOver", 0, 0, &GUICONTROL::ForceMouseOver),
    CmdRow("ForceCursorOver", 0, 0, &GUICONTROL::ForceCursorOver),
    CmdRow("ForceActualization", 0, 0,
           static_cast<SRESULT (GUICONTROL::*)(const CALLBACKARGUMENT&)>(&GUICONTROL::ForceActualization)),
    CmdRow("GetMasterName", 0, 0, &GUICONTROL::GetMasterName),
    CmdRow("GetAbsScreenPos", 0, 0,
           static_cast<SRESULT (GUICONTROL::*)(const CALLBACKARGUMENT&)>(&GUICONTROL::GetAbsScreenPos)),
    CmdRow("AbsToRelScreenPos", 1, 1,
           static_cast<SRESULT (GUICONTROL::*)(const CALLBACKARGUMENT&)>(&GUICONTROL::AbsToRelScreenPos)),
    KORVAN_CMD_END_ROW,
};
// Each row goes through the control's setter, so a value written as an attribute sets the same
// dirty marks as one written from code.
ATTINFO GUICONTROL::_ATT_GUICONTROL[] = {
    AttEnumRow("TimeSpace", TIMESPACESTRINGS, &GUICONTROL::GetTimeSpace, &GUICONTROL::SetTimeSpace),
    AttRow<ATTTYPE_V2>("RelScreenPos", &GUICONTROL::GetRelScreenPos, &GUICONTROL::SetRelScreenPos),
    AttRow<ATTTYPE_V2>("RelSize", &GUICONTROL::GetRelSize, &GUICONTROL::SetRelSize),
    AttRow<ATTTYPE_INT>("RelZSort", &GUICONTROL::GetRelZSort, &GUICONTROL::SetRelZSort),
    AttRow<ATTTYPE_FLOAT>("RelOpacity", &GUICONTROL::GetRelOpacity, &GUICONTROL::SetRelOpacity),
    AttRow<ATTTYPE_FLOAT>("RelOrientation", &GUICONTROL::GetRelOrientation, &GUICONTROL::SetRelOrientation),
    AttRow<ATTTYPE_BOOL>("Visible", &GUICONTROL::GetVisible, &GUICONTROL::SetVisible),
    AttRow<ATTTYPE_BOOL>("Enabled", &GUICONTROL::GetEnabled, &GUICONTROL::SetEnabled),
    KORVAN_ATT_END_ROW,
};

namespace
{
constexpr float DEGREES_TO_RADIANS = 0.0174533f;

// The screen-coordinate rotation of an offset (y squeezed to the 4:3 picture first).
VECTOR2 RotatedOffset(VECTOR2 v, float degrees)
{
    // The picture is wider than it is high, so equal x and y fractions are different lengths on
    // screen. Turning the raw fractions would shear the shape; y is scaled to x's unit first and
    // scaled back after the turn.
    v.y *= 0.75f;
    const float c = std::cos(degrees * DEGREES_TO_RADIANS);
    const float s = std::sin(degrees * DEGREES_TO_RADIANS);
    // An offset of (0.3, 0) turned by 90 degrees has c = 0 and s = 1 and comes out as (0, 0.4):
    // the same length on screen, but a larger fraction of the smaller height.
    return VECTOR2(v.x * c - v.y * s, (v.y * c + v.x * s) * 1.33333f);
}

// The kernel's step of a time space.
float StepOf(int timeSpace)
{
    // Without a kernel the step is zero, so tweens get no time. Any value other than
    // TIMESPACE_GAME runs on the raw step.
    if (!g_kernel)
        return 0.0f;
    return timeSpace == TIMESPACE_GAME ? g_kernel->m_gameDt : g_kernel->m_rawDt;
}

VECTOR2 V2Argument(const CALLBACKARGUMENT& arguments, unsigned int i)
{
    VECTOR2 value(0.0f, 0.0f);
    // An argument that can't be read as a vector counts as zero, whatever the failed read left in
    // the variable.
    if (!arguments.GetArgument(value, i))
        value = VECTOR2(0.0f, 0.0f);
    return value;
}

SRESULT V2Result(const VECTOR2& value)
{
    SRESULT result;
    result.SetData(SRESULT::V2, result.m_pV2, &value);
    return result;
}
} // namespace

GUICONTROL* GUICONTROL::Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
{
    return new GUICONTROL(master, parent, layer);
}

// Only the pointers and the template handle are stored here. Init is a separate, virtual call that
// must follow before the GUI knows the control.
GUICONTROL::GUICONTROL(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
    : m_parent(parent), m_masterId(master), m_layer(layer)
{
    // The template is looked up once and kept as a plain pointer. A failed lookup is only logged
    // and the control still exists with a null m_master, so code that uses the template must test
    // it, as GetMasterName does.
    m_master = g_resources ? g_resources->GetMaster(master) : nullptr;
    if (!m_master)
        LOG::e("FATAL ERROR CREATING CONTROL!!");
}

GUICONTROL::~GUICONTROL() = default;

CMDBASE* GUICONTROL::GetCmdParent()
{
    if (m_parent)
        return m_parent;
    return g_gui;
}

CMDBASE* GUICONTROL::FindObjectInMyContext(const char*)
{
    return nullptr;
}

// Copies the control's own placement and switches through the virtual setters, so the marks are
// set and the drawables follow at the next step. Parent, layer, template and queued tweens are not
// copied, nor are the cached absolute values, which depend on this control's own parent.
bool GUICONTROL::DoCloneAttributes(CMDBASE* source)
{
    GUICONTROL* other = dynamic_cast<GUICONTROL*>(source);
    if (!other)
        return false;
    SetTimeSpace(other->GetTimeSpace());
    SetRelScreenPos(other->GetRelScreenPos());
    SetRelSize(other->GetRelSize());
    SetRelZSort(other->GetRelZSort());
    SetRelOpacity(other->GetRelOpacity());
    SetRelOrientation(other->GetRelOrientation());
    SetVisible(other->GetVisible());
    SetEnabled(other->GetEnabled());
    return true;
}

void GUICONTROL::SetRelScreenPos(const VECTOR2& position)
{
    m_relPos = position;
    MarkScreenPosDirty();
}

void GUICONTROL::SetRelSize(const VECTOR2& size)
{
    m_relSize = size;
    MarkSizeDirty();
}

void GUICONTROL::SetRelZSort(int zSort)
{
    m_relZSort = zSort;
    MarkZSortDirty();
}

void GUICONTROL::SetRelOpacity(float opacity)
{
    m_relOpacity = opacity;
    MarkOpacityDirty();
}

void GUICONTROL::SetRelOrientation(float degrees)
{
    m_relOrientation = degrees;
    MarkOrientationDirty();
}

void GUICONTROL::SetVisible(bool visible)
{
    m_state = visible ? (m_state | STATE_VISIBLE) : (m_state & ~STATE_VISIBLE);
    // Visibility also feeds the absolute opacity, which GetAbsOpacity makes 0 for a hidden
    // control. Without this mark the cached opacity would stay and the drawables would not be told
    // to fade out or come back.
    MarkOpacityDirty();
    MarkVisibleDirty();
}

void GUICONTROL::SetEnabled(bool enabled)
{
    m_state = enabled ? (m_state | STATE_ENABLED) : (m_state & ~STATE_ENABLED);
    MarkEnabledDirty();
}

void GUICONTROL::Init()
{
    if (g_gui)
        g_gui->RegisterControl(this);
}

// Only the first call detaches. A second one, for instance from a Close command on a control
// already on its way out, finds the flag set and does nothing.
void GUICONTROL::Destroy()
{
    if (MarkBeingDestroyed())
        DetachDestroyed();
}

bool GUICONTROL::MarkBeingDestroyed()
{
    if (m_beingDestroyed)
        return false;
    // The flag is set before any detaching starts, so a Destroy that comes back in through the
    // parent, the layer or a script ends at the test above.
    m_beingDestroyed = true;
    return true;
}

void GUICONTROL::DetachDestroyed()
{
    // A control with a parent leaves through it. One without a parent touches the layer only if it
    // is the base group the layer still holds; otherwise a group shown in its place meanwhile
    // would be taken down. The cast on the null picks the overload that takes a name.
    if (m_parent)
        m_parent->RemoveControl(this);
    else if (m_layer && m_layer->HoldsBaseGroup(dynamic_cast<GUIGROUP*>(this)))
        m_layer->DisplayGroup(static_cast<const char*>(nullptr));
    SetVisible(false);
    if (g_gui)
        g_gui->UnRegisterControl(this);
}

void GUICONTROL::Step()
{
    // Tweens run first because they write through the setters and so set marks; the update below
    // then places the drawables in the same step instead of one step late.
    Bh2_Step(StepOf(m_timeSpace));
    // Any mark counts here, including a stale cache that nobody has read yet, so an update can run
    // with no placement mark set.
    if (m_dirty != 0)
        UpdateResources();
}

void GUICONTROL::UpdateResources()
{
    ClearDirty(DIRTY_PLACEMENT);
}

void GUICONTROL::ForceActualization()
{
    // UpdateResources places only what is marked, so every mark is set first to make it place
    // everything, and to have the absolute values computed afresh from the parent.
    MarkAllDirty();
    UpdateResources();
}

// ---- absolute values

const VECTOR2& GUICONTROL::GetAbsSize()
{
    // The cache looks at this control's own mark only. A change in the parent is seen here only
    // once this control is marked too, so whatever changes a parent must also mark its children.
    // The other absolute getters follow the same rule.
    if (m_dirty & DIRTY_ABSSIZE)
    {
        m_dirty &= ~DIRTY_ABSSIZE;
        // The parent's RelToAbsSize reads its own absolute size, so the call climbs the chain as
        // far as the first cache that is still valid. A relative 0.5 in a parent of absolute size
        // 0.4 gives 0.2.
        m_absSize = m_parent ? m_parent->RelToAbsSize(m_relSize) : m_relSize;
    }
    return m_absSize;
}

float GUICONTROL::GetAbsOrientation()
{
    if (m_dirty & DIRTY_ABSORIENTATION)
    {
        m_dirty &= ~DIRTY_ABSORIENTATION;
        // Angles add up along the chain and are not wrapped: 20 degrees under a parent at 350
        // gives 370.
        m_absOrientation = m_parent ? m_parent->RelToAbsOrientation(m_relOrientation) : m_relOrientation;
    }
    return m_absOrientation;
}

int GUICONTROL::GetAbsZSort()
{
    if (m_dirty & DIRTY_ABSZSORT)
    {
        m_dirty &= ~DIRTY_ABSZSORT;
        m_absZSort = m_parent ? m_parent->RelToAbsZSort(m_relZSort) : m_relZSort;
    }
    return m_absZSort;
}

float GUICONTROL::GetAbsOpacity()
{
    if (m_dirty & DIRTY_ABSOPACITY)
    {
        m_dirty &= ~DIRTY_ABSOPACITY;
        // Opacities multiply down the chain, 0.5 under 0.5 giving 0.25, so the 0 of a hidden
        // parent also makes its children fully transparent while their own Visible switch stays as
        // it was.
        if (!GetVisible())
            m_absOpacity = 0.0f;
        else
            m_absOpacity = m_parent ? m_parent->RelToAbsOpacity(m_relOpacity) : m_relOpacity;
    }
    return m_absOpacity;
}

const VECTOR2& GUICONTROL::GetAbsScreenPos()
{
    if (m_dirty & DIRTY_ABSPOS)
    {
        m_dirty &= ~DIRTY_ABSPOS;
        m_absPos = m_parent ? m_parent->RelToAbsScreenPos(m_relPos) : m_relPos;
    }
    return m_absPos;
}

bool GUICONTROL::IsVisible()
{
    if (m_dirty & DIRTY_VISIBLE)
    {
        m_dirty &= ~DIRTY_VISIBLE;
        // GetVisible is the control's own switch, this is the effective answer: a control switched
        // on inside a hidden parent is not visible. IsEnabled combines the Enabled switches in the
        // same way.
        m_effectiveVisible = GetVisible() && (!m_parent || m_parent->IsVisible());
    }
    return m_effectiveVisible;
}

bool GUICONTROL::IsEnabled()
{
    if (m_dirty & DIRTY_ENABLED)
    {
        m_dirty &= ~DIRTY_ENABLED;
        m_effectiveEnabled = GetEnabled() && (!m_parent || m_parent->IsEnabled());
    }
    return m_effectiveEnabled;
}

VECTOR2 GUICONTROL::RelToAbsScreenPos(const VECTOR2& relative)
{
    const VECTOR2 size = GetAbsSize();
    const float degrees = GetAbsOrientation();
    // The offset is scaled to absolute size before it is turned, and the centre is added last.
    // AbsToRelScreenPos undoes these steps in the reverse order, so a change in one must be
    // mirrored in the other.
    VECTOR2 v = relative * size;
    if (degrees != 0.0f)
        v = RotatedOffset(v, degrees);
    return v + GetAbsScreenPos();
}

VECTOR2 GUICONTROL::AbsToRelScreenPos(const VECTOR2& absolute)
{
    const VECTOR2 centre = GetAbsScreenPos();
    const VECTOR2 size = GetAbsSize();
    const float degrees = GetAbsOrientation();
    // With centre (0.5, 0.5), size (0.4, 0.2) and no rotation, the point (0.6, 0.55) is offset by
    // (0.1, 0.05) and comes out as (0.25, 0.25). The edges of the control lie at -0.5 and 0.5.
    VECTOR2 v(absolute.x - centre.x, absolute.y - centre.y);
    if (degrees != 0.0f)
        v = RotatedOffset(v, -degrees);
    // A zero size has no inside to measure in: that component of the offset is left as it is.
    return VECTOR2(size.x != 0.0f ? v.x / size.x : v.x, size.y != 0.0f ? v.y / size.y : v.y);
}

// ---- pointer

void GUICONTROL::ForceMouseOver()
{
    GUICLICKABLE* clickable = dynamic_cast<GUICLICKABLE*>(this);
    // A clickable that can't be clicked at the moment falls through to the plain pointer move
    // below, which goes to the control's absolute centre.
    if (clickable && clickable->CanBeClick())
    {
        if (g_guiInput)
            g_guiInput->ForceCursorOnClickable(clickable);
        return;
    }
    if (g_input)
        g_input->SetMousePos(GetAbsScreenPos());
}

// Unlike ForceMouseOver, this doesn't ask CanBeClick and never moves the mouse itself. True says
// that the control is clickable, not that a cursor was moved, since g_guiInput may be null.
bool GUICONTROL::ForceCursorOver()
{
    GUICLICKABLE* clickable = dynamic_cast<GUICLICKABLE*>(this);
    if (!clickable)
    {
        LOG::w("can't force a cursor over a control not clickable");
        return false;
    }
    if (g_guiInput)
        g_guiInput->ForceCursorOnClickable(clickable);
    return true;
}

// ---- commands

SRESULT GUICONTROL::Close(const CALLBACKARGUMENT&)
{
    Destroy();
    return BoolResult(true);
}

SRESULT GUICONTROL::GetMasterName(const CALLBACKARGUMENT&)
{
    if (!m_master)
        return BoolResult(false);
    SRESULT result;
    const char* name = m_master->GetName().S();
    // The length includes the closing zero, so a name of three letters is passed with a size of 4.
    result.SetData(SRESULT::STRING, result.m_pString, name, std::strlen(name) + 1);
    return result;
}

SRESULT GUICONTROL::QueueBh2(const CALLBACKARGUMENT& arguments)
{
    // QueueBehavior2's outcome is judged by the queue's length, so the count has to be taken
    // before the call. Arguments are read from 1, after the command's name.
    const int before = GetBehavior2Count();
    QueueBehavior2(TextArgument(arguments, 1), TextArgument(arguments, 2));
    // False when no tween was made of the kind and parameters.
    return BoolResult(GetBehavior2Count() > before);
}

SRESULT GUICONTROL::ClearBh2Queue(const CALLBACKARGUMENT&)
{
    ClearBehavior2();
    return BoolResult(true);
}

SRESULT GUICONTROL::ForceMouseOver(const CALLBACKARGUMENT&)
{
    ForceMouseOver();
    return BoolResult(true);
}

SRESULT GUICONTROL::ForceCursorOver(const CALLBACKARGUMENT&)
{
    return BoolResult(ForceCursorOver());
}

SRESULT GUICONTROL::GetAbsScreenPos(const CALLBACKARGUMENT&)
{
    return V2Result(GetAbsScreenPos());
}

SRESULT GUICONTROL::AbsToRelScreenPos(const CALLBACKARGUMENT& arguments)
{
    return V2Result(AbsToRelScreenPos(V2Argument(arguments, 1)));
}

SRESULT GUICONTROL::ForceActualization(const CALLBACKARGUMENT&)
{
    ForceActualization();
    return BoolResult(true);
}

// ---- drawables

DECALRESOURCE* GUICONTROL::DecalOf(const SAFEID& id)
{
    // The handle is resolved anew at each call and no pointer is kept, so a handle that no longer
    // resolves, or that names another kind of resource, gives null.
    return g_resources ? dynamic_cast<DECALRESOURCE*>(g_resources->GetResource(id)) : nullptr;
}

void GUICONTROL::ReleaseDecal(SAFEID& id)
{
    if (DECALRESOURCE* decal = DecalOf(id))
        decal->Release();
    // The handle is cleared even when it named no decal, so a second release of the same slot does
    // nothing.
    id = SAFEID::NOTVALID;
}

void GUICONTROL::ReplaceDecal(SAFEID& slot, const TEXTUREDESC& texture, const VECTOR3 corners[4])
{
    // The old decal goes first, so each early return below leaves the slot empty rather than still
    // showing the previous picture.
    ReleaseDecal(slot);
    if (texture == TEXTUREDESC::DEFAULT || !g_DECALManager)
        return;
    DECALRESOURCE* decal = dynamic_cast<DECALRESOURCE*>(g_DECALManager->GetResource(texture.m_name.S()));
    if (!decal)
        return;
    // The slot must be filled before the update at the end, because an UpdateResources override
    // finds its decals through their handles.
    slot = decal->GetSafeId();
    decal->SetOverrideRenderPasses(m_layer ? m_layer->GetRenderPassFlag() : 0);
    decal->Activate(true);
    decal->SetVerticesCoords(corners[0], corners[1], corners[2], corners[3]);
    decal->SetSpecificValue(texture.m_frame);
    // The new copy has not been placed yet, and UpdateResourcesDecal acts only on marks that are
    // set. Without marking everything, it would miss whatever had not changed since the last step.
    MarkAllDirty();
    UpdateResources();
}

// When the texture has no name or gives no decal, `out` is left as it was. A decal it already held
// is not given back here, so a caller that reuses a handle has to release it first.
void GUICONTROL::InitResourcesDecal(SAFEID& out, const TEXTUREDESC& texture, bool activate, VECTOR3* corners)
{
    if (texture.m_name.S()[0] != 0 && g_DECALManager)
    {
        DECALRESOURCE* decal = dynamic_cast<DECALRESOURCE*>(g_DECALManager->GetResource(texture.m_name.S()));
        if (decal)
        {
            out = decal->GetSafeId();
            decal->SetOverrideRenderPasses(m_layer ? m_layer->GetRenderPassFlag() : 0);
            decal->SetSpecificValue(texture.m_frame);
            decal->Activate(activate);
        }
    }
    // The corners are filled in even when no decal was made. They form a quad of side 1 around the
    // origin, so the scale set later is the full width and height.
    if (corners)
    {
        corners[0] = VECTOR3(0.5f, 0.5f, 0.0f);
        corners[1] = VECTOR3(0.5f, -0.5f, 0.0f);
        corners[2] = VECTOR3(-0.5f, 0.5f, 0.0f);
        corners[3] = VECTOR3(-0.5f, -0.5f, 0.0f);
    }
}

// Keeps the texture's name and frame in `stored` before making the decal. Passing the stored
// texture itself as `texture` is allowed; the address test then skips the name's copy onto itself.
void GUICONTROL::InitResourcesDecal(SAFEID& out, TEXTUREDESC& stored, const TEXTUREDESC& texture,
                                    bool activate, VECTOR3* corners)
{
    if (&stored != &texture && stored.m_name.S() != texture.m_name.S())
        stored.m_name = texture.m_name;
    stored.m_frame = texture.m_frame;
    InitResourcesDecal(out, texture, activate, corners);
}

void GUICONTROL::UpdateResourcesDecal(const SAFEID& decalId, const VECTOR2& relPos, const VECTOR2& relSize,
                                      float relOrientation, float relOpacity, int relZSort)
{
    DECALRESOURCE* decal = DecalOf(decalId);
    if (!decal)
        return;
    // The marks are only read here, so a widget can call this for each of its drawables and clear
    // them afterwards. The RelToAbs calls do clear bits of m_dirty, but only those of the absolute
    // caches, which are separate from the placement marks tested here.
    if (m_dirty & DIRTY_SIZE)
    {
        const VECTOR2 size = RelToAbsSize(relSize);
        decal->SetScale(size.x, size.y, 1.0f);
    }
    // Turning the control swings a drawable that lies off its centre around that centre, so an
    // orientation mark moves the position too.
    if (m_dirty & (DIRTY_POS | DIRTY_ORIENTATION))
        decal->SetScreenPos(RelToAbsScreenPos(relPos));
    if (m_dirty & DIRTY_ZSORT)
        decal->SetZSort(RelToAbsZSort(relZSort));
    if (m_dirty & DIRTY_OPACITY)
        decal->SetOpacity(RelToAbsOpacity(relOpacity));
    if (m_dirty & DIRTY_ORIENTATION)
        decal->SetAng(RelToAbsOrientation(relOrientation), 0.0f, 0.0f);
}

void GUICONTROL::UpdateResourcesText(const SAFEID& textId, const VECTOR2& relCharSize, const VECTOR2& relPos,
                                     const VECTOR2& relBoxSize, float relOrientation, float relOpacity,
                                     int relZSort)
{
    TEXTRESOURCE* text =
        g_resources ? dynamic_cast<TEXTRESOURCE*>(g_resources->GetResource(textId)) : nullptr;
    if (!text)
        return;
    if (m_dirty & DIRTY_SIZE)
    {
        const VECTOR2 size = RelToAbsSize(relCharSize);
        text->SetScale(size.x, size.y, 1.0f);
        const VECTOR2 box = RelToAbsSize(relBoxSize);
        // The box is set only when the text isn't wrapping yet or a side has changed, so a size
        // mark that leaves the box as it was does not set it again.
        if (!text->IsWrapping() || text->GetBoxSize().x != box.x || text->GetBoxSize().y != box.y)
            text->SetBoxSize(box);
    }
    if (m_dirty & DIRTY_POS)
        text->SetScreenPosition(RelToAbsScreenPos(relPos));
    // Z-sorts add up: a text at 2 in a control whose absolute z-sort is 10 is drawn at 12.
    if (m_dirty & DIRTY_ZSORT)
        text->SetZSort(RelToAbsZSort(relZSort));
    if (m_dirty & DIRTY_OPACITY)
        text->SetOpacity(RelToAbsOpacity(relOpacity));
    if (m_dirty & DIRTY_ORIENTATION)
        text->SetAng(RelToAbsOrientation(relOrientation), 0.0f, 0.0f);
}
