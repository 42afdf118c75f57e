// The collision manager's all-pairs pass over 500 registered primitives (half spheres, half turned boxes,
// each on an actor of its own, in four groups whose masks select about half of the pairs), ms a pass on one
// core, beside a plain loop over arrays doing the same pairs with the same filter and a bounding-sphere test
// only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchRatios.h"
#include "physics/collision.h"
#include "resources/Resources.h"

namespace
{
// Fills a collision manager with primitives and keeps a plain copy of each one's sphere, group and
// mask, then times a full pass over either set. The scene is built once, on the first call to
// Scene, and both benchmarks read it without moving anything, so each pass repeats the same work.
// Each benchmark also reports how many contacts its last pass found.
constexpr int PRIMITIVES = 500;
// Side of the cube they are scattered in: about one pair in thirty overlaps.
constexpr float SPACE = 22.0f;

struct PLAINPRIMITIVE
{
    VECTOR3 centre;
    float radius;
    int group;
    int mask;
};

struct SCENEOFPRIMITIVES
{
    SCENEOFPRIMITIVES()
    {
        g_resources = new RESOURCES();
        g_resources->PauseBgLoading(true);
        g_CPRIMITIVE3Manager = CPRIMITIVE3MANAGERCreator();
        RESOURCES::AddManager(g_CPRIMITIVE3Manager, &g_CPRIMITIVE3Manager, "CPRIMITIVE3",
                              RESOURCEFLAG_ATTACHABLE);
        CPRIMITIVE3MASTER* masters[4];
        const char* names[4] = {"ball_a", "box_a", "ball_b", "box_b"};
        // A pair passes when either side's mask holds the other's group. ball_a with ball_b passes
        // both ways; box_a with ball_b, box_a with box_b and ball_b with box_b pass one way; the
        // other combinations fail. With 125 of each kind that is 4 * 125 * 125 = 62,500 of the
        // 124,750 pairs.
        const int groups[4] = {1, 1, 2, 4};
        const int masks[4] = {2, 4, 1, 2};
        for (int m = 0; m < 4; ++m)
        {
            masters[m] = static_cast<CPRIMITIVE3MASTER*>(g_CPRIMITIVE3Manager->AddMaster(names[m]));
            masters[m]->SetPrimitiveType(m % 2 ? CPRIMITIVE3TYPE_OOBOX : CPRIMITIVE3TYPE_SPHERE);
            masters[m]->SetCollisionGroup(groups[m]);
            masters[m]->SetCollisionMask(masks[m]);
        }
        unsigned int seed = 4242;
        // A small generator with a fixed seed, so every run gets the same scene. It drops the low
        // 8 bits, which vary least in this kind of generator, and scales the next 16 to a value
        // from 0 to 1 inclusive.
        auto next = [&seed]()
        {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
        };
        for (int i = 0; i < PRIMITIVES; ++i)
        {
            const int m = i % 4;
            CPRIMITIVE3RESOURCE* copy = static_cast<CPRIMITIVE3RESOURCE*>(masters[m]->GetUnusedCopy());
            copy->Activate(true);
            const VECTOR3 centre(next() * SPACE, next() * SPACE, next() * SPACE);
            const float size = 0.5f + next();
            copy->SetPos(centre);
            copy->SetScale(VECTOR3(size, size, size));
            copy->SetAng(QUATERNION(next() * 360.0f, next() * 360.0f, 0.0f));
            // Called last, once position, scale and angle are all set.
            copy->UpdateCollider();
            // An actor of its own (no scene: the pass compares the handles only).
            copy->m_actorId = SAFEID(i + 1, static_cast<short>(i), SAFEIDTYPE_ACTOR);
            // The box radius is half its diagonal, so the sphere encloses the box however it is
            // turned: a size of 1 gives 0.866, against 0.5 for a ball.
            const float radius = m % 2 ? 0.5f * size * std::sqrt(3.0f) : 0.5f * size;
            m_plain.push_back(PLAINPRIMITIVE{centre, radius, groups[m], masks[m]});
        }
    }

    std::vector<PLAINPRIMITIVE> m_plain;
};

SCENEOFPRIMITIVES& Scene()
{
    static SCENEOFPRIMITIVES* s_scene = new SCENEOFPRIMITIVES();
    return *s_scene;
}

void BM_CollisionPass(benchmark::State& state)
{
    // Called only to build the scene before timing starts; the pass itself works through the
    // global manager.
    Scene();
    size_t contacts = 0;
    for (auto _ : state)
    {
        g_CPRIMITIVE3Manager->CheckCollisions();
        contacts = g_CPRIMITIVE3Manager->GetWorldContacts().size();
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["contacts"] = static_cast<double>(contacts);
}

void BM_PlainSpheres(benchmark::State& state)
{
    const std::vector<PLAINPRIMITIVE>& plain = Scene().m_plain;
    std::vector<std::pair<int, int>> contacts;
    contacts.reserve(500);
    for (auto _ : state)
    {
        // Clearing keeps the capacity, so once the vector has grown to fit a pass, later passes
        // allocate nothing.
        contacts.clear();
        for (size_t a = 0; a < plain.size(); ++a)
        {
            // Starting after a visits each pair once, 500 * 499 / 2 = 124,750 in all, which is why
            // the filter below has to be tried in both directions.
            for (size_t b = a + 1; b < plain.size(); ++b)
            {
                const bool aWants = (plain[a].mask & plain[b].group) != 0;
                const bool bWants = (plain[b].mask & plain[a].group) != 0;
                if (!aWants && !bWants)
                    continue;
                const VECTOR3 d = plain[b].centre - plain[a].centre;
                const float reach = plain[a].radius + plain[b].radius;
                // Comparing squares saves a square root. Spheres that just touch count as a
                // contact.
                if (d.Dot(d) > reach * reach)
                    continue;
                // Each side that wants the other gets its own record, so a mutual pair counts
                // twice in the contacts counter.
                if (aWants)
                    contacts.emplace_back(static_cast<int>(a), static_cast<int>(b));
                if (bWants)
                    contacts.emplace_back(static_cast<int>(b), static_cast<int>(a));
            }
        }
        benchmark::DoNotOptimize(contacts.data());
    }
    state.counters["contacts"] = static_cast<double>(contacts.size());
}

BENCHMARK(BM_CollisionPass)->Name("engine/all_pairs_500")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSpheres)->Name("plain/all_pairs_500")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, "The collision pass over plain bounding spheres:", "engine", "plain");
}
