// Groups and their templates: building from the slots, wide-screen variants, random mode, the scripts and
// when they run, the child commands and the template's storage.
#include "GuiFixture.h"

#include <cstdlib>

TEST_F(GuiTest, GroupsBuildTheirSlotsAndPreferWideScreenVariants)
{
    // The lookup of a variant goes by name: "wide" has a partner called "wide_WideScreen", while
    // "dot" has none and so stands for itself at either ratio.
    Widget("dot", "dot");
    Widget("wide");
    Widget("wide_WideScreen");
    GUIGROUPMASTER* screen = Group("s");
    // Slots 1, 3 and 4 are left empty on purpose. Children are numbered without the gaps, so
    // children 0, 1 and 2 come from slots 0, 2 and 5, and a child's index must not be taken for
    // its slot.
    Slot(screen, 0, "GTST:dot", "a", VECTOR2(0.0f, 0.0f));
    Slot(screen, 2, "GTST:wide", "b", VECTOR2(0.1f, 0.0f));
    Slot(screen, 5, "GTST:dot", "c", VECTOR2(0.2f, 0.0f));
    Slot(screen, 6, "nowhere", "d", VECTOR2(0.3f, 0.0f));
    Slot(screen, 7, "GMSG:x", "e", VECTOR2(0.3f, 0.0f));
    Message("x", 0);
    // Counted after the last template is made. The same sum after the build shows that looking up
    // "nowhere", or a variant that does not exist, added no template of either kind.
    const int masters = m_widgets->GetMasterCount() + g_GUIGROUPManager->GetMasterCount();
    g_gui->SetScreen(FIXEDSTRING<512, char>("s"));
    GUIGROUP* group = Screen();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetNumControls(), 3);
    const int slots[] = {0, 2, 5};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(group->GetChild(i)->GetSlotInParent(), slots[i]);
    EXPECT_STREQ(group->GetChild(1)->GetMaster()->GetName().S(), "wide") << "4:3: the template itself";
    EXPECT_TRUE(Logged("Control not found nowhere"));
    EXPECT_TRUE(Logged("GUIGROUP::AddControl - Tried to create invalid control!")) << "a message template";
    EXPECT_EQ(m_widgets->GetMasterCount() + g_GUIGROUPManager->GetMasterCount(), masters);

    // The ratio is height over width: 0.75 is 4:3 and 0.5625 is 16:9. The variant is picked while
    // a group is being built, so the screen has to be set again for the new ratio to show.
    // TearDown puts 0.75 back for the next test.
    RENDERER::m_screenAspectRatioFactor = 0.5625f;
    g_gui->SetScreen(FIXEDSTRING<512, char>("s"));
    EXPECT_STREQ(Screen()->GetChild(1)->GetMaster()->GetName().S(), "wide_WideScreen");
    EXPECT_STREQ(Screen()->GetChild(0)->GetMaster()->GetName().S(), "dot");
}

TEST_F(GuiTest, TheScriptsRunAtTheFirstStepEachFrameAndWhenAnActiveScreenGoes)
{
    GUIGROUPMASTER* a = Group("a");
    a->SetOnActivateCommand(LuaScript("Log('a on')"));
    a->SetOnDeactivateCommand(LuaScript("Log('a off')"));
    a->SetOnStepCommand(LuaScript("Log('a step')"));
    Group("b");
    g_gui->SetScreen(FIXEDSTRING<512, char>("a"));
    EXPECT_FALSE(Logged("a on")) << "not while it is built";
    g_gui->SetScreen(FIXEDSTRING<512, char>("b"));
    EXPECT_FALSE(Logged("a off")) << "a screen never stepped is never deactivated";
    // This is a second control made from the same template. The first one was replaced before any
    // step, so the single "a on" counted below belongs to this one.
    g_gui->SetScreen(FIXEDSTRING<512, char>("a"));
    // The first step runs the activation script, and both steps run the step script, which gives
    // the counts 1 and 2.
    Frame();
    Frame();
    EXPECT_EQ(LoggedCount("a on"), 1);
    EXPECT_EQ(LoggedCount("a step"), 2);
    // The deactivation script runs inside the assignment itself: its line is in the log before
    // another frame is stepped.
    EXPECT_TRUE(Lua("gui.Screen = 'b'"));
    EXPECT_EQ(LoggedCount("a off"), 1);
}

TEST_F(GuiTest, ChildCommandsAddReplaceReloadOverrideAndCloseChildren)
{
    Widget("dot", "dot");
    Widget("star", "star");
    GUIGROUPMASTER* screen = Group("s");
    Slot(screen, 0, "GTST:dot", "title", VECTOR2(0.1f, 0.2f));
    // Command 0 is a statement, run for its effect by RunCmd. Command 1 is an expression,
    // evaluated by EvalCmd for its value.
    screen->SetGroupCommand(0, LuaScript("Log('command 0')"));
    screen->SetGroupCommand(1, SCRIPTBASE<>("1 + 2", SCRIPTINTERPRETERLUA::TYPE));
    g_gui->SetScreen(FIXEDSTRING<512, char>("s"));

    // The arguments are the child's name, its template as kind code and name, its position and its
    // z sort. The call answers whether a child was made.
    EXPECT_TRUE(EvalLua("guiscreen.AddControl('extra', 'GTST:star', CreateV2(0.2, 0), 3)").GetBool(false));
    EXPECT_EQ(Child("extra")->GetRelZSort(), 3);
    // The default passed to GetBool is the opposite of the expected answer throughout, so a call
    // that yields no result at all fails the check too.
    EXPECT_FALSE(EvalLua("guiscreen.AddControl('bad', 'GMSG:x', CreateV2(0, 0), 0)").GetBool(true));
    // The new control takes over the name and the position (0.1, 0.2) of the old one; only its
    // template changes, from "dot" to "star". Pointers to the old child must not be kept, so the
    // child is looked up again by name.
    EXPECT_TRUE(EvalLua("guiscreen.ReplaceControl('title', 'GTST:star')").GetBool(false));
    ASSERT_NE(Child("title"), nullptr);
    EXPECT_STREQ(Child("title")->GetMaster()->GetName().S(), "star");
    ExpectNear(Child("title")->GetRelScreenPos(), VECTOR2(0.1f, 0.2f));
    // A reloaded child keeps its name (and its placement).
    EXPECT_TRUE(EvalLua("guiscreen.ReloadControl('title')").GetBool(false));
    ASSERT_NE(Child("title"), nullptr);
    ExpectNear(Child("title")->GetRelScreenPos(), VECTOR2(0.1f, 0.2f));
    // Reloading again by the same name works only if the first reload left the name in place.
    EXPECT_TRUE(EvalLua("guiscreen.ReloadControl('title')").GetBool(false));
    EXPECT_FALSE(EvalLua("guiscreen.ReloadControl('nobody')").GetBool(true));

    EXPECT_TRUE(EvalLua("guiscreen.OverrideControl(3, 'GTST:dot')").GetBool(false));
    EXPECT_EQ(Screen()->GetChild(3)->GetMaster()->GetName().S(), std::string("dot"));
    // Indexes run from 0 to 31, so 32 is the first one refused.
    EXPECT_FALSE(EvalLua("guiscreen.OverrideControl(32, 'GTST:dot')").GetBool(true));
    EXPECT_TRUE(Logged("GUIGROUP::OverrideControl - Invalid Slot"));

    EXPECT_TRUE(EvalLua("guiscreen.RunCmd(0)").GetBool(false));
    EXPECT_TRUE(Logged("command 0"));
    EXPECT_FLOAT_EQ(EvalLua("guiscreen.EvalCmd(1)").GetFloat(0.0f), 3.0f);
    // A template holds at most four commands, 0 to 3. Evaluating an index past them gives a result
    // of type NOTSET instead of a value.
    EXPECT_EQ(EvalLua("guiscreen.EvalCmd(4)").GetType(), SRESULT::NOTSET);
    EXPECT_TRUE(Lua("guiscreen.Visible = false"));
    EXPECT_FALSE(EvalLua("guiscreen.RunCmd(0)").GetBool(true)) << "a hidden group runs no command";
    EXPECT_TRUE(Lua("guiscreen.Visible = true"));

    // The native interpreter reaches the same command as Lua, with the argument written after a
    // space. The child can no longer be found by name as soon as the call returns.
    EXPECT_TRUE(Native("guiscreen.CloseControl extra"));
    EXPECT_EQ(Child("extra"), nullptr);
    // Filling every slot: the 33rd is refused, a closed one is taken again.
    int added = 0;
    // There are as many tries as slots, but children already in the group hold some of them. The
    // last tries therefore fail, and fewer than 32 are added although the group ends up full.
    for (int i = 0; i < GUIGROUP_SLOTS; ++i)
        added += EvalLua("guiscreen.AddControl('n" + std::to_string(i) + "', 'GTST:dot', CreateV2(0, 0), 0)")
                     .GetBool(false);
    // The child list can hold null entries, so live children are counted by hand instead of
    // trusting GetNumControls.
    int live = 0;
    for (int i = 0; i < Screen()->GetNumControls(); ++i)
        live += Screen()->GetChild(i) != nullptr;
    EXPECT_EQ(live, GUIGROUP_SLOTS);
    EXPECT_LT(added, GUIGROUP_SLOTS);
    EXPECT_TRUE(Logged("GUIGROUP::AddControl - Max controls reached!"));
    EXPECT_TRUE(Native("guiscreen.CloseControl n10"));
    EXPECT_TRUE(EvalLua("guiscreen.AddControl('over', 'GTST:dot', CreateV2(0, 0), 0)").GetBool(false));
    // One step over the full group, after the closing and refilling, with nothing more to check
    // than that it completes.
    Frame();
}

TEST_F(GuiTest, RandomModeShowsOneChildAndReloadsAnother)
{
    Widget("w0");
    Widget("w1");
    Widget("w2");
    GUIGROUPMASTER* random = Group("r");
    random->SetRandomResource(true);
    // The three slots share a name, so a script can address the shown child as "pick" whichever
    // slot it came from.
    Slot(random, 0, "GTST:w0", "pick", VECTOR2(0, 0));
    Slot(random, 3, "GTST:w1", "pick", VECTOR2(0, 0));
    Slot(random, 6, "GTST:w2", "pick", VECTOR2(0, 0));
    // A fixed seed makes picks drawn from std::rand repeat from run to run.
    std::srand(7);
    g_gui->SetScreen(FIXEDSTRING<512, char>("r"));
    int live = 0;
    for (int i = 0; i < Screen()->GetNumControls(); ++i)
        live += Screen()->GetChild(i) != nullptr;
    EXPECT_EQ(live, 1);
    // A reload must leave the current slot: from slot 3, for example, it may go to 0 or 6. Twenty
    // rounds make it unlikely that a pick able to repeat itself would pass by luck.
    for (int round = 0; round < 20; ++round)
    {
        const int before = Screen()->GetCurrentRandomSlot();
        EXPECT_TRUE(EvalLua("guiscreen.RandomReload()").GetBool(false));
        EXPECT_NE(Screen()->GetCurrentRandomSlot(), before);
        // The group gives its current child as an id, which the GUI resolves to a control. Slot
        // and id must be updated together, or they would name different children here.
        GUICONTROL* current = g_gui->GetControl(Screen()->GetCurrentRandomControl());
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->GetSlotInParent(), Screen()->GetCurrentRandomSlot());
        Frame();
    }
    // A group that is not random has no current child to replace: refused.
    GUIGROUPMASTER* plain = Group("p");
    Slot(plain, 0, "GTST:w0", "a", VECTOR2(0, 0));
    Slot(plain, 1, "GTST:w1", "b", VECTOR2(0, 0));
    g_gui->SetScreen(FIXEDSTRING<512, char>("p"));
    EXPECT_FALSE(EvalLua("guiscreen.RandomReload()").GetBool(true));
    // The refused reload leaves both children in place.
    EXPECT_EQ(Screen()->GetNumControls(), 2);
}

TEST_F(GuiTest, GroupTemplatesGrowTheirSlotsByFourAndRefuseIndexesBeyondTheLimits)
{
    GUIGROUPMASTER* master = Group("t");
    // The template has no slots yet; reading an index beyond its slots gives the defaults: size 1,
    // opacity 1, visible.
    EXPECT_EQ(master->GetControlSize(3).x, 1.0f);
    EXPECT_FLOAT_EQ(master->GetControlOpacity(3), 1.0f);
    EXPECT_TRUE(master->GetControlVisible(3));
    // Writing to a slot grows the template to the next multiple of four that holds it: index 5
    // needs 6 slots and gets 8, index 9 needs 10 and gets 12. Names already set survive the
    // growth.
    master->SetControlName(5, CONSTANTSTRING<char>("five"));
    EXPECT_EQ(master->GetSlotCount(), 8u);
    master->SetControlZSort(9, 4);
    EXPECT_EQ(master->GetSlotCount(), 12u);
    EXPECT_STREQ(master->GetControlName(5).S(), "five");
    // The refused write neither grows the template nor stops the test; it leaves a line in the
    // log.
    master->SetControl(32, CONSTANTSTRING<char>("GTST:dot"));
    EXPECT_EQ(master->GetSlotCount(), 12u);
    EXPECT_TRUE(Logged("slot 32 of t is beyond the 32 slots"));
    master->SetGroupCommand(0, LuaScript("Log('x')"));
    EXPECT_EQ(master->GetGroupCommandCount(), 4u);
    master->SetGroupCommand(4, LuaScript("Log('y')"));
    EXPECT_TRUE(Logged("index 4 of t is beyond the 4 commands"));

    GUIGROUPMASTER* copy = Group("copy");
    // The copy starts out longer than its source, so cloning has to cut it back to 12 slots. Slot
    // 20 then lies beyond the end and reads as an empty name.
    copy->SetControlName(20, CONSTANTSTRING<char>("gone"));
    ASSERT_TRUE(copy->DoCloneAttributes(master));
    EXPECT_EQ(copy->GetSlotCount(), 12u);
    EXPECT_STREQ(copy->GetControlName(20).S(), "");
    EXPECT_EQ(copy->GetControlZSort(9), 4);
    EXPECT_FALSE(copy->GetGroupCommand(0).IsEmpty());

    // An empty name and the word "none" both mean no group and give an invalid id.
    // "_empty_screen_base" resolves although this test adds no such template.
    EXPECT_FALSE(g_GUIGROUPManager->GetGuiGroupMasterId("").Valid());
    EXPECT_TRUE(g_GUIGROUPManager->GetGuiGroupMasterId("_empty_screen_base").Valid());
    EXPECT_FALSE(g_GUIGROUPManager->GetGuiGroupMasterId("none").Valid());
}

// A deactivation script that closes or replaces the screen being left: the second destruction does nothing,
// the screen goes once, and the layer ends with a screen that is shown whole.
TEST_F(GuiTest, ADeactivationScriptThatClosesOrReplacesItsOwnScreenLeavesItOnce)
{
    // One way of leaving screen "a": its deactivation script, the script line that makes it leave,
    // and the screen expected to stand afterwards.
    struct CASE
    {
        const char* deactivation;
        const char* leave;
        const char* shownAfter;
    };
    // When another screen is asked for from outside, that request wins over the one made by the
    // deactivation script: "b" is shown, not "c". When the screen is just closed, the script's "c"
    // fills the empty place.
    const CASE cases[] = {
        {"Log('a off'); me.Close()", "gui.Screen = 'b'", "b"},
        {"Log('a off'); gui.Screen = 'c'", "gui.Screen = 'b'", "b"},
        {"Log('a off'); gui.Screen = 'c'", "guiscreen.Close()", "c"},
        {"Log('a off'); me.Close(); gui.Screen = 'c'", "guiscreen.Close()", "c"},
    };
    GUIGROUPMASTER* a = Group("a");
    GUIGROUPMASTER* b = Group("b");
    b->SetOnActivateCommand(LuaScript("Log('b on')"));
    GUIGROUPMASTER* c = Group("c");
    c->SetOnActivateCommand(LuaScript("Log('c on')"));
    for (const CASE& test : cases)
    {
        SCOPED_TRACE(std::string(test.deactivation) + " / " + test.leave);
        // The log spans the whole test, so it is cleared for each case to keep the counts below
        // per case.
        m_log.Clear();
        a->SetOnDeactivateCommand(LuaScript(test.deactivation));
        g_gui->SetScreen(FIXEDSTRING<512, char>("a"));
        // This step activates "a". Without it the deactivation script would not run and the case
        // would test nothing.
        Frame();
        EXPECT_TRUE(Lua(test.leave));
        // The new screen's activation script waits for its first step, so "b on" or "c on" is
        // logged here.
        Frame();
        EXPECT_EQ(LoggedCount("a off"), 1);
        ASSERT_NE(Screen(), nullptr);
        EXPECT_STREQ(Screen()->GetMaster()->GetName().S(), test.shownAfter);
        EXPECT_EQ(LoggedCount(std::string(test.shownAfter) + " on"), 1);
        EXPECT_EQ(LoggedCount(test.shownAfter[0] == 'b' ? "c on" : "b on"), 0)
            << "a screen shown while another was asked for is gone before its first step";
    }
}

// A screen's dying tween destroys it; its deactivation script clears the screen's tweens, the dying one among
// them, while that one is being stepped.
TEST_F(GuiTest, ADyingTweenWhoseScreenClearsItsTweensOnLeavingEndsTheScreenOnce)
{
    GUIGROUPMASTER* a = Group("a");
    a->SetOnDeactivateCommand(LuaScript("Log('a off'); me.ClearBh2Queue()"));
    g_gui->SetScreen(FIXEDSTRING<512, char>("a"));
    Frame();
    // The count read next shows both tweens waiting, since queuing them runs neither before the
    // next frame.
    EXPECT_TRUE(Lua("guiscreen.QueueBh2('B2FadeTo', '1,0,5'); guiscreen.QueueBh2('B2Die', '0')"));
    EXPECT_EQ(Screen()->GetBehavior2Count(), 2);
    Frame();
    EXPECT_EQ(Screen(), nullptr) << "the layer is left without a screen";
    EXPECT_EQ(LoggedCount("a off"), 1);
    // The GUI must also step without a screen, after the tween that ended it is gone.
    Frame();
}
