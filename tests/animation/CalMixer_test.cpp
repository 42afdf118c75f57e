// The engine's mixer on a one-bone model: cycles, actions, blends, fade-out, wraps, root motion and the order
// of the event records.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <thread>

#include <cal3d/bone.h>
#include <cal3d/error.h>
#include <cal3d/skeleton.h>

#include "CalFiles.h"
#include "animation/cal/animation_action.h"
#include "animation/cal/animation_cycle.h"
#include "animation/cal/loader.h"
#include "animation/cal/mixer.h"
#include "animation/cal/model.h"

using KorvanCal::CalAnimationInfo;

namespace
{
// Animation 0: 1 s, the bone from x 0 to x 2, root motion (0, 0, 0) at 0 to (2, 0, 0) at 1.
// Animation 1: 2 s, the bone from x 0 to x 4, no root motion.
class CalMixerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string skeleton = SkeletonFile(1000, 1);
        m_skeleton = KorvanCal::CalLoader::loadCoreSkeleton(skeleton.data(), skeleton.size());
        ASSERT_NE(m_skeleton, nullptr);
        m_core = new CalCoreModel("test");
        m_core->setCoreSkeleton(m_skeleton);
        AddAnimation(
            AnimationFile(1001, 2, {{0, 0, 0, 0}, {1, 2, 0, 0}}, 1.0f, {{{0, 0, 0, 0}, {1, 2, 0, 0}}}));
        AddAnimation(AnimationFile(1000, 0, {}, 2.0f, {{{0, 0, 0, 0}, {2, 4, 0, 0}}}));
        // Animation 2: 1 s whose keys stop at 0.5 s (x 0, then 1).
        AddAnimation(AnimationFile(1000, 0, {}, 1.0f, {{{0, 0, 0, 0}, {0.5f, 1, 0, 0}}}));
        m_model = KorvanCal::CalModel::Create(m_core);
        ASSERT_NE(m_model, nullptr);
        m_mixer = m_model->getMixer();
    }

    void TearDown() override
    {
        delete m_model;
        // The core model's references go first, so that ours is the last and frees the tracks.
        for (size_t id = 0; id < m_animations.size(); ++id)
            m_core->unloadCoreAnimation(static_cast<int>(id));
        for (CalCoreAnimation* animation : m_animations)
            KorvanCal::CalCoreAnimation::Release(animation);
        delete m_core;
        cal3d::explicitDecRef(m_skeleton);
    }

    void AddAnimation(const std::string& file)
    {
        CalCoreAnimation* animation =
            KorvanCal::CalLoader::loadCoreAnimation(file.data(), file.size(), m_skeleton);
        ASSERT_NE(animation, nullptr);
        m_animations.push_back(animation);
        m_core->addCoreAnimation(animation);
    }

    // The records of the updates since the last call, one "state id start end uid" line each; then freed.
    std::string Records()
    {
        std::ostringstream text;
        for (CalAnimationInfo* info : m_mixer->getAnimationInfo())
            text << info->m_state << ' ' << info->m_coreAnimationId << ' ' << Round(info->m_startTime) << ' '
                 << Round(info->m_endTime) << ' ' << info->m_uniqueId << '\n';
        m_mixer->freeAnimationInfo();
        return text.str();
    }
    static float Round(float value) { return std::round(value * 1000.0f) / 1000.0f; }

    std::string Line(int state, int id, float start, float end, int uid)
    {
        std::ostringstream text;
        text << state << ' ' << id << ' ' << start << ' ' << end << ' ' << uid << '\n';
        return text.str();
    }

    KorvanCal::CalAnimationAction* Action(size_t i) { return m_mixer->getAnimationActionList().at(i); }
    KorvanCal::CalAnimationCycle* Cycle(size_t i) { return m_mixer->getAnimationCycle().at(i); }

    CalCoreSkeleton* m_skeleton = nullptr;
    CalCoreModel* m_core = nullptr;
    std::vector<CalCoreAnimation*> m_animations;
    KorvanCal::CalModel* m_model = nullptr;
    KorvanCal::CalMixer* m_mixer = nullptr;
};

TEST_F(CalMixerTest, WithoutSynchronisedCycleTheMixerTimeStaysZeroAndNeverLoops)
{
    ASSERT_TRUE(m_mixer->executeAction(1, 0, 0, 1, false));
    int uid = Action(0)->getUniqueId();
    m_mixer->updateAnimation(0.75f, nullptr);
    m_mixer->updateAnimation(0.75f, nullptr);
    EXPECT_EQ(m_mixer->getAnimationTime(), 0.0f);
    EXPECT_EQ(m_mixer->getAnimationDuration(), 0.0f);
    // In the out phase from 2 - 0 = 2 s on: the third update passes the end and ends the action.
    m_mixer->updateAnimation(0.75f, nullptr);
    EXPECT_EQ(Records(), Line(0, 1, 0, 0.75f, uid) + Line(0, 1, 0.75f, 1.5f, uid) +
                             Line(0, 1, 1.5f, 2.25f, uid) + Line(3, 1, 1.5f, 2, uid));
    EXPECT_TRUE(m_mixer->getAnimationActionList().empty());
}

TEST_F(CalMixerTest, BlendCycleRefusalsAndWeightZero)
{
    EXPECT_FALSE(m_mixer->blendCycle(-1, 1, 0));
    EXPECT_EQ(CalError::getLastErrorCode(), CalError::INVALID_HANDLE);
    EXPECT_FALSE(m_mixer->blendCycle(7, 1, 0));
    ASSERT_TRUE(m_mixer->blendCycle(0, 1, 0));
    // Weight 0 adds nothing and leaves the running cycle of that id alone.
    EXPECT_TRUE(m_mixer->blendCycle(0, 0, 0));
    ASSERT_EQ(m_mixer->getAnimationCycle().size(), 1u);
    m_mixer->updateAnimation(0.1f, nullptr);
    EXPECT_EQ(Cycle(0)->getWeight(), 1.0f);
}

TEST_F(CalMixerTest, TwoCyclesOfOneIdAreIndependentAndBothReported)
{
    ASSERT_TRUE(m_mixer->blendCycle(0, 1, 0));
    ASSERT_TRUE(m_mixer->blendCycle(0, 0.5f, 0));
    ASSERT_EQ(m_mixer->getAnimationCycle().size(), 2u);
    int first = Cycle(0)->getUniqueId();
    EXPECT_EQ(Cycle(1)->getUniqueId(), first + 1);
    m_mixer->updateAnimation(0.0f, nullptr);
    EXPECT_EQ(Records(), Line(0, 0, 0, 0, first) + Line(0, 0, 0, 0, first + 1));
    m_mixer->updateAnimation(0.25f, nullptr);
    EXPECT_EQ(Records(), Line(0, 0, 0, 0.25f, first) + Line(0, 0, 0, 0.25f, first + 1));
    EXPECT_FLOAT_EQ(Cycle(1)->getWeight(), 0.5f);
}

TEST_F(CalMixerTest, AnActionWithTimeFactorZeroReportsOnlyWhileItsTimeIsZero)
{
    ASSERT_TRUE(m_mixer->executeAction(1, 0, 0, 1, true));
    int uid = Action(0)->getUniqueId();
    Action(0)->setTimeFactor(0.0f);
    m_mixer->updateAnimation(0.1f, nullptr);
    m_mixer->updateAnimation(0.1f, nullptr);
    EXPECT_EQ(Records(), Line(0, 1, 0, 0, uid) + Line(0, 1, 0, 0, uid));
    Action(0)->setTime(0.5f);
    m_mixer->updateAnimation(0.1f, nullptr);
    EXPECT_EQ(Records(), "");
}

TEST_F(CalMixerTest, ALockedActionStopsOnceThenFadesOutWithoutASecondEnd)
{
    ASSERT_TRUE(m_mixer->executeAction(1, 0, 0, 1, true));
    int uid = Action(0)->getUniqueId();
    m_mixer->updateAnimation(1.0f, nullptr);
    m_mixer->updateAnimation(1.5f, nullptr);
    EXPECT_EQ(Records(), Line(0, 1, 0, 1, uid) + Line(0, 1, 1, 2, uid) + Line(1, 1, 1, 2, uid));
    EXPECT_EQ(Action(0)->getState(), KorvanCal::CalAnimation::STATE_STOPPED);
    m_mixer->updateAnimation(0.5f, nullptr);
    EXPECT_EQ(Records(), "");

    Action(0)->FadeOut(2.0f);
    for (float expected : {0.75f, 0.5f, 0.25f})
    {
        m_mixer->updateAnimation(0.5f, nullptr);
        EXPECT_FLOAT_EQ(Action(0)->getWeight(), expected);
    }
    EXPECT_EQ(Records(), "");
    m_mixer->updateAnimation(0.5f, nullptr);
    EXPECT_TRUE(m_mixer->getAnimationActionList().empty());
    EXPECT_EQ(Records(), Line(0, 1, 2, 2.5f, uid));
}

TEST_F(CalMixerTest, FadeOutOnlyActsOnALockedActionOnce)
{
    ASSERT_TRUE(m_mixer->executeAction(1, 0, 0, 1, false));
    ASSERT_TRUE(m_mixer->executeAction(1, 0, 0, 1, true));
    Action(0)->FadeOut(1.0f);
    EXPECT_FALSE(Action(0)->isFadingOut());
    Action(1)->FadeOut(2.0f);
    Action(1)->FadeOut(0.1f);
    m_mixer->updateAnimation(0.5f, nullptr);
    EXPECT_FLOAT_EQ(Action(0)->getWeight(), 1.0f);
    EXPECT_FLOAT_EQ(Action(1)->getWeight(), 0.75f);
}

TEST_F(CalMixerTest, ALockedActionFadedBeforeItsEndReportsItsEnd)
{
    ASSERT_TRUE(m_mixer->executeAction(1, 0, 0, 1, true));
    int uid = Action(0)->getUniqueId();
    m_mixer->updateAnimation(0.5f, nullptr);
    Action(0)->FadeOut(0.5f);
    m_mixer->updateAnimation(0.5f, nullptr);
    EXPECT_EQ(Records(), Line(0, 1, 0, 0.5f, uid) + Line(0, 1, 0.5f, 1, uid) + Line(3, 1, 0.5f, 2, uid));
}

TEST_F(CalMixerTest, ASynchronisedCycleSumsRootMotionAcrossTheWrapAndReportsItsLoops)
{
    ASSERT_TRUE(m_mixer->blendCycle(0, 1, 0));
    int uid = Cycle(0)->getUniqueId();
    CalVector delta;
    m_mixer->updateAnimation(0.0f, &delta);
    EXPECT_EQ(m_mixer->getAnimationDuration(), 1.0f);
    m_mixer->updateAnimation(0.9f, &delta);
    EXPECT_NEAR(delta.x, -1.8f, 1e-5f);
    Records();
    // Last sample 1.8 at 0.9; 0.2 later the time wrapped to 0.1: (2 - 1.8) + 0.2, turned into engine axes.
    m_mixer->updateAnimation(0.2f, &delta);
    EXPECT_NEAR(delta.x, -0.4f, 1e-5f);
    EXPECT_EQ(delta.y, 0.0f);
    EXPECT_EQ(delta.z, 0.0f);
    m_mixer->updateAnimation(1.0f, &delta);
    EXPECT_EQ(Records(), Line(5, 0, 0.9f, 0.1f, uid) + Line(0, 0, 0.9f, 0.1f, uid) +
                             Line(4, 0, 0.1f, 0.1f, uid) + Line(0, 0, 0.1f, 0.1f, uid));
}

TEST_F(CalMixerTest, RootMotionIsWeightedAndAxesTurned)
{
    ASSERT_TRUE(m_mixer->blendCycle(0, 0.5f, 0));
    CalVector delta;
    m_mixer->updateAnimation(0.0f, &delta);
    m_mixer->updateAnimation(0.5f, &delta);
    // Half of (1, 0, 0): the engine's vector is (-x, z, -y).
    EXPECT_NEAR(delta.x, -0.5f, 1e-5f);
    // Through the model: the sum waits until it is read, then starts again.
    m_model->update(0.25f);
    m_model->update(0.25f);
    CalVector summed = m_model->getTranslationDelta();
    EXPECT_NEAR(summed.x, -0.5f, 1e-5f);
    EXPECT_EQ(m_model->getTranslationDelta().x, 0.0f);
}

TEST_F(CalMixerTest, ANullDeltaLeavesTheLastSamplesUntouched)
{
    ASSERT_TRUE(m_mixer->blendCycle(0, 1, 0));
    CalVector delta;
    m_mixer->updateAnimation(0.0f, &delta);
    m_mixer->updateAnimation(0.5f, nullptr);
    m_mixer->updateAnimation(0.25f, &delta);
    EXPECT_NEAR(delta.x, -1.5f, 1e-5f);
}

TEST_F(CalMixerTest, ClearedCyclesFadeToZeroAndEnd)
{
    ASSERT_TRUE(m_mixer->blendCycle(0, 1, 0));
    int uid = Cycle(0)->getUniqueId();
    m_mixer->updateAnimation(0.0f, nullptr);
    m_mixer->updateAnimation(0.5f, nullptr);
    Records();
    m_mixer->clearAllCycles(0.5f);
    EXPECT_EQ(Cycle(0)->getState(), KorvanCal::CalAnimation::STATE_ASYNC);
    m_mixer->updateAnimation(0.25f, nullptr);
    EXPECT_FLOAT_EQ(Cycle(0)->getWeight(), 0.5f);
    // The delay is over: weight 0 ends the cycle. Its stretch ran on its own clock (0.5 to 0.75); the ending
    // update's frame spans the mixer's time, which stopped at 0 once no synchronised cycle was left.
    m_mixer->updateAnimation(0.25f, nullptr);
    EXPECT_TRUE(m_mixer->getAnimationCycle().empty());
    EXPECT_EQ(Records(),
              Line(0, 0, 0.5f, 0.75f, uid) + Line(0, 0, 0, 0.25f, uid) + Line(3, 0, 0.75f, 0, uid));
}

TEST_F(CalMixerTest, RemovingEverythingReportsWhatHadNotEnded)
{
    ASSERT_TRUE(m_mixer->executeAction(1, 0, 0, 1, true)); // will be stopped: removed silently
    ASSERT_TRUE(m_mixer->blendCycle(0, 1, 0));             // fading: still reported
    m_mixer->updateAnimation(2.5f, nullptr);
    ASSERT_TRUE(m_mixer->executeAction(1, 0, 0, 1, false)); // steady at 0.5
    int cycle = Cycle(0)->getUniqueId();
    int action = Action(1)->getUniqueId();
    m_mixer->updateAnimation(0.5f, nullptr);
    m_mixer->clearAllCycles(1.0f);
    Records();
    m_mixer->removeAllAnimations(true);
    EXPECT_EQ(Records(), Line(2, 1, 0, 0.5f, action) + Line(2, 0, 0, 0.5f, cycle));
    EXPECT_TRUE(m_mixer->getAnimationActionList().empty());
    EXPECT_TRUE(m_mixer->getAnimationCycle().empty());
    EXPECT_EQ(m_mixer->getAnimationTime(), 0.0f);

    ASSERT_TRUE(m_mixer->blendCycle(1, 1, 0));
    m_mixer->removeAllAnimations(false);
    EXPECT_EQ(Records().substr(0, 4), "3 1 ");
}

TEST_F(CalMixerTest, TheSkeletonBlendsSynchronisedCyclesAtTheirOwnShareOfTheMixerTime)
{
    ASSERT_TRUE(m_mixer->blendCycle(0, 1, 0));
    ASSERT_TRUE(m_mixer->blendCycle(1, 1, 0));
    m_model->update(0.0f);
    EXPECT_FLOAT_EQ(m_mixer->getAnimationDuration(), 1.5f);
    m_model->update(0.75f);
    // Animation 0 at 0.5 s (x 1), animation 1 at 1 s (x 2), equal weights.
    CalBone* bone = m_model->getSkeleton()->getBone(0);
    EXPECT_NEAR(bone->getTranslation().x, 1.5f, 1e-4f);
}

TEST_F(CalMixerTest, ModelsOnTwoThreadsShareThePools)
{
    // The first cycle of each animation adds its loop keyframes to the shared core animation while the other
    // thread poses its model with it.
    auto play = [this](size_t* records)
    {
        for (int i = 0; i < 100; ++i)
        {
            KorvanCal::CalModel* model = KorvanCal::CalModel::Create(m_core);
            ASSERT_NE(model, nullptr);
            model->getMixer()->blendCycle(0, 1, 0);
            model->getMixer()->executeAction(1, 0, 0, 1, true);
            if (i == 50)
                model->getMixer()->blendCycle(2, 0.5f, 0);
            for (int k = 0; k < 5; ++k)
            {
                model->update(0.1f);
                *records += model->getMixer()->getAnimationInfo().size();
                model->getMixer()->freeAnimationInfo();
            }
            delete model;
        }
    };
    size_t here = 0, there = 0;
    std::thread other(play, &there);
    play(&here);
    other.join();
    // Each update reports the action's frame and the cycles' frames (no wrap within 0.5 s of the cycles).
    EXPECT_EQ(here, 100u * 5u * 2u + 5u);
    EXPECT_EQ(there, 100u * 5u * 2u + 5u);
    // The loop keyframe went in once: a copy of the first key at the duration.
    CalCoreTrack* track = m_animations[2]->getCoreTrack(0);
    ASSERT_EQ(track->getCoreKeyframeCount(), 3);
    EXPECT_FLOAT_EQ(track->getCoreKeyframe(2)->getTime(), 1.0f);
    EXPECT_FLOAT_EQ(track->getCoreKeyframe(2)->getTranslation().x, 0.0f);
}

TEST(CalTranslationDelta, LooksUpInsideBeforeAndPastTheTable)
{
    KorvanCal::TranslationDeltaTable table;
    table.push_back({0.0f, 0.0f, 0.0f, 0.0f});
    table.push_back({1.0f, 2.0f, 0.0f, -4.0f});
    struct CASE
    {
        float time, x, z;
    } cases[] = {
        {0.5f, 1.0f, -2.0f}, {-1.0f, 0.0f, 0.0f}, {1.0f, 2.0f, -4.0f}, {1.5f, 0.0f, 0.0f}, {0.0f, 0, 0}};
    for (const CASE& c : cases)
    {
        CalVector at = KorvanCal::CalCoreAnimation::getTranslationDelta(&table, c.time);
        EXPECT_FLOAT_EQ(at.x, c.x) << c.time;
        EXPECT_FLOAT_EQ(at.z, c.z) << c.time;
    }
    EXPECT_EQ(KorvanCal::CalCoreAnimation::getTranslationDelta(
                  static_cast<const KorvanCal::TranslationDeltaTable*>(nullptr), 0.5f)
                  .x,
              0.0f);
}
} // namespace
