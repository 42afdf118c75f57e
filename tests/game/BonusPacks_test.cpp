// Bonus packs through the GUI's script commands: the pack list sorted by unlock score (one pack a score),
// packs opened between the acknowledged score and the new one, the new-content banner and the viewed flags
// (positions outside 0 to 127 refused), and a pack's icon and images found among the shader masters, one
// image kept loaded at a time.
#include "SaveFixture.h"

#include "game/GameQV.h"
#include "game/LockedContent.h"
#include "materials/Shader.h"
#include "models/Decal.h"

namespace
{
// Puts the pack manager behind the save fixture's GUI: four pack templates, seven shader masters
// and a match that only carries a winning score. The tests drive the packs with script strings
// through Gui and read the outcome back from the record, the manager or the decals.
class BonusPackTest : public SaveTest
{
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the set-up would go on over a half-built fixture.
        if (HasFatalFailure())
            return;
        CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(DECALMANAGERCreator, g_DECALManager, "DECAL",
                              RESOURCEFLAG_ADDIFNOTFOUND | RESOURCEFLAG_ATTACHABLE);
        // Written out of score order and with two templates at 10000, so both the sorting and the
        // one-pack-a-score rule have work to do. The spaces in " two " test the trimming, and
        // "free" has no folder.
        Write("data/templates/lockedcontent.kxr",
              EntityFile("LOCKEDCONTENTMASTER",
                         {{"second", {{"UnlockScore", "20000"}, {"ImageFolder", " two "}}},
                          {"first", {{"UnlockScore", "10000"}, {"ImageFolder", "one"}}},
                          {"same", {{"UnlockScore", "10000"}, {"ImageFolder", "two"}}},
                          {"free", {{"UnlockScore", "0"}}}}));
        ASSERT_TRUE(g_LOCKEDCONTENTManager->LoadDefaultMasters(false));
        for (const char* name :
             {"bonus/one/still1", "bonus/ONE/still2", "bonus/one/icon", "bonus/one/nodecal",
              "bonus/two/icon_a", "bonus/two/icon_b", "other/one/still"})
        {
            g_SHADERManager->AddMaster(name);
            // This one gets a shader master but no decal, which keeps it out of pack 1's image
            // count.
            if (std::string(name) != "bonus/one/nodecal")
                g_DECALManager->AddMaster(name);
        }
        // Comes after the templates and all the masters, because the packs find their images among
        // the masters.
        g_LOCKEDCONTENTManager->OnAllPrecacheLoaded();
        m_match = new GAMEQV();
        g_game = m_match;
    }
    void TearDown() override
    {
        // The global is cleared before the match it points to is deleted.
        g_game = nullptr;
        delete m_match;
        SaveTest::TearDown();
        g_SHADERManager = nullptr;
        g_DECALManager = nullptr;
    }

    // A match won with this total, added to the accumulated score.
    void Win(int total)
    {
        // Replaces the match's score; the adding is done by the GUI. Two calls with 500 take a
        // record of 9000 to 10000.
        m_match->m_winningScore = total;
        m_gui->AddScoreToProfile();
    }

    GAMEQV* m_match = nullptr;
};
} // namespace

TEST_F(BonusPackTest, PacksAreListedByUnlockScoreOnePerScore)
{
    // Four templates make three packs, since "first" and "same" share 10000. The value passed to
    // GetInt differs from the expected one, so a command that answers nothing cannot pass by its
    // default.
    EXPECT_EQ(Gui("GetBonusPackCount()").GetInt(0), 3);
    EXPECT_EQ(Gui("GetBonusPackScore(0)").GetInt(-1), 0);
    EXPECT_EQ(Gui("GetBonusPackScore(1)").GetInt(-1), 10000);
    EXPECT_EQ(Gui("GetBonusPackScore(2)").GetInt(-1), 20000);
    EXPECT_STREQ(g_LOCKEDCONTENTManager->GetPack(1)->GetName().S(), "first") << "the first met";
    EXPECT_STREQ(g_LOCKEDCONTENTManager->GetPack(2)->GetImageFolder().S(), "two");
    // A position outside the list answers 0, which is also the free pack's score, so the number
    // alone does not tell the two apart.
    for (const char* invalid : {"GetBonusPackScore(3)", "GetBonusPackScore(-1)", "GetBonusImagesCount(7)"})
        EXPECT_EQ(Gui(invalid).GetInt(-1), 0) << invalid;
    EXPECT_EQ(Gui("GetAccumulatedScore()").GetInt(0), -1) << "the list was just built";
}

TEST_F(BonusPackTest, APackOpensAboveTheAcknowledgedScoreUpToTheNewOne)
{
    struct CASE
    {
        int m_acknowledged, m_newScore;
        bool m_opens;
    };
    // A pack opens when acknowledged < unlock score <= new score. From 9000 to 10000 takes in
    // 10000; from 10000 to 11000 does not, the lower end being excluded; from -1 to 0 opens the
    // free pack, and from -5 to -1 stops short of it.
    const CASE cases[] = {{9000, 10000, true}, {10000, 11000, false}, {19999, 20000, true},
                          {-1, 0, true},       {0, 9999, false},      {20000, 1000000, false},
                          {9999, 9999, false}, {-5, -1, false}};
    for (const CASE& c : cases)
    {
        g_LOCKEDCONTENTManager->SetAcknowledgedScore(c.m_acknowledged);
        EXPECT_EQ(g_LOCKEDCONTENTManager->CheckContentUnlocked(c.m_newScore), c.m_opens)
            << c.m_acknowledged << " to " << c.m_newScore;
    }
}

TEST_F(BonusPackTest, AWinThatOpensAPackFlagsNewContentUntilViewed)
{
    Record().accumulatedScore = 9000;
    // Takes the record's 9000 as the acknowledged score, the base the wins below are measured
    // from.
    EXPECT_TRUE(Gui("SetContentScore()").GetBool(false));
    EXPECT_EQ(Gui("GetAccumulatedScore()").GetInt(0), 9000);
    // The free pack is unlocked and not yet viewed.
    EXPECT_TRUE(Gui("NewContentUnlocked()").GetBool(false));
    Gui("SetContentAsViewd(0)");
    // Viewing a pack starts a save; it is carried to its end before the flags are asked again.
    ASSERT_TRUE(Finish());
    EXPECT_FALSE(Gui("NewContentUnlocked()").GetBool(true));

    // 9000 + 500 = 9500 is still short of 10000, so there is no banner. The second 500 lands
    // exactly on the unlock score, which is enough.
    Win(500);
    EXPECT_FALSE(Gui("NewContentBanner()").GetBool(true));
    Win(500);
    EXPECT_EQ(Record().accumulatedScore, 10000);
    EXPECT_TRUE(Gui("NewContentBanner()").GetBool(false));
    EXPECT_TRUE(Gui("NewContentUnlocked()").GetBool(false));
    EXPECT_EQ(Gui("GetAccumulatedScore()").GetInt(0), 9000) << "the screens show the old total";
    Gui("SetContentScore()");
    Gui("SetContententBannerAsDisplayer()");
    EXPECT_FALSE(Gui("NewContentBanner()").GetBool(true));

    // Acknowledging the score and taking the banner down leave the pack's own flag alone; only
    // viewing it sets that.
    EXPECT_FALSE(Gui("IsContentViewed(1)").GetBool(true));
    EXPECT_TRUE(Gui("SetContentAsViewd(1)").GetBool(false));
    EXPECT_TRUE(Save().Holder().IsBusy()) << "viewing a pack saves";
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(Gui("IsContentViewed(1)").GetBool(false));
    EXPECT_FALSE(Gui("NewContentUnlocked()").GetBool(true));
    // The flags are stored one byte a pack from offset 5512, so pack 1's is byte 5513.
    EXPECT_EQ(StoredRecord()[5512 + 1], 1);
    // Viewed already, or outside the 128 flags: nothing is saved or written.
    for (const char* call : {"SetContentAsViewd(1)", "SetContentAsViewd(-1)", "SetContentAsViewd(-128)",
                             "SetContentAsViewd(128)"})
    {
        // The answer is true even when nothing changes, so the idle save holder is what shows that
        // the call did nothing.
        EXPECT_TRUE(Gui(call).GetBool(false));
        EXPECT_FALSE(Save().Holder().IsBusy()) << call;
    }
    for (const char* call : {"IsContentViewed(-1)", "IsContentViewed(128)"})
        EXPECT_TRUE(Gui(call).GetBool(false)) << call;
    EXPECT_EQ(Record().accumulatedScore, 10000) << "the flags' neighbours are untouched";

    // A later run reads the score back as the acknowledged one.
    NewRun();
    Gui("LoadTriviaData()");
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Gui("GetAccumulatedScore()").GetInt(0), 10000);
    EXPECT_EQ(Record().contentViewed[1], 1);
}

TEST_F(BonusPackTest, APacksImagesAndIconComeFromItsFolder)
{
    EXPECT_EQ(Gui("GetBonusImagesCount(1)").GetInt(0), 2)
        << "the icon and an image without decal are no images";
    EXPECT_EQ(Gui("GetBonusImagesCount(0)").GetInt(-1), 0) << "no folder";
    auto desc = [&](const std::string& arguments)
    { return std::string(Gui("GetBonusPackDesc(" + arguments + ")").GetTexture(TEXTUREDESC()).m_name.S()); };
    // Without a second argument, or with -1, the command gives the icon; from 0 up it gives the
    // images, matched to the folder without regard to case.
    EXPECT_EQ(desc("1"), "bonus/one/icon");
    EXPECT_EQ(desc("1, -1"), "bonus/one/icon");
    EXPECT_EQ(desc("1, 0"), "bonus/one/still1");
    EXPECT_EQ(desc("1, 1"), "bonus/ONE/still2");
    EXPECT_EQ(desc("1, 2"), "");
    EXPECT_EQ(desc("9, 0"), "");
    EXPECT_EQ(desc("0"), "") << "no icon";
    EXPECT_EQ(desc("2"), "bonus/two/icon_b") << "a later icon replaces an earlier one";
    EXPECT_EQ(Gui("GetBonusImagesCount(2)").GetInt(-1), 0);

    // One image loaded at a time: the next precache releases the one before.
    RESOURCEMASTER* first = g_DECALManager->FindMaster("bonus/one/still1");
    RESOURCEMASTER* second = g_DECALManager->FindMaster("bonus/ONE/still2");
    // Both decals start as not loaded, so a ready answer below can only come from the steps of
    // this test.
    first->MarkNotQueried();
    second->MarkNotQueried();
    EXPECT_FALSE(Gui("IsBonusPackReady(1, 0)").GetBool(true));
    EXPECT_TRUE(Gui("PrecacheBonusPack(1, 0)").GetBool(false));
    EXPECT_EQ(first->GetCopyCount(), 1);
    first->MarkReady(); // its load done
    EXPECT_TRUE(Gui("IsBonusPackReady(1, 0)").GetBool(false));
    // Asking for the second image drops the first one's copy count from 1 to 0 before anything is
    // unloaded by hand.
    Gui("PrecacheBonusPack(1, 1)");
    EXPECT_EQ(first->GetCopyCount(), 0);
    EXPECT_EQ(second->GetCopyCount(), 1);
    EXPECT_FALSE(Gui("IsBonusPackReady(1, 5)").GetBool(true));
    EXPECT_FALSE(Gui("IsBonusPackReady(0)").GetBool(true)) << "no icon";
    EXPECT_TRUE(Gui("UnloadBonusPack(1)").GetBool(false));
    EXPECT_EQ(second->GetCopyCount(), 0);
}
