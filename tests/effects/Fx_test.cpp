// Effect compositions: the track array's growth and used-track count, start times summed from the waits and
// the total duration, tracks ended by their life, the end of a run (release or loop, with full-length tracks
// carried over), the random mode's order, the placement of world tracks, bone attachment through a tag of
// another track, the track's script, and detachment with ForceCompletePlay and DetachToScreen. Tracks are
// electric-arc copies, and copies of a small kind of this file that has a tag "hand".
#include "physics/CurveFixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "effects/Fx.h"

namespace
{
// A tag one unit above its copy, with its copy's orientation.
class HANDTAG : public ATTACHABLETAG
{
public:
    explicit HANDTAG(ATTACHABLERESOURCE* owner) : m_owner(owner) {}
    VECTOR3 GetPos() override { return m_owner->GetPos() + VECTOR3(0.0f, 1.0f, 0.0f); }
    QUATERNION GetAng() override { return m_owner->GetAng(); }
    VECTOR3 GetScale() override { return VECTOR3(1.0f, 1.0f, 1.0f); }
    ATTACHABLERESOURCE* m_owner;
};

class HANDCOPY : public ATTACHABLERESOURCE
{
public:
    using ATTACHABLERESOURCE::ATTACHABLERESOURCE;
    ATTACHABLETAG* GetTag(const char* name) override
    {
        return name && std::strcmp(name, "hand") == 0 ? new HANDTAG(this) : nullptr;
    }
};

class HANDMASTER : public ATTACHABLEMASTER
{
public:
    using ATTACHABLEMASTER::ATTACHABLEMASTER;
    RESOURCE* NewCopy() override { return new HANDCOPY(this); }
};

class HANDMANAGER : public RESOURCEMANAGER
{
public:
    RESOURCEMASTER* NewMaster(const char* name) override { return new HANDMASTER(this, name); }
    const char* GetResourceTypeCode() override { return "HAND"; }
};

class FxTest : public CurveTest
{
protected:
    void SetUp() override
    {
        CurveTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateResourceManager(FXMANAGERCreator, g_FXManager, "FX", RESOURCEFLAG_ATTACHABLE);
        m_hands = new HANDMANAGER();
        RESOURCES::AddManager(m_hands, nullptr, "HAND", RESOURCEFLAG_ATTACHABLE);
        m_hands->AddMaster("body");
        NewArcMaster("spark");
    }
    void TearDown() override
    {
        CurveTest::TearDown();
        g_FXManager = nullptr;
    }

    FXMASTER* Effect(const char* name, const std::string& script)
    {
        auto* master = static_cast<FXMASTER*>(g_FXManager->AddMaster(name));
        Lua(master, script);
        return master;
    }
    FXRESOURCE* Play(FXMASTER* master) { return NewActive<FXRESOURCE>(master); }

    // One frame of the effects and the kinds their tracks use.
    void StepEffects(float dt)
    {
        StepCurves(dt);
        g_FXManager->Step();
        m_hands->Step();
    }

    HANDMANAGER* m_hands = nullptr;
};

TEST_F(FxTest, TheTrackArrayGrowsInFoursAndCountsTheUsedTracks)
{
    FXMASTER* master = Effect("grow", "me.Resource[5] = \"TESL:spark\"");
    EXPECT_EQ(master->GetTrackCount(), 8u);
    EXPECT_EQ(master->GetUsedTrackCount(), 6);
    Lua(master, "me.Resource[5] = \"\"");
    EXPECT_EQ(master->GetUsedTrackCount(), 0);
    Lua(master, "me.Wait[9] = 2.5");
    EXPECT_EQ(master->GetTrackCount(), 12u);
    // Past the array: the defaults.
    EXPECT_FLOAT_EQ(master->GetScale(40).y, 1.0f);
    EXPECT_FLOAT_EQ(master->GetOpacity(40), 1.0f);
    EXPECT_EQ(master->GetResource(40).Length(), 0);
    EXPECT_FLOAT_EQ(SCRIPTCALLS::Lua("me.Wait[9]", master->GetSafeId()).GetFloat(0.0f), 2.5f);
}

TEST_F(FxTest, TracksStartAfterTheirSummedWaitsAndEndWithTheirLife)
{
    // Track 0 waits 1 s, track 1 another 0.5 s: starts at 1.0 and 1.5, each living 0.5 s; total 2.0.
    FXMASTER* master = Effect("timed", "me.Resource[0] = \"TESL:spark\"; me.Wait[0] = 1.0; me.Life[0] = 0.5; "
                                       "me.Resource[1] = \"TESL:spark\"; me.Wait[1] = 0.5; me.Life[1] = 0.5");
    FXRESOURCE* fx = Play(master);
    ASSERT_NE(fx, nullptr);
    EXPECT_FLOAT_EQ(fx->GetTrackStart(0), 1.0f);
    EXPECT_FLOAT_EQ(fx->GetTrackStart(1), 1.5f);
    EXPECT_FLOAT_EQ(fx->GetTotalDuration(), 2.0f);
    // Steps of 0.25 s: a track starts on the step whose elapsed time, before its own, has reached its start.
    const bool live0[] = {false, false, false, false, true, true, true};
    const bool live1[] = {false, false, false, false, false, false, true};
    for (int step = 0; step < 7; ++step)
    {
        StepEffects(0.25f);
        EXPECT_EQ(fx->GetTrackCopy(0).Valid(), live0[step]) << "step " << step;
        EXPECT_EQ(fx->GetTrackCopy(1).Valid(), live1[step]) << "step " << step;
    }
    const SAFEID copy = fx->GetTrackCopy(1);
    // The eighth step ends track 0 (aged 0.75) and reaches the total: the effect and its tracks go back.
    StepEffects(0.25f);
    EXPECT_FALSE(fx->IsAcquired());
    EXPECT_EQ(g_resources->GetResource(copy), nullptr);
    m_copies.clear();
}

TEST_F(FxTest, AnEffectOfLifelessTracksEndsAtItsLastStart)
{
    FXMASTER* master = Effect("short", "me.Resource[0] = \"TESL:spark\"; me.Resource[1] = \"TESL:spark\"; "
                                       "me.Wait[1] = 0.5");
    FXRESOURCE* fx = Play(master);
    ASSERT_NE(fx, nullptr);
    EXPECT_FLOAT_EQ(fx->GetTotalDuration(), 0.5f);
    StepEffects(0.25f);
    EXPECT_TRUE(fx->IsAcquired());
    StepEffects(0.25f);
    EXPECT_FALSE(fx->IsAcquired());
    m_copies.clear();
}

TEST_F(FxTest, ALoopRestartsItsTracksButCarriesTheFullLengthOnesOver)
{
    FXMASTER* master = Effect("loop", "me.Looping = true; me.Resource[0] = \"TESL:spark\"; me.Life[0] = 1.0; "
                                      "me.Resource[1] = \"TESL:spark\"; me.Wait[1] = 0.25; me.Life[1] = 0.5");
    FXRESOURCE* fx = Play(master);
    ASSERT_NE(fx, nullptr);
    StepEffects(0.25f);
    StepEffects(0.25f);
    const SAFEID full = fx->GetTrackCopy(0);
    const SAFEID part = fx->GetTrackCopy(1);
    ASSERT_TRUE(full.Valid() && part.Valid());
    // 1.0 s: a new run; the overshoot of the 1.1 s step carries into it.
    StepEffects(0.25f);
    StepEffects(0.35f);
    EXPECT_TRUE(fx->IsAcquired());
    EXPECT_NEAR(fx->GetElapsed(), 0.1f, 1e-5f);
    EXPECT_EQ(fx->GetTrackCopy(0), full);
    EXPECT_FALSE(fx->GetTrackCopy(1).Valid());
    EXPECT_EQ(g_resources->GetResource(part), nullptr);
    // Track 1 starts again once 0.25 s of the new run have passed.
    StepEffects(0.25f);
    EXPECT_FALSE(fx->GetTrackCopy(1).Valid());
    StepEffects(0.25f);
    EXPECT_TRUE(fx->GetTrackCopy(1).Valid());
    EXPECT_NE(fx->GetTrackCopy(1), part);
    EXPECT_EQ(fx->GetTrackCopy(0), full);
}

TEST_F(FxTest, TheRandomModePlaysEveryTrackOnceBeforeARepeatAndNeverOneTwiceInARow)
{
    // Three tracks of 0.125 s and an empty fourth of 0.375 s: one random track a run of 0.375 s.
    FXMASTER* master =
        Effect("random", "me.RandomMode = true; me.Looping = true; me.Life[3] = 0.375; "
                         "for i = 0, 2 do me.Resource[i] = \"TESL:spark\"; me.Life[i] = 0.125 end");
    ASSERT_EQ(master->GetUsedTrackCount(), 3);
    std::srand(77);
    FXRESOURCE* fx = Play(master);
    ASSERT_NE(fx, nullptr);
    std::vector<int> played;
    for (int run = 0; run < 12; ++run)
    {
        const int chosen = fx->GetRandomTrack();
        played.push_back(chosen);
        StepEffects(0.125f);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(fx->GetTrackCopy(i).Valid(), i == chosen) << "run " << run << " track " << i;
        StepEffects(0.125f);
        StepEffects(0.125f);
    }
    EXPECT_NE(played[0], played[1]);
    EXPECT_NE(played[0], played[2]);
    EXPECT_NE(played[1], played[2]);
    for (size_t i = 1; i < played.size(); ++i)
        EXPECT_NE(played[i], played[i - 1]) << i;
}

TEST_F(FxTest, AWorldEffectPlacesItsTracksAndRunsTheirScripts)
{
    FXMASTER* master =
        Effect("world", "me.Resource[0] = \"TESL:spark\"; me.Life[0] = 5; me.Pos[0] = CreateV3(1, 0, 0); "
                        "me.Scale[0] = CreateV3(1, 2, 3); me.Opacity[0] = 0.5; me.ZSort[0] = 4");
    master->SetCommand(0, SCRIPTBASE<0>("fxTrackStarted = 7", SCRIPTINTERPRETERLUA::TYPE));
    FXRESOURCE* fx = Play(master);
    ASSERT_NE(fx, nullptr);
    const QUATERNION turn(90.0f, 0.0f, 0.0f);
    fx->SetPos(VECTOR3(1.0f, 2.0f, 3.0f));
    fx->SetAng(turn);
    fx->SetScale(VECTOR3(2.0f, 2.0f, 2.0f));
    fx->SetZSort(1);
    StepEffects(0.1f);
    auto* track = dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(fx->GetTrackCopy(0)));
    ASSERT_NE(track, nullptr);
    const VECTOR3 offset = turn.TransformVector(VECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(track->GetPos().x, 1.0f + 2.0f * offset.x, 1e-4f);
    EXPECT_NEAR(track->GetPos().z, 3.0f + 2.0f * offset.z, 1e-4f);
    EXPECT_FLOAT_EQ(track->GetScale().z, 6.0f);
    EXPECT_FLOAT_EQ(track->GetOpacity(), 0.5f);
    EXPECT_EQ(track->GetZSort(), 5);
    EXPECT_TRUE(track->IsActive());
    EXPECT_EQ(SCRIPTCALLS::Lua("fxTrackStarted").GetInt(0), 7);
    // The track follows the effect.
    fx->SetPos(VECTOR3(0.0f, 0.0f, 0.0f));
    StepEffects(0.1f);
    EXPECT_NEAR(track->GetPos().y, 0.0f, 1e-4f);
    EXPECT_NEAR(track->GetPos().x, 2.0f * offset.x, 1e-4f);
}

TEST_F(FxTest, ABoneAttachedTrackFollowsTheTagOfAnotherTracksCopy)
{
    FXMASTER* master = Effect("hand", "me.Resource[0] = \"HAND:body\"; me.Life[0] = 5; "
                                      "me.Resource[1] = \"TESL:spark\"; me.Life[1] = 5; "
                                      "me.BoneAttach[1] = \"0,hand\"; me.Pos[1] = CreateV3(0.5, 0, 0)");
    FXRESOURCE* fx = Play(master);
    ASSERT_NE(fx, nullptr);
    fx->SetPos(VECTOR3(3.0f, 0.0f, 0.0f));
    StepEffects(0.1f);
    auto* body = dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(fx->GetTrackCopy(0)));
    auto* spark = dynamic_cast<ATTACHABLERESOURCE*>(g_resources->GetResource(fx->GetTrackCopy(1)));
    ASSERT_TRUE(body && spark);
    EXPECT_TRUE(spark->HasTag());
    EXPECT_EQ(spark->GetTagOwner(), body->GetSafeId());
    StepEffects(0.1f);
    // The hand is one unit above the body, which sits on the effect; the spark 0.5 along x from the hand.
    EXPECT_NEAR(spark->GetPos().x, 3.5f, 1e-4f);
    EXPECT_NEAR(spark->GetPos().y, 1.0f, 1e-4f);
}

TEST_F(FxTest, DetachingEndsTheEffectUnlessItMustPlayToItsEnd)
{
    FXMASTER* quick = Effect("quick", "me.Resource[0] = \"TESL:spark\"; me.Life[0] = 1");
    FXRESOURCE* fx = Play(quick);
    ASSERT_NE(fx, nullptr);
    StepEffects(0.1f);
    fx->Detach();
    EXPECT_FALSE(fx->IsAcquired());

    FXMASTER* complete = Effect(
        "complete", "me.ForceCompletePlay = true; me.DetachToScreen = true; me.Resource[0] = \"TESL:spark\"; "
                    "me.Life[0] = 1");
    FXRESOURCE* kept = Play(complete);
    ASSERT_NE(kept, nullptr);
    kept->SetPos(VECTOR3(1.0f, 0.5f, 10.0f));
    StepEffects(0.1f);
    kept->Detach();
    EXPECT_TRUE(kept->IsAcquired());
    EXPECT_TRUE(kept->IsDetachedPlaying());
    StepEffects(0.1f);
    // On the screen point of its last place, at depth 1 in front of the main camera at the origin.
    EXPECT_NEAR(kept->GetPos().x, 0.1f, 1e-3f);
    EXPECT_NEAR(kept->GetPos().y, 0.05f, 1e-3f);
    EXPECT_NEAR(kept->GetPos().z, 1.0f, 1e-3f);
    for (int step = 0; step < 10 && kept->IsAcquired(); ++step)
        StepEffects(0.1f);
    EXPECT_FALSE(kept->IsAcquired());
    m_copies.clear();
}
} // namespace
