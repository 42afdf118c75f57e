// Edit boxes: typing through the input router while editing, the limits, the caret and selection moves, the
// clipboard, the held key's repeat, the shown text (stars, typed tags shown as typed), the script commands.
#include "WidgetFixture.h"

#include "text/TextResource.h"

namespace
{
// The input layer's held keys, as the router's ctrl test reads them.
struct HELDKEYS : INPUT
{
    // The flag stays as set until another call changes it, so a test that holds a key also lets it
    // go. The key must be below KEYS, as nothing here checks it.
    static void Hold(int key, bool held)
    {
        // Deriving from INPUT lets this code name m_keyHeld even if only derived classes may. The
        // member pointer still belongs to INPUT, so it works on g_input without casting that to
        // HELDKEYS.
        uint8_t(INPUT::*keys)[KEYS] = &HELDKEYS::m_keyHeld;
        (g_input->*keys)[key] = held ? 1 : 0;
    }
};
} // namespace

// Sends key events to the GUI's input router, as the platform layer would, and leaves it to the
// router to find the box being edited. A test makes a template with NewBox, shows it with ShowBox
// and runs Click from Lua, because keys are ignored until editing starts. After that Down, Up,
// Press and Type stand for the keyboard, and the box's left part, selection and right part show
// where the caret is.
class EditBoxTest : public WidgetTest
{
protected:
    GUIEDITBOXMASTER* NewBox(const char* name)
    {
        GUIEDITBOXMASTER* master = static_cast<GUIEDITBOXMASTER*>(g_GUIEDITBOXManager->AddMaster(name));
        master->SetFont(CONSTANTSTRING<char>("_default"));
        // With a blinking caret the shown text would depend on the time that has passed.
        master->SetCaretBlink(false);
        return master;
    }
    // The slot is 0.8 wide and 0.1 high, sizes the corner test calculates with. Scripts reach the
    // box as guiscreen.w. The result is null if the control is not an edit box.
    GUIEDITBOX* ShowBox(const char* name)
    {
        return dynamic_cast<GUIEDITBOX*>(
            ShowOne((std::string("GEBX:") + name).c_str(), VECTOR2(0.0f, 0.0f), VECTOR2(0.8f, 0.1f)));
    }
    // Returns whether the key was taken, which the tests use to see a key refused. The key counts
    // as held until Up is called, so frames run in between can repeat it.
    static bool Down(int key)
    {
        KEYNOTIFICATIONINFO info;
        info.m_key = key;
        return g_guiInput->OnKeyDown(info);
    }
    static bool Up(int key)
    {
        KEYNOTIFICATIONINFO info;
        info.m_key = key;
        return g_guiInput->OnKeyUp(info);
    }
    // Sends character events only, with no key going down or up. Whether a character was refused
    // is not reported here; it shows in the box's value.
    static void Type(const wchar_t* text)
    {
        for (const wchar_t* c = text; *c; ++c)
        {
            KEYNOTIFICATIONINFO info;
            info.m_key = *c;
            g_guiInput->OnKeyChar(info);
        }
    }
    // Each press is released before any frame runs, so the held key's repeat never adds to the
    // count.
    static void Press(int key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            Down(key);
            Up(key);
        }
    }
};

TEST_F(EditBoxTest, TypingWhileEditingFillsTheValueWithinTheTemplatesLimits)
{
    NewBox("plain");
    GUIEDITBOXMASTER* digits = NewBox("digits");
    digits->SetLimitChars(CONSTANTSTRING<wchar_t>(L"0123456789"));
    digits->SetDontAllowStartSpaces(true);
    GUIEDITBOX* box = ShowBox("plain");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetType(), 7);
    Type(L"ignored");
    EXPECT_STREQ(box->GetValue(), L"") << "no keys before a click";
    EXPECT_TRUE(Lua("guiscreen.w.Click()"));
    ASSERT_TRUE(box->IsEditing());
    Type(L"abcdefghijklmnopqrstuvwxyz0123456789");
    // Of the 36 characters typed, the 26 letters and the first four digits fit.
    EXPECT_STREQ(box->GetValue(), L"abcdefghijklmnopqrstuvwxyz0123") << "30 characters at most";
    EXPECT_EQ(EvalLua("guiscreen.w.Length(0)").GetInt(-1), 30);
    EXPECT_FALSE(EvalLua("guiscreen.w.IsEmpty(0)").GetBool(true));
    EXPECT_FALSE(Native("guiscreen.w.Length")) << "the command takes one argument";
    EXPECT_TRUE(Native("guiscreen.w.Set Value 0123456789012345678901234567890123"));
    EXPECT_STREQ(box->GetValue(), L"0123456789012345678901234567890123") << "no limit for scripts";
    Type(L"z");
    // The script's 34 characters are already over the limit, so the typed z is refused. They all
    // stand left of the caret, which means that setting the value puts the caret at its end.
    EXPECT_STREQ(box->GetLeft(), L"0123456789012345678901234567890123");

    GUIEDITBOX* numbers = ShowBox("digits");
    ASSERT_NE(numbers, nullptr);
    EXPECT_TRUE(Lua("guiscreen.w.Click()"));
    Type(L" 4a2 ");
    EXPECT_STREQ(numbers->GetValue(), L"42") << "no leading space, no letters; the space is not a digit";
    EXPECT_TRUE(EvalLua("guiscreen.w.IsEmpty(0)").GetBool(true) == false);
}

TEST_F(EditBoxTest, CaretAndSelectionMoveCharacterByCharacter)
{
    NewBox("moving");
    GUIEDITBOX* box = ShowBox("moving");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Lua("guiscreen.w.Click()"));
    Type(L"abcdef");
    Press(GUIEDITBOX::KEY_LEFT, 2);
    EXPECT_STREQ(box->GetLeft(), L"abcd");
    EXPECT_STREQ(box->GetRight(), L"ef");
    // Shift stays down across the presses between Down and Up, so each arrow key moves the
    // selection's edge instead of just the caret.
    Down(GUIEDITBOX::KEY_SHIFT);
    Press(GUIEDITBOX::KEY_LEFT, 2);
    EXPECT_STREQ(box->GetSelection(), L"cd");
    EXPECT_STREQ(box->GetLeft(), L"ab");
    // The selection was made leftwards, so its left end is the one that moves: right gives up the
    // c, and the next left takes it back.
    Press(GUIEDITBOX::KEY_RIGHT);
    EXPECT_STREQ(box->GetSelection(), L"d") << "shift+right shrinks it from its left end";
    Press(GUIEDITBOX::KEY_LEFT);
    Up(GUIEDITBOX::KEY_SHIFT);
    EXPECT_STREQ(box->GetSelection(), L"cd");
    // Without shift the selection is dropped and the caret also moves one character on from its
    // left end: from "ab" with "cd" selected to "a" before "bcdef".
    Press(GUIEDITBOX::KEY_LEFT);
    EXPECT_STREQ(box->GetLeft(), L"a");
    EXPECT_STREQ(box->GetSelection(), L"");
    EXPECT_STREQ(box->GetRight(), L"bcdef");
    // Typing replaces a selection, also when the character is then refused.
    Down(GUIEDITBOX::KEY_SHIFT);
    Press(GUIEDITBOX::KEY_RIGHT, 2);
    Up(GUIEDITBOX::KEY_SHIFT);
    EXPECT_STREQ(box->GetSelection(), L"bc");
    Type(L"X");
    Frame();
    EXPECT_STREQ(box->GetValue(), L"aXdef");
    // Backspace and delete at the caret.
    Press(GUIEDITBOX::KEY_BACKSPACE);
    Press(GUIEDITBOX::KEY_DELETE);
    Frame();
    EXPECT_STREQ(box->GetValue(), L"aef");
    EXPECT_FALSE(Down(GUIEDITBOX::KEY_TAB)) << "tab is not taken";
}

TEST_F(EditBoxTest, PasteInsertsWhatFitsAndTheClipboardKeepsItsText)
{
    NewBox("pasting");
    GUIEDITBOX* box = ShowBox("pasting");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Lua("guiscreen.w.Click()"));
    // These are 40 characters, set by script because typing would stop at 30. The 40 presses of
    // left below then select them all.
    EXPECT_TRUE(Native("guiscreen.w.Set Value ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"));
    Down(GUIEDITBOX::KEY_SHIFT);
    Press(GUIEDITBOX::KEY_LEFT, 40);
    Up(GUIEDITBOX::KEY_SHIFT);
    // The flag in the input layer and the key event are two separate things; the test sets both so
    // that c and v arrive as ctrl commands.
    HELDKEYS::Hold(GUIEDITBOX::KEY_CTRL, true);
    Down(GUIEDITBOX::KEY_CTRL);
    Press('c');
    EXPECT_STREQ(box->GetClipboard(), L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
    EXPECT_TRUE(Native("guiscreen.w.Set Value 123"));
    Press('v');
    // The limit of 30 minus the three digits leaves room for 27: the 26 capitals and the a. Only
    // the inserted part is cut, the clipboard keeps all 40.
    EXPECT_STREQ(box->GetLeft(), L"123ABCDEFGHIJKLMNOPQRSTUVWXYZa") << "27 characters fit";
    EXPECT_STREQ(box->GetClipboard(), L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
    Press('v');
    EXPECT_EQ(std::wcslen(box->GetLeft()), 30u) << "nothing more fits";
    HELDKEYS::Hold(GUIEDITBOX::KEY_CTRL, false);
    Up(GUIEDITBOX::KEY_CTRL);
}

TEST_F(EditBoxTest, AHeldBackspaceRepeatsAfterHalfASecondAndAReleaseAlwaysEndsIt)
{
    NewBox("repeating");
    GUIEDITBOX* box = ShowBox("repeating");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Lua("guiscreen.w.Click()"));
    Type(L"abcdefghij");
    Down(GUIEDITBOX::KEY_BACKSPACE);
    EXPECT_STREQ(box->GetLeft(), L"abcdefghi");
    // Steps of 1/8 and 1/32 second are exact in binary, so the sums hit the limits without
    // rounding. The fourth step reaches exactly 0.5 s and removes one character.
    for (int i = 0; i < 3; ++i)
        Frame(0.125f);
    EXPECT_STREQ(box->GetLeft(), L"abcdefghi") << "0.375 s: no repeat yet";
    Frame(0.125f);
    EXPECT_STREQ(box->GetLeft(), L"abcdefgh");
    // The hold is now 0.53125 s, short of the next repeat at 0.55 s; the step after it makes
    // 0.5625 s and passes it.
    Frame(0.03125f);
    EXPECT_STREQ(box->GetLeft(), L"abcdefgh");
    Frame(0.03125f);
    EXPECT_STREQ(box->GetLeft(), L"abcdefg") << "then every 0.05 s";
    // The pointer leaves (editing ends) before the key comes up: the release is refused but ends the hold.
    box->MouseOut();
    EXPECT_FALSE(box->IsEditing());
    EXPECT_FALSE(Up(GUIEDITBOX::KEY_BACKSPACE));
    // A full second would be enough for many repeats if the hold had outlived the release.
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    EXPECT_STREQ(box->GetLeft(), L"abcdefg");
}

TEST_F(EditBoxTest, TypedTagsAreShownAsTypedAndNeverRun)
{
    NewBox("tags");
    GUIEDITBOX* box = ShowBox("tags");
    ASSERT_NE(box, nullptr);
    TEXTRESOURCE* text = box->GetTextResource();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(Lua("guiscreen.w.Click()"));
    Type(L"&:9 9 9;@:1+1;[:x]");
    EXPECT_STREQ(box->GetValue(), L"&:9 9 9;@:1+1;[:x]");
    Frame();
    // The tags are searched again on the text as shown. If the typed "&:9 9 9;" counted as a
    // colour, there would be more than two.
    text->SearchTags();
    EXPECT_EQ(text->GetColorTagCount(), 2) << "only the box's own two colours";
    std::wstring shown;
    // The zero-width space (0x200B) and the codes from 0xFFB0 up were not typed, so they are
    // dropped before the typed text is looked for in one piece.
    for (const wchar_t* c = text->GetText(); *c; ++c)
        if (*c != 0x200B && *c < 0xFFB0)
            shown += *c;
    EXPECT_NE(shown.find(L"&:9 9 9;@:1+1;[:x]"), std::wstring::npos);
    EXPECT_FALSE(Logged("tag error"));
}

TEST_F(EditBoxTest, APasswordShowsStarsAndTheEnterKeyRunsItsScript)
{
    GUIEDITBOXMASTER* master = NewBox("secret");
    master->SetIsPassword(true);
    // Counts its own runs, starting from nil as 0, so the last check can tell one run from two.
    master->SetOnEnterKey(LuaScript("entered = (entered or 0) + 1"));
    GUIEDITBOX* box = ShowBox("secret");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(Lua("guiscreen.w.Click()"));
    Type(L"abc");
    Frame();
    std::wstring shown;
    // The ampersand is dropped too, so that the stars come first in what is left.
    for (const wchar_t* c = box->GetTextResource()->GetText(); *c; ++c)
        if (*c < 0xFFB0 && *c != L'&')
            shown += *c;
    EXPECT_EQ(shown.substr(0, 3), L"***");
    EXPECT_NE(shown.find(L"_"), std::wstring::npos) << "the caret while editing";
    EXPECT_STREQ(box->GetValue(), L"abc");
    // Copy does nothing in a password box.
    HELDKEYS::Hold(GUIEDITBOX::KEY_CTRL, true);
    // Shift and left select the last character, so there is something to copy and the empty
    // clipboard below is due to the password setting.
    Down(GUIEDITBOX::KEY_SHIFT);
    Press(GUIEDITBOX::KEY_LEFT);
    Press('c');
    HELDKEYS::Hold(GUIEDITBOX::KEY_CTRL, false);
    Up(GUIEDITBOX::KEY_SHIFT);
    EXPECT_STREQ(box->GetClipboard(), L"");
    Press(GUIEDITBOX::KEY_ENTER);
    EXPECT_TRUE(EvalLua("guiscreen.w.DoneInput()").GetBool(false));
    // The enter key makes one run and DoneInput the other: the command runs the same script.
    EXPECT_EQ(EvalLua("entered").GetInt(0), 2);
}

TEST_F(EditBoxTest, TheRolloverAndScreenPositionCornersReachTheirQuadsButNoScript)
{
    GUIEDITBOXMASTER* master = NewBox("framed");
    TEXTUREDESC background;
    background.m_name = "box_bg";
    TEXTUREDESC rollover;
    rollover.m_name = "box_hi";
    master->SetTexture(background);
    master->SetRolloverTexture(rollover);
    GUIEDITBOX* box = ShowBox("framed");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->GetRolloverDecal(), nullptr);

    box->SetRolloverVertices(VECTOR3(2, 2, 0), VECTOR3(2, -2, 0), VECTOR3(-2, 2, 0), VECTOR3(-2, -2, 0));
    const RVNonLighted3D* rolloverQuad = box->GetRolloverDecal()->GetVertices();
    EXPECT_FLOAT_EQ(rolloverQuad[0].m_position.x, 2.0f);
    EXPECT_FLOAT_EQ(rolloverQuad[3].m_position.y, -2.0f);
    EXPECT_FLOAT_EQ(box->GetBackgroundDecal()->GetVertices()[0].m_position.x, 0.5f) << "the background keeps its";

    // The box is 0.8 wide and 0.1 high: a point 0.2 right of its centre is a quarter width, one 0.05 below it
    // half a height, both mirrored into the decal's space.
    const VECTOR2 centre = box->GetAbsScreenPos();
    // The fourth corner lies half a width left and half a height above the centre: -0.4 / 0.8 and
    // -0.05 / 0.1 are both -0.5, which mirrored gives (0.5, 0.5).
    box->SetBackgroundVerticesScreenPos(centre, centre + VECTOR2(0.2f, 0.0f), centre + VECTOR2(0.0f, 0.05f),
                                        centre + VECTOR2(-0.4f, -0.05f));
    const RVNonLighted3D* backgroundQuad = box->GetBackgroundDecal()->GetVertices();
    EXPECT_NEAR(backgroundQuad[0].m_position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(backgroundQuad[1].m_position.x, -0.25f, 1e-5f);
    EXPECT_NEAR(backgroundQuad[2].m_position.y, -0.5f, 1e-5f);
    EXPECT_NEAR(backgroundQuad[3].m_position.x, 0.5f, 1e-5f);
    EXPECT_NEAR(backgroundQuad[3].m_position.y, 0.5f, 1e-5f);
    // A new background takes the corners set last.
    EXPECT_TRUE(Lua("guiscreen.w.Background = CreateTextureDesc('box_alt', 0)"));
    EXPECT_NEAR(box->GetBackgroundDecal()->GetVertices()[1].m_position.x, -0.25f, 1e-5f);

    // Neither has a command row: a script reaches neither.
    EXPECT_FALSE(EvalLua("guiscreen.w.SetRolloverVertices(CreateV3(9, 9, 0), CreateV3(9, 9, 0), "
                         "CreateV3(9, 9, 0), CreateV3(9, 9, 0))")
                     .GetBool(false));
    // The false result alone could also come from a call that failed after changing something; the
    // corner still at 2 and not 9 shows that nothing reached the quad.
    EXPECT_FLOAT_EQ(box->GetRolloverDecal()->GetVertices()[0].m_position.x, 2.0f);
}
