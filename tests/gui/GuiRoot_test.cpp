// The GUI root: the control registry and its handles, layers in priority order and the input layer, screens
// set by name, the black fade and the frame's sounds.
#include "GuiFixture.h"

#include "media/SoundManager.h"

// Drives the GUI root through scripts, native commands and direct calls, then reads the outcome
// back from g_gui, the log and the recorded sounds. A control gets its handle in Init() and loses
// it in Destroy(). The tests that need a screen build group templates with Button(), Group() and
// Slot(), show one by name and call Frame() to move fades and requested sounds on. The sound test
// puts its own manager into the global g_SOUNDManager, and the copies made through it append to
// s_played.
TEST_F(GuiTest, TheRegistryHandsOutHandlesThatGoStaleAndRefusesThe1025th)
{
    std::vector<GUICONTROL*> controls;
    for (int i = 0; i < GUI::CONTROLS_MAX; ++i)
    {
        controls.push_back(GUICONTROL::Create(SAFEID::NOTVALID, nullptr, nullptr));
        controls.back()->Init();
    }
    // The layers' own controls: none yet, so the first handle is slot 0.
    EXPECT_EQ(controls.front()->GetSafeId(), SAFEID(0, 0, SAFEIDTYPE_GUICONTROL));
    EXPECT_EQ(controls.back()->GetSafeId().GetIndex(), 1023);
    EXPECT_EQ(g_gui->GetControl(controls.back()->GetSafeId()), controls.back());
    GUICONTROL* extra = GUICONTROL::Create(SAFEID::NOTVALID, nullptr, nullptr);
    extra->Init();
    EXPECT_FALSE(extra->GetSafeId().Valid());
    EXPECT_TRUE(Logged("GUI::RegisterControl()> ERROR, no more space on controls table"));
    // The refused control never got a valid handle, so it is deleted directly, while the
    // registered ones go through Destroy().
    delete extra;

    // The handle is copied before Destroy(), because the checks below need it after the slot has
    // been given back.
    const SAFEID old = controls[5]->GetSafeId();
    controls[5]->Destroy();
    EXPECT_EQ(g_gui->GetControl(old), nullptr);
    GUICONTROL* reuse = GUICONTROL::Create(SAFEID::NOTVALID, nullptr, nullptr);
    reuse->Init();
    EXPECT_EQ(reuse->GetSafeId().GetIndex(), 5) << "the slot given back is taken again";
    // Both handles carry index 5, so only the larger serial keeps the old one from finding the new
    // control.
    EXPECT_GT(reuse->GetSafeId().GetSerial(), old.GetSerial());
    EXPECT_EQ(g_gui->GetControl(old), nullptr) << "the old handle stays stale";
    EXPECT_EQ(CMDBASE::GetObject(reuse->GetSafeId()), reuse);
    EXPECT_EQ(g_gui->GetControl(SAFEID::NOTVALID), nullptr);
    for (GUICONTROL* control : controls)
        control->Destroy();
    reuse->Destroy();
    g_gui->CleanMarkForDeleteControls();
    EXPECT_EQ(g_gui->GetRegisteredCount(), 0);
}

TEST_F(GuiTest, LayersSortByPriorityAndTheFirstWithAClickableTakesInput)
{
    // "main" (120) and the message layer (235) exist; scripts add layers drawn in a pass by name.
    EXPECT_TRUE(EvalLua("gui.CreateGuiLayer('top', 200, 'main')").GetBool(false));
    EXPECT_TRUE(EvalLua("gui.CreateGuiLayer('low', 10, 'nopass')").GetBool(false));
    // The fallback given to GetBool() is the opposite of the expected answer, so a script that
    // returns no value fails the check instead of passing by default.
    EXPECT_FALSE(EvalLua("gui.CreateGuiLayer('top', 50, 'main')").GetBool(true))
        << "a taken name makes no layer and says so";
    EXPECT_TRUE(Logged("Layer 'top' already exist"));
    ASSERT_EQ(g_gui->GetLayerCount(), 4);
    // Descending priority, not order of creation: 235, 200, 120, 10.
    const char* order[] = {"message", "top", "main", "low"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(g_gui->GetLayerAt(i)->GetName(), order[i]);
    EXPECT_EQ(g_gui->GetLayer("low")->GetRenderPassFlag(), 1) << "an unknown pass falls back to the GUI's";
    EXPECT_TRUE(Logged("render pass nopass does not exist"));
    // Four layers exist already, so l4 to l15 fill the table to 16 and the next one must be
    // refused.
    for (int i = 4; i < GUI::LAYERS_MAX; ++i)
        EXPECT_TRUE(EvalLua("gui.CreateGuiLayer('l" + std::to_string(i) + "', 0, 'main')").GetBool(false));
    EXPECT_FALSE(EvalLua("gui.CreateGuiLayer('l16', 0, 'main')").GetBool(true));
    EXPECT_TRUE(Logged("CreateGuiLayer> Surpassed allowed GUILAYERS max=16"));

    Button("b");
    GUIGROUPMASTER* screen = Group("s");
    Slot(screen, 0, "GGRP:b", "b", VECTOR2(0.0f, 0.0f), VECTOR2(0.2f, 0.2f));
    // Slot() has only filled a template so far; no layer shows a clickable until SetScreen() puts
    // the group on the main layer.
    EXPECT_EQ(g_gui->GetInputLayer(), nullptr);
    g_gui->SetScreen(FIXEDSTRING<512, char>("s"));
    EXPECT_EQ(g_gui->GetInputLayer(), g_gui->GetMainLayer());
    EXPECT_TRUE(EvalLua("gui.DisplayGroup('top', 's')").GetBool(false));
    EXPECT_STREQ(g_gui->GetInputLayer()->GetName(), "top") << "the higher layer with a clickable takes input";
    EXPECT_FALSE(EvalLua("gui.DisplayGroup('message', 's')").GetBool(true)) << "not scriptable";
    EXPECT_TRUE(EvalLua("gui.DisplayGroup('top', '')").GetBool(false));
    EXPECT_EQ(g_gui->GetInputLayer(), g_gui->GetMainLayer()) << "input goes back down";
}

TEST_F(GuiTest, ScreensAreSetByNameWithTheEmptyScreenForUnknownNames)
{
    GUIGROUPMASTER* screen = Group("title");
    EXPECT_TRUE(Lua("gui.Screen = 'title'"));
    ASSERT_NE(Screen(), nullptr);
    EXPECT_EQ(Screen()->GetMaster(), screen);
    EXPECT_STREQ(Screen()->GetName().S(), "main");
    ExpectNear(Screen()->GetAbsScreenPos(), VECTOR2(0.5f, 0.5f));
    EXPECT_EQ(Screen()->GetAbsZSort(), 120);
    // Counted before the failing lookup, so a template created on demand for the unknown name
    // would show up as a difference.
    const int masters = g_GUIGROUPManager->GetMasterCount();
    EXPECT_TRUE(Lua("gui.Screen = 'nowhere'"));
    // The root keeps the name that was asked for, although the screen on display is built from the
    // fallback template.
    EXPECT_STREQ(g_gui->GetScreen(), "nowhere");
    EXPECT_STREQ(Screen()->GetMaster()->GetName().S(), "_empty_screen_base");
    EXPECT_EQ(g_GUIGROUPManager->GetMasterCount(), masters) << "no template is made by the lookup";
    EXPECT_TRUE(Logged("SetScreen> Set screen could not find group template: nowhere"));
    // "guiscreen" and a layer's name both reach the main layer's screen.
    EXPECT_TRUE(Lua("gui.Screen = 'title'"));
    EXPECT_STREQ(EvalLua("guiscreen.GetMasterName()").GetString(""), "title");
    EXPECT_STREQ(EvalNative("gui.main.GetMasterName").GetString(""), "title");
    EXPECT_STREQ(EvalLua("gui.guiscreen.GetMasterName()").GetString(""), "title");
}

TEST_F(GuiTest, TheBlackFadeMovesLinearlyAndItsDecalLivesWhileTheOpacityIsAboveZero)
{
    EXPECT_TRUE(Lua("gui.BlackFade(0, 1, 2)"));
    EXPECT_FALSE(g_gui->GetBlackDecal().Valid());
    Frame();
    ASSERT_TRUE(g_gui->GetBlackDecal().Valid()) << "made in the first frame with an opacity above 0";
    // One frame is 1/60 s and the fade takes 2 s, so the first step adds 1/60 / 2 = 1/120.
    EXPECT_NEAR(g_gui->GetBlackOpacity(), 1.0f / 120.0f, 1e-5f);
    // Starts at 1 because the frame above already counts; the limit of 200 ends the loop if the
    // fade gets stuck.
    int frames = 1;
    while (g_gui->GetBlackOpacity() < 1.0f && frames < 200)
    {
        Frame();
        ++frames;
    }
    EXPECT_FLOAT_EQ(g_gui->GetBlackOpacity(), 1.0f);
    // 2 s at 60 frames a second make 120 steps, but their rounded sum may end just below 1 and
    // need one more.
    EXPECT_TRUE(frames == 120 || frames == 121) << frames;
    DECALRESOURCE* decal = dynamic_cast<DECALRESOURCE*>(g_resources->GetResource(g_gui->GetBlackDecal()));
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->GetOpacityByte(), 255);
    ExpectNear(decal->GetScreenPosition(), VECTOR2(0.5f, 0.5f));

    EXPECT_TRUE(Native("gui.BlackOpacity 0.5"));
    // 0.5 * 255 = 127.5 is cut to 127, and the decal follows the command without a frame in
    // between.
    EXPECT_EQ(decal->GetOpacityByte(), 127);
    EXPECT_TRUE(Lua("gui.BlackFade(1, 0, 0.5)"));
    // 30 frames of 1/60 s are exactly the 0.5 s of this fade.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FLOAT_EQ(g_gui->GetBlackOpacity(), 0.0f);
    EXPECT_FALSE(g_gui->GetBlackDecal().Valid()) << "released when the opacity reaches 0";
    // A paused game holds the fade.
    EXPECT_TRUE(Lua("gui.BlackFade(0, 1, 1)"));
    // Game time stands still while raw time runs on; a fade driven by the raw step would reach
    // 1/60 here instead of staying at 0.
    m_kernel.m_gameDt = 0.0f;
    m_kernel.m_rawDt = 1.0f / 60.0f;
    g_gui->Step();
    EXPECT_FLOAT_EQ(g_gui->GetBlackOpacity(), 0.0f);
}

namespace
{
// Sound copies that record which names were started.
std::vector<std::string> s_played;

// Overrides the activation without calling the base class, so starting a sound only records its
// master's name.
class PLAYEDSOUND : public SOUNDRESOURCE
{
public:
    using SOUNDRESOURCE::SOUNDRESOURCE;
    void OnActivate() override { s_played.push_back(GetMaster()->GetName().S()); }
};

class RECORDINGSOUNDMASTER : public SOUNDMASTER
{
public:
    using SOUNDMASTER::SOUNDMASTER;
    RESOURCE* NewCopy() override { return new PLAYEDSOUND(this); }
};

// The head of the chain: this manager makes recording masters, and those make the recording
// copies.
class RECORDINGSOUNDMANAGER : public SOUNDMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override { return new RECORDINGSOUNDMASTER(this, name); }
};
} // namespace

TEST_F(GuiTest, EachFrameSoundIsPlayedOnceWithItsOwnOverride)
{
    g_SOUNDManager = new RECORDINGSOUNDMANAGER();
    RESOURCES::AddManager(g_SOUNDManager, &g_SOUNDManager, "SOUND", RESOURCEFLAG_ATTACHABLE);
    for (const char* name : {"menu_click", "menu_mouseover", "ding"})
        g_SOUNDManager->AddMaster(name);
    s_played.clear();
    GUIGROUPMASTER* ding = Button("ding");
    ding->SetOnMouseClickSound(CONSTANTSTRING<char>("ding"));
    Button("plain");
    GUIGROUPMASTER* screen = Group("s");
    Slot(screen, 0, "GGRP:ding", "ding", VECTOR2(-0.25f, 0.0f), VECTOR2(0.2f, 0.2f));
    Slot(screen, 1, "GGRP:plain", "plain", VECTOR2(0.25f, 0.0f), VECTOR2(0.2f, 0.2f));
    g_gui->SetScreen(FIXEDSTRING<512, char>("s"));
    Frame();
    // Drops whatever showing the screen has started, so that only the sounds requested below are
    // compared.
    s_played.clear();
    // Two clicks in a frame play the click once; the clicked control's own sound stays the click's only,
    // the select sound of a plain control keeps its default.
    EXPECT_TRUE(Lua("guiscreen.ding.Click(); guiscreen.ding.Click()"));
    // A second control asks for its select sound in the same frame, which would expose a click
    // override leaking into it.
    static_cast<GUICLICKABLE*>(Child("plain"))->MouseOver();
    Frame();
    EXPECT_EQ(s_played, (std::vector<std::string>{"ding", "menu_mouseover"}));
    s_played.clear();
    EXPECT_TRUE(Lua("guiscreen.plain.Click()"));
    Frame();
    EXPECT_EQ(s_played, (std::vector<std::string>{"menu_click"})) << "an override lasts one frame";
    // The global outlives this test, so it is cleared to keep later code from reaching the
    // recording manager through it.
    g_SOUNDManager = nullptr;
}
