// Buttons: the background and rollover copies and their swap under the pointer, the background a script sets,
// the corners of the quads, the text part.
#include "WidgetFixture.h"

// Builds button templates in code, shows two of them on one screen and checks the background,
// rollover and text copies each shown button owns. A test makes its templates with NewButton, lays
// them out with ShowTwo and fetches the live buttons by their slot names "left" and "right". It
// then drives them with the pointer, Lua or native commands and reads the resulting decals and
// text. The templates have to exist before the screen is shown, since the slots name them by
// string. Two buttons are needed so that the focus has somewhere else to go.
class ButtonTest : public WidgetTest
{
protected:
    // An empty name leaves that part out: a button without a rollover texture has no rollover
    // decal, and one with an empty font has no text resource. The tests use this to get bare
    // neighbours.
    GUIBUTTONMASTER* NewButton(const char* name, const char* texture, const char* rollover,
                               const char* font = "_default")
    {
        GUIBUTTONMASTER* master = static_cast<GUIBUTTONMASTER*>(g_GUIBUTTONManager->AddMaster(name));
        TEXTUREDESC a;
        a.m_name = texture;
        master->SetTexture(a);
        TEXTUREDESC b;
        b.m_name = rollover;
        master->SetRolloverTexture(b);
        master->SetFont(CONSTANTSTRING<char>(font));
        master->SetText(CONSTANTSTRING<wchar_t>(L"Go"));
        return master;
    }
    // Two buttons side by side, the left one focused first.
    void ShowTwo(const char* left, const char* right)
    {
        // The offsets count from the screen's centre, so the buttons are centred at (0.25, 0.5)
        // and (0.75, 0.5). At 0.4 wide they span 0.05 to 0.45 and 0.55 to 0.95 and do not overlap.
        // The tests point at these centres.
        GUIGROUPMASTER* screen = Group("buttons");
        Slot(screen, 0, (std::string("GBUT:") + left).c_str(), "left", VECTOR2(-0.25f, 0.0f),
             VECTOR2(0.4f, 0.2f));
        Slot(screen, 1, (std::string("GBUT:") + right).c_str(), "right", VECTOR2(0.25f, 0.0f),
             VECTOR2(0.4f, 0.2f));
        g_gui->SetScreen(FIXEDSTRING<512, char>("buttons"));
        Frame();
    }
    // Gives null for a missing control as well as for one of another type, so callers assert the
    // result before they use it.
    static GUIBUTTON* Btn(GUICONTROL* control) { return dynamic_cast<GUIBUTTON*>(control); }
    // A decal that does not exist counts as not shown. Where a test must tell a hidden decal from
    // a missing one, it compares the pointer with nullptr as well.
    static bool Shows(DECALRESOURCE* decal) { return decal && decal->IsActive(); }
};

TEST_F(ButtonTest, ThePointerSwapsTheRolloverForTheBackgroundAndBack)
{
    NewButton("swapping", "button_bg", "button_hi");
    NewButton("plain", "button_bg", "");
    ShowTwo("swapping", "plain");
    GUIBUTTON* left = Btn(Child("left"));
    GUIBUTTON* right = Btn(Child("right"));
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->GetType(), 6);
    EXPECT_EQ(left->GetBaseType(), 1);
    ExpectNear(static_cast<GUIBUTTONMASTER*>(left->GetMaster())->GetMouseAreaSize(), VECTOR2(1.0f, 1.0f));
    // The cursor rests on the first clickable.
    Point(0, 0.25f, 0.5f);
    EXPECT_TRUE(left->GetHasFocus());
    EXPECT_TRUE(Shows(left->GetRolloverDecal()));
    EXPECT_FALSE(Shows(left->GetBackgroundDecal()));
    Point(0, 0.75f, 0.5f);
    EXPECT_TRUE(right->GetHasFocus());
    EXPECT_FALSE(Shows(left->GetRolloverDecal()));
    EXPECT_TRUE(Shows(left->GetBackgroundDecal()));
    EXPECT_EQ(right->GetRolloverDecal(), nullptr);
    EXPECT_TRUE(Shows(right->GetBackgroundDecal())) << "without a rollover the background stays";
    // The layers: background, rollover, text.
    EXPECT_EQ(left->GetRolloverDecal()->GetZSort(), left->GetBackgroundDecal()->GetZSort() + 1);
    ASSERT_NE(left->GetTextResource(), nullptr);
    EXPECT_STREQ(left->GetTextResource()->GetText(), L"Go");
}

TEST_F(ButtonTest, TheBackgroundReadsEmptyUntilAScriptSetsOneAndTheDefaultRemovesIt)
{
    NewButton("settable", "button_bg", "button_hi");
    NewButton("other", "", "");
    ShowTwo("settable", "other");
    GUIBUTTON* button = Btn(Child("left"));
    ASSERT_NE(button, nullptr);
    // The property holds only what a script has set. It reads empty here although the template's
    // button_bg is on the button, as the next check shows.
    EXPECT_STREQ(EvalLua("guiscreen.left.Background").GetTexture(TEXTUREDESC::DEFAULT).m_name.S(), "");
    ASSERT_NE(button->GetBackgroundDecal(), nullptr);
    // The id is kept instead of the pointer, because setting a background replaces the decal and
    // the pointer would no longer be usable.
    const SAFEID first = button->GetBackgroundDecal()->GetSafeId();

    // While the button has the focus the new background shows with the rollover.
    Point(0, 0.25f, 0.5f);
    ASSERT_TRUE(button->GetHasFocus());
    // Unlike the swap when the pointer arrives, a background set during focus is shown at once and
    // does not hide the rollover.
    EXPECT_TRUE(Lua("guiscreen.left.Background = CreateTextureDesc('button_alt', 2)"));
    EXPECT_EQ(TextOf(first), nullptr) << "the old copy went";
    EXPECT_TRUE(Shows(button->GetBackgroundDecal()));
    EXPECT_TRUE(Shows(button->GetRolloverDecal()));
    EXPECT_STREQ(button->GetBackground().m_name.S(), "button_alt");
    EXPECT_EQ(button->GetBackground().m_frame, 2);

    // An empty name does not bring the template's button_bg back. The decal is gone, and losing
    // the focus afterwards hides the rollover without making a new background.
    EXPECT_TRUE(Lua("guiscreen.left.Background = CreateTextureDesc('', 0)"));
    EXPECT_EQ(button->GetBackgroundDecal(), nullptr);
    Point(0, 0.75f, 0.5f);
    EXPECT_FALSE(Shows(button->GetRolloverDecal()));
    EXPECT_EQ(button->GetBackgroundDecal(), nullptr) << "nothing shows under the text";
}

TEST_F(ButtonTest, CornerCommandsTakeFourVectorsAndSurviveANewBackground)
{
    NewButton("cornered", "button_bg", "button_hi");
    NewButton("other", "", "");
    ShowTwo("cornered", "other");
    GUIBUTTON* button = Btn(Child("left"));
    ASSERT_NE(button, nullptr);
    // The fourth argument is a number on purpose. The command still succeeds and puts that corner
    // at zero.
    EXPECT_TRUE(EvalLua("guiscreen.left.SetBackgroundVertices(CreateV3(1, 1, 0), CreateV3(1, -1, 0), "
                        "CreateV3(-1, 1, 0), 7)")
                    .GetBool(false));
    const RVNonLighted3D* vertices = button->GetBackgroundDecal()->GetVertices();
    EXPECT_FLOAT_EQ(vertices[0].m_position.x, 1.0f);
    EXPECT_FLOAT_EQ(vertices[3].m_position.x, 0.0f) << "a value of another type counts as the zero vector";
    EXPECT_TRUE(Lua("guiscreen.left.Background = CreateTextureDesc('button_alt', 0)"));
    // The vertices are fetched again because the new background is another decal. Corner 1 still
    // has the y of -1 given by the second vector, so the button keeps the corners and applies them
    // to each new copy.
    vertices = button->GetBackgroundDecal()->GetVertices();
    EXPECT_FLOAT_EQ(vertices[1].m_position.y, -1.0f);

    // The button's centre is (0.25, 0.5): a corner there is (0, 0, 0); one 0.2 to the right of it, with the
    // button 0.4 wide, is half a width to the left in the decal's mirrored space.
    EXPECT_TRUE(
        EvalLua("guiscreen.left.SetBackgroundVerticesScreenPos(CreateV2(0.25, 0.5), CreateV2(0.45, 0.5), "
                "CreateV2(0.25, 0.6), CreateV2(0.25, 0.5))")
            .GetBool(false));
    // Offsets are divided by the button's size and change sign: 0.2 / 0.4 gives x = -0.5 for
    // corner 1, and 0.1 / 0.2 gives y = -0.5 for corner 2.
    vertices = button->GetBackgroundDecal()->GetVertices();
    EXPECT_NEAR(vertices[0].m_position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(vertices[1].m_position.x, -0.5f, 1e-5f);
    EXPECT_NEAR(vertices[2].m_position.y, -0.5f, 1e-5f);

    EXPECT_TRUE(EvalLua("guiscreen.left.SetRolloverVertices(CreateV3(2, 2, 0), CreateV3(2, -2, 0), "
                        "CreateV3(-2, 2, 0), CreateV3(-2, -2, 0))")
                    .GetBool(false));
    EXPECT_FLOAT_EQ(button->GetRolloverDecal()->GetVertices()[0].m_position.x, 2.0f);
}

TEST_F(ButtonTest, TheTextPartWorksAsTheLabelsAndClosingReleasesAllThreeCopies)
{
    NewButton("texted", "button_bg", "button_hi");
    NewButton("other", "", "", "");
    ShowTwo("texted", "other");
    GUIBUTTON* button = Btn(Child("left"));
    ASSERT_NE(button, nullptr);
    TEXTRESOURCE* text = button->GetTextResource();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Btn(Child("right"))->GetTextResource(), nullptr);
    EXPECT_TRUE(Native("guiscreen.left.Set Text Stop"));
    EXPECT_STREQ(text->GetText(), L"Stop");
    EXPECT_TRUE(Lua("guiscreen.left.TextScale = 2"));
    Frame();
    // The product is 0.04: the 2 is the TextScale just set and the 0.4 equals the slot's width.
    EXPECT_NEAR(text->GetScale().x, 0.05f * 2 * 0.4f, 1e-6f);
    EXPECT_EQ(text->GetZSort(), button->GetBackgroundDecal()->GetZSort() + 2);
    // The ids are read before Close, while the copies still exist. Afterwards a lookup by id is
    // the way to ask whether a resource is gone without touching a dead pointer.
    const SAFEID ids[3] = {button->GetBackgroundDecal()->GetSafeId(), button->GetRolloverDecal()->GetSafeId(),
                           text->GetSafeId()};
    EXPECT_TRUE(Lua("guiscreen.left.Close()"));
    for (const SAFEID& id : ids)
        EXPECT_EQ(g_resources->GetResource(id), nullptr);
}
