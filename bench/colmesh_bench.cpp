// Nearest-hit ray queries against 100,000 collision-mesh faces on one thread: four meshes of 25,000 faces (a
// file counts its faces in 16 bits), each a bumpy 125 x 100 grid, placed side by side as the active copies of
// the collision-mesh manager and asked through its RayCollision; beside them Embree's single-ray intersection
// (rtcIntersect1) on the same 100,000 world-space triangles in one scene. Two sets of rays: short ground
// probes straight down with a slight slant, and long slanted rays across the whole field. The counter gives
// queries a second; the ratio printed at the end is the engine's time over Embree's.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include "BenchRatios.h"
#include "ColMeshWriter.h"
#include "app/App.h"
#include "app/Kernel.h"
#include "host/HostDisc.h"
#include "physics/CollisionMesh.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/FileSystem.h"
#include "resources/Resources.h"

namespace
{
// Builds one bumpy field of triangles, gives it to two ray tracers and times the same rays through
// each. FIELD does all the setup in its constructor: it writes each tile as a mesh file, loads it
// through the manager, adds the same triangles to an Embree scene, and then draws the two sets of
// rays. Field makes it on first use, before either timed loop, and the benchmark argument picks
// the ray set. Both benchmarks report the share of rays that hit, which should agree if the two
// hold the same geometry.
constexpr int COLUMNS = 125;
constexpr int ROWS = 100;
constexpr int MESHES = 4;
constexpr int RAYS = 4096;

// The rays of each set: RAYS, or KORVAN_COLMESH_RAYS when set (a few dozen rays keep every line the walks read
// in the cache after the first pass).
int RayCount()
{
    const char* count = std::getenv("KORVAN_COLMESH_RAYS");
    const int rays = count ? std::atoi(count) : RAYS;
    // Text that isn't a number reads as 0, so it falls back to RAYS just as zero and negative
    // counts do.
    return rays > 0 ? rays : RAYS;
}

// Stays within 2.5 of zero, so rays that start at a height of 5 or 6 and end at -5 or -6 begin
// above the surface and finish below it.
float Height(float x, float z)
{
    return 2.0f * std::sin(0.3f * x) * std::cos(0.2f * z) + 0.5f * std::sin(1.7f * x + 0.9f * z);
}

// One tile of the field, in its own space; the copies move it along x.
modeltools::COLMESH Tile(int tile)
{
    modeltools::COLMESH mesh;
    // One more vertex than cells each way, 126 x 101 = 12,726 a tile, which fits the 16-bit
    // indices. The height is taken at the x in the whole field, so the last column of one tile and
    // the first of the next, both at 125 for the first two, meet without a step.
    for (int z = 0; z <= ROWS; ++z)
        for (int x = 0; x <= COLUMNS; ++x)
            mesh.m_positions.push_back(VECTOR3(
                static_cast<float>(x), Height(static_cast<float>(x + tile * COLUMNS), static_cast<float>(z)),
                static_cast<float>(z)));
    // Must match the order in which the positions were pushed, row by row along x: vertex (2, 1)
    // is 1 * 126 + 2 = 128.
    auto at = [](int x, int z) { return static_cast<uint16_t>(z * (COLUMNS + 1) + x); };
    for (int z = 0; z < ROWS; ++z)
        for (int x = 0; x < COLUMNS; ++x)
        {
            // The two triangles split the cell along the diagonal from (x, z + 1) to (x + 1, z)
            // and wind the same way, so both face up.
            mesh.m_faces.push_back({{at(x, z), at(x, z + 1), at(x + 1, z)}, 0});
            mesh.m_faces.push_back({{at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)}, 0});
        }
    return mesh;
}

struct RAY
{
    VECTOR3 m_from, m_to;
};

// The field on a temporary disc, loaded by the collision-mesh manager, and the same triangles in Embree.
struct FIELD
{
    FIELD()
    {
        // A writable array, because mkdtemp replaces the X's in place with the name it made.
        char pattern[] = "/tmp/korvan-colmesh-XXXXXX";
        m_folder = mkdtemp(pattern);
        HostSetDiscRoot(m_folder.c_str());
        APP::m_gamePath[0] = 0;
        g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
        g_fileHandlerWii->Init();
        LoadRunnersInformation();
        g_fileSystem = FILESYSTEMCreator();
        // The global points into this object, so the field must live as long as anything uses the
        // kernel.
        g_kernel = &m_kernel;
        g_resources = new RESOURCES();
        g_resources->PauseBgLoading(true);
        CreateResourceManager(COLLISIONMESHMANAGERCreator, g_COLLISIONMESHManager, "COLLISIONMESH", 0);

        m_device = rtcNewDevice(nullptr);
        m_scene = rtcNewScene(m_device);
        RTCGeometry geometry = rtcNewGeometry(m_device, RTC_GEOMETRY_TYPE_TRIANGLE);
        std::vector<float> vertices;
        std::vector<unsigned> indices;
        std::filesystem::create_directories(m_folder / "data/art");
        for (int tile = 0; tile < MESHES; ++tile)
        {
            const modeltools::COLMESH mesh = Tile(tile);
            std::vector<uint8_t> bytes;
            std::string error;
            modeltools::WriteColMesh(mesh, &bytes, &error);
            const std::string name = "field" + std::to_string(tile) + ".kcm";
            // The stream is a temporary: it is flushed and closed at the end of this statement, so
            // the file is complete before the manager is asked to load it.
            std::ofstream(m_folder / "data/art" / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            auto* master = static_cast<COLLISIONMESHMASTER*>(g_COLLISIONMESHManager->AddMaster(name.c_str()));
            master->SetFileName(name.c_str());
            // The same group number that Engine passes to RayCollision.
            master->SetCategoryGroup(1);
            auto* copy = static_cast<COLLISIONMESHRESOURCE*>(master->GetUnusedCopy());
            copy->SetPos(VECTOR3(static_cast<float>(tile * COLUMNS), 0.0f, 0.0f));
            copy->Activate(true);
            m_faces += master->GetNumFaces();
            // Read before this tile's vertices are added, so it is the index of its first one: 0
            // for tile 0, then 12,726 for tile 1.
            const unsigned first = static_cast<unsigned>(vertices.size() / 3);
            // The file keeps the tile in its own space and the copy's position moves it, while
            // Embree gets the vertices already shifted by the same amount.
            for (const VECTOR3& p : mesh.m_positions)
                vertices.insert(vertices.end(), {p.x + static_cast<float>(tile * COLUMNS), p.y, p.z});
            for (const modeltools::COLMESHFACE& face : mesh.m_faces)
                for (uint16_t index : face.m_index)
                    indices.push_back(first + index);
        }
        float* embreeVertices = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), vertices.size() / 3));
        std::copy(vertices.begin(), vertices.end(), embreeVertices);
        unsigned* embreeIndices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), indices.size() / 3));
        std::copy(indices.begin(), indices.end(), embreeIndices);
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(m_scene, geometry);
        // The scene took its own reference when the geometry was attached, so this one can go.
        rtcReleaseGeometry(geometry);
        rtcCommitScene(m_scene);
        // The meshes are loaded: their files are read no more.
        std::error_code error;
        // Passing an error code makes a failed clean-up harmless instead of throwing.
        std::filesystem::remove_all(m_folder, error);

        // A fixed seed gives the same rays on every run.
        std::mt19937 random(17);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float width = static_cast<float>(MESHES * COLUMNS);
        for (int i = 0, rays = RayCount(); i < rays; ++i)
        {
            // A probe drops 10 units and drifts at most half a unit in x and in z. The long rays
            // below join two unrelated points of the field, so they can cross several tiles.
            const VECTOR3 ground(unit(random) * width, 0.0f, unit(random) * ROWS);
            m_probes.push_back({ground + VECTOR3(0.0f, 5.0f, 0.0f),
                                ground + VECTOR3(unit(random) - 0.5f, -5.0f, unit(random) - 0.5f)});
            m_across.push_back({VECTOR3(unit(random) * width, 6.0f, unit(random) * ROWS),
                                VECTOR3(unit(random) * width, -6.0f, unit(random) * ROWS)});
        }
    }

    std::filesystem::path m_folder;
    KERNEL m_kernel;
    RTCDevice m_device;
    RTCScene m_scene;
    int m_faces = 0;
    std::vector<RAY> m_probes, m_across;
};

FIELD& Field()
{
    static FIELD* s_field = new FIELD();
    return *s_field;
}

const std::vector<RAY>& Rays(const benchmark::State& state)
{
    return state.range(0) == 0 ? Field().m_probes : Field().m_across;
}

void Engine(benchmark::State& state)
{
    const std::vector<RAY>& rays = Rays(state);
    // 4 * 2 * 125 * 100 = 100,000. With a tile missing, the engine would be timed on less geometry
    // than Embree, so the benchmark stops with an error instead.
    if (Field().m_faces != MESHES * 2 * COLUMNS * ROWS)
    {
        state.SkipWithError("the field did not load");
        return;
    }
    int hits = 0;
    for (auto _ : state)
        for (const RAY& ray : rays)
        {
            VECTOR3 point, normal;
            float distance;
            int face;
            COLLISIONMESHRESOURCE* copy;
            hits += g_COLLISIONMESHManager->RayCollision(ray.m_from, ray.m_to, 1, point, normal, &distance,
                                                         face, &copy);
            benchmark::DoNotOptimize(point);
        }
    // The library multiplies this count by the iterations and divides by the time, which gives
    // single rays a second, whereas the reported time is for a whole set.
    state.counters["queries/s"] =
        benchmark::Counter(static_cast<double>(rays.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["hit_share"] =
        static_cast<double>(hits) / static_cast<double>(rays.size() * state.iterations());
}

void Embree(benchmark::State& state)
{
    const std::vector<RAY>& rays = Rays(state);
    RTCScene scene = Field().m_scene;
    int hits = 0;
    for (auto _ : state)
        for (const RAY& ray : rays)
        {
            RTCIntersectContext context;
            rtcInitIntersectContext(&context);
            RTCRayHit hit = {};
            hit.ray.org_x = ray.m_from.x;
            hit.ray.org_y = ray.m_from.y;
            hit.ray.org_z = ray.m_from.z;
            // The direction is the whole segment, not a unit vector, so a distance of 0.5 is its
            // midpoint and the limits 0 and 1 keep hits between the two ends, as in the engine's
            // query.
            hit.ray.dir_x = ray.m_to.x - ray.m_from.x;
            hit.ray.dir_y = ray.m_to.y - ray.m_from.y;
            hit.ray.dir_z = ray.m_to.z - ray.m_from.z;
            hit.ray.tnear = 0.0f;
            hit.ray.tfar = 1.0f;
            hit.ray.mask = 0xFFFFFFFFu;
            // Embree writes this field only on a hit, so it has to start as invalid for the test
            // below to tell a miss.
            hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(scene, &context, &hit);
            hits += hit.hit.geomID != RTC_INVALID_GEOMETRY_ID;
            benchmark::DoNotOptimize(hit.ray.tfar);
        }
    state.counters["queries/s"] =
        benchmark::Counter(static_cast<double>(rays.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["hit_share"] =
        static_cast<double>(hits) / static_cast<double>(rays.size() * state.iterations());
}

void RaySets(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("rays")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(Engine)->Name("Engine/nearest")->Apply(RaySets);
BENCHMARK(Embree)->Name("Embree/nearest")->Apply(RaySets);
} // namespace

int main(int argc, char** argv)
{
    // The prefixes include "/nearest" so that what is left of a name such as
    // "Engine/nearest/rays:0" is just "rays:0".
    return RunWithRatios(
        argc, argv, "Collision-mesh nearest ray time / Embree's (rays 0 ground probes, 1 long rays across)",
        "Engine/nearest", "Embree/nearest");
}
