// 1,000 actors following one Hermite path of 16 points, each on its own copy of the path, through the scene's
// step, against a reference loop on plain arrays that advances the same normalised positions and evaluates
// the same curve (segment search, arc table, Hermite polynomials). The second case adds 64 triggers: thin
// gates across the path that every follower passes through, each follower carrying a small sphere, so a step
// is the scene's step, the resource root's (the collision pass over the 1,064 primitives) and the contacts
// handed to the triggers; its reference adds to the plain loop each follower's test against the 64 gates and
// the triggers' count of the followers that enter. Times are microseconds per step, on one core; the aim is
// under a millisecond a step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "BenchRatios.h"
#include "actors/Actor.h"
#include "app/Kernel.h"
#include "physics/Path.h"
#include "physics/Trigger.h"
#include "physics/collision.h"
#include "render/Renderer.h"
#include "resources/Resources.h"
#include "scene/Scene.h"

namespace
{
constexpr int ACTOR_COUNT = 1000;
constexpr int POINT_COUNT = 16;
constexpr float FRAME = 1.0f / 60.0f;
constexpr int TRIGGER_COUNT = 64;
// The wave runs from x = 0 to 75; the gates stand across it at even steps, 0.1 thick, and the followers'
// spheres are 0.2 across, so some four followers touch a gate at a time (a trigger keeps twelve).
constexpr float WAVE_END = 75.0f;
constexpr float GATE_THICKNESS = 0.1f;
constexpr float FOLLOWER_RADIUS = 0.1f;

float GateX(int i)
{
    return WAVE_END * (static_cast<float>(i) + 0.5f) / TRIGGER_COUNT;
}

// A wave along +x: points 5 apart, alternately 2 above and below, leaving each along the wave.
std::vector<PATHPOINT> WavePoints()
{
    std::vector<PATHPOINT> points(POINT_COUNT);
    for (int i = 0; i < POINT_COUNT; ++i)
    {
        points[i].m_position = VECTOR3(5.0f * i, i % 2 ? 2.0f : -2.0f, 0.0f);
        points[i].m_tangent = VECTOR3(5.0f, i % 2 ? -4.0f : 4.0f, 0.0f);
    }
    return points;
}

// The followers (and, with `triggers`, the gates) stepped as the kernel's frame steps them.
void RunFollowers(benchmark::State& state, bool triggers)
{
    KERNEL kernel;
    g_kernel = &kernel;
    g_resources = new RESOURCES();
    g_resources->PauseBgLoading(true);
    g_PATHManager = PATHMANAGERCreator();
    RESOURCES::AddManager(g_PATHManager, &g_PATHManager, "PATH", RESOURCEFLAG_ATTACHABLE);
    PATHMASTER* path = static_cast<PATHMASTER*>(g_PATHManager->AddMaster("wave"));
    path->SetPoints(WavePoints());
    path->SetCurvature(CURVATURES_HERMITE);
    path->SetCalculateLengths(true);
    if (triggers)
    {
        g_CPRIMITIVE3Manager = CPRIMITIVE3MANAGERCreator();
        RESOURCES::AddManager(g_CPRIMITIVE3Manager, &g_CPRIMITIVE3Manager, "CPRIMITIVE3",
                              RESOURCEFLAG_ATTACHABLE);
        auto* follower = static_cast<CPRIMITIVE3MASTER*>(g_CPRIMITIVE3Manager->AddMaster("follower"));
        follower->SetPrimitiveType(CPRIMITIVE3TYPE_SPHERE);
        follower->SetCollisionGroup(1);
        auto* gate = static_cast<CPRIMITIVE3MASTER*>(g_CPRIMITIVE3Manager->AddMaster("gate"));
        gate->SetPrimitiveType(CPRIMITIVE3TYPE_OOBOX);
        gate->SetCollisionMask(1);
    }
    static const int s_actorType =
        SCENE::RegisterActorType("ACTOR", CMDTYPE_ACTORId, []() -> ACTOR* { return new ACTOR(); });
    // The scene steps only once initialised and with a renderer.
    g_renderer = new RENDERER();
    g_renderer->Init();
    g_scene = new SCENE();
    g_scene->Init();
    const int triggerType = SCENE::RegisterActorType("TRIGGER", CMDTYPE_TRIGGERId, TRIGGER::Create);
    ACTOR* first = nullptr;
    for (int i = 0; i < ACTOR_COUNT; ++i)
    {
        ACTOR* actor = g_scene->CreateActor(s_actorType);
        first = first ? first : actor;
        actor->SetActivation(ACTIVATIONOPTION_ALWAYSACTIVE);
        actor->SetBehavior(ACTORBEHAVIOR_PATH);
        actor->SetPathBehavior(PATHBEHAVIORS_FOLLOW);
        actor->SetPathName(CONSTANTSTRING<char>("wave"));
        actor->SetLoop(true);
        actor->SetPathPos(static_cast<float>(i) / ACTOR_COUNT);
        actor->SetVel(VECTOR3(3.0f + (i % 7), 0.0f, 0.0f));
        if (triggers)
        {
            actor->SetResources(0, CONSTANTSTRING<char>("CLP3:follower"));
            actor->SetResourcesScale(
                0, VECTOR3(2.0f * FOLLOWER_RADIUS, 2.0f * FOLLOWER_RADIUS, 2.0f * FOLLOWER_RADIUS));
        }
        actor->OnCreate();
    }
    std::vector<TRIGGER*> gates;
    for (int i = 0; triggers && i < TRIGGER_COUNT; ++i)
    {
        auto* trigger = static_cast<TRIGGER*>(g_scene->CreateActor(triggerType));
        trigger->SetActivation(ACTIVATIONOPTION_ALWAYSACTIVE);
        trigger->SetPos(VECTOR3(GateX(i), 0.0f, 0.0f));
        trigger->SetMode(TRIGGERMODE_ONCE_PER_OBJECT_THAT_ENTERS);
        trigger->SetMaxCommands(-1);
        trigger->SetResources(0, CONSTANTSTRING<char>("CLP3:gate"));
        trigger->SetResourcesScale(0, VECTOR3(GATE_THICKNESS, 10.0f, 10.0f));
        trigger->OnCreate();
        gates.push_back(trigger);
    }
    float time = 0.0f;
    for (auto _ : state)
    {
        time += FRAME;
        kernel.m_gameDt = FRAME;
        kernel.m_gameTime = time;
        g_scene->Step(FRAME, time);
        if (triggers)
            g_resources->Step();
    }
    if (first->GetPathPos() == 0.0f)
        state.SkipWithError("the followers did not move");
    if (triggers)
    {
        double touches = 0.0;
        for (TRIGGER* trigger : gates)
            touches += trigger->GetTouchCount();
        if (touches == 0.0)
            state.SkipWithError("no follower entered a gate");
        state.counters["entries_per_step"] = touches / static_cast<double>(state.iterations());
    }
    g_scene->DeleteAllActors();
    delete g_scene;
    g_scene = nullptr;
    g_renderer->Destroy();
    delete g_renderer;
    g_renderer = nullptr;
    delete g_resources;
    g_resources = nullptr;
    g_PATHManager = nullptr;
    g_CPRIMITIVE3Manager = nullptr;
    g_kernel = nullptr;
}

void BM_PathFollowers(benchmark::State& state)
{
    RunFollowers(state, false);
}

void BM_PathFollowersAndTriggers(benchmark::State& state)
{
    RunFollowers(state, true);
}

// The same advance and curve evaluation on plain arrays; with `triggers`, each follower's sphere against each
// gate's box (the nearest point of the box) and the gates' count of the followers that were not in them the
// step before.
void RunReference(benchmark::State& state, bool triggers)
{
    const std::vector<PATHPOINT> wave = WavePoints();
    std::vector<float> starts(POINT_COUNT), arcs(POINT_COUNT * 8);
    float total = 0.0f;
    for (int s = 0; s + 1 < POINT_COUNT; ++s)
    {
        const VECTOR3 &p0 = wave[s].m_position, &p1 = wave[s + 1].m_position;
        const VECTOR3 &t0 = wave[s].m_tangent, &t1 = wave[s + 1].m_tangent;
        VECTOR3 previous = p0;
        float sum = 0.0f;
        for (int k = 1; k <= 8; ++k)
        {
            const float u = k / 8.0f, u2 = u * u, u3 = u2 * u;
            const VECTOR3 q = p0 * (2 * u3 - 3 * u2 + 1) + p1 * (-2 * u3 + 3 * u2) + t0 * (u3 - 2 * u2 + u) +
                              t1 * (u3 - u2);
            sum += std::sqrt((q - previous).Dot(q - previous));
            arcs[s * 8 + k - 1] = sum;
            previous = q;
        }
        for (int k = 0; k < 8; ++k)
            arcs[s * 8 + k] /= sum;
        starts[s] = total;
        total += sum;
    }
    starts[POINT_COUNT - 1] = total;
    std::vector<float> t(ACTOR_COUNT), speed(ACTOR_COUNT);
    std::vector<VECTOR3> positions(ACTOR_COUNT);
    std::vector<uint8_t> touching(triggers ? TRIGGER_COUNT * ACTOR_COUNT : 0);
    long entries = 0;
    for (int i = 0; i < ACTOR_COUNT; ++i)
    {
        t[i] = static_cast<float>(i) / ACTOR_COUNT;
        speed[i] = 3.0f + (i % 7);
    }
    for (auto _ : state)
    {
        for (int i = 0; i < ACTOR_COUNT; ++i)
        {
            t[i] += FRAME * speed[i] / total;
            const float d = std::fmod(t[i], 1.0f) * total;
            int lo = 0, hi = POINT_COUNT;
            while (lo + 1 < hi)
            {
                const int mid = (lo + hi) / 2;
                (starts[mid] <= d ? lo : hi) = mid;
            }
            const int s = lo < POINT_COUNT - 1 ? lo : POINT_COUNT - 2;
            const float h = (d - starts[s]) / (starts[s + 1] - starts[s]);
            const float* a = &arcs[s * 8];
            int k = 0;
            while (k < 7 && h > a[k])
                ++k;
            const float below = k ? a[k - 1] : 0.0f;
            const float u = 0.125f * (k + (h - below) / (a[k] - below)), u2 = u * u, u3 = u2 * u;
            positions[i] = wave[s].m_position * (2 * u3 - 3 * u2 + 1) +
                           wave[s + 1].m_position * (-2 * u3 + 3 * u2) +
                           wave[s].m_tangent * (u3 - 2 * u2 + u) + wave[s + 1].m_tangent * (u3 - u2);
        }
        for (int i = 0; triggers && i < ACTOR_COUNT; ++i)
        {
            const VECTOR3& p = positions[i];
            for (int g = 0; g < TRIGGER_COUNT; ++g)
            {
                const VECTOR3 half(0.5f * GATE_THICKNESS, 5.0f, 5.0f);
                const VECTOR3 d(std::fmax(std::fabs(p.x - GateX(g)) - half.x, 0.0f),
                                std::fmax(std::fabs(p.y) - half.y, 0.0f),
                                std::fmax(std::fabs(p.z) - half.z, 0.0f));
                const bool inside = d.Dot(d) <= FOLLOWER_RADIUS * FOLLOWER_RADIUS;
                uint8_t& was = touching[g * ACTOR_COUNT + i];
                entries += inside && !was;
                was = inside;
            }
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(entries);
    }
    if (triggers)
        state.counters["entries_per_step"] =
            static_cast<double>(entries) / static_cast<double>(state.iterations());
}

void BM_ReferenceFollowers(benchmark::State& state)
{
    RunReference(state, false);
}

void BM_ReferenceFollowersAndTriggers(benchmark::State& state)
{
    RunReference(state, true);
}

BENCHMARK(BM_PathFollowers)->Name("Paths/1000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceFollowers)->Name("Reference/1000")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathFollowersAndTriggers)->Name("Paths/1000_and_64_triggers")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceFollowersAndTriggers)
    ->Name("Reference/1000_and_64_triggers")
    ->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, "Path followers over the reference loop:", "Paths", "Reference");
}
