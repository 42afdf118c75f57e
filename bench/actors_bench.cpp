// The scene's step with 6,000 active actors, each in LINEAL motion with one running tween, against a
// reference loop that does the same arithmetic on plain arrays. Times are microseconds per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchRatios.h"
#include "actors/Actor.h"
#include "scene/Scene.h"

namespace
{
// Times one frame of work done two ways: through a real scene filled with actors, and through
// parallel arrays indexed by actor number. Each benchmark builds its data before its timed loop,
// so only the stepping is measured. Both advance by the same fixed frame length, and their names
// share the part after the slash so that the ratio report can pair them.
constexpr int ACTOR_COUNT = 6000;
constexpr float FRAME = 1.0f / 60.0f;

void BM_SceneStep(benchmark::State& state)
{
    // The library may call this function several times while it settles on an iteration count; the
    // static keeps the actor type from being registered again on each call.
    static const int s_actorType =
        SCENE::RegisterActorType("ACTOR", CMDTYPE_ACTORId, []() -> ACTOR* { return new ACTOR(); });
    g_scene = new SCENE();
    for (int i = 0; i < ACTOR_COUNT; ++i)
    {
        ACTOR* actor = g_scene->CreateActor(s_actorType);
        actor->SetBehavior(ACTORBEHAVIOR_LINEAL);
        actor->SetActivation(ACTIVATIONOPTION_ALWAYSACTIVE);
        actor->SetVel(VECTOR3(1.0f, 0.0f, 0.5f));
        actor->SetAngVel(VECTOR3(10.0f, 0.0f, 0.0f));
        actor->QueueBehavior2("B2FadeToAndBackLoop", "0,1,2");
        actor->OnCreate();
    }
    float time = 0.0f;
    for (auto _ : state)
    {
        time += FRAME;
        g_scene->Step(FRAME, time);
    }
    g_scene->DeleteAllActors();
    delete g_scene;
    g_scene = nullptr;
}

// The same motion, turn and triangle fade on plain arrays.
void BM_ReferenceStep(benchmark::State& state)
{
    std::vector<VECTOR3> positions(ACTOR_COUNT, VECTOR3(0.0f, 0.0f, 0.0f));
    std::vector<VECTOR3> velocities(ACTOR_COUNT, VECTOR3(1.0f, 0.0f, 0.5f));
    std::vector<QUATERNION> angles(ACTOR_COUNT);
    std::vector<float> elapsed(ACTOR_COUNT, 0.0f);
    std::vector<float> opacities(ACTOR_COUNT, 1.0f);
    std::vector<bool> forward(ACTOR_COUNT, true);
    for (auto _ : state)
    {
        for (int i = 0; i < ACTOR_COUNT; ++i)
        {
            positions[i] += velocities[i] * FRAME;
            angles[i] = QUATERNION(10.0f * FRAME, 0.0f, 0.0f) * angles[i];
            elapsed[i] += FRAME;
            // Going past one second keeps the remainder and reverses the fade, so no time is lost
            // at the turn. Counting up, 1.01 becomes 0.01 counting down, and the opacity is 0.99.
            if (elapsed[i] > 1.0f)
            {
                elapsed[i] -= 1.0f;
                forward[i] = !forward[i];
            }
            opacities[i] = forward[i] ? elapsed[i] : 1.0f - elapsed[i];
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(opacities.data());
    }
}

// The 6000 in both names is plain text, not taken from ACTOR_COUNT, so a change to the constant
// has to be made here too.
BENCHMARK(BM_SceneStep)->Name("Actors/6000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceStep)->Name("Reference/6000")->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, "Scene step over the reference loop:", "Actors", "Reference");
}
