// The GUI root: layers, screens, the control registry, the black fade, the frame's sounds, the language
// switch and the commands.
#include "gui/gui.h"

#include <cstring>

#include "actors/ActorArguments.h"
#include "actors/AttachableResource.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "foundation/PlatformUtil.h"
#include "gui/Cursor.h"
#include "gui/GuiGroup.h"
#include "gui/GuiInput.h"
#include "gui/GuiLayer.h"
#include "gui/GuiMessageSystem.h"
#include "media/SoundManager.h"
#include "models/Decal.h"
#include "render/Renderer.h"
#include "resources/FileLoader.h"
#include "resources/FileSystem.h"
#include "resources/Resources.h"
#include "scene/Camera.h"
#include "text/TextBankReader.h"

// Owns the GUI's layers and control registry and drives them once a frame. Init makes the main
// layer and the message system; setting a screen swaps the base group of the main layer. Step
// advances the fade, steps the layers' groups, plays the requested sounds, deletes controls that
// were unregistered and runs the input last. Controls are reached through ids that go stale once
// their slot is freed, and the layer table is kept sorted by falling priority so that input goes
// to the topmost layer with clickables. Script commands are thin wrappers over the same methods.
GUI* g_gui = nullptr;

KORVAN_CMD_DEFINE(GUI, CMDBASE)

CMDINFO GUI::_CMD_GUI[] = {
    CmdRow("BlackZSort", 1, 1, static_cast<SRESULT (GUI::*)(const CALLBACKARGUMENT&)>(&GUI::SetBlackZSort)),
    CmdRow("BlackOpacity", 1, 1,
           static_cast<SRESULT (GUI::*)(const CALLBACKARGUMENT&)>(&GUI::SetBlackOpacity)),
    CmdRow("BlackFade", 3, 3,
           static_cast<SRESULT (GUI::*)(const CALLBACKARGUMENT&)>(&GUI::SetBlackOpacityTimed)),
    CmdRow("GetGameConsoleRegion", 0, 0, &GUI::GetGameConsoleRegion),
    CmdRow("GetGameConsoleLocale", 0, 0, &GUI::GetGameConsoleLocale),
    CmdRow("PlayClickSound", 0, 0,
           static_cast<SRESULT (GUI::*)(const CALLBACKARGUMENT&)>(&GUI::PlayClickSound)),
    CmdRow("PlaySelectSound", 0, 0,
           static_cast<SRESULT (GUI::*)(const CALLBACKARGUMENT&)>(&GUI::PlaySelectSound)),
    CmdRow("BlockInput", 0, 0, &GUI::BlockInput),
    CmdRow("BlockInputTimed", 1, 1, &GUI::BlockInputTimed),
    CmdRow("UnBlockInput", 0, 0, &GUI::UnBlockInput),
    CmdRow("GoToNextClickable", 1, 1, &GUI::GoToNextClickable),
    CmdRow("SetCursorMask", 2, 2,
           static_cast<SRESULT (GUI::*)(const CALLBACKARGUMENT&)>(&GUI::SetCursorMask)),
    CmdRow("GetCursorMask", 1, 1,
           static_cast<SRESULT (GUI::*)(const CALLBACKARGUMENT&)>(&GUI::GetCursorMask)),
    CmdRow("GetCursorPos", 1, 1, static_cast<SRESULT (GUI::*)(const CALLBACKARGUMENT&)>(&GUI::GetCursorPos)),
    CmdRow("GetInputDevice", 0, 0, &GUI::GetInputDevice),
    CmdRow("CreateGuiLayer", 3, 3,
           static_cast<SRESULT (GUI::*)(const CALLBACKARGUMENT&)>(&GUI::CreateGuiLayer)),
    CmdRow("DisplayGroup", 2, 2, static_cast<SRESULT (GUI::*)(const CALLBACKARGUMENT&)>(&GUI::DisplayGroup)),
    KORVAN_CMD_END_ROW,
};
// Writing Screen swaps the main layer's group and writing Language loads a text bank, so these
// rows do more than store a value. Fps is overwritten in each full Step.
ATTINFO GUI::_ATT_GUI[] = {
    AttRow<ATTTYPE_FIXEDSTRING>("Screen", &GUI::GetScreen, &GUI::SetScreen),
    AttRow<ATTTYPE_FLOAT>("LoadingProgress", &GUI::GetLoadingProgress, &GUI::SetLoadingProgress),
    AttRow<ATTTYPE_FIXEDUNICODESTRING>("VersionString", &GUI::GetVersionString, &GUI::SetVersionString),
    AttRow<ATTTYPE_STRING>("Language", &GUI::GetLanguage, &GUI::SetLanguage),
    AttRow<ATTTYPE_INT>("PhysicLinks", &GUI::GetPhysicLinks, &GUI::SetPhysicLinks),
    AttRow<ATTTYPE_FLOAT>("Fps", &GUI::GetFps, &GUI::SetFps),
    KORVAN_ATT_END_ROW,
};

namespace
{
// The group used when a screen is empty or unknown, and when a script asks for a layer that has no
// group yet.
constexpr const char* EMPTY_SCREEN = "_empty_screen_base";

CMDBASE* GuiRoot()
{
    return g_gui;
}

// Looked up on each call, because the base group changes with the screen. Null before Init, after
// Destroy and while the group is being destroyed.
CMDBASE* MainScreen()
{
    GUILAYER* main = g_gui ? g_gui->GetMainLayer() : nullptr;
    return main ? main->GetBaseGuiGroup() : nullptr;
}

CMDBASE* MessageSystem()
{
    return g_msgSystem;
}

// Lets the command system turn a control's id into the control; a stale id gives null through
// GetControl.
CMDBASE* ControlFromHandle(SAFEID id)
{
    return g_gui ? g_gui->GetControl(id) : nullptr;
}

// Null for an unknown name, which is logged here so that the callers need only choose their
// fallback value.
CURSORMASTER* CursorNamed(const char* name)
{
    CURSORMASTER* cursor =
        g_CURSORManager ? dynamic_cast<CURSORMASTER*>(g_CURSORManager->GetMaster(name)) : nullptr;
    if (!cursor)
        LOG::w("there is not cursor with this name: %s", name ? name : "");
    return cursor;
}

SRESULT V2Result(const VECTOR2& value)
{
    SRESULT result;
    result.SetData(SRESULT::V2, result.m_pV2, &value);
    return result;
}
} // namespace

GUI::GUI()
{
    // The getters read the globals when they are called, so registering them before g_gui is set
    // is harmless: they answer null until then.
    CMDMGR::SetEngineRootGetter(ENGINEROOT_gui, GuiRoot);
    CMDMGR::SetEngineRootGetter(ENGINEROOT_guiscreen, MainScreen);
    CMDMGR::SetEngineRootGetter(ENGINEROOT_guimessage, MessageSystem);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_GUICONTROL, ControlFromHandle);
    CMDMGR::InitRootNamespaceObject(this, "gui");
    g_guiInput = GUIINPUTCreator();
}

// The groups and the controls marked for deletion are not dealt with here, so Destroy has to run
// first.
GUI::~GUI()
{
    // The decal is found again by its id, so one that is already gone is not released.
    if (g_resources)
        if (RESOURCE* decal = g_resources->GetResource(m_blackDecal))
            decal->Release();
    m_blackDecal = SAFEID::NOTVALID;
    // The message system draws on a layer of the GUI: it goes with it.
    delete g_msgSystem;
    g_msgSystem = nullptr;
    for (unsigned int i = 0; i < m_layerCount; ++i)
    {
        delete m_layers[i];
        m_layers[i] = nullptr;
    }
    m_layerCount = 0;
    m_mainLayer = nullptr;
    m_inputLayer = nullptr;
    delete g_guiInput;
    g_guiInput = nullptr;
    // The getters and the resolver are taken back so that the command system no longer calls into
    // a GUI that is gone.
    CMDMGR::SetEngineRootGetter(ENGINEROOT_gui, nullptr);
    CMDMGR::SetEngineRootGetter(ENGINEROOT_guiscreen, nullptr);
    CMDMGR::SetEngineRootGetter(ENGINEROOT_guimessage, nullptr);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_GUICONTROL, nullptr);
}

CMDBASE* GUI::GetCmdParent()
{
    return g_scriptingRootObject;
}

// Resolves a layer name to its base group, with "guiscreen" standing for the main layer. Layers
// that are not scriptable, such as "message", are hidden from this lookup.
CMDBASE* GUI::FindObjectInMyContext(const char* name)
{
    if (!name)
        return nullptr;
    GUILAYER* layer = std::strcmp(name, "guiscreen") == 0 ? m_mainLayer : GetLayer(name);
    if (!layer || !layer->IsScriptable())
        return nullptr;
    // The lookup has a side effect: a layer without a group is given the empty screen, so that the
    // script has something to work on. The result is still null if that group cannot be shown.
    if (!layer->GetBaseGuiGroup())
        layer->DisplayGroup(EMPTY_SCREEN);
    return layer->GetBaseGuiGroup();
}

bool GUI::DoCloneAttributes(CMDBASE* source)
{
    GUI* other = dynamic_cast<GUI*>(source);
    if (!other)
        return false;
    // The setters act at once, so cloning also shows the source's screen here and applies its
    // language.
    SetScreen(FIXEDSTRING<512, char>(other->GetScreen()));
    SetLoadingProgress(other->GetLoadingProgress());
    SetVersionString(FIXEDSTRING<512, wchar_t>(other->GetVersionString()));
    SetLanguage(other->GetLanguage());
    SetPhysicLinks(other->GetPhysicLinks());
    SetFps(other->GetFps());
    return true;
}

void GUI::Init()
{
    // g_gui must point to this object by now, because the message system makes its layer through
    // it. Run this once: a second call would find "main" taken and set m_mainLayer to null.
    m_mainLayer = CreateGuiLayer("main", GetBaseZSort(), true, m_layerPassBit);
    g_msgSystem = new GUIMESSAGESYSTEM();
}

void GUI::Destroy()
{
    // Takes down the groups but keeps the layers, which the destructor deletes. With m_mainLayer
    // null, a later SetScreenById shows no group.
    for (unsigned int i = 0; i < m_layerCount; ++i)
        m_layers[i]->Destroy();
    m_mainLayer = nullptr;
    // Last, so that controls unregistered while the groups went down are deleted too.
    CleanMarkForDeleteControls();
}

// ---- layers

GUILAYER* GUI::CreateGuiLayer(const char* name, int priority, bool scriptable, char passBit)
{
    // Names must be unique because GetLayer returns the first match. A taken name gives null, not
    // the existing layer.
    if (GetLayer(name))
    {
        LOG::w("Layer '%s' already exist", name);
        return nullptr;
    }
    if (m_layerCount >= LAYERS_MAX)
    {
        LOG::e("%s> Surpassed allowed GUILAYERS max=%d", "CreateGuiLayer", LAYERS_MAX);
        return nullptr;
    }
    GUILAYER* layer = new GUILAYER(name, priority, scriptable, passBit);
    m_layers[m_layerCount++] = layer;
    // Sorting moves layers between indexes, so keep a layer by pointer or name and not by its
    // place in m_layers.
    ReorderLayersByPriority();
    return layer;
}

GUILAYER* GUI::CreateGuiLayer(const char* name, int priority, bool scriptable, const char* passName)
{
    if (GetLayer(name))
    {
        LOG::w("Layer '%s' already exist", name);
        return nullptr;
    }
    if (m_layerCount >= LAYERS_MAX)
    {
        LOG::e("%s> Surpassed allowed GUILAYERS max=%d", "CreateGuiLayer", LAYERS_MAX);
        return nullptr;
    }
    GUILAYER* layer = new GUILAYER(name, priority, scriptable, passName, m_layerPassBit);
    m_layers[m_layerCount++] = layer;
    ReorderLayersByPriority();
    return layer;
}

GUILAYER* GUI::GetLayer(const char* name) const
{
    if (!name)
        return nullptr;
    for (unsigned int i = 0; i < m_layerCount; ++i)
        if (std::strcmp(m_layers[i]->GetName(), name) == 0)
            return m_layers[i];
    return nullptr;
}

GUIGROUP* GUI::GetLayerGroup(const char* name) const
{
    GUILAYER* layer = GetLayer(name);
    if (!layer)
    {
        LOG::w("%s> Layer %s does not exist", "GetLayerGroup", name ? name : "");
        return nullptr;
    }
    return layer->GetBaseGuiGroup();
}

// Does not look at the scriptable flag, unlike the command of the same name. True means that the
// layer exists, not that the group was found.
bool GUI::DisplayGroup(const char* layerName, const char* group)
{
    GUILAYER* layer = GetLayer(layerName);
    if (!layer)
        return false;
    layer->DisplayGroup(group);
    return true;
}

// Selection sort, greatest priority first: 10, 235, 100 becomes 235, 10, 100 and then 235, 100,
// 10. Layers of equal priority may change places, because a swap can carry one past the other.
void GUI::ReorderLayersByPriority()
{
    for (unsigned int i = 0; i < m_layerCount; ++i)
    {
        int greatest = m_layers[i]->GetPriority();
        int found = -1;
        for (unsigned int j = i + 1; j < m_layerCount; ++j)
            if (m_layers[j]->GetPriority() > greatest)
            {
                greatest = m_layers[j]->GetPriority();
                found = static_cast<int>(j);
            }
        if (found >= 0)
            std::swap(m_layers[i], m_layers[found]);
    }
}

void GUI::CheckLayerWithInput()
{
    GUILAYER* chosen = nullptr;
    // The table is sorted, so the first layer with clickables is the one of highest priority. When
    // a message's clickables are gone, input falls back to the next layer that has some; null
    // means that no layer has any.
    for (unsigned int i = 0; i < m_layerCount && !chosen; ++i)
        if (m_layers[i]->GetClickableCount() > 0)
            chosen = m_layers[i];
    if (chosen == m_inputLayer)
        return;
    LOG::i("new layer with input: %s", chosen ? chosen->GetName() : "<none>");
    m_inputLayer = chosen;
}

// ---- screens

void GUI::SetScreen(const FIXEDSTRING<512, char>& name)
{
    // Stored before the lookup, so GetScreen returns the requested name even when the empty screen
    // is shown in its place.
    m_screen = name.S();
    const SAFEID id = g_GUIGROUPManager ? g_GUIGROUPManager->GetGuiGroupMasterId(name.S()) : SAFEID::NOTVALID;
    if (id.Valid())
    {
        SetScreenById(id);
        return;
    }
    if (name.S()[0])
        LOG::w("%s> Set screen could not find group template: %s", "SetScreen", name.S());
    else
        LOG::i("set empty gui screen");
    const SAFEID empty =
        g_GUIGROUPManager ? g_GUIGROUPManager->GetResourceMasterId(EMPTY_SCREEN) : SAFEID::NOTVALID;
    if (empty.Valid())
        SetScreenById(empty);
    else
        LOG::e("no base screen");
}

// Does not update m_screen; a direct call leaves the name from the last SetScreen.
void GUI::SetScreenById(const SAFEID& master)
{
    OnPreSetScreen();
    // Cleared before the new group is shown, so that codes the new screen binds while it comes up
    // are kept.
    if (g_guiInput)
        g_guiInput->ClearBoundCodes();
    if (m_mainLayer)
        m_mainLayer->DisplayGroup(master);
    OnSetScreen();
}

// ---- the registry

void GUI::RegisterControl(GUICONTROL* control)
{
    // A control that finds the table full gets an invalid id, so GetControl cannot find it.
    if (m_registeredCount >= CONTROLS_MAX)
    {
        LOG::e("GUI::RegisterControl()> ERROR, no more space on controls table");
        control->m_safeId = SAFEID::NOTVALID;
        return;
    }
    // Freed slots are reused first, the latest one first. With slots 0 to 2 in use and 1 freed,
    // the next control gets 1 and the one after it 3. When no slot is free for reuse,
    // m_nextNewSlot equals the number of registered controls, so the test above also keeps it
    // inside the table.
    short slot;
    if (m_freeSlotCount > 0)
        slot = m_freeSlots[--m_freeSlotCount];
    else
        slot = m_nextNewSlot++;
    // The serial goes up with each registration, so a new control in a reused slot has a different
    // id from the one before it.
    control->m_safeId = SAFEID(m_serial, slot, SAFEIDTYPE_GUICONTROL);
    ++m_registeredCount;
    ++m_serial;
    m_controls[slot] = control;
}

void GUI::UnRegisterControl(GUICONTROL* control)
{
    // An id without a type holds no slot, so there is nothing to free.
    if (control->GetSafeId().GetType() <= 0)
        return;
    // The slot is read before the id is wiped below.
    const short slot = control->GetSafeId().GetIndex();
    m_freeSlots[m_freeSlotCount++] = slot;
    m_controls[slot] = nullptr;
    control->m_safeId = SAFEID::NOTVALID;
    --m_registeredCount;
    // Deletion is put off, as the control may be in the middle of its own code; Step and Destroy
    // empty the list.
    m_controlsToDelete.push_back(control);
}

GUICONTROL* GUI::GetControl(const SAFEID& id) const
{
    // The unsigned cast lets one test catch negative indexes too: -1 becomes 65535.
    const unsigned short slot = static_cast<unsigned short>(id.GetIndex());
    if (slot >= CONTROLS_MAX)
        return nullptr;
    GUICONTROL* control = m_controls[slot];
    // Comparing the whole id rejects a stale one. If serial 7 held slot 4 and serial 12 holds it
    // now, the old id gives null instead of the wrong control.
    return control && control->GetSafeId() == id ? control : nullptr;
}

void GUI::CleanMarkForDeleteControls()
{
    // A destructor may not add to the list; take it whole first.
    std::vector<GUICONTROL*> doomed;
    // Controls added during the deletes land in the emptied member list, not in the vector being
    // walked, and wait for the next call.
    doomed.swap(m_controlsToDelete);
    for (GUICONTROL* control : doomed)
        delete control;
}

// ---- the black fade

void GUI::SetBlackZSort(int zSort)
{
    // Kept in the member as well, since the decal may not exist yet; UpdateBlackDecal applies it
    // on creation.
    m_blackZSort = zSort;
    if (g_resources)
        if (DECALRESOURCE* decal = dynamic_cast<DECALRESOURCE*>(g_resources->GetResource(m_blackDecal)))
            decal->SetZSort(zSort);
}

// Also decides whether the decal exists at all: UpdateBlackDecal makes it above zero and releases
// it otherwise.
void GUI::SetBlackOpacity(float opacity)
{
    m_blackOpacity = opacity;
    if (g_resources)
        if (DECALRESOURCE* decal = dynamic_cast<DECALRESOURCE*>(g_resources->GetResource(m_blackDecal)))
            decal->SetOpacity(opacity);
}

// Sets the start value at once and leaves the rest to Step. A SetBlackOpacity during the fade does
// not end it; the remaining steps start from the new value.
void GUI::SetBlackOpacityTimed(float from, float to, float seconds)
{
    SetBlackOpacity(from);
    m_fadeTarget = to;
    m_fadeTimeLeft = seconds;
}

void GUI::UpdateBlackDecal()
{
    DECALRESOURCE* decal =
        g_resources ? dynamic_cast<DECALRESOURCE*>(g_resources->GetResource(m_blackDecal)) : nullptr;
    // Also true when the decal was made before but its id no longer resolves, in which case it is
    // built again.
    if (!decal && m_blackOpacity > 0.0f)
    {
        LOG::d("creating black decal!");
        decal = g_resources ? dynamic_cast<DECALRESOURCE*>(g_resources->GetResource("DECL:black_screen"))
                            : nullptr;
        if (!decal)
        {
            LOG::w("Could not create black decal");
            // m_blackDecal is unchanged, so the next Step tries again while the opacity stays
            // above zero.
            return;
        }
        decal->SetZSort(m_blackZSort);
        decal->SetScale(1.5f, 1.05f, 1.0f);
        decal->SetScreenPos(VECTOR2::HALF);
        decal->SetOpacity(m_blackOpacity);
        decal->Activate(true);
        // Kept as an id and resolved at each use, so a decal that has gone away shows up as null
        // and not as a dangling pointer.
        m_blackDecal = decal->GetSafeId();
    }
    else if (decal && m_blackOpacity <= 0.0f)
    {
        LOG::d("destroying black decal!");
        decal->Release();
        m_blackDecal = SAFEID::NOTVALID;
    }
}

// ---- sounds

void GUI::SetClickSoundOverride(const char* name)
{
    // Null switches the override off. The old name remains stored but is not used while m_active
    // is false.
    m_clickOverride.m_active = name != nullptr;
    if (name)
        m_clickOverride.m_name = name;
}

void GUI::SetSelectSoundOverride(const char* name)
{
    m_selectOverride.m_active = name != nullptr;
    if (name)
        m_selectOverride.m_name = name;
}

void GUI::PlaySound(SOUNDOVERRIDE& override, const char* defaultName)
{
    if (!g_SOUNDManager)
        return;
    RESOURCE* copy = g_SOUNDManager->GetResource(override.m_active ? override.m_name.S() : defaultName);
    if (!copy)
        return;
    // A sound that has a position is put at the current camera, so that it plays where the view
    // is.
    if (ATTACHABLERESOURCE* attachable = dynamic_cast<ATTACHABLERESOURCE*>(copy))
        if (CAMERA* camera = RENDERER::GetCurrentCamera())
            attachable->SetPos(camera->GetPos());
    copy->Activate(true);
}

// ---- the frame

void GUI::Step()
{
    // Without a renderer nothing below runs, including the deletion of marked controls.
    if (!g_renderer)
        return;
    OnPreStep();
    if (m_fadeTimeLeft > 0.0f)
    {
        const float dt = g_kernel ? g_kernel->m_gameDt : 0.0f;
        // The remaining distance is spread over the remaining time, which gives an even fade. From
        // 0 to 1 in 1 second with steps of 0.25, the second step adds 0.75 * 0.25 / 0.75 = 0.25.
        // It must be computed before the time is reduced, or the last step could divide by zero.
        const float delta = (m_fadeTarget - m_blackOpacity) * dt / m_fadeTimeLeft;
        m_fadeTimeLeft -= dt;
        // The last step lands exactly on the target, even when the frame is longer than the time
        // left.
        SetBlackOpacity(m_fadeTimeLeft <= 0.0f ? m_fadeTarget : m_blackOpacity + delta);
    }
    // After the fade, so that the decal appears or goes in the same frame in which the opacity
    // crosses zero.
    UpdateBlackDecal();
    SetFps(static_cast<float>(g_renderer->m_framesPerSecond));
    for (unsigned int i = 0; i < m_layerCount; ++i)
        if (GUIGROUP* group = m_layers[i]->GetBaseGuiGroup())
            group->Step();
    // Requests are a flag, so several clicks within one frame give one sound, played after the
    // groups have stepped.
    if (m_clickRequested)
    {
        PlaySound(m_clickOverride, "menu_click");
        m_clickRequested = false;
    }
    if (m_selectRequested)
    {
        PlaySound(m_selectOverride, "menu_mouseover");
        m_selectRequested = false;
    }
    // An override lasts until the end of this Step and is dropped even if no sound was requested.
    m_clickOverride.m_active = false;
    m_selectOverride.m_active = false;
    // Before the deletes below, so that the cursors' lists can let go of controls that are about
    // to disappear.
    if (g_CURSORManager)
        g_CURSORManager->RefreshAllClickablesLists();
    CleanMarkForDeleteControls();
    OnStep();
    // Input comes last and so works on the layers as this frame left them.
    if (g_guiInput)
        g_guiInput->Step();
}

// ---- cursors

void GUI::SetCursorMask(const char* name, int mask)
{
    if (CURSORMASTER* cursor = CursorNamed(name))
        cursor->SetInputDevices(mask);
}

// Answers -1 when no cursor has that name.
int GUI::GetCursorMask(const char* name)
{
    CURSORMASTER* cursor = CursorNamed(name);
    return cursor ? cursor->GetInputDevices() : -1;
}

VECTOR2 GUI::GetCursorPos(const char* name)
{
    CURSORMASTER* cursor = CursorNamed(name);
    // An unknown cursor gives (0, 0), which looks like a real position; the warning in the log
    // tells them apart.
    return cursor ? cursor->GetPosition() : VECTOR2(0.0f, 0.0f);
}

// ---- the language

void GUI::SetLanguage(const CONSTANTSTRING<char>& language)
{
    // Returns without touching m_language, so an empty name does not undo an earlier switch.
    if (language.Length() == 0)
    {
        LOG::i("%s >> will use the templates on the data folder", "SetLanguage");
        return;
    }
    // Ignores case, so "EN" after "en" does not load the bank again.
    if (stricmp(language.S(), m_language.S()) == 0)
        return;
    // The bank's texts go into the templates (text/TextBankReader.h); a failed switch keeps the language.
    if (ApplyLanguageTextBank(language.S()))
        m_language = language;
}

// ---- commands

SRESULT GUI::SetBlackZSort(const CALLBACKARGUMENT& arguments)
{
    SetBlackZSort(IntArgument(arguments, 1));
    return BoolResult(true);
}

SRESULT GUI::SetBlackOpacity(const CALLBACKARGUMENT& arguments)
{
    SetBlackOpacity(FloatArgument(arguments, 1));
    return BoolResult(true);
}

SRESULT GUI::SetBlackOpacityTimed(const CALLBACKARGUMENT& arguments)
{
    // The order is start, target, seconds: 0, 1, 2 goes from clear to black in two seconds.
    SetBlackOpacityTimed(FloatArgument(arguments, 1), FloatArgument(arguments, 2),
                         FloatArgument(arguments, 3));
    return BoolResult(true);
}

SRESULT GUI::GetGameConsoleRegion(const CALLBACKARGUMENT&)
{
    // A fixed answer that depends on nothing in the GUI, as does the locale command below.
    return IntResult(0);
}

SRESULT GUI::GetGameConsoleLocale(const CALLBACKARGUMENT&)
{
    return BoolResult(true);
}

SRESULT GUI::PlayClickSound(const CALLBACKARGUMENT&)
{
    PlayClickSound();
    return BoolResult(true);
}

SRESULT GUI::PlaySelectSound(const CALLBACKARGUMENT&)
{
    PlaySelectSound();
    return BoolResult(true);
}

SRESULT GUI::BlockInput(const CALLBACKARGUMENT&)
{
    // The input commands answer true even when there is no input object and nothing was done.
    if (g_guiInput)
        g_guiInput->BlockInput();
    return BoolResult(true);
}

SRESULT GUI::BlockInputTimed(const CALLBACKARGUMENT& arguments)
{
    if (g_guiInput)
        g_guiInput->BlockInputTimed(FloatArgument(arguments, 1));
    return BoolResult(true);
}

SRESULT GUI::UnBlockInput(const CALLBACKARGUMENT&)
{
    if (g_guiInput)
        g_guiInput->UnBlockInput();
    return BoolResult(true);
}

SRESULT GUI::GoToNextClickable(const CALLBACKARGUMENT& arguments)
{
    const int direction =
        CMDBASE::LocateEnumCode(TextArgument(arguments, 1), CLICKABLESEARCHDIRECTIONSTRINGS);
    if (g_guiInput)
        g_guiInput->GoToNextClickable(direction);
    return BoolResult(true);
}

SRESULT GUI::SetCursorMask(const CALLBACKARGUMENT& arguments)
{
    SetCursorMask(TextArgument(arguments, 1), IntArgument(arguments, 2));
    return BoolResult(true);
}

SRESULT GUI::GetCursorMask(const CALLBACKARGUMENT& arguments)
{
    return IntResult(GetCursorMask(TextArgument(arguments, 1)));
}

SRESULT GUI::GetCursorPos(const CALLBACKARGUMENT& arguments)
{
    return V2Result(GetCursorPos(TextArgument(arguments, 1)));
}

SRESULT GUI::GetInputDevice(const CALLBACKARGUMENT&)
{
    // Answers -1 when there is no input object.
    return IntResult(g_guiInput ? g_guiInput->GetCurrentInputDevice() : -1);
}

SRESULT GUI::CreateGuiLayer(const CALLBACKARGUMENT& arguments)
{
    // Layers made by a script are scriptable, so scripts can reach them again. The third argument
    // names the render pass. False means that the name was taken or the table is full.
    GUILAYER* layer = CreateGuiLayer(TextArgument(arguments, 1), IntArgument(arguments, 2), true,
                                     TextArgument(arguments, 3));
    return BoolResult(layer != nullptr);
}

SRESULT GUI::DisplayGroup(const CALLBACKARGUMENT& arguments)
{
    const char* layerName = TextArgument(arguments, 1);
    GUILAYER* layer = GetLayer(layerName);
    // Keeps scripts from replacing the group of an internal layer such as "message", whose content
    // must match the message system's state.
    if (!layer || !layer->IsScriptable())
    {
        LOG::w("The layer %s is not accesible by scripting or does not exist", layerName);
        return BoolResult(false);
    }
    layer->DisplayGroup(TextArgument(arguments, 2));
    // True means that the layer accepted the request; it does not tell whether the group exists.
    return BoolResult(true);
}
