// Clickables, key bindings, the input router and cursors: focus and clicks from a remote's pointer and A,
// key-binding texts, directional navigation, blocking, cursor devices and focus behaviours.
#include "GuiFixture.h"

#include <algorithm>
#include <cmath>

// Three buttons in a row and one below the middle, on the screen "row".
class GuiInputTest : public GuiTest
{
protected:
    // The base set-up comes first because the templates below are added to managers it creates.
    void SetUp() override
    {
        GuiTest::SetUp();
        Button("left", "Log('left clicked')");
        Button("middle", "Log('middle clicked')");
        Button("right", "Log('right clicked')");
        Button("below", "Log('below clicked')");
        m_screen = Group("row");
        // Slot positions are offsets from the middle of the screen, while pointer positions run
        // from the top left corner. The button at -0.3 is therefore hit at x = 0.2, the middle one
        // at 0.5 and the right one at 0.8; the one below lies at (0.5, 0.8).
        Slot(m_screen, 0, "GGRP:left", "left", VECTOR2(-0.3f, 0.0f), VECTOR2(0.1f, 0.1f));
        Slot(m_screen, 1, "GGRP:middle", "middle", VECTOR2(0.0f, 0.0f), VECTOR2(0.1f, 0.1f));
        Slot(m_screen, 2, "GGRP:right", "right", VECTOR2(0.3f, 0.0f), VECTOR2(0.1f, 0.1f));
        Slot(m_screen, 3, "GGRP:below", "below", VECTOR2(0.0f, 0.3f), VECTOR2(0.1f, 0.1f));
    }
    // Tests that need special key bindings set them on the templates before calling this. The step
    // gives the cursor its clickables and its first focus.
    void Show()
    {
        g_gui->SetScreen(FIXEDSTRING<512, char>("row"));
        Frame();
    }
    // The cast is unchecked: the name must belong to a clickable control. A name that is not on
    // the screen gives null.
    GUICLICKABLE* Clickable(const char* name) { return static_cast<GUICLICKABLE*>(Child(name)); }
    // The names come back sorted, so expected lists must be written in alphabetical order, not in
    // the order of the slots.
    std::vector<std::string> Focused()
    {
        std::vector<std::string> names;
        for (GUICLICKABLE* c : DefaultCursor()->GetClickablesFocused())
            names.push_back(c->GetName().S());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The template of the screen, not the control shown, so it can be changed before Show builds
    // from it.
    GUIGROUPMASTER* m_screen = nullptr;
};

TEST_F(GuiInputTest, ThePointerFocusesAndAClicksWhatItPointsAt)
{
    Show();
    CURSORMASTER* cursor = DefaultCursor();
    EXPECT_TRUE(cursor->IsEnabled()) << "a cursor with clickables is enabled";
    // The mask has one bit per input device: 511 is bits 0 to 8, so the default cursor holds nine
    // devices.
    EXPECT_EQ(cursor->GetOwnedDevices(), 511);
    EXPECT_EQ(cursor->GetClickables().size(), 4u) << "the screen itself takes no input";
    EXPECT_EQ(Focused(), (std::vector<std::string>{"left"}))
        << "an enabled cursor rests on its first clickable";

    // x = 0.8 is the middle plus the right button's offset of 0.3.
    Point(0, 0.8f, 0.5f);
    EXPECT_EQ(Focused(), (std::vector<std::string>{"right"}));
    EXPECT_TRUE(EvalLua("guiscreen.right.HasFocus()").GetBool(false));
    EXPECT_FALSE(Clickable("left")->GetHasFocus());
    ExpectNear(EvalLua("gui.GetCursorPos('_default')").GetV2(VECTOR2(9, 9)), VECTOR2(0.8f, 0.5f));
    // The press and the release both go in before the log is read, so this does not settle which
    // of the two makes the click.
    Button(0, JOYBUTTON_A, true);
    Button(0, JOYBUTTON_A, false);
    EXPECT_TRUE(Logged("right clicked"));
    EXPECT_FALSE(Logged("middle clicked"));
    // A "MENU" cursor keeps its focus over empty space.
    Point(0, 0.5f, 0.9f);
    EXPECT_EQ(Focused(), (std::vector<std::string>{"right"}));
    // The behaviour is changed on the live cursor, and the pointer is sent to the same empty spot
    // again so that the focus is worked out under the new rule.
    cursor->SetBehavior(CURSORBEHAVIOR_GAME);
    Point(0, 0.5f, 0.9f);
    EXPECT_TRUE(Focused().empty()) << "a GAME cursor lets go";
    // Clicks from scripts name their device for the time of the click.
    Lua("guiscreen.middle.Click(2)");
    // -1 means that no device is current. The click named device 2, and that must not outlast the
    // call, or later input from scripts would be credited to it.
    EXPECT_EQ(g_guiInput->GetCurrentInputDevice(), -1);
    EXPECT_EQ(EvalLua("guiscreen.middle.GetCursorMask()").GetInt(0), 511);
}

TEST_F(GuiInputTest, KeyBindingsRunOnFocusBeforeActiveAndAReleaseRunsItsOwn)
{
    GUIGROUPMASTER* middle = static_cast<GUIGROUPMASTER*>(g_GUIGROUPManager->GetMaster("middle"));
    GUIGROUPMASTER* right = static_cast<GUIGROUPMASTER*>(g_GUIGROUPManager->GetMaster("right"));
    // The empty line between the two bindings is skipped and gives no entry. The second script
    // holds a second '=', so the line may only be split at the first one.
    middle->SetKeyBindingsOnFocus(CONSTANTSTRING<char>("buta=Log('middle A')\n\nbutb=Log('x = 1')"));
    // Active bindings work without their control having the focus. The leading minus makes the
    // second line answer to the release of A.
    right->SetKeyBindingsActive(CONSTANTSTRING<char>("butb=Log('right B')\n-buta=Log('A up')"));
    m_screen->SetKeyBindingsActive(CONSTANTSTRING<char>("butb=Log('screen B')"));
    Show();
    EXPECT_EQ(middle->GetKeyBindings(KEYBINDING_ONFOCUS).size(), 2u);
    Point(0, 0.5f, 0.5f);
    // The focus is on "middle", whose on-focus binding for A takes the press, so the press does
    // not become a click on the button.
    Button(0, JOYBUTTON_A, true);
    EXPECT_TRUE(Logged("middle A"));
    EXPECT_FALSE(Logged("middle clicked")) << "the binding ran in place of the click";
    // "middle" binds no release, so the release of A reaches the active binding of "right", though
    // the pointer is elsewhere.
    Button(0, JOYBUTTON_A, false);
    EXPECT_TRUE(Logged("A up"));
    Button(0, JOYBUTTON_B, true);
    EXPECT_TRUE(Logged("x = 1")) << "the script keeps the rest of the line after the first '='";
    // With the focus on "left", which binds nothing, B is no longer taken by "middle" and falls to
    // the active bindings. Both "right" and the screen bind it, and just the first match runs.
    Point(0, 0.2f, 0.5f);
    Button(0, JOYBUTTON_B, true);
    // The list holds the children before their group: the right button's active binding comes first.
    EXPECT_TRUE(Logged("right B"));
    EXPECT_FALSE(Logged("screen B"));
}

TEST(GuiKeyWords, KeyWordsGiveTheirCodes)
{
    // Words are turned into codes by a static function, so no GUI is needed. A leading minus adds
    // 0x800: "up" is 0xC6 and "-up" 0x8C6. An unknown word gives 0, so "-nothing" is left with
    // 0x800 alone. "up" and "q" ignore case but "butA" does not match, "butxyz" is read as "butx",
    // and a trailing space spoils the word.
    struct CASE
    {
        const char* word;
        int code;
    } cases[] = {
        {"up", 0xC6},        {"-up", 0x8C6},    {"UP", 0xC6},    {"q", 0x71},        {"Q", 0x71},
        {"buta", 0x400},     {"-butb", 0xC01},  {"butx", 0x402}, {"butxyz", 0x402},  {"butA", 0},
        {"butrt", 0x407},    {"butls", 0x408},  {"but1", 0x40B}, {"f10", 0xD9},      {"f13", 0},
        {"butstart", 0x404}, {"home", 0x40A},   {"enter", 0x0A}, {"up ", 0},         {"-nothing", 0x800},
        {"shift", 0x10000},  {"ctrl", 0x20000}, {"tab", 0x09},   {"butback", 0x405}, {"", 0}};
    for (const CASE& c : cases)
        EXPECT_EQ(GUICLICKABLEMASTER::GetKeyBindingWordMask(c.word), c.code) << c.word;
}

TEST_F(GuiInputTest, BindingTextsSkipBadLinesAndReplicateTheDefaultButtons)
{
    GUIGROUPMASTER* left = static_cast<GUIGROUPMASTER*>(g_GUIGROUPManager->GetMaster("left"));
    // Five lines give two bindings: the empty one is skipped silently, "up " fails because of the
    // space before '=', and "noequals" has no '=' at all. The last two are logged with the
    // template's name, and the lines around them still count.
    left->SetKeyBindingsActive(CONSTANTSTRING<char>("up=Log('u')\n\n-up=Log('-u')\nup =Log('x')\nnoequals"));
    EXPECT_EQ(left->GetKeyBindings(KEYBINDING_ACTIVE).size(), 2u);
    EXPECT_TRUE(Logged("invalid key name in key bindings line! left up =Log('x')"));
    EXPECT_TRUE(Logged("Master:left - invalid format in key bindings! 'noequals'"));
    left->SetReplicateDefaultButtons(true);
    // 0x404 is the code of "butstart". With replication on, that button runs the "buta" line, and
    // the text's own "butstart" line gives way to it.
    left->SetKeyBindingsOnFocus(CONSTANTSTRING<char>("buta=Log('accept')\nbutstart=Log('start')"));
    Show();
    EXPECT_TRUE(g_guiInput->IsBound(0x404)) << "start is marked with the accept binding";
    // No pointer is needed: "left" already has the focus as the first clickable, so its on-focus
    // bindings apply.
    Button(0, JOYBUTTON_PLUS, true);
    EXPECT_TRUE(Logged("accept"));
    EXPECT_FALSE(Logged("start"));
}

TEST_F(GuiInputTest, DirectionsMoveTheFocusToTheNearestInTheirConeAndRepeatWhileHeld)
{
    Show();
    EXPECT_EQ(Focused(), (std::vector<std::string>{"left"}));
    // The press just marks the direction as held; the focus moves in the next step. The button
    // stays down for the frames that follow.
    Button(0, JOYBUTTON_RIGHT, true);
    Frame();
    EXPECT_EQ(Focused(), (std::vector<std::string>{"middle"})) << "moved at the next step";
    // 17 frames of 1/60 s are about 0.283 s, just short of the 0.3 s wait. The two frames after
    // the check carry the time past it, with one to spare for rounding.
    for (int i = 0; i < 17; ++i)
        Frame();
    EXPECT_EQ(Focused(), (std::vector<std::string>{"middle"})) << "0.3 s before it repeats";
    Frame();
    Frame();
    EXPECT_EQ(Focused(), (std::vector<std::string>{"right"}));
    // Right was not released, yet the held directions become left alone: a new direction on the
    // same axis does not add to the old one.
    Button(0, JOYBUTTON_LEFT, true);
    EXPECT_EQ(g_guiInput->GetHeldDirections(0), static_cast<unsigned int>(GUIINPUT::HELD_LEFT))
        << "left replaces right";
    Button(0, JOYBUTTON_LEFT, false);
    EXPECT_FLOAT_EQ(g_guiInput->GetRepeatTime(0), 0.1f);
    // Down from the middle reaches the one below; nothing lies further down, so it wraps to the top edge
    // and finds the one below again (the navigation point moved with the focus).
    Lua("guiscreen.middle.ForceCursorOver()");
    EXPECT_EQ(Focused(), (std::vector<std::string>{"middle"}));
    // The script command takes a direction but no device, so it needs a current input device to
    // find the cursor to move. It is set just for the call and taken back afterwards.
    g_guiInput->SetCurrentInputDevice(0);
    EXPECT_TRUE(Lua("gui.GoToNextClickable('down')"));
    g_guiInput->UnsetCurrentInputDevice();
    EXPECT_EQ(Focused(), (std::vector<std::string>{"below"}));
    // Called directly with a cursor, the search does not need a current device.
    EXPECT_TRUE(g_guiInput->GoToNextClickable(DefaultCursor(), CLICKABLESEARCH_UP));
    EXPECT_EQ(Focused(), (std::vector<std::string>{"middle"}));
    EXPECT_TRUE(g_guiInput->GoToNextClickable(DefaultCursor(), CLICKABLESEARCH_UP))
        << "nothing above: the search wraps to the bottom edge";
    EXPECT_EQ(Focused(), (std::vector<std::string>{"below"}));
    // Without cycling there is no wrap at the edge: from "below" nothing lies further down, so the
    // search reports failure.
    DefaultCursor()->SetCycle(false);
    EXPECT_FALSE(g_guiInput->GoToNextClickable(DefaultCursor(), CLICKABLESEARCH_DOWN));
}

TEST_F(GuiInputTest, TheSidewaysLimitIsInclusive)
{
    Show();
    GUICLICKABLE* below = Clickable("below");
    // The control's own position is the base for the points below, so the offsets are exact
    // whatever the layout. y grows downwards, so a start at at.y - 0.5 lies above the control.
    const VECTOR2 at = below->GetAbsScreenPos();
    // Sideways 0.15 and down 0.5 are still within reach, and the result is the straight distance,
    // the root of 0.0225 + 0.25, about 0.522.
    EXPECT_NEAR(GUIINPUT::GetDistance(CLICKABLESEARCH_DOWN, VECTOR2(at.x - 0.15f, at.y - 0.5f), below),
                std::sqrt(0.15f * 0.15f + 0.25f), 1e-4f);
    // One thousandth further sideways, 1000 comes back: the value for a control that cannot be
    // reached in that direction.
    EXPECT_EQ(GUIINPUT::GetDistance(CLICKABLESEARCH_DOWN, VECTOR2(at.x - 0.151f, at.y - 0.5f), below),
              1000.0f);
    // Straight in line, but the control lies below the start, so looking up does not reach it.
    EXPECT_EQ(GUIINPUT::GetDistance(CLICKABLESEARCH_UP, VECTOR2(at.x, at.y - 0.5f), below), 1000.0f);
}

TEST_F(GuiInputTest, BlockingNestsATimedBlockEndsAndAZeroTimeEndsItAtOnce)
{
    Show();
    EXPECT_TRUE(Lua("gui.BlockInputTimed(2)"));
    // A timed block counts as one block, like a plain one.
    EXPECT_EQ(g_guiInput->GetBlockCount(), 1);
    // 60 frames use up one of the two seconds, so the first block is still running when the second
    // call comes.
    for (int i = 0; i < 60; ++i)
        Frame();
    // The new time starts from here and is not added to the rest of the old one: 5 s are 300
    // frames.
    EXPECT_TRUE(Lua("gui.BlockInputTimed(5)"));
    EXPECT_EQ(g_guiInput->GetBlockCount(), 1) << "the second only replaces the time";
    Point(0, 0.8f, 0.5f);
    EXPECT_EQ(Focused(), (std::vector<std::string>{"left"}))
        << "the cursor's focus stands still while blocked";
    // The focus is on "left", so without the block this press would click it.
    Button(0, JOYBUTTON_A, true);
    EXPECT_FALSE(Logged("left clicked"));
    // 299 frames stay one short of the 5 s. Of the two frames after the check, the first reaches
    // the limit and the second allows for rounding in the summed time.
    for (int i = 0; i < 299; ++i)
        Frame();
    EXPECT_EQ(g_guiInput->GetBlockCount(), 1);
    Frame();
    Frame();
    EXPECT_EQ(g_guiInput->GetBlockCount(), 0);
    // Lifting the block puts the pointer back where the mouse last was (the default cursor is the mouse's
    // too) and works the focus out there.
    ExpectNear(DefaultCursor()->GetPosition(), VECTOR2(0.2f, 0.5f), 0.01f);
    EXPECT_EQ(Focused(), (std::vector<std::string>{"left"}));
    EXPECT_TRUE(Lua("gui.BlockInputTimed(3); gui.BlockInputTimed(0)"));
    EXPECT_EQ(g_guiInput->GetBlockCount(), 0) << "a time of 0 ends the timed block";
    // Plain blocks are counted: two blocks and one unblock leave one, so input stays blocked until
    // the second unblock.
    EXPECT_TRUE(Lua("gui.BlockInput(); gui.BlockInput(); gui.UnBlockInput()"));
    EXPECT_TRUE(g_guiInput->IsBlocked());
    EXPECT_TRUE(Lua("gui.UnBlockInput()"));
    EXPECT_FALSE(g_guiInput->IsBlocked());
}

TEST_F(GuiInputTest, ForceClickNeedsACursorAndCursorsShareDevicesWithTheDefaultOnly)
{
    GUIGROUPMASTER* lost = Group("lost");
    // No cursor of this name exists, and naming it in the template does not create one.
    lost->SetCursor(CONSTANTSTRING<char>("nobody"));
    g_gui->SetScreen(FIXEDSTRING<512, char>("lost"));
    EXPECT_FALSE(EvalLua("guiscreen.ForceClick()").GetBool(true))
        << "a group without a cursor clicks nothing";
    Show();
    // The screen passes the click on to what its cursor has in focus, here "left".
    EXPECT_TRUE(EvalLua("guiscreen.ForceClick()").GetBool(false));
    EXPECT_TRUE(Logged("left clicked"));

    CURSORMASTER* one = static_cast<CURSORMASTER*>(g_CURSORManager->AddMaster("one"));
    CURSORMASTER* two = static_cast<CURSORMASTER*>(g_CURSORManager->AddMaster("two"));
    // Masks again: 1 asks for device 0, and 3 asks for devices 0 and 1. They overlap on device 0,
    // so the order of enabling decides who gets it.
    one->SetInputDevices(1);
    two->SetInputDevices(3);
    one->EnableCursor();
    two->EnableCursor();
    EXPECT_EQ(g_CURSORManager->GetDeviceOwner(0), one) << "taken from the default cursor";
    // Acquiring stops at the first device held by another cursor, so device 1 is not taken either,
    // although "one" did not ask for it.
    EXPECT_EQ(two->GetOwnedDevices(), 0) << "device 0 is another's: none from it on";
    EXPECT_TRUE(Logged("AcquireInputDevice> device 0 already used, cannot be acquired by cursor two"));
    one->DisableCursor();
    EXPECT_EQ(g_CURSORManager->GetDeviceOwner(0), DefaultCursor()) << "back to the enabled default cursor";
    // 4 is the bit of device 2 alone. For a name without a cursor the mask reads -1, which cannot
    // be mistaken for an empty mask of 0.
    EXPECT_TRUE(Lua("gui.SetCursorMask('_default', 4)"));
    EXPECT_EQ(EvalLua("gui.GetCursorMask('_default')").GetInt(0), 4);
    EXPECT_EQ(EvalLua("gui.GetCursorMask('nobody')").GetInt(0), -1);
    EXPECT_TRUE(Logged("there is not cursor with this name: nobody"));
    two->DisableCursor();
}

TEST_F(GuiInputTest, PassingTheMouseOverToTheFatherFocusesTheGroupToo)
{
    // Both groups are centred on the screen, so the point (0.5, 0.5) lies in the mouse areas of
    // both.
    GUIGROUPMASTER* inner = Button("inner");
    inner->SetPassMouseOverToFather(true);
    GUIGROUPMASTER* box = Button("box");
    Slot(box, 0, "GGRP:inner", "inner", VECTOR2(0.0f, 0.0f), VECTOR2(0.5f, 0.5f));
    GUIGROUPMASTER* screen = Group("boxes");
    Slot(screen, 0, "GGRP:box", "box", VECTOR2(0.0f, 0.0f), VECTOR2(0.4f, 0.4f));
    g_gui->SetScreen(FIXEDSTRING<512, char>("boxes"));
    Frame();
    Point(0, 0.5f, 0.5f);
    EXPECT_EQ(Focused(), (std::vector<std::string>{"box", "inner"}));
    // The flag is changed on the template while the screen stands, and the existing control
    // follows it. The pointer goes away and comes back so that the focus is worked out again; the
    // box then goes without focus although the point is inside it.
    inner->SetPassMouseOverToFather(false);
    Point(0, 0.9f, 0.9f);
    Point(0, 0.5f, 0.5f);
    EXPECT_EQ(Focused(), (std::vector<std::string>{"inner"}));
}

// The refresh of the clickable lists loses the focus of a control that went; its MouseOut adds controls and
// clicks, which refreshes the lists twice more while the first refresh still walks its old list.
TEST_F(GuiInputTest, AMouseOutThatRefreshesTheListsAgainLeavesTheFirstRefreshWhole)
{
    Show();
    ASSERT_EQ(Focused(), (std::vector<std::string>{"left"}));
    // The script is set on the template of the control already shown, and the MouseOut of that
    // control uses it.
    GUIGROUPMASTER* left = static_cast<GUIGROUPMASTER*>(Clickable("left")->GetMaster());
    // Eight additions make the list grow well beyond its old length before the first ForceClick
    // refreshes it; one more addition and click do so again. A walk that held on to the shared
    // list would be left with stale entries.
    left->SetOnMouseOut(LuaScript("Log('left out'); "
                                  "for i = 1, 8 do "
                                  "  guiscreen.AddControl('more' .. i, 'GGRP:below', CreateV2(0.4, 0.4), 0, 1, "
                                  "                       CreateV2(0.01, 0.01)) "
                                  "end; "
                                  "guiscreen.ForceClick(); "
                                  "guiscreen.AddControl('last', 'GGRP:below', CreateV2(0.4, 0.4), 0, 1, "
                                  "                     CreateV2(0.01, 0.01)); "
                                  "guiscreen.ForceClick()"));
    // Hiding the control takes it out of the clickables, and that is what costs it the focus.
    EXPECT_TRUE(Lua("guiscreen.left.Visible = false"));
    // middle, right, below and the nine added ones.
    EXPECT_EQ(DefaultCursor()->GetClickables().size(), 12u);
    // The nested refreshes find "left" already without focus, so its MouseOut does not run again.
    EXPECT_EQ(LoggedCount("left out"), 1);
    EXPECT_TRUE(Focused().empty());
    EXPECT_FALSE(Clickable("left")->GetHasFocus());
}

// The focus walk loses the focus of the first control; its MouseOut hides it and checks the focus again,
// which walks the refreshed list, shorter by one, while the first walk goes on at the same point.
TEST_F(GuiInputTest, AFocusCheckFromAMouseOutLeavesTheFirstWalkItsOwnList)
{
    Button("front");
    Button("behind");
    GUIGROUPMASTER* first = Button("first");
    // Hiding itself drops the control from the list. Blocking and unblocking then forces a focus
    // check at once, inside the walk that called the script.
    first->SetOnMouseOut(LuaScript("me.Visible = false; gui.BlockInput(); gui.UnBlockInput()"));
    GUIGROUPMASTER* screen = Group("stack");
    // The walk starts with the list first, front, behind. After the script the refreshed list is
    // front, behind: a walk going on at index 1 of that one would skip "front" and focus "behind".
    Slot(screen, 0, "GGRP:first", "first", VECTOR2(-0.3f, 0.0f), VECTOR2(0.1f, 0.1f));
    Slot(screen, 1, "GGRP:front", "front", VECTOR2(0.3f, 0.0f), VECTOR2(0.1f, 0.1f));
    Slot(screen, 2, "GGRP:behind", "behind", VECTOR2(0.3f, 0.0f), VECTOR2(0.1f, 0.1f));
    g_gui->SetScreen(FIXEDSTRING<512, char>("stack"));
    Frame();
    ASSERT_EQ(Focused(), (std::vector<std::string>{"first"}));
    // A GAME cursor lets go of what the pointer leaves, so moving to x = 0.8 takes the focus from
    // "first" and runs its MouseOut.
    DefaultCursor()->SetBehavior(CURSORBEHAVIOR_GAME);
    Point(0, 0.8f, 0.5f);
    EXPECT_EQ(Focused(), (std::vector<std::string>{"front"})) << "the earlier of two controls on the point takes it";
    EXPECT_FALSE(Clickable("behind")->GetHasFocus());
}
