// Player templates: their colour and group read from the template file, the white default, and the copy.
#include "GameFixture.h"

namespace
{
using PlayerTemplateTest = GameTest;

// Writes a template file with two players, loads it through the player manager and reads both
// masters back. The file has to exist before the load, and p2's default colour is checked before
// p1 is copied over it.
TEST_F(PlayerTemplateTest, TemplatesGiveTheColourAndGroupAndTheColourStaysWhiteUnset)
{
    Write("data/templates/player.kxr",
          EntityFile("PLAYERMASTER", {{"p1", {{"Color", "200 10 30"}, {"GuiGroup", "hud/players/p1"}}},
                                      {"p2", {{"GuiGroup", "hud/players/p2"}}}}));
    ASSERT_TRUE(g_PLAYERManager->LoadDefaultMasters(false));
    EXPECT_STREQ(g_PLAYERManager->GetResourceTypeCode(), "PLYR");
    EXPECT_STREQ(g_PLAYERManager->GetTemplateName(), "player");
    EXPECT_EQ(g_PLAYERManager->GetMastersCmdTypeToSave(), CMDTYPE_PLAYERMASTERId);
    auto* p1 = static_cast<PLAYERMASTER*>(g_PLAYERManager->FindMaster("p1"));
    auto* p2 = static_cast<PLAYERMASTER*>(g_PLAYERManager->FindMaster("p2"));
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(p1->GetObjectVersion(), 1);
    EXPECT_EQ(p1->GetColor().r, 200);
    EXPECT_EQ(p1->GetColor().g, 10);
    EXPECT_EQ(p1->GetColor().b, 30);
    EXPECT_STREQ(p1->GetGuiGroup().S(), "hud/players/p1");
    EXPECT_EQ(p2->GetColor().r, 255);
    EXPECT_EQ(p2->GetColor().g, 255);
    EXPECT_EQ(p2->GetColor().b, 255);
    EXPECT_STREQ(p2->GetGuiGroup().S(), "hud/players/p2");

    // Until here p2 holds white and its own group, so a red of 200 and p1's group can only come
    // from the copy. Checks of p2's own values belong above this line.
    ASSERT_TRUE(p2->DoCloneAttributes(p1));
    EXPECT_EQ(p2->GetColor().r, 200);
    EXPECT_STREQ(p2->GetGuiGroup().S(), "hud/players/p1");
}
} // namespace
