// The GUI as its tests use it: kernel clocks, the command manager with the native and Lua interpreters, a
// resource root with the texture, shader, mesh, decal, cursor, group, test-widget and message kinds, a
// renderer, and the GUI made and initialised. The test widget ("GTST", right after the group kind, so its
// templates make controls of kind 4) is a control drawing one decal of its template's texture over its area.
// The log is recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "actors/ActorsCmdTypes.h"
#include "app/Input.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "command/HookLists.h"
#include "gui/Cursor.h"
#include "gui/GuiCmdTypes.h"
#include "gui/GuiGroup.h"
#include "gui/GuiInput.h"
#include "gui/GuiLayer.h"
#include "gui/GuiMessageSystem.h"
#include "gui/gui.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "models/Decal.h"
#include "models/Mesh.h"
#include "models/ModelsCmdTypes.h"
#include "platform/LogRecorder.h"
#include "render/Renderer.h"
#include "resources/Resources.h"
#include "scripting/KernelCommands.h"
#include "scripting/KorvanLUA.h"
#include "scripting/ScriptInterpreterLua.h"
#include "text/TextCmdTypes.h"

class TESTWIDGETMASTER : public GUICONTROLMASTER
{
public:
    using GUICONTROLMASTER::GUICONTROLMASTER;
    TEXTUREDESC m_texture;
};

// A control drawing one decal of its template's texture over the template's control area.
class TESTWIDGET : public GUICONTROL
{
public:
    using GUICONTROL::GUICONTROL;
    static GUICONTROL* Create(const SAFEID& master, GUIGROUP* parent, GUILAYER* layer)
    {
        return new TESTWIDGET(master, parent, layer);
    }
    int GetType() const override { return GUICONTROLTYPE_ACTOR; }
    int GetBaseType() const override { return GUICONTROLTYPE_CONTROL; }
    void Init() override
    {
        GUICONTROL::Init();
        InitResourcesDecal(m_decal, m_texture, static_cast<TESTWIDGETMASTER*>(m_master)->m_texture, true,
                           nullptr);
    }
    void Destroy() override
    {
        if (IsBeingDestroyed())
            return;
        if (DECALRESOURCE* decal = Decal())
            decal->Release();
        m_decal = SAFEID::NOTVALID;
        GUICONTROL::Destroy();
    }
    void UpdateResources() override
    {
        ++m_placements;
        m_placedMarks |= GetDirty() & DIRTY_PLACEMENT;
        UpdateResourcesDecal(m_decal, VECTOR2(0.0f, 0.0f),
                             static_cast<GUICONTROLMASTER*>(m_master)->GetCtrlSize(), 0.0f, 1.0f, 0);
        ClearDirty(DIRTY_PLACEMENT);
    }
    DECALRESOURCE* Decal() const { return dynamic_cast<DECALRESOURCE*>(g_resources->GetResource(m_decal)); }

    SAFEID m_decal;
    TEXTUREDESC m_texture;
    int m_placements = 0;
    unsigned int m_placedMarks = 0;
};

class TESTWIDGETMANAGER : public RESOURCEMANAGER
{
public:
    // A kind with a template file: lookups make no missing master.
    TESTWIDGETMANAGER() { SetTemplateName("TESTWIDGET"); }
    RESOURCEMASTER* NewMaster(const char* name) override { return new TESTWIDGETMASTER(this, name); }
    const char* GetResourceTypeCode() override { return "GTST"; }
};

class GuiTest : public ::testing::Test
{
protected:
    static constexpr int WIDGET_KIND = GUICONTROLTYPE_ACTOR;

    void SetUp() override
    {
        g_kernel = &m_kernel;
        m_manager = CMDMGRCreator();
        g_cmdMgr = m_manager;
        m_root = KERNELCOMMANDSCreator();
        KorvanLUAInit(nullptr);
        ProvideActorsCmdTypes();
        ProvideModelsCmdTypes();
        ProvideGuiCmdTypes();
        ProvideTextCmdTypes();
        m_manager->Init();
        g_resources = new RESOURCES();
        CreateResourceManager(TEXTUREMANAGERCreator, g_TEXTUREManager, "TEXTURE", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(MESHMANAGERCreator, g_MESHManager, "MESH", 0);
        CreateResourceManager(DECALMANAGERCreator, g_DECALManager, "DECAL",
                              RESOURCEFLAG_ADDIFNOTFOUND | RESOURCEFLAG_ATTACHABLE);
        CreateResourceManager(CURSORMANAGERCreator, g_CURSORManager, "CURSOR", RESOURCEFLAG_NOPOOL);
        if (WithWidgets())
            AddManagersBeforeGroup();
        CreateResourceManager(GUIGROUPMANAGERCreator, g_GUIGROUPManager, "GUIGROUP",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
        if (WithActorViews())
            AddActorViewManager();
        else
        {
            m_widgets = new TESTWIDGETMANAGER();
            RESOURCES::AddManager(m_widgets, nullptr, "TESTWIDGET",
                                  RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
        }
        if (WithWidgets())
            AddWidgetManagers();
        CreateResourceManager(GUIMESSAGEMANAGERCreator, g_GUIMESSAGEManager, "GUIMESSAGE",
                              RESOURCEFLAG_NOPOOL | RESOURCEFLAG_GUITEMPLATE);
        g_GUIGROUPManager->OnLoad();
        if (WithWidgets())
            LoadWidgetManagers();
        m_savedCreator = g_guiControlCreator[WIDGET_KIND];
        if (!WithActorViews())
            g_guiControlCreator[WIDGET_KIND] = TESTWIDGET::Create;
        // Without the widget kinds the message kind comes right after the test widget's, where the resource
        // view's factory stands: there it makes no control, as a message kind does in the game's order.
        m_savedNextCreator = g_guiControlCreator[WIDGET_KIND + 1];
        if (!WithWidgets())
            g_guiControlCreator[WIDGET_KIND + 1] = nullptr;
        g_renderer = NewRenderer();
        ASSERT_EQ(g_renderer->Init(), 0);
        RENDERER::m_screenAspectRatioFactor = 0.75f;
        // The input system first: the router listens to it, and the mouse cursor follows the pointer it
        // moves.
        g_input = INPUTCreator();
        g_input->Init();
        g_gui = new GUI();
        g_gui->Init();
    }

    void TearDown() override
    {
        g_gui->Destroy();
        delete g_gui;
        g_gui = nullptr;
        delete g_input;
        g_input = nullptr;
        g_guiControlCreator[WIDGET_KIND] = m_savedCreator;
        g_guiControlCreator[WIDGET_KIND + 1] = m_savedNextCreator;
        RENDERER::m_screenAspectRatioFactor = 0.75f;
        // The resources go while the renderer their meshes draw with is still there.
        ReleaseHeldResources();
        delete g_resources;
        g_resources = nullptr;
        g_renderer->Destroy();
        delete g_renderer;
        g_renderer = nullptr;
        g_TEXTUREManager = nullptr;
        g_SHADERManager = nullptr;
        g_MESHManager = nullptr;
        g_DECALManager = nullptr;
        g_CURSORManager = nullptr;
        g_GUIGROUPManager = nullptr;
        g_GUIMESSAGEManager = nullptr;
        ClearWidgetManagers();
        delete m_root;
        delete m_manager;
        g_cmdMgr = nullptr;
        g_kernel = nullptr;
        WithdrawTextCmdTypes();
        WithdrawGuiCmdTypes();
        WithdrawModelsCmdTypes();
        WithdrawActorsCmdTypes();
        ClearHookList(g_FUNCLIST_CmdLoadRunners);
    }

    // The fonts, the named strings and the widget kinds after the test widget's (WidgetFixture.h).
    virtual bool WithWidgets() const { return false; }
    // The actor views' kind in the test widget's place (kind 4), made by AddActorViewManager.
    virtual bool WithActorViews() const { return false; }
    virtual void AddActorViewManager() {}
    virtual RENDERER* NewRenderer() { return new RENDERER(); }
    // What a test holds of the resource root, given back before the root goes.
    virtual void ReleaseHeldResources() {}
    virtual void AddManagersBeforeGroup() {}
    virtual void AddWidgetManagers() {}
    virtual void LoadWidgetManagers() {}
    virtual void ClearWidgetManagers() {}

    // Scripts as the game runs them.
    bool Lua(const std::string& text)
    {
        return m_manager->Run(text.c_str(), SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE);
    }
    bool Native(const std::string& text) { return m_manager->Run(text.c_str(), SAFEID::NOTVALID, 0); }
    SRESULT EvalLua(const std::string& text)
    {
        return m_manager->EvaluateCommand(text.c_str(), SAFEID::NOTVALID, SCRIPTINTERPRETERLUA::TYPE);
    }
    SRESULT EvalNative(const std::string& text)
    {
        return m_manager->EvaluateCommand(text.c_str(), SAFEID::NOTVALID, 0);
    }

    // Templates.
    GUIGROUPMASTER* Group(const char* name)
    {
        return static_cast<GUIGROUPMASTER*>(g_GUIGROUPManager->AddMaster(name));
    }
    TESTWIDGETMASTER* Widget(const char* name, const char* decal = "")
    {
        TESTWIDGETMASTER* master = static_cast<TESTWIDGETMASTER*>(m_widgets->AddMaster(name));
        master->m_texture.m_name = decal;
        return master;
    }
    GUIMESSAGEMASTER* Message(const char* name, int priority)
    {
        GUIMESSAGEMASTER* master = static_cast<GUIMESSAGEMASTER*>(g_GUIMESSAGEManager->AddMaster(name));
        master->SetPriority(priority);
        return master;
    }
    // A clickable group template with a mouse area over its whole size.
    GUIGROUPMASTER* Button(const char* name, const char* onClick = "")
    {
        GUIGROUPMASTER* master = Group(name);
        master->SetMouseAreaSize(VECTOR2(1.0f, 1.0f));
        if (onClick[0])
            master->SetOnClick(SCRIPTBASE<>(onClick, SCRIPTINTERPRETERLUA::TYPE));
        return master;
    }
    static void Slot(GUIGROUPMASTER* group, unsigned long i, const char* control, const char* name,
                     VECTOR2 pos, VECTOR2 size = VECTOR2(1.0f, 1.0f))
    {
        group->SetControl(i, CONSTANTSTRING<char>(control));
        group->SetControlName(i, CONSTANTSTRING<char>(name));
        group->SetControlPos(i, pos);
        group->SetControlSize(i, size);
    }
    static SCRIPTBASE<> LuaScript(const char* text) { return SCRIPTBASE<>(text, SCRIPTINTERPRETERLUA::TYPE); }

    GUIGROUP* Screen() const { return g_gui->GetMainLayer()->GetBaseGuiGroup(); }
    GUICONTROL* Child(const char* name) const
    {
        return Screen() ? Screen()->GetControlRecurssive(name) : nullptr;
    }
    CURSORMASTER* DefaultCursor() const { return g_CURSORManager->GetDefaultCursor(); }

    // One frame of the kernel's clocks and the GUI.
    void Frame(float dt = 1.0f / 60.0f)
    {
        m_kernel.m_rawDt = dt;
        m_kernel.m_gameDt = dt;
        m_kernel.m_realTime += dt;
        g_gui->Step();
    }

    // Remote n's pointer at a GUI position.
    void Point(int remote, float x, float y)
    {
        JOYNOTIFICATIONINFO info;
        info.m_pad = remote;
        info.m_pointerX = x;
        info.m_pointerY = y;
        g_guiInput->OnJoystickPointerMove(info);
    }
    void Button(int remote, int button, bool down)
    {
        JOYNOTIFICATIONINFO info;
        info.m_pad = remote;
        info.m_index = button;
        info.m_value = down ? 1 : 0;
        if (down)
            g_guiInput->OnJoystickButtonDown(info);
        else
            g_guiInput->OnJoystickButtonUp(info);
    }

    bool Logged(const std::string& part) const { return m_log.Saw(part); }
    int LoggedCount(const std::string& part) const { return m_log.CountHolding(part); }

    LOGRECORDER m_log{HOSTLOG_TRACE};
    KERNEL m_kernel;
    CMDMGR* m_manager = nullptr;
    KERNELCOMMANDS* m_root = nullptr;
    TESTWIDGETMANAGER* m_widgets = nullptr;
    GUICONTROLCREATOR m_savedCreator = nullptr;
    GUICONTROLCREATOR m_savedNextCreator = nullptr;
};

inline void ExpectNear(const VECTOR2& actual, const VECTOR2& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}
