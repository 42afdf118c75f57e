// The content manager of a disc-only system and the player-profile step.
#include <gtest/gtest.h>

#include "resources/ContentManager.h"
#include "resources/PlayerProfile.h"

namespace
{
// Checks that the content manager answers 0, or no object, to content requests without calling
// back, and that the profile step visits the profiles in list order. A flag set by the callback
// and a shared list of visited profiles record what happened.
bool s_called = false;
void Record(bool)
{
    s_called = true;
}

class CountingProfile : public PLAYERPROFILE
{
public:
    void Step() override { m_order.push_back(this); }
    static inline std::vector<PLAYERPROFILE*> m_order;
};
} // namespace

TEST(ContentManager, AnswersThatThereIsNoAdditionalContent)
{
    CONTENTMANAGER* manager = CONTENTMANAGERCreator();
    ASSERT_NE(manager, nullptr);
    g_contentManager = manager;
    CONTENT_INFO info;
    s_called = false;
    EXPECT_EQ(manager->CheckAdditionalContent(info, Record), 0);
    EXPECT_EQ(manager->LoadContent(&info, "pack", Record), 0);
    EXPECT_FALSE(s_called);
    EXPECT_EQ(manager->UnloadContent(&info), 0);
    EXPECT_EQ(manager->ReSet(), 0);
    EXPECT_FALSE(manager->IsBusy());
    EXPECT_TRUE(manager->LoadExpansionMasters());
    EXPECT_EQ(manager->GetCmdParent(), manager);
    EXPECT_EQ(manager->FindObjectInMyContext("anything"), nullptr);
    manager->Step();
    g_contentManager = nullptr;
    delete manager;
}

TEST(PlayerProfile, StepsEveryProfileInListOrder)
{
    // With the list still empty this step must visit nothing: the final comparison allows just two
    // entries.
    PLAYERPROFILE::PlayerProfileSteps();
    CountingProfile first;
    CountingProfile second;
    // Listed against construction order, so only list order gives second, first.
    PLAYERPROFILE::m_localPlayerProfilesList = {&second, &first};
    PLAYERPROFILE::PlayerProfileSteps();
    // The list holds pointers to locals, so it is emptied before they go out of scope.
    PLAYERPROFILE::m_localPlayerProfilesList.clear();
    EXPECT_EQ(CountingProfile::m_order, (std::vector<PLAYERPROFILE*>{&second, &first}));
}
