// Groups: building children from templates, the scripts and group commands, the child commands, the marks
// passed down the tree; the group templates and their manager; the control factories.
#include "gui/GuiGroup.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/ActorArguments.h"
#include "command/CmdMgr.h"
#include "foundation/PlatformUtil.h"
#include "gui/Cursor.h"
#include "gui/GuiInput.h"
#include "gui/GuiLayer.h"
#include "gui/gui.h"
#include "gui/widgets/GuiActor.h"
#include "gui/widgets/GuiButton.h"
#include "gui/widgets/GuiEditBox.h"
#include "gui/widgets/GuiLabel.h"
#include "gui/widgets/GuiPicture.h"
#include "gui/widgets/GuiProgressBar.h"
#include "gui/widgets/GuiResource.h"
#include "gui/widgets/GuiScrollBar.h"
#include "gui/widgets/guirichtext.h"
#include "render/Renderer.h"
#include "resources/Resources.h"

// Builds a tree of controls from group templates and keeps it running. A GUIGROUPMASTER collects
// child slots and scripts through its attribute table; a GUIGROUP reads them in Init, turns the
// control names into template ids and has the children made by the factories in this table. Step
// then drives the scripts and the children, the Mark methods pass changes down the tree, and
// Destroy takes the children down before the group itself. Where a child is placed, that happens
// before its Init, and a replacement is created before the old child is destroyed. The table is
// indexed by control kind, so its order must match the GUICONTROLTYPE values.
GUICONTROLCREATOR g_guiControlCreator[GUICONTROLTYPE_COUNT] = {
    GUICONTROL::Create,   // control
    GUICLICKABLE::Create, // clickable
    GUIPROGRESSBAR::Create, // progress bar
    GUIGROUP::Create,     // group
    GUIACTOR::Create,     // actor view
    GUIRESOURCE::Create,  // resource view
    GUIBUTTON::Create,    // button
    GUIEDITBOX::Create,   // edit box
    GUISCROLLBAR::Create, // scroll bar
    GUILABEL::Create,     // label
    GUIPICTURE::Create,   // picture
    GUIRICHTEXT::Create,  // rich text
};

namespace
{
constexpr const char* EMPTY_SCREEN = "_empty_screen_base";
constexpr const char* WIDESCREEN = "_WideScreen";

bool WideScreen()
{
    // Without a renderer the screen counts as not wide, so lookups fall back to the plain names.
    // The comparison is strict: a factor of exactly 0.75 is not wide.
    return g_renderer && RENDERER::m_screenAspectRatioFactor < 0.75f;
}

// The wide-screen variant's name into `out` when the two fit.
bool WideScreenName(const char* name, std::string& out)
{
    // The suffix has 11 characters, so a name of 499 still fits (510) and one of 500 does not
    // (511). On failure `out` is left as it was and the callers go on with the plain name.
    if (std::strlen(name) + std::strlen(WIDESCREEN) >= 511)
        return false;
    out = std::string(name) + WIDESCREEN;
    return true;
}

VECTOR2 V2Argument(const CALLBACKARGUMENT& arguments, unsigned int i, const VECTOR2& fallback)
{
    // The fallback stands in for an argument that was not given. One that is given but cannot be
    // read as a vector becomes (0, 0) instead, whatever the fallback is.
    if (arguments.GetCount() <= i)
        return fallback;
    VECTOR2 value(0.0f, 0.0f);
    if (!arguments.GetArgument(value, i))
        value = VECTOR2(0.0f, 0.0f);
    return value;
}

// The standard generator's draw scaled to [0, 1).
double UnitRandom()
{
    // Adding 1.0 in double keeps the result below 1 even for a draw of RAND_MAX, and avoids
    // integer overflow where RAND_MAX is the largest int. The callers rely on this: n *
    // UnitRandom() cut to an int stays within 0 to n - 1.
    return std::rand() / (static_cast<double>(RAND_MAX) + 1.0);
}

void RunWithContext(const SCRIPTBASE<>& script, const SAFEID& context)
{
    // Empty scripts are skipped here, so callers can pass whatever the template holds. The cast is
    // needed because RunScript takes a non-const pointer while templates hand out const
    // references.
    if (!script.IsEmpty() && g_cmdMgr)
        g_cmdMgr->RunScript(const_cast<SCRIPTBASE<>*>(&script), context);
}
} // namespace

// ---- the template

const GUIGROUPSLOT GUIGROUPSLOT::DEFAULT;
// The pool's chunk size is one slot; an array of slots is a run of chunks, which is why
// EmptyArrays frees it with its element count.
KORVANPOOL* GUIGROUPSLOT::myPool = BoostPoolManager::Get().GetPool(sizeof(GUIGROUPSLOT));
KORVANPOOL* GUIGROUPCOMMAND::myPool = BoostPoolManager::Get().GetPool(sizeof(GUIGROUPCOMMAND));

KORVAN_CMD_DEFINE_ABSTRACT(GUIGROUPMASTER, GUICLICKABLEMASTER)

CMDINFO GUIGROUPMASTER::_CMD_GUIGROUPMASTER[] = {KORVAN_CMD_END_ROW};
// Ties each attribute name to its getter and setter. The array rows carry the number of indexes
// they accept, which must agree with the limits the setters check.
ATTINFO GUIGROUPMASTER::_ATT_GUIGROUPMASTER[] = {
    AttEnumRow("TimeSpace", TIMESPACESTRINGS, &GUIGROUPMASTER::GetTimeSpace, &GUIGROUPMASTER::SetTimeSpace),
    AttRow<ATTTYPE_SCRIPT>("OnActivateCommand", &GUIGROUPMASTER::GetOnActivateCommand,
                           &GUIGROUPMASTER::SetOnActivateCommand),
    AttRow<ATTTYPE_SCRIPT>("OnDeactivateCommand", &GUIGROUPMASTER::GetOnDeactivateCommand,
                           &GUIGROUPMASTER::SetOnDeactivateCommand),
    AttRow<ATTTYPE_SCRIPT>("OnStepCommand", &GUIGROUPMASTER::GetOnStepCommand,
                           &GUIGROUPMASTER::SetOnStepCommand),
    AttRow<ATTTYPE_BOOL>("RandomResource", &GUIGROUPMASTER::GetRandomResource,
                         &GUIGROUPMASTER::SetRandomResource),
    AttRow<ATTTYPE_STRING>("Cursor", &GUIGROUPMASTER::GetCursor, &GUIGROUPMASTER::SetCursor),
    AttArrayRow<ATTTYPE_STRING>("Control", GUIGROUP_SLOTS, &GUIGROUPMASTER::GetControl,
                                &GUIGROUPMASTER::SetControl),
    AttArrayRow<ATTTYPE_V2>("ControlPos", GUIGROUP_SLOTS, &GUIGROUPMASTER::GetControlPos,
                            &GUIGROUPMASTER::SetControlPos),
    AttArrayRow<ATTTYPE_V2>("ControlSize", GUIGROUP_SLOTS, &GUIGROUPMASTER::GetControlSize,
                            &GUIGROUPMASTER::SetControlSize),
    AttArrayRow<ATTTYPE_FLOAT>("ControlOrientation", GUIGROUP_SLOTS, &GUIGROUPMASTER::GetControlOrientation,
                               &GUIGROUPMASTER::SetControlOrientation),
    AttArrayRow<ATTTYPE_STRING>("ControlName", GUIGROUP_SLOTS, &GUIGROUPMASTER::GetControlName,
                                &GUIGROUPMASTER::SetControlName),
    AttArrayRow<ATTTYPE_INT>("ControlZSort", GUIGROUP_SLOTS, &GUIGROUPMASTER::GetControlZSort,
                             &GUIGROUPMASTER::SetControlZSort),
    AttArrayRow<ATTTYPE_FLOAT>("ControlOpacity", GUIGROUP_SLOTS, &GUIGROUPMASTER::GetControlOpacity,
                               &GUIGROUPMASTER::SetControlOpacity),
    AttArrayRow<ATTTYPE_BOOL>("ControlVisible", GUIGROUP_SLOTS, &GUIGROUPMASTER::GetControlVisible,
                              &GUIGROUPMASTER::SetControlVisible),
    AttArrayRow<ATTTYPE_BOOL>("ControlEnabled", GUIGROUP_SLOTS, &GUIGROUPMASTER::GetControlEnabled,
                              &GUIGROUPMASTER::SetControlEnabled),
    AttArrayRow<ATTTYPE_SCRIPT>("GroupCommand", GUIGROUP_COMMANDS, &GUIGROUPMASTER::GetGroupCommand,
                                &GUIGROUPMASTER::SetGroupCommand),
    KORVAN_ATT_END_ROW,
};

GUIGROUPMASTER::GUIGROUPMASTER(RESOURCEMANAGER* manager, const char* name) : GUICLICKABLEMASTER(manager, name)
{
}

// The slot and command arrays are raw pointers into pool memory, so nothing releases them unless
// it is done here.
GUIGROUPMASTER::~GUIGROUPMASTER()
{
    EmptyArrays();
}

// Destroys and frees both arrays and resets the pointers and counts. The reset makes a second call
// harmless and lets DoCloneAttributes fill the template again from nothing.
void GUIGROUPMASTER::EmptyArrays()
{
    if (m_slots)
    {
        // Freeing pool memory runs no destructors, so the strings inside the slots must be
        // destroyed by hand first.
        for (unsigned int i = 0; i < m_slotCount; ++i)
            m_slots[i].~GUIGROUPSLOT();
        // The count tells the pool how many chunks to take back, so m_slotCount must match the
        // allocated array exactly.
        GUIGROUPSLOT::myPool->ordered_free(m_slots, m_slotCount);
    }
    if (m_commands)
    {
        for (unsigned int i = 0; i < m_commandCount; ++i)
            m_commands[i].~GUIGROUPCOMMAND();
        GUIGROUPCOMMAND::myPool->ordered_free(m_commands, m_commandCount);
    }
    m_slots = nullptr;
    m_slotCount = 0;
    m_commands = nullptr;
    m_commandCount = 0;
}

GUIGROUPSLOT* GUIGROUPMASTER::WritableSlot(unsigned long i, const char* attribute)
{
    // The index is checked at its full width before it is narrowed to unsigned int; narrowing
    // first could turn a huge index into a small valid one.
    if (i >= static_cast<unsigned long>(GUIGROUP_SLOTS))
    {
        LOG::w("%s> %s: slot %lu of %s is beyond the %d slots", "GUIGROUPMASTER", attribute, i, GetName().S(),
               GUIGROUP_SLOTS);
        return nullptr;
    }
    // When the array cannot grow, the result is null and the calling setter drops its value.
    if (!CMDBASE::GrowArray<GUIGROUP_SLOTS, 4>(m_slots, m_slotCount, static_cast<unsigned int>(i)))
        return nullptr;
    return &m_slots[i];
}

void GUIGROUPMASTER::SetControl(unsigned long i, const CONSTANTSTRING<char>& name)
{
    // Writing one attribute brings the slot into being with the other fields at their defaults, so
    // the attributes of a slot may arrive in any order and gaps between slots are allowed.
    if (GUIGROUPSLOT* slot = WritableSlot(i, "Control"))
        slot->m_control = name;
}

void GUIGROUPMASTER::SetControlPos(unsigned long i, const VECTOR2& pos)
{
    if (GUIGROUPSLOT* slot = WritableSlot(i, "ControlPos"))
        slot->m_pos = pos;
}

void GUIGROUPMASTER::SetControlSize(unsigned long i, const VECTOR2& size)
{
    if (GUIGROUPSLOT* slot = WritableSlot(i, "ControlSize"))
        slot->m_size = size;
}

void GUIGROUPMASTER::SetControlOrientation(unsigned long i, float degrees)
{
    if (GUIGROUPSLOT* slot = WritableSlot(i, "ControlOrientation"))
        slot->m_orientation = degrees;
}

void GUIGROUPMASTER::SetControlName(unsigned long i, const CONSTANTSTRING<char>& name)
{
    if (GUIGROUPSLOT* slot = WritableSlot(i, "ControlName"))
        slot->m_name = name;
}

void GUIGROUPMASTER::SetControlZSort(unsigned long i, int zSort)
{
    if (GUIGROUPSLOT* slot = WritableSlot(i, "ControlZSort"))
        slot->m_zSort = zSort;
}

void GUIGROUPMASTER::SetControlOpacity(unsigned long i, float opacity)
{
    if (GUIGROUPSLOT* slot = WritableSlot(i, "ControlOpacity"))
        slot->m_opacity = opacity;
}

void GUIGROUPMASTER::SetControlVisible(unsigned long i, bool visible)
{
    // A new slot has both flags set (3). Hiding it clears bit 0 and leaves 2, so the enabled state
    // is untouched; showing it again gives 3.
    if (GUIGROUPSLOT* slot = WritableSlot(i, "ControlVisible"))
        slot->m_flags =
            visible ? (slot->m_flags | GUIGROUPSLOT::VISIBLE) : (slot->m_flags & ~GUIGROUPSLOT::VISIBLE);
}

void GUIGROUPMASTER::SetControlEnabled(unsigned long i, bool enabled)
{
    if (GUIGROUPSLOT* slot = WritableSlot(i, "ControlEnabled"))
        slot->m_flags =
            enabled ? (slot->m_flags | GUIGROUPSLOT::ENABLED) : (slot->m_flags & ~GUIGROUPSLOT::ENABLED);
}

void GUIGROUPMASTER::SetGroupCommand(unsigned long i, const SCRIPTBASE<>& script)
{
    // The same width rule as in WritableSlot: test the unsigned long first, cast afterwards.
    if (i >= static_cast<unsigned long>(GUIGROUP_COMMANDS))
    {
        LOG::w("%s> GroupCommand: index %lu of %s is beyond the %d commands", "GUIGROUPMASTER", i,
               GetName().S(), GUIGROUP_COMMANDS);
        return;
    }
    if (!CMDBASE::GrowArray<GUIGROUP_COMMANDS, GUIGROUP_COMMANDS>(m_commands, m_commandCount,
                                                                  static_cast<unsigned int>(i)))
        return;
    m_commands[i].m_script = script;
}

const SCRIPTBASE<>& GUIGROUPMASTER::GetGroupCommand(unsigned long i) const
{
    // An index past the stored commands gives the shared empty script rather than an error.
    // RunCommand and EvalCommand test for that with IsEmpty.
    return i < m_commandCount ? m_commands[i].m_script : SCRIPTBASE<>::EMPTY;
}

// Copies the base attributes first, then this class's own through the setters, so the copy gets
// its own arrays instead of sharing the source's pointers.
bool GUIGROUPMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!GUICLICKABLEMASTER::DoCloneAttributes(source))
        return false;
    GUIGROUPMASTER* other = dynamic_cast<GUIGROUPMASTER*>(source);
    if (!other)
        return false;
    // Cleared only after both checks have passed, so a refused source leaves the present slots and
    // commands in place. Without the clearing, slots beyond the source's count would survive the
    // copy.
    EmptyArrays();
    SetTimeSpace(other->GetTimeSpace());
    SetOnActivateCommand(other->GetOnActivateCommand());
    SetOnDeactivateCommand(other->GetOnDeactivateCommand());
    SetOnStepCommand(other->GetOnStepCommand());
    SetRandomResource(other->GetRandomResource());
    SetCursor(other->GetCursor());
    // Runs from the highest slot down, so the first write already grows the array to its full
    // need: with 6 slots, index 5 comes first and 4 to 0 then fit. The test happens before the
    // decrement, so a count of 0 skips the loop although the index is unsigned.
    for (unsigned long i = other->GetSlotCount(); i-- > 0;)
    {
        SetControl(i, other->GetControl(i));
        SetControlPos(i, other->GetControlPos(i));
        SetControlSize(i, other->GetControlSize(i));
        SetControlOrientation(i, other->GetControlOrientation(i));
        SetControlName(i, other->GetControlName(i));
        SetControlZSort(i, other->GetControlZSort(i));
        SetControlOpacity(i, other->GetControlOpacity(i));
        SetControlVisible(i, other->GetControlVisible(i));
        SetControlEnabled(i, other->GetControlEnabled(i));
    }
    for (unsigned long i = other->GetGroupCommandCount(); i-- > 0;)
        SetGroupCommand(i, other->GetGroupCommand(i));
    return true;
}

// ---- the manager

KORVAN_RESOURCEMANAGER_DEFINE(GUIGROUP)

GUIGROUPMANAGER::GUIGROUPMANAGER()
{
    SetTemplateName("GUIGROUP");
}

RESOURCEMASTER* GUIGROUPMANAGER::NewMaster(const char* name)
{
    return new GUIGROUPMASTER(this, name);
}

const char* GUIGROUPMANAGER::GetResourceTypeCode()
{
    return "GGRP";
}

int GUIGROUPMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_GUIGROUPMASTERId;
}

void GUIGROUPMANAGER::OnLoad()
{
    // The templates must be loaded before the check below, so that an empty screen defined among
    // them is kept and no second one is added.
    RESOURCEMANAGER::OnLoad();
    if (GetMaster(EMPTY_SCREEN))
    {
        LOG::d("%s already created.", EMPTY_SCREEN);
        return;
    }
    RESOURCEMASTER* empty = AddMaster(EMPTY_SCREEN);
    if (!empty)
        LOG::e("could not create default base guigroup!");
    else
        empty->SetName(CONSTANTSTRING<char>(EMPTY_SCREEN));
}

SAFEID GUIGROUPMANAGER::GetGuiGroupMasterId(const char* name)
{
    if (!name || !name[0])
        return SAFEID::NOTVALID;
    std::string wide;
    // The wide variant is a preference, not a demand: when the name is too long or no such
    // template exists, the plain name is looked up.
    if (WideScreen() && WideScreenName(name, wide))
    {
        const SAFEID id = GetResourceMasterId(wide.c_str());
        if (id.Valid())
            return id;
    }
    return GetResourceMasterId(name);
}

// ---- the group

KORVAN_CMD_DEFINE_ABSTRACT(GUIGROUP, GUICLICKABLE)

CMDINFO GUIGROUP::_CMD_GUIGROUP[] = {
    CmdRow("AddControl", 4, 6,
           static_cast<SRESULT (GUIGROUP::*)(const CALLBACKARGUMENT&)>(&GUIGROUP::AddControl)),
    CmdRow("ReplaceControl", 2, 2,
           static_cast<SRESULT (GUIGROUP::*)(const CALLBACKARGUMENT&)>(&GUIGROUP::ReplaceControl)),
    CmdRow("CloseControl", 1, 1, &GUIGROUP::CloseControl),
    CmdRow("ReloadControl", 1, 1,
           static_cast<SRESULT (GUIGROUP::*)(const CALLBACKARGUMENT&)>(&GUIGROUP::ReloadControl)),
    CmdRow("RunCmd", 1, 1, &GUIGROUP::RunCmd),
    CmdRow("EvalCmd", 1, 1, &GUIGROUP::EvalCmd),
    CmdRow("OverrideControl", 2, 2, &GUIGROUP::OverrideControl),
    CmdRow("RandomReload", 0, 0,
           static_cast<SRESULT (GUIGROUP::*)(const CALLBACKARGUMENT&)>(&GUIGROUP::RandomReload)),
    CmdRow("ForceClick", 0, 0, &GUIGROUP::ForceClick),
    KORVAN_CMD_END_ROW,
};
ATTINFO GUIGROUP::_ATT_GUIGROUP[] = {KORVAN_ATT_END_ROW};

GUICONTROL* GUIGROUP::Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
{
    // Has the signature the factory table needs. The group is returned without children; these
    // come with Init, once the caller has placed it.
    return new GUIGROUP(master, parent, layer);
}

GUIGROUP::GUIGROUP(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
    : GUICLICKABLE(master, parent, layer)
{
    GUIGROUPMASTER* group = GetGroupMaster();
    // The cast gives null when the named resource is not a CURSORMASTER. ForceClick later refuses
    // to work while m_cursor is null.
    if (group && group->GetCursor().S()[0] != 0)
        m_cursor = g_CURSORManager
                       ? dynamic_cast<CURSORMASTER*>(g_CURSORManager->GetMaster(group->GetCursor().S()))
                       : nullptr;
}

// Resolves names used by scripts that run in this group's context: the word "cursor" first, then
// the direct children.
CMDBASE* GUIGROUP::FindObjectInMyContext(const char* name)
{
    if (!name)
        return nullptr;
    // This test is case-sensitive while the child lookup below is not. A child named "cursor" is
    // therefore hidden behind the cursor for that spelling, but "Cursor" still reaches it.
    if (std::strcmp(name, "cursor") == 0)
    {
        GUIGROUPMASTER* group = GetGroupMaster();
        if (!group || !g_CURSORManager || group->GetCursor().S()[0] == 0)
            return nullptr;
        return g_CURSORManager->GetMaster(group->GetCursor().S());
    }
    return FindChild(name, true);
}

GUICONTROL* GUIGROUP::FindChild(const char* name, bool ignoreCase) const
{
    if (!name)
        return nullptr;
    // The lowest slot wins when names repeat. Children being destroyed are passed over, so a
    // script running during a child's destruction cannot get hold of it by name.
    for (int i = 0; i < m_usedSlots; ++i)
    {
        GUICONTROL* child = m_children[i];
        if (!child || child->IsBeingDestroyed())
            continue;
        const char* own = child->GetName().S();
        if (ignoreCase ? stricmp(own, name) == 0 : std::strcmp(own, name) == 0)
            return child;
    }
    return nullptr;
}

// Counts the template slots that name a control, not the live children. A missing template gives
// 0, so a result of 2 or more also proves to RandomReload that the template exists.
int GUIGROUP::CountTemplateControls() const
{
    GUIGROUPMASTER* group = GetGroupMaster();
    int n = 0;
    for (int i = 0; group && i < GUIGROUP_SLOTS; ++i)
        if (group->GetControl(i).S()[0] != 0)
            ++n;
    return n;
}

// The template must exist; both callers have made sure of it. `slot` is the template's index,
// which may differ from the child's place in m_children: with template slots 0 and 5 in use, the
// second child sits in m_children[1] but records 5.
void GUIGROUP::BuildFromSlot(GUICONTROL* child, int slot)
{
    GUIGROUPMASTER* group = GetGroupMaster();
    child->SetEnabled(group->GetControlEnabled(slot));
    child->SetVisible(group->GetControlVisible(slot));
    child->SetName(group->GetControlName(slot));
    child->SetRelScreenPos(group->GetControlPos(slot));
    child->SetRelSize(group->GetControlSize(slot));
    child->SetRelZSort(group->GetControlZSort(slot));
    child->SetRelOpacity(group->GetControlOpacity(slot));
    child->SetRelOrientation(group->GetControlOrientation(slot));
    child->SetSlotInParent(slot);
    // Comes last so the child starts with its placement known; a child that is itself a group
    // builds its own children here.
    child->Init();
}

void GUIGROUP::Init()
{
    GUICLICKABLE::Init();
    GUIGROUPMASTER* group = GetGroupMaster();
    if (!group)
        return;
    // Set before any child is made, because InternalAddControl hands the group's time space on to
    // the new child.
    SetTimeSpace(group->GetTimeSpace());
    LOG::d("%s> new group %s timespace %d", "Init", group->GetName().S(), GetTimeSpace());
    if (!group->GetRandomResource())
    {
        for (int i = 0; i < GUIGROUP_SLOTS; ++i)
        {
            const char* name = group->GetControl(i).S();
            if (!name[0])
                continue;
            // A template that cannot be found costs that one child; the remaining slots are still
            // built.
            GUICONTROL* child = InternalAddControl(name);
            if (!child)
            {
                LOG::w("Control not found %s", name);
                continue;
            }
            BuildFromSlot(child, i);
        }
        return;
    }
    const int n = CountTemplateControls();
    // Picks the k-th named slot, counting from 0: with 3 candidates a draw of 0.5 gives 1.5, cut
    // to 1. With a single candidate no draw is made.
    const int k = n >= 2 ? static_cast<int>(n * UnitRandom()) : 0;
    for (int i = 0, seen = 0; i < GUIGROUP_SLOTS; ++i)
    {
        const char* name = group->GetControl(i).S();
        if (!name[0])
            continue;
        // `seen` counts named slots and skips gaps. With names in slots 0, 4 and 7 and k = 1, slot
        // 0 is passed over and slot 4 is built.
        if (seen++ != k)
            continue;
        if (GUICONTROL* child = InternalAddControl(name))
        {
            BuildFromSlot(child, i);
            // RandomReload needs both values: the id to find the child it must remove, the slot to
            // avoid choosing the same template slot again. If the child could not be made, the
            // slot stays -1 and RandomReload refuses.
            m_currentRandomControl = child->GetSafeId();
            m_currentRandomSlot = i;
        }
        break;
    }
}

void GUIGROUP::Destroy()
{
    // Marked before the deactivation script runs: a script that closes or replaces this group (or its
    // screen) finds it being destroyed, and that second destruction does nothing.
    if (!MarkBeingDestroyed())
        return;
    GUIGROUPMASTER* group = GetGroupMaster();
    // Runs while the children still exist, so the script can reach them by name. A group that
    // never made its first step has had no activation and gets no deactivation either.
    if (m_activated && group)
        RunWithContext(group->GetOnDeactivateCommand(), GetSafeId());
    // A child's Destroy empties its slot through RemoveControl. The loop stands that because slots
    // are set to null, never shifted, and m_usedSlots does not shrink.
    for (int i = 0; i < m_usedSlots; ++i)
        if (m_children[i])
            m_children[i]->Destroy();
    GUICLICKABLE::DetachDestroyed();
}

void GUIGROUP::RunActivationScript()
{
    // Does not look at m_activated, so every call runs the script again. Step is what limits it to
    // the first step.
    if (GUIGROUPMASTER* group = GetGroupMaster())
        RunWithContext(group->GetOnActivateCommand(), GetSafeId());
}

void GUIGROUP::Step()
{
    if (!m_activated)
    {
        // Set before the script runs, so a step caused by the script does not activate the group
        // twice, and a script that destroys the group still gets the deactivation script run.
        m_activated = true;
        RunActivationScript();
    }
    // Bounds and slots are read afresh on each pass because stepping a child can change them. A
    // child added to a later slot is stepped in this same pass; one put into an earlier freed slot
    // waits for the next.
    for (int i = 0; i < m_usedSlots; ++i)
    {
        GUICONTROL* child = m_children[i];
        if (child && !child->IsBeingDestroyed())
            child->Step();
    }
    if (GUIGROUPMASTER* group = GetGroupMaster())
        RunWithContext(group->GetOnStepCommand(), GetSafeId());
    GUICONTROL::Step();
}

void GUIGROUP::ForceActualization()
{
    GUICONTROL::ForceActualization();
    for (int i = 0; i < m_usedSlots; ++i)
        if (m_children[i])
            m_children[i]->ForceActualization();
}

// ---- marks passed down

void GUIGROUP::MarkScreenPosDirty()
{
    // The group is marked before its children, so a child's UpdateResources never runs against a
    // parent that is still unmarked. The calls are virtual, so a child group carries the mark
    // further down; the other Mark methods follow the same pattern.
    GUICONTROL::MarkScreenPosDirty();
    for (int i = 0; i < m_usedSlots; ++i)
        if (GUICONTROL* child = m_children[i])
        {
            child->MarkScreenPosDirty();
            child->UpdateResources();
        }
}

void GUIGROUP::MarkSizeDirty()
{
    GUICONTROL::MarkSizeDirty();
    for (int i = 0; i < m_usedSlots; ++i)
        if (GUICONTROL* child = m_children[i])
        {
            // Children are placed and sized relative to the group, so a new group size affects
            // their position as well as their size. Both marks are set before the single
            // UpdateResources.
            child->MarkScreenPosDirty();
            child->MarkSizeDirty();
            child->UpdateResources();
        }
}

void GUIGROUP::MarkOrientationDirty()
{
    GUICONTROL::MarkOrientationDirty();
    for (int i = 0; i < m_usedSlots; ++i)
        if (GUICONTROL* child = m_children[i])
        {
            // Turning the group also moves its children, hence the position mark beside the
            // orientation mark.
            child->MarkScreenPosDirty();
            child->MarkOrientationDirty();
            child->UpdateResources();
        }
}

void GUIGROUP::MarkZSortDirty()
{
    GUICONTROL::MarkZSortDirty();
    for (int i = 0; i < m_usedSlots; ++i)
        if (GUICONTROL* child = m_children[i])
        {
            child->MarkZSortDirty();
            child->UpdateResources();
        }
}

void GUIGROUP::MarkOpacityDirty()
{
    GUICONTROL::MarkOpacityDirty();
    for (int i = 0; i < m_usedSlots; ++i)
        if (GUICONTROL* child = m_children[i])
        {
            child->MarkOpacityDirty();
            child->UpdateResources();
        }
}

void GUIGROUP::MarkVisibleDirty()
{
    GUICONTROL::MarkVisibleDirty();
    for (int i = 0; i < m_usedSlots; ++i)
        if (GUICONTROL* child = m_children[i])
        {
            child->MarkVisibleDirty();
            // Visibility also marks the opacity of the children, unlike the enabled state below.
            child->MarkOpacityDirty();
            // Whether a clickable takes input must be worked out again when its parent is shown or
            // hidden. Controls that are not clickables have no such state, so the cast filters
            // them out.
            if (GUICLICKABLE* clickable = dynamic_cast<GUICLICKABLE*>(child))
                clickable->UpdateInputEnabled();
        }
}

void GUIGROUP::MarkEnabledDirty()
{
    GUICONTROL::MarkEnabledDirty();
    for (int i = 0; i < m_usedSlots; ++i)
        if (GUICONTROL* child = m_children[i])
        {
            child->MarkEnabledDirty();
            if (GUICLICKABLE* clickable = dynamic_cast<GUICLICKABLE*>(child))
                clickable->UpdateInputEnabled();
        }
}

void GUIGROUP::MarkAllDirty()
{
    GUICONTROL::MarkAllDirty();
    for (int i = 0; i < m_usedSlots; ++i)
        if (GUICONTROL* child = m_children[i])
        {
            child->MarkAllDirty();
            child->UpdateResources();
        }
}

// ---- children

GUICONTROL* GUIGROUP::InternalAddControl(const char* master)
{
    if (!g_resources || !master)
        return nullptr;
    std::string wide;
    if (WideScreen() && WideScreenName(master, wide))
    {
        // Any kind of control can have a wide variant, not just groups, since the lookup goes
        // through the general resource table.
        const SAFEID id = g_resources->GetResourceMasterId(wide.c_str());
        if (id.Valid())
            return InternalAddControl(id);
    }
    // A name without a template gives an invalid id, which the overload below turns into null.
    return InternalAddControl(g_resources->GetResourceMasterId(master));
}

GUICONTROL* GUIGROUP::InternalAddControl(const SAFEID& master)
{
    if (!master.Valid())
        return nullptr;
    // Holes left by removed children are filled first: with slots 0 to 2 in use and 1 emptied, the
    // new child goes to 1. Slot order is therefore not the order of creation.
    for (int i = 0; i < m_usedSlots; ++i)
        if (!m_children[i])
            return InternalAddControl(i, master);
    if (m_usedSlots >= GUIGROUP_SLOTS)
    {
        LOG::w("GUIGROUP::AddControl - Max controls reached!");
        return nullptr;
    }
    return InternalAddControl(m_usedSlots, master);
}

// Creates the child, puts it into the slot and destroys whatever was there. Every failure returns
// before the slot is touched, so the old child survives a failed attempt.
GUICONTROL* GUIGROUP::InternalAddControl(int slot, const SAFEID& master)
{
    if (!master.Valid())
        return nullptr;
    if (slot < 0 || slot >= GUIGROUP_SLOTS)
    {
        LOG::w("GUIGROUP::AddControl - Invalid slot");
        return nullptr;
    }
    RESOURCEMASTER* resolved = g_resources ? g_resources->GetMaster(master) : nullptr;
    if (!resolved || !resolved->GetManager() || !g_GUIGROUPManager)
    {
        LOG::w("GUIGROUP::AddControl - Tried to create invalid control");
        return nullptr;
    }
    // Turns the manager's distance from the group manager into a control kind, so the widget
    // managers must have consecutive type indexes in the order of the factory table. Groups are
    // entry 3 there; a manager 3 places after theirs gives 6, the button.
    const int kind =
        resolved->GetManager()->GetTypeIndex() - g_GUIGROUPManager->GetTypeIndex() + GUICONTROLTYPE_GROUP;
    // Only the widget managers' templates have a kind; a kind not built yet has no factory.
    GUICONTROL* child = nullptr;
    // Resources that are not controls can land outside the table, so the range is tested before
    // the table is read.
    if (kind >= 0 && kind < GUICONTROLTYPE_COUNT && g_guiControlCreator[kind])
        child = g_guiControlCreator[kind](master, this, m_layer);
    if (!child)
    {
        LOG::w("GUIGROUP::AddControl - Tried to create invalid control!");
        return nullptr;
    }
    // The old child must go while the slot still points to it, because RemoveControl finds the
    // slot by comparing pointers.
    if (m_children[slot])
        m_children[slot]->Destroy();
    m_children[slot] = child;
    // m_usedSlots is one past the highest slot ever filled, not a number of children. Filling slot
    // 10 when 3 are in use makes it 11 and leaves 3 to 9 null, which is why the loops test for
    // null.
    if (m_usedSlots <= slot)
        m_usedSlots = slot + 1;
    // A starting value: a child group sets its own template's time space in its Init.
    child->SetTimeSpace(GetTimeSpace());
    LOG::d("%s> new control (father group %s) timespace %d", "InternalAddControl",
           m_master ? m_master->GetName().S() : "", child->GetTimeSpace());
    return child;
}

GUICONTROL* GUIGROUP::AddControl(const char* master, const char* name, const VECTOR2& pos,
                                 const VECTOR2& size, float opacity, int zSort)
{
    GUICONTROL* child = InternalAddControl(master);
    if (!child)
    {
        LOG::w("GUIGROUP::AddNewControl - Could not add control %s (%s) to %s", name, master, GetName().S());
        return nullptr;
    }
    child->SetName(CONSTANTSTRING<char>(name));
    child->SetRelZSort(zSort);
    child->SetRelOpacity(opacity);
    child->SetRelSize(size);
    child->SetRelScreenPos(pos);
    child->Init();
    return child;
}

bool GUIGROUP::RemoveControl(GUICONTROL* control)
{
    for (int i = 0; i < m_usedSlots; ++i)
    {
        if (m_children[i] != control)
            continue;
        // Accepts a child only once its destruction has begun, since emptying the slot drops the
        // group's pointer to it and a living child would be lost from the tree.
        if (!control->IsBeingDestroyed())
        {
            LOG::w("You are trying to remove a control which has not been destroyed yet");
            return false;
        }
        m_children[i] = nullptr;
        return true;
    }
    return false;
}

bool GUIGROUP::ReplaceControl(const char* name, const char* master)
{
    // Matched with exact case, unlike the lookups made for scripts through FindObjectInMyContext.
    GUICONTROL* old = FindChild(name, false);
    if (!old)
    {
        LOG::w("Could not find control %s that should be replaced", name);
        return false;
    }
    // Both children exist together until the old one is destroyed, so a free slot is needed. If
    // the new child cannot be made, the old one stays untouched.
    GUICONTROL* fresh = InternalAddControl(master);
    if (!fresh)
    {
        LOG::w("Could not add control to replace %s %s", name, master);
        return false;
    }
    // The attributes must be taken over before the old child is destroyed and before the new one
    // is initialised, so that it starts with its predecessor's placement.
    old->CloneAttributes(fresh, nullptr, CMDTYPE_GUICONTROLId);
    fresh->SetName(old->GetName());
    old->Destroy();
    fresh->Init();
    fresh->ForceActualization();
    return true;
}

bool GUIGROUP::ReloadControl(const char* name)
{
    GUICONTROL* old = FindChild(name, false);
    if (!old)
    {
        LOG::w("Could not find control %s that should be replaced", name);
        return false;
    }
    // Uses the old child's template id directly, so no name or wide-screen lookup takes place and
    // the same template is used again.
    GUICONTROL* fresh = InternalAddControl(old->GetMasterId());
    if (!fresh)
    {
        LOG::w("Could not add control to reload %s", name);
        return false;
    }
    old->CloneAttributes(fresh, nullptr, CMDTYPE_GUICONTROLId);
    // The remade child keeps the name it is known by.
    fresh->SetName(old->GetName());
    old->Destroy();
    fresh->Init();
    return true;
}

GUICONTROL* GUIGROUP::GetControlRecurssive(const char* name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < m_usedSlots; ++i)
    {
        GUICONTROL* child = m_children[i];
        if (!child || child->IsBeingDestroyed())
            continue;
        // The search is depth-first: everything below the child in slot 0 is examined before the
        // child in slot 1, so a deeply nested match can win over a direct child.
        if (stricmp(child->GetName().S(), name) == 0)
            return child;
        // The command type is compared before the static_cast, which makes the cast valid without
        // a dynamic one.
        if (child->GetCmdType() == CMDTYPE_GUIGROUPId)
            if (GUICONTROL* found = static_cast<GUIGROUP*>(child)->GetControlRecurssive(name))
                return found;
    }
    return nullptr;
}

bool GUIGROUP::RunCommand(int index)
{
    GUIGROUPMASTER* group = GetGroupMaster();
    // A disabled or hidden group ignores its commands, and false is also what an empty script
    // gives. The valid indexes are 0 to 3.
    if (index < 0 || index >= GUIGROUP_COMMANDS || !group || !IsEnabled() || !IsVisible())
        return false;
    const SCRIPTBASE<>& script = group->GetGroupCommand(index);
    if (script.IsEmpty() || !g_cmdMgr)
        return false;
    return g_cmdMgr->RunScript(const_cast<SCRIPTBASE<>*>(&script), GetSafeId());
}

SRESULT GUIGROUP::EvalCommand(int index)
{
    GUIGROUPMASTER* group = GetGroupMaster();
    if (index < 0 || index >= GUIGROUP_COMMANDS || !group || !IsEnabled() || !IsVisible())
        return SRESULT::EMPTY;
    const SCRIPTBASE<>& script = group->GetGroupCommand(index);
    if (script.IsEmpty() || !g_cmdMgr)
        return SRESULT::EMPTY;
    // Unlike RunCommand this hands back the value of the script, so its text and interpreter type
    // are passed separately.
    return g_cmdMgr->EvaluateCommand(script.m_text.S(), GetSafeId(), script.m_interpreterType);
}

bool GUIGROUP::RandomReload()
{
    GUIGROUPMASTER* group = GetGroupMaster();
    const int n = CountTemplateControls();
    // With fewer than two named slots there is nothing to change to. Passing this test also means
    // the template is not null, which the lines below depend on.
    if (n < 2)
        return false;
    if (!group->GetRandomResource() || m_currentRandomSlot < 0)
    {
        LOG::w("%s> group %s shows no random control", "RandomReload", GetName().S());
        return false;
    }
    // The slot on show is left out, so there are n - 1 candidates. With names in slots 0, 4 and 7
    // and 4 showing, a draw of 0.6 gives 1.2, cut to 1, which is slot 7.
    const int k = static_cast<int>((n - 1) * UnitRandom());
    for (int i = 0, seen = 0; i < GUIGROUP_SLOTS; ++i)
    {
        const char* name = group->GetControl(i).S();
        if (!name[0] || i == m_currentRandomSlot)
            continue;
        if (seen++ != k)
            continue;
        // Made before the current child is destroyed, so a failure leaves the group showing what
        // it showed before.
        GUICONTROL* child = InternalAddControl(name);
        if (!child)
            break;
        LOG::d("RandomReload - Setting control %d instead of %d", i, m_currentRandomSlot);
        if (g_gui)
            if (GUICONTROL* current = g_gui->GetControl(m_currentRandomControl))
                current->Destroy();
        BuildFromSlot(child, i);
        m_currentRandomControl = child->GetSafeId();
        m_currentRandomSlot = i;
        break;
    }
    return true;
}

// ---- commands

SRESULT GUIGROUP::AddControl(const CALLBACKARGUMENT& arguments)
{
    // The command takes the child's name first and the template second, the reverse of the method
    // called below.
    const char* name = TextArgument(arguments, 1);
    const char* master = TextArgument(arguments, 2);
    const VECTOR2 pos = V2Argument(arguments, 3, VECTOR2(0.0f, 0.0f));
    const int zSort = IntArgument(arguments, 4);
    // The count includes argument 0, so more than 5 means that index 5 was given. With four
    // arguments the opacity is 1 and the size VECTOR2::UNIT.
    const float opacity = arguments.GetCount() > 5 ? FloatArgument(arguments, 5) : 1.0f;
    const VECTOR2 size = V2Argument(arguments, 6, VECTOR2::UNIT);
    return BoolResult(AddControl(master, name, pos, size, opacity, zSort) != nullptr);
}

SRESULT GUIGROUP::ReplaceControl(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(ReplaceControl(TextArgument(arguments, 1), TextArgument(arguments, 2)));
}

SRESULT GUIGROUP::CloseControl(const CALLBACKARGUMENT& arguments)
{
    if (GUICONTROL* child = FindChild(TextArgument(arguments, 1), false))
        child->Destroy();
    // Closing a child that does not exist also reports success, so scripts need not check first.
    return BoolResult(true);
}

SRESULT GUIGROUP::ReloadControl(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(ReloadControl(TextArgument(arguments, 1)));
}

SRESULT GUIGROUP::RunCmd(const CALLBACKARGUMENT& arguments)
{
    return BoolResult(RunCommand(IntArgument(arguments, 1)));
}

SRESULT GUIGROUP::EvalCmd(const CALLBACKARGUMENT& arguments)
{
    return EvalCommand(IntArgument(arguments, 1));
}

SRESULT GUIGROUP::OverrideControl(const CALLBACKARGUMENT& arguments)
{
    // This is the place in m_children, not the template slot a child was built from.
    const int slot = IntArgument(arguments, 1);
    if (slot < 0 || slot >= GUIGROUP_SLOTS)
    {
        LOG::w("GUIGROUP::OverrideControl - Invalid Slot");
        return BoolResult(false);
    }
    // The name is looked up as given, without trying the wide-screen variant.
    const SAFEID id =
        g_resources ? g_resources->GetResourceMasterId(TextArgument(arguments, 2)) : SAFEID::NOTVALID;
    // Any child in the slot is destroyed by this call. The new one takes over neither its name nor
    // its placement.
    GUICONTROL* child = InternalAddControl(slot, id);
    if (!child)
        return BoolResult(false);
    child->Init();
    return BoolResult(true);
}

SRESULT GUIGROUP::RandomReload(const CALLBACKARGUMENT&)
{
    return BoolResult(RandomReload());
}

SRESULT GUIGROUP::ForceClick(const CALLBACKARGUMENT&)
{
    // Without a cursor the command reports failure. With one it reports success even when there is
    // no input object to receive the click.
    if (!m_cursor)
        return BoolResult(false);
    if (g_guiInput)
        g_guiInput->ForceClick(m_cursor);
    return BoolResult(true);
}
