// Cursors: the clickable lists, focus, the pointer decal, device ownership and stick movement.
#include "gui/Cursor.h"

#include <algorithm>
#include <cmath>

#include "app/Input.h"
#include "app/Kernel.h"
#include "gui/GuiClickable.h"
#include "gui/GuiGroup.h"
#include "gui/GuiInput.h"
#include "gui/GuiLayer.h"
#include "gui/gui.h"
#include "models/Decal.h"
#include "render/Renderer.h"
#include "resources/Resources.h"

// Keeps for each cursor the clickables of the GUI input layer that name it, gives them focus as
// the pointer passes, draws the pointer decal and shares the input devices out between cursors.
// Lists are rebuilt lazily: invalidating marks a cursor dirty and raises the manager's pending
// count, and the next focus check or list query on a dirty cursor refreshes them through the
// manager. A refresh also decides whether a cursor is enabled, by whether its list has entries.
// Enabling creates the decal and claims devices; disabling undoes both. Stick movement leaves as a
// pointer notification, while SetPos takes positions in.
const CMDENUMWORD CURSORBEHAVIORSTRINGS[] = {"MENU", "GAME", ""};

KORVAN_CMD_DEFINE_ABSTRACT(CURSORMASTER, RESOURCEMASTER)

CMDINFO CURSORMASTER::_CMD_CURSORMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO CURSORMASTER::_ATT_CURSORMASTER[] = {
    AttRow<ATTTYPE_INT>("InputDevices", &CURSORMASTER::GetInputDevices, &CURSORMASTER::SetInputDevices),
    AttRow<ATTTYPE_FLOAT>("Vel", &CURSORMASTER::GetVel, &CURSORMASTER::SetVel),
    AttEnumRow("Behavior", CURSORBEHAVIORSTRINGS, &CURSORMASTER::GetBehavior, &CURSORMASTER::SetBehavior),
    AttRow<ATTTYPE_TEXTURE>("Texture", &CURSORMASTER::GetTexture, &CURSORMASTER::SetTexture),
    AttRow<ATTTYPE_V2>("Size", &CURSORMASTER::GetSize, &CURSORMASTER::SetSize),
    AttRow<ATTTYPE_FLOAT>("Opacity", &CURSORMASTER::GetOpacity, &CURSORMASTER::SetOpacity),
    AttRow<ATTTYPE_FLOAT>("Orientation", &CURSORMASTER::GetOrientation, &CURSORMASTER::SetOrientation),
    AttRow<ATTTYPE_V2>("Offset", &CURSORMASTER::GetOffset, &CURSORMASTER::SetOffset),
    AttRow<ATTTYPE_BOOL>("Cycle", &CURSORMASTER::GetCycle, &CURSORMASTER::SetCycle),
    KORVAN_ATT_END_ROW,
};

KORVAN_RESOURCEMANAGER_DEFINE(CURSOR)

namespace
{
// Without a g_guiInput nothing blocks. While it blocks, callers skip the focus check but still
// store and draw the position.
bool RouterBlocks()
{
    return g_guiInput && g_guiInput->IsBlocked();
}

VECTOR2 ToGui(VECTOR2 p)
{
    if (g_guiInput)
        g_guiInput->LayerToGuiCoords(&p.x, &p.y);
    return p;
}
} // namespace

CURSORMASTER::CURSORMASTER(RESOURCEMANAGER* manager, const char* name) : RESOURCEMASTER(manager, name) {}

// The decal is held by id and looked up on each use, so callers must expect null, for instance
// before MakeDecal or after ReleaseDecal.
DECALRESOURCE* CURSORMASTER::GetDecal() const
{
    return g_resources ? dynamic_cast<DECALRESOURCE*>(g_resources->GetResource(m_decal)) : nullptr;
}

CURSORMASTER::~CURSORMASTER()
{
    ReleaseDecal();
}

// Values go through the setters rather than straight into the fields, so an enabled cursor also
// swaps its devices and rebuilds its decal while it is being cloned into.
bool CURSORMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    CURSORMASTER* other = dynamic_cast<CURSORMASTER*>(source);
    if (!other)
        return false;
    SetInputDevices(other->GetInputDevices());
    SetVel(other->GetVel());
    SetBehavior(other->GetBehavior());
    SetTexture(other->GetTexture());
    SetSize(other->GetSize());
    SetOpacity(other->GetOpacity());
    SetOrientation(other->GetOrientation());
    SetOffset(other->GetOffset());
    SetCycle(other->GetCycle());
    return true;
}

void CURSORMASTER::Step()
{
    // A speed of zero or less turns stick movement off for this cursor.
    if (m_vel > 0.0f && m_enabled)
        UpdatePointerAnalogMovement();
}

void CURSORMASTER::SetInputDevices(int mask)
{
    CURSORMANAGER* manager = static_cast<CURSORMANAGER*>(GetManager());
    // Must run before the mask changes: ReleaseInputDevice walks the current mask, so devices
    // dropped by the new one would otherwise stay owned by this cursor.
    if (m_enabled && manager)
        manager->ReleaseInputDevice(this);
    // Keeps bits 0 to 8, one per device; a mask of 1023 is stored as 511.
    m_inputDevices = mask & 511;
    if (m_enabled && manager)
        manager->AcquireInputDevice(this);
}

void CURSORMASTER::SetTexture(const TEXTUREDESC& texture)
{
    // The caller may pass this cursor's own m_texture to have the decal rebuilt.
    if (&texture != &m_texture)
        m_texture = texture;
    // A disabled cursor just remembers the texture; EnableCursor makes the decal from it later.
    if (!m_enabled)
        return;
    ReleaseDecal();
    if (m_texture.m_name.S()[0] != 0)
    {
        MakeDecal();
        PlaceDecal(false);
    }
}

void CURSORMASTER::SetSize(const VECTOR2& size)
{
    m_size = size;
    if (DECALRESOURCE* decal = GetDecal())
        decal->SetScale(size.x, size.y, 1.0f);
}

void CURSORMASTER::SetOpacity(float opacity)
{
    m_opacity = opacity;
    if (DECALRESOURCE* decal = GetDecal())
        decal->SetOpacity(opacity);
}

void CURSORMASTER::SetOrientation(float degrees)
{
    m_orientation = degrees;
    if (DECALRESOURCE* decal = GetDecal())
        decal->SetAng(degrees, 0.0f, 0.0f);
}

void CURSORMASTER::SetOffset(const VECTOR2& offset)
{
    m_offset = offset;
    // The offset shifts the drawn decal, not the tested point: focus is checked at m_position
    // alone.
    if (!RouterBlocks())
        CheckFocus(m_position, m_behavior != CURSORBEHAVIOR_MENU);
    PlaceDecal(true);
}

void CURSORMASTER::MakeDecal()
{
    // An existing decal is kept, so the call can be repeated; a changed texture needs ReleaseDecal
    // first, as SetTexture does.
    if (GetDecal() || m_texture.m_name.S()[0] == 0 || !g_DECALManager)
        return;
    DECALRESOURCE* decal = dynamic_cast<DECALRESOURCE*>(g_DECALManager->GetResource(m_texture.m_name.S()));
    if (!decal)
        return;
    m_decal = decal->GetSafeId();
    decal->SetSpecificValue(m_texture.m_frame);
    decal->SetScale(m_size.x, m_size.y, 1.0f);
    decal->SetZSort(255);
    decal->SetOpacity(m_opacity);
    decal->SetAng(m_orientation, 0.0f, 0.0f);
    decal->Activate(true);
    decal->SetScreenPos(ToGui(m_position));
}

void CURSORMASTER::ReleaseDecal()
{
    if (DECALRESOURCE* decal = GetDecal())
        decal->Release();
    m_decal = SAFEID::NOTVALID;
}

void CURSORMASTER::PlaceDecal(bool withOffset)
{
    DECALRESOURCE* decal = GetDecal();
    if (!decal)
        return;
    VECTOR2 at = ToGui(m_position);
    // Added after the conversion, so the offset is in GUI units and is not itself converted.
    if (withOffset)
        at += m_offset;
    decal->SetScreenPos(at);
}

void CURSORMASTER::InvalidateClickablesList()
{
    // The change from clean to dirty is what counts, so repeated calls add one per cursor.
    // RefreshClickablesList takes that one away again.
    if (!m_listDirty)
        if (CURSORMANAGER* manager = static_cast<CURSORMANAGER*>(GetManager()))
            manager->CountPendingRefresh(1);
    m_listDirty = true;
}

// Children are added before their group, in slot order. CheckFocus walks the list from the front,
// so a button gets its chance at the pointer before the group that holds it. The argument must not
// be null; slots that hold no clickable are skipped.
void CURSORMASTER::AddClickables(GUICLICKABLE* clickable)
{
    if (GUIGROUP* group = dynamic_cast<GUIGROUP*>(clickable))
        for (int slot = 0; slot < group->GetNumControls(); ++slot)
            if (GUICLICKABLE* child = dynamic_cast<GUICLICKABLE*>(group->GetChild(slot)))
                AddClickables(child);
    if (clickable->GetCursor() == this && clickable->TakesInput() && !clickable->IsBeingDestroyed())
        m_clickables.push_back(clickable);
}

void CURSORMASTER::RefreshClickablesList()
{
    if (!m_listDirty)
        return;
    // Cleared before anything else so that a nested refresh, reached through a focus callback,
    // returns at once instead of rebuilding again and lowering the count twice.
    m_listDirty = false;
    if (CURSORMANAGER* manager = static_cast<CURSORMANAGER*>(GetManager()))
        manager->CountPendingRefresh(-1);
    // A MouseOut run below may refresh the lists again: the walk keeps its own copy.
    const std::vector<GUICLICKABLE*> oldList = m_clickables;
    LOG::d("%s> %s", "RefreshClickablesList", GetName().S());
    m_clickables.clear();
    GUILAYER* input = g_gui ? g_gui->GetInputLayer() : nullptr;
    if (GUIGROUP* base = input ? input->GetBaseGuiGroup() : nullptr)
        AddClickables(base);
    for (GUICLICKABLE* old : oldList)
    {
        // An entry dropped through ForgetClickable during this walk is no longer in m_focused, so
        // it is skipped here before its pointer is used.
        if (!m_focused.count(old))
            continue;
        if (std::find(m_clickables.begin(), m_clickables.end(), old) != m_clickables.end())
            continue;
        // Erased before the callback, so code run by SetHasFocus already sees the clickable as
        // unfocused.
        m_focused.erase(old);
        if (!old->IsBeingDestroyed())
            old->SetHasFocus(false);
    }
    LOG::d("%s>   clickables: %d  focused: %d", "RefreshClickablesList",
           static_cast<int>(m_clickables.size()), static_cast<int>(m_focused.size()));
    if (!m_clickables.empty() && !m_enabled)
        EnableCursor();
    else if (m_clickables.empty() && m_enabled)
        DisableCursor();
}

// Refreshes the lists of all cursors, not just this one, because devices may have to pass between
// them. The reference is to the live list, which a later refresh rewrites; copy it before running
// code that may cause one.
const std::vector<GUICLICKABLE*>& CURSORMASTER::GetClickables()
{
    if (m_listDirty && g_CURSORManager)
        g_CURSORManager->RefreshAllClickablesLists();
    return m_clickables;
}

const std::set<GUICLICKABLE*>& CURSORMASTER::GetClickablesFocused()
{
    if (m_listDirty && g_CURSORManager)
        g_CURSORManager->RefreshAllClickablesLists();
    return m_focused;
}

// A GAME cursor follows each position. Otherwise the stored position changes only when forced,
// though focus is still checked at the given point, so a menu pointer can select an item without
// moving.
void CURSORMASTER::SetPos(const VECTOR2& position, bool forced)
{
    const bool moves = forced || m_behavior == CURSORBEHAVIOR_GAME;
    if (moves)
        m_position = position;
    if (!RouterBlocks())
        CheckFocus(position, m_behavior != CURSORBEHAVIOR_MENU);
    if (moves)
        PlaceDecal(true);
}

void CURSORMASTER::SetOverFirstClickable()
{
    if (m_listDirty && g_CURSORManager)
        g_CURSORManager->RefreshAllClickablesLists();
    if (!m_clickables.empty())
        m_clickables.front()->ForceCursorOver();
}

void CURSORMASTER::EnableCursor()
{
    // Set first: the focus callbacks below can lead to another refresh, which would enter
    // EnableCursor again if the cursor still looked disabled.
    m_enabled = true;
    LOG::d("%s> %s", "EnableCursor", GetName().S());
    MakeDecal();
    if (CURSORMANAGER* manager = static_cast<CURSORMANAGER*>(GetManager()))
        manager->AcquireInputDevice(this);
    if (!RouterBlocks())
        CheckFocus(m_position, m_behavior != CURSORBEHAVIOR_MENU);
    PlaceDecal(true);
    // With nothing under the pointer, the first entry of the list is chosen so that the cursor
    // does not start without a focus.
    if (m_focused.empty())
        SetOverFirstClickable();
}

void CURSORMASTER::DisableCursor()
{
    m_enabled = false;
    LOG::d("%s> %s", "DisableCursor", GetName().S());
    ReleaseDecal();
    if (CURSORMANAGER* manager = static_cast<CURSORMANAGER*>(GetManager()))
        manager->ReleaseInputDevice(this);
}

// With apply false this is a probe: it changes no focus unless something is hit, and then runs
// again with apply true. MENU cursors use it, so pointing at empty space keeps the current focus,
// whereas other cursors lose theirs.
void CURSORMASTER::CheckFocus(const VECTOR2& p, bool apply)
{
    if (m_listDirty && g_CURSORManager)
        g_CURSORManager->RefreshAllClickablesLists();
    // A MouseOver or MouseOut run below may check the focus again: the walk keeps its own copy.
    const std::vector<GUICLICKABLE*> walk = m_clickables;
    bool taken = false;
    VECTOR2 focusPoint(0.0f, 0.0f);
    for (size_t i = 0; i < walk.size(); ++i)
    {
        GUICLICKABLE* c = walk[i];
        const bool hit = !taken && !c->IsBeingDestroyed() && c->CanBeClick() && c->CheckOver(p.x, p.y);
        if (hit && !apply)
        {
            CheckFocus(p, true);
            return;
        }
        if (!apply)
            continue;
        if (hit)
        {
            if (!c->GetHasFocus())
            {
                m_focused.insert(c);
                c->SetHasFocus(true);
                focusPoint = c->GetAbsScreenPos();
            }
            GUICLICKABLEMASTER* master = c->GetClickableMaster();
            // The first hit takes the pointer unless its master passes it on. With a button and
            // its group both under p, a button that does not pass it leaves the group without
            // focus; one that does lets both have it.
            if (!master || !master->GetPassMouseOverToFather())
                taken = true;
        }
        else if (c->GetHasFocus())
        {
            c->SetHasFocus(false);
            m_focused.erase(c);
        }
    }
    if (!apply)
        return;
    if (m_behavior == CURSORBEHAVIOR_MENU)
    {
        // (0, 0) means that nothing gained focus in this walk, and the navigation point then stays
        // where it was. Otherwise it jumps to the clickable that gained focus last.
        if (focusPoint.x != 0.0f || focusPoint.y != 0.0f)
            m_navigationPoint = focusPoint;
    }
    else
        m_navigationPoint = p;
}

// Compares the pointer without using what it points to, and sends no focus change, so it suits a
// clickable that is going away.
void CURSORMASTER::ForgetClickable(GUICLICKABLE* clickable)
{
    m_clickables.erase(std::remove(m_clickables.begin(), m_clickables.end(), clickable), m_clickables.end());
    m_focused.erase(clickable);
}

// Handles devices 0 to 6 and stops at the first owned one whose stick is pushed far enough; the
// others are ignored for that step.
void CURSORMASTER::UpdatePointerAnalogMovement()
{
    if (!g_input)
        return;
    for (int n = 0; n < 7; ++n)
    {
        if (!(m_ownedDevices & (1 << n)))
            continue;
        const float x = static_cast<float>(g_input->GetJoyAxisNormalized(n, 0));
        const float y = static_cast<float>(g_input->GetJoyAxisNormalized(n, 1));
        const float length = std::sqrt(x * x + y * y);
        // The dead zone includes its edge: x 6000 and y 8000 give exactly 10000 and are skipped.
        // It also keeps the divisions by length below away from zero.
        if (length <= 10000.0f)
            continue;
        const float strength = length / 32000.0f;
        const float speed = m_vel * (g_kernel ? g_kernel->m_gameDt : 0.0f);
        // The step grows with the push. With x 16000, y 0, m_vel 0.4 and a frame of 0.05, strength
        // is 0.5 and speed 0.02, so x moves by 0.5 * 0.02 / 0.75, about 0.0133. Stick y is
        // subtracted, so a positive value lowers the GUI y.
        VECTOR2 point(m_position.x + (x / length) * strength * speed / 0.75f,
                      m_position.y - (y / length) * strength * speed);
        // The limits are tested in display coordinates, where the screen runs from 0 to 1, and its
        // corners are converted back to GUI units. A dx of 1.2 therefore sets point.x to rightX.
        float dx = point.x;
        float dy = point.y;
        RENDERER::GuiToScreenDisplayPos(&dx, &dy);
        float leftX = 0.0f, topY = 0.0f, rightX = 1.0f, bottomY = 1.0f;
        RENDERER::ScreenDisplayToGuiPos(&leftX, &topY);
        RENDERER::ScreenDisplayToGuiPos(&rightX, &bottomY);
        if (dx < 0.0f)
            point.x = leftX;
        else if (dx > 1.0f)
            point.x = rightX;
        if (dy < 0.0f)
            point.y = topY;
        else if (dy > 1.0f)
            point.y = bottomY;
        // m_position is not changed here; the target goes out with the pad number for the
        // notification's receivers to act on.
        JOYNOTIFICATIONINFO info;
        info.m_pad = n;
        info.m_pointerX = point.x;
        info.m_pointerY = point.y;
        g_input->SendJoyNotification(JOYNOTIFICATION_POINTERMOVE, info);
        return;
    }
}

// ---- the manager

CURSORMANAGER::CURSORMANAGER()
{
    SetTemplateName("CURSOR");
}

RESOURCEMASTER* CURSORMANAGER::NewMaster(const char* name)
{
    return new CURSORMASTER(this, name);
}

const char* CURSORMANAGER::GetResourceTypeCode()
{
    return "CRSR";
}

int CURSORMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_CURSORMASTERId;
}

void CURSORMANAGER::Init()
{
    m_pendingRefresh = 0;
    for (CURSORMASTER*& owner : m_owners)
        owner = nullptr;
}

// Created on first request. The result is null when that fails, which the device functions below
// allow for.
CURSORMASTER* CURSORMANAGER::GetDefaultCursor()
{
    if (CURSORMASTER* cursor = dynamic_cast<CURSORMASTER*>(GetMaster("_default")))
        return cursor;
    CURSORMASTER* cursor = dynamic_cast<CURSORMASTER*>(AddMaster("_default"));
    if (!cursor)
        LOG::e("could not create default cursor!");
    return cursor;
}

// Keeps m_owners and the cursors' owned-device bits in step. Devices may be taken from the default
// cursor but not from another one: such a conflict ends the call, keeping what was already taken.
// With mask 7 and device 1 held elsewhere, device 0 is gained and device 2 is not tried.
void CURSORMANAGER::AcquireInputDevice(CURSORMASTER* cursor)
{
    CURSORMASTER* fallback = GetDefaultCursor();
    for (int n = 0; n < CURSOR_DEVICES; ++n)
    {
        if (!(cursor->GetInputDevices() & (1 << n)))
            continue;
        CURSORMASTER* owner = m_owners[n];
        if (owner && owner != fallback && owner != cursor)
        {
            LOG::w("%s> device %d already used, cannot be acquired by cursor %s", "AcquireInputDevice", n,
                   cursor->GetName().S());
            return;
        }
        if (owner && owner != cursor)
            owner->SetOwnedDevices(owner->GetOwnedDevices() & ~(1 << n));
        m_owners[n] = cursor;
        cursor->SetOwnedDevices(cursor->GetOwnedDevices() | (1 << n));
    }
}

void CURSORMANAGER::ReleaseInputDevice(CURSORMASTER* cursor)
{
    CURSORMASTER* fallback = GetDefaultCursor();
    for (int n = 0; n < CURSOR_DEVICES; ++n)
    {
        if (!(cursor->GetInputDevices() & (1 << n)) || m_owners[n] != cursor)
            continue;
        cursor->SetOwnedDevices(cursor->GetOwnedDevices() & ~(1 << n));
        // A freed device falls back to the default cursor if that is enabled and has the device in
        // its mask; otherwise it is left without an owner.
        if (fallback && fallback != cursor && fallback->IsEnabled() &&
            (fallback->GetInputDevices() & (1 << n)))
        {
            m_owners[n] = fallback;
            fallback->SetOwnedDevices(fallback->GetOwnedDevices() | (1 << n));
        }
        else
            m_owners[n] = nullptr;
    }
}

void CURSORMANAGER::InvalidateAllClickablesLists()
{
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
        if (CURSORMASTER* cursor = dynamic_cast<CURSORMASTER*>(master))
            cursor->InvalidateClickablesList();
}

void CURSORMANAGER::RefreshAllClickablesLists()
{
    if (m_pendingRefresh <= 0)
        return;
    // Enabled cursors go first so that those whose lists became empty release their devices before
    // others are enabled. If A loses its clickables and B gains some on the same device, the
    // reverse order would have B refused while A still owned it.
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
        if (CURSORMASTER* cursor = dynamic_cast<CURSORMASTER*>(master); cursor && cursor->IsEnabled())
            cursor->RefreshClickablesList();
    // Reaches the disabled cursors; those refreshed above are no longer dirty and return at once.
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
        if (CURSORMASTER* cursor = dynamic_cast<CURSORMASTER*>(master))
            cursor->RefreshClickablesList();
}

void CURSORMANAGER::ForgetClickable(GUICLICKABLE* clickable)
{
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
        if (CURSORMASTER* cursor = dynamic_cast<CURSORMASTER*>(master))
            cursor->ForgetClickable(clickable);
}
