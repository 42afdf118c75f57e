// The skeletal-animation mixer: 16 copies of one 40-bone model, each blending a walk and a wave cycle with a
// locked action on top, updated as one frame (every instance advanced, records emitted and freed, the
// skeleton posed), against the animation library's own mixer doing the same blends on the same model.
#include <memory>
#include <vector>

#include <cal3d/coremodel.h>
#include <cal3d/mixer.h>
#include <cal3d/model.h>

#include "BenchRatios.h"
#include "animation/CalFiles.h"
#include "animation/cal/coreanimation.h"
#include "animation/cal/loader.h"
#include "animation/cal/mixer.h"
#include "animation/cal/model.h"
#include "foundation/HeapManager.h"

namespace
{
// Builds one core model in memory from generated skeleton and animation files, then times two
// mixers that animate instances of it. MODEL is made on first use and shared by both benchmarks,
// so they work on the same bones and keyframes. Each benchmark creates its own instances, starts
// the same blends by animation id, steps them in the timed loop and deletes them before it
// returns, while the shared model lives on.
constexpr int BONES = 40;
constexpr int COPIES = 16;
constexpr float FRAME = 1.0f / 60.0f;

// 30 keyframes on every bone, turning about x (walk) or y (wave) a little.
std::vector<std::vector<TESTKEY>> Tracks(float duration, float amount)
{
    std::vector<std::vector<TESTKEY>> tracks(BONES);
    for (int bone = 0; bone < BONES; ++bone)
        for (int k = 0; k < 30; ++k)
        {
            // Dividing by 29 rather than 30 puts the last of the 30 keys exactly at the duration.
            // For 1.5 seconds and an amount of -0.2, that key is at 1.5 with a turn of -0.3.
            float t = duration * static_cast<float>(k) / 29.0f;
            tracks[bone].push_back({t, bone == 0 ? 0.0f : 1.0f, amount * t, 0.0f});
        }
    return tracks;
}

// Owns the core model and holds the references to the skeleton and the animations that its
// destructor gives back.
struct MODEL
{
    MODEL()
    {
        std::string skeletonFile = SkeletonFile(1000, BONES);
        m_skeleton = KorvanCal::CalLoader::loadCoreSkeleton(skeletonFile.data(), skeletonFile.size());
        m_core = std::make_unique<CalCoreModel>("bench");
        m_core->setCoreSkeleton(m_skeleton);
        // The order of this list sets the ids the benchmarks ask for: 0 and 1 are the cycles and 2
        // is the action, so a new animation belongs at the end.
        for (const std::string& file :
             {AnimationFile(1001, 2, {{0, 0, 0, 0}, {1, 0, -1, 0}}, 1.0f, Tracks(1.0f, 0.1f)),
              AnimationFile(1000, 0, {}, 1.5f, Tracks(1.5f, -0.2f)),
              AnimationFile(1000, 0, {}, 0.8f, Tracks(0.8f, 0.3f))})
        {
            CalCoreAnimation* animation =
                KorvanCal::CalLoader::loadCoreAnimation(file.data(), file.size(), m_skeleton);
            m_animations.push_back(animation);
            m_core->addCoreAnimation(animation);
        }
    }
    // Teardown goes from the user to what it uses: the animations are taken out of the core before
    // they are released, and the core goes before the skeleton reference is dropped.
    ~MODEL()
    {
        for (size_t id = 0; id < m_animations.size(); ++id)
            m_core->unloadCoreAnimation(static_cast<int>(id));
        for (CalCoreAnimation* animation : m_animations)
            KorvanCal::CalCoreAnimation::Release(animation);
        m_core.reset();
        cal3d::explicitDecRef(m_skeleton);
    }
    CalCoreSkeleton* m_skeleton;
    std::unique_ptr<CalCoreModel> m_core;
    std::vector<CalCoreAnimation*> m_animations;
};

MODEL& Model()
{
    static MODEL model;
    return model;
}

void Engine(benchmark::State& state)
{
    std::vector<KorvanCal::CalModel*> copies;
    for (int i = 0; i < COPIES; ++i)
    {
        KorvanCal::CalModel* copy = KorvanCal::CalModel::Create(Model().m_core.get());
        copy->getMixer()->blendCycle(0, 0.7f, 0.0f);
        copy->getMixer()->blendCycle(1, 0.3f, 0.0f);
        copy->getMixer()->executeAction(2, 0.2f, 0.2f, 0.5f, true);
        // Each copy starts 0.01 seconds further on than the one before, from 0 to 0.15, so the
        // copies don't all sample the same moment.
        copy->update(0.01f * static_cast<float>(i));
        copies.push_back(copy);
    }
    for (auto _ : state)
    {
        for (KorvanCal::CalModel* copy : copies)
        {
            copy->update(FRAME);
            // Freed after every update and inside the timed loop, so the records don't pile up
            // from frame to frame and their release counts in the engine's time.
            copy->getMixer()->freeAnimationInfo();
            benchmark::DoNotOptimize(copy->getTranslationDelta());
        }
    }
    for (KorvanCal::CalModel* copy : copies)
        delete copy;
}

void Library(benchmark::State& state)
{
    std::vector<CalModel*> copies;
    for (int i = 0; i < COPIES; ++i)
    {
        CalModel* copy = new CalModel(Model().m_core.get());
        copy->getMixer()->blendCycle(0, 0.7f, 0.0f);
        copy->getMixer()->blendCycle(1, 0.3f, 0.0f);
        // Fades in and out over 0.2 seconds at weight 0.5. The final true locks the action on its
        // last frame; without it the 0.8 second action would end after about 48 frames and the
        // rest of the run would measure a lighter blend.
        copy->getMixer()->executeAction(2, 0.2f, 0.2f, 0.5f, true);
        copy->update(0.01f * static_cast<float>(i));
        copies.push_back(copy);
    }
    for (auto _ : state)
    {
        for (CalModel* copy : copies)
            copy->update(FRAME);
        benchmark::DoNotOptimize(copies.front()->getSkeleton());
    }
    for (CalModel* copy : copies)
        delete copy;
}

BENCHMARK(Engine)->Name("Engine/mixer16")->Unit(benchmark::kMillisecond);
BENCHMARK(Library)->Name("Library/mixer16")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv,
                         "Engine mixer update of 16 copies / the library's mixer on the same model", "Engine",
                         "Library");
}
