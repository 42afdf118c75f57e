// Skinning a 5,000-vertex mesh on a 40-bone skeleton, ms a frame on one core: the engine's boned-model copy
// (its step: the engine's mixer, the skeleton, then the skinning of positions and normals into its buffer)
// against the skeletal-animation library doing the same work itself (its own mixer's update, its skeleton's
// update and its physique's vertex and normal calculation over a core mesh of the same influences). Both play
// the same cycle, loaded from the same skeleton and animation files. Prints the engine's time over the
// library's.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <cal3d/cal3d.h>

#include "BenchRatios.h"
#include "animation/BonedModelCal.h"
#include "app/App.h"
#include "app/Kernel.h"
#include "host/HostDisc.h"
#include "materials/Shader.h"
#include "materials/Texture.h"
#include "render/Renderer.h"
#include "resources/FileHandlerWiiDVD.h"
#include "resources/FileSystem.h"
#include "resources/Resources.h"

namespace
{
constexpr int BONES = 40;
constexpr int VERTICES = 5000;
constexpr float FRAME = 1.0f / 60.0f;

class WRITER
{
public:
    explicit WRITER(bool big) : m_big(big) {}
    WRITER& Word(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<char>(v >> (m_big ? 24 - 8 * i : 8 * i)));
        return *this;
    }
    WRITER& Float(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return Word(bits);
    }
    WRITER& Bytes(const std::string& b)
    {
        m_bytes += b;
        return *this;
    }
    std::string m_bytes;
    bool m_big;
};

// A chain of bones, each 0.1 up from its father; its bind pose's bone space undoes that.
std::string Skeleton()
{
    WRITER w(false);
    w.Bytes(std::string("CSF\0", 4)).Word(1000).Word(BONES);
    for (int i = 0; i < BONES; ++i)
    {
        const std::string name = "b" + std::to_string(i);
        w.Word(static_cast<uint32_t>(name.size() + 1)).Bytes(name + std::string(1, '\0'));
        w.Float(0).Float(i == 0 ? 0.0f : 0.1f).Float(0).Float(0).Float(0).Float(0).Float(1);
        w.Float(0).Float(-0.1f * static_cast<float>(i)).Float(0).Float(0).Float(0).Float(0).Float(1);
        w.Word(static_cast<uint32_t>(i - 1));
        if (i + 1 < BONES)
            w.Word(1).Word(static_cast<uint32_t>(i + 1));
        else
            w.Word(0);
    }
    return w.m_bytes;
}

// One second of a sway: every bone turns a little about z and back, in 31 keys.
std::string Sway()
{
    WRITER w(false);
    w.Bytes(std::string("CAF\0", 4)).Word(1000).Float(1.0f).Word(BONES);
    for (int bone = 0; bone < BONES; ++bone)
    {
        w.Word(static_cast<uint32_t>(bone)).Word(31);
        for (int k = 0; k < 31; ++k)
        {
            const float t = static_cast<float>(k) / 30.0f;
            const float half = 0.05f * std::sin(6.2831853f * t + 0.1f * static_cast<float>(bone));
            w.Float(t).Float(0).Float(bone == 0 ? 0.0f : 0.1f).Float(0);
            w.Float(0).Float(0).Float(std::sin(half)).Float(std::cos(half));
        }
    }
    return w.m_bytes;
}

struct INFLUENCES
{
    int m_bones[2];
    float m_weights[2];
};

// Vertex v of the mesh: on a cylinder around the chain, on its two nearest bones.
void VertexOf(int v, float p[3], INFLUENCES* influence)
{
    const float height = 0.1f * static_cast<float>(BONES - 1) * static_cast<float>(v) / VERTICES;
    const float angle = 0.37f * static_cast<float>(v);
    p[0] = 0.2f * std::cos(angle);
    p[1] = height;
    p[2] = 0.2f * std::sin(angle);
    const float at = height / 0.1f;
    const int low = std::min(static_cast<int>(at), BONES - 2);
    const float f = at - static_cast<float>(low);
    *influence = INFLUENCES{{low, low + 1}, {1.0f - f, f}};
}

// The console mesh: one submesh, one texture-coordinate set, two influences a vertex.
std::string Mesh()
{
    WRITER w(true);
    w.Bytes("CMFw").Word(0).Word(0).Word(1).Word(VERTICES).Word(1).Word(1);
    float p[3];
    INFLUENCES influence;
    for (int v = 0; v < VERTICES; ++v)
    {
        VertexOf(v, p, &influence);
        w.Float(p[0]).Float(p[1]).Float(p[2]);
    }
    for (int v = 0; v < VERTICES; ++v)
    {
        VertexOf(v, p, &influence);
        w.Float(p[0] / 0.2f).Float(0).Float(p[2] / 0.2f);
    }
    w.Float(0.5f).Float(0.5f);
    WRITER table(true);
    for (int v = 0; v < VERTICES; ++v)
    {
        VertexOf(v, p, &influence);
        table.Float(2);
        for (int i = 0; i < 2; ++i)
            table.Float(static_cast<float>(influence.m_bones[i])).Float(influence.m_weights[i]);
    }
    w.Word(static_cast<uint32_t>(table.m_bytes.size())).Bytes(table.m_bytes);
    // One triangle of 16-bit position and normal indices and an 8-bit texture-coordinate index.
    std::string list("\x90\x00\x03", 3);
    for (int v = 0; v < 3; ++v)
        list += std::string("\x00", 1) + static_cast<char>(v) + std::string("\x00", 1) + static_cast<char>(v) +
                std::string(1, '\0');
    list += std::string(32 - list.size(), '\0');
    w.Word(0).Word(32).Bytes(list);
    w.Word(0).Word(32).Bytes(std::string(32, '\0'));
    return w.m_bytes;
}

// The engine with a disc of the figure's files, made once.
struct ENGINE
{
    ENGINE()
    {
        char pattern[] = "/tmp/korvan-skin-XXXXXX";
        m_root = mkdtemp(pattern);
        auto write = [&](const char* path, const std::string& bytes) {
            const std::filesystem::path at = m_root / path;
            std::filesystem::create_directories(at.parent_path());
            std::ofstream(at, std::ios::binary) << bytes;
        };
        write("data/art/fig/fig.csf", Skeleton());
        write("data/art/fig/sway.caf", Sway());
        write("data/art/fig/fig.cmfw", Mesh());
        write("data/art/fig/fig.cfg", "skeleton = fig.csf\nmesh = fig.cmf\nanimation = sway:sway.caf\n");
        HostSetDiscRoot(m_root.c_str());
        APP::m_gamePath[0] = 0;
        g_fileHandlerWii = FILEHANDLERWIIDVDCreate();
        g_fileHandlerWii->Init();
        g_fileSystem = FILESYSTEMCreator();
        g_kernel = &m_kernel;
        LoadRunnersInformation();
        g_resources = new RESOURCES();
        CreateResourceManager(TEXTUREMANAGERCreator, g_TEXTUREManager, "TEXTURE", RESOURCEFLAG_NOPOOL);
        CreateResourceManager(SHADERMANAGERCreator, g_SHADERManager, "SHADER", RESOURCEFLAG_NOPOOL);
        g_renderer = new RENDERER();
        g_renderer->Init();
        g_SHADERManager->CreateDefaultShader();
        CreateResourceManager(BONEDMODELCALMANAGERCreate, g_BONEDMODELManager, "BONEDMODEL", RESOURCEFLAG_ATTACHABLE);
        auto* master = static_cast<BONEDMODELCALMASTER*>(g_BONEDMODELManager->AddMaster("fig"));
        master->SetFileName("fig/fig.cfg");
        m_copy = dynamic_cast<BONEDMODELCALRESOURCE*>(master->GetUnusedCopy());
        if (m_copy && m_copy->IsReady())
        {
            m_copy->Activate(true);
            m_copy->PlayAnimation("sway", true, 1.0f, 0.0f, 0);
        }
    }

    KERNEL m_kernel;
    std::filesystem::path m_root;
    BONEDMODELCALRESOURCE* m_copy = nullptr;
};

ENGINE& Engine()
{
    static ENGINE* s_engine = new ENGINE();
    return *s_engine;
}

void Ours(benchmark::State& state)
{
    ENGINE& engine = Engine();
    if (!engine.m_copy || !engine.m_copy->GetCalModel())
    {
        state.SkipWithError("the figure did not load");
        return;
    }
    for (auto _ : state)
    {
        engine.m_kernel.m_gameDt = FRAME;
        engine.m_kernel.m_gameTime += FRAME;
        engine.m_copy->Step();
    }
}

void Stock(benchmark::State& state)
{
    ENGINE& engine = Engine();
    // The library's own loaders on the same files, its own mixer, and a core mesh of the same influences.
    HOSTALLOCATIONSCOPE host;
    CalCoreModel core("stock");
    CalCoreSkeletonPtr skeleton = CalLoader::loadCoreSkeleton((engine.m_root / "data/art/fig/fig.csf").string());
    core.setCoreSkeleton(skeleton.get());
    const int sway = core.loadCoreAnimation((engine.m_root / "data/art/fig/sway.caf").string());
    CalCoreMeshPtr mesh = new CalCoreMesh();
    CalCoreSubmesh* submesh = new CalCoreSubmesh();
    submesh->reserve(VERTICES, 1, 1, 0);
    for (int v = 0; v < VERTICES; ++v)
    {
        float p[3];
        INFLUENCES influence;
        VertexOf(v, p, &influence);
        CalCoreSubmesh::Vertex vertex;
        vertex.position = CalVector(p[0], p[1], p[2]);
        vertex.normal = CalVector(p[0] / 0.2f, 0, p[2] / 0.2f);
        vertex.collapseId = -1;
        vertex.faceCollapseCount = 0;
        for (int i = 0; i < 2; ++i)
        {
            CalCoreSubmesh::Influence in;
            in.boneId = influence.m_bones[i];
            in.weight = influence.m_weights[i];
            vertex.vectorInfluence.push_back(in);
        }
        submesh->setVertex(v, vertex);
        CalCoreSubmesh::TextureCoordinate uv;
        uv.u = 0.5f;
        uv.v = 0.5f;
        submesh->setTextureCoordinate(v, 0, uv);
    }
    CalCoreSubmesh::Face face;
    face.vertexId[0] = 0;
    face.vertexId[1] = 1;
    face.vertexId[2] = 2;
    submesh->setFace(0, face);
    mesh->addCoreSubmesh(submesh);
    const int meshId = core.addCoreMesh(mesh.get());
    CalModel model(&core);
    model.attachMesh(meshId);
    model.getMixer()->blendCycle(sway, 1.0f, 0.0f);
    CalSubmesh* live = model.getMesh(meshId)->getSubmesh(0);
    std::vector<float> positions(3 * VERTICES);
    std::vector<float> normals(3 * VERTICES);
    for (auto _ : state)
    {
        model.getMixer()->updateAnimation(FRAME);
        model.getMixer()->updateSkeleton();
        model.getPhysique()->calculateVertices(live, positions.data());
        model.getPhysique()->calculateNormals(live, normals.data());
        benchmark::DoNotOptimize(positions.data());
    }
    if (sway < 0 || meshId < 0)
        state.SkipWithError("the library refused the files");
}

BENCHMARK(Ours)->Name("ours/skin_5000_vertices_40_bones")->Unit(benchmark::kMillisecond);
BENCHMARK(Stock)->Name("stock/skin_5000_vertices_40_bones")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RATIOREPORTER reporter("engine copy step over the library's update and vertex calculation", "ours", "stock");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
