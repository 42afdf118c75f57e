// Render meshes: the draw order of sub-meshes (by draw order, then shader runs under one material set-up),
// solidity, shader changes, copies sharing the buffers, and the simple mesh.
#include "materials/ShaderFixture.h"

#include "gx/GXHost.h"
#include "render/RenderMesh.h"
#include "render/RenderVertexBuffer.h"

namespace
{
class RenderMeshTest : public ShaderDrawTest
{
protected:
    void SetUp() override
    {
        ShaderDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        m_red = NewShader("red");
        m_blue = NewShader("blue");
    }
    void TearDown() override
    {
        HostGXSetCallLog(false);
        ShaderDrawTest::TearDown();
    }

    // A mesh of 4 vertices over a face buffer holding a 1 KiB display list of no-ops; each sub-mesh draws the
    // range of `size` bytes, so the sizes of the calls show which sub-mesh drew.
    RenderMesh* NewMesh()
    {
        RenderMesh* mesh = new RenderMesh();
        EXPECT_TRUE(mesh->Create(RVFNonLighted3D, 4, 2, true));
        RenderVertexBuffer* vertices = g_renderer->GetVertexBuffer(mesh->m_vertexBuffer);
        EXPECT_TRUE(vertices->SetAttributeDateFromVformat());
        EXPECT_NE(vertices->Lock(0, 4, false), nullptr);
        vertices->Unlock();
        RenderFaceBuffer* faces = g_renderer->GetFaceBuffer(mesh->m_faceBuffer);
        faces->m_customDisplayList = true;
        faces->m_customByteSize = 1024;
        void* list = faces->Lock(0, 0, false);
        EXPECT_NE(list, nullptr);
        memset(list, 0, 1024);
        faces->Unlock();
        return mesh;
    }
    static int AddRange(RenderMesh* mesh, SHADERMASTER* shader, int drawOrder, unsigned int size)
    {
        int id = mesh->AddSubMesh(shader->GetIndexId(), 0, 4, 0, 2, drawOrder, 0);
        mesh->GetSubMesh(id)->SetRange(0, size);
        return id;
    }
    // The sizes of the display-list calls of one draw, and the material set-ups it made.
    std::vector<unsigned int> Draw(RenderMesh* mesh, int* setUps = nullptr)
    {
        HostGXSetCallLog(true);
        HostGXClearCallLog();
        int before = g_renderer->GetMaterialSetUps();
        mesh->Render();
        // The GPU reads the lists when it runs: while they are here.
        GXDrawDone();
        if (setUps)
            *setUps = g_renderer->GetMaterialSetUps() - before;
        std::vector<unsigned int> sizes;
        for (const std::string& call : HostGXGetCallLog())
            if (call.rfind("GXCallDisplayList(", 0) == 0)
                sizes.push_back(static_cast<unsigned int>(std::stoul(call.substr(call.rfind(' ') + 1))));
        HostGXSetCallLog(false);
        return sizes;
    }
    static int VertexRefs(const SAFEID& id) { return g_renderer->GetVertexBuffer(id)->m_refCount; }
    static int FaceRefs(const SAFEID& id) { return g_renderer->GetFaceBuffer(id)->m_refCount; }

    SHADERMASTER* m_red = nullptr;
    SHADERMASTER* m_blue = nullptr;
};

TEST_F(RenderMeshTest, SubMeshesDrawByDrawOrderThenInShaderRuns)
{
    RenderMesh* mesh = NewMesh();
    AddRange(mesh, m_red, 1, 32);
    AddRange(mesh, m_blue, 0, 64);
    AddRange(mesh, m_blue, 0, 96);
    AddRange(mesh, m_red, 24, 128); // never drawn
    int setUps = 0;
    // Draw order 0 first: blue's two sub-meshes in one run of one set-up, then red's.
    EXPECT_EQ(Draw(mesh, &setUps), (std::vector<unsigned int>{64, 96, 32}));
    EXPECT_EQ(setUps, 2);
    EXPECT_EQ(mesh->GetCacheCount(), 4);
    EXPECT_EQ(mesh->GetCacheEntry(3), nullptr) << "draw order 24 has no cache entry";

    // The same shader in draw orders 0 and 1 makes two runs.
    RenderMesh* split = NewMesh();
    AddRange(split, m_red, 1, 32);
    AddRange(split, m_red, 0, 64);
    EXPECT_EQ(Draw(split, &setUps), (std::vector<unsigned int>{64, 32}));
    EXPECT_EQ(setUps, 2);
    delete split;
    delete mesh;
}

TEST_F(RenderMeshTest, DisabledSubMeshesAndTransparentMeshesDrawNothing)
{
    RenderMesh* mesh = NewMesh();
    int first = AddRange(mesh, m_red, 0, 32);
    AddRange(mesh, m_red, 0, 64);
    mesh->GetSubMesh(first)->m_enabled = false;
    EXPECT_EQ(Draw(mesh), std::vector<unsigned int>{64});
    mesh->SetOpacity(0.0f);
    EXPECT_TRUE(Draw(mesh).empty());
    delete mesh;

    RenderMesh* empty = NewMesh();
    EXPECT_TRUE(Draw(empty).empty());
    EXPECT_GT(CountLogged("RenderMesh::CacheOrderPasses - No meshes to cache"), 0);
    EXPECT_GT(CountLogged("Render> Too low cache sub meshes:0!"), 0);
    delete empty;
}

TEST_F(RenderMeshTest, AMeshWhollyOutsideTheCamerasViewDrawsOnlyIntoShadowMaps)
{
    // The main camera stands at the origin looking along +z with a view 60 degrees wide: at z = 11 it reaches
    // 11 tan 30 = 6.35 to either side.
    ASSERT_NE(RENDERER::GetCurrentCamera(), nullptr);
    RenderMesh* mesh = NewMesh();
    AddRange(mesh, m_red, 0, 32);
    EXPECT_EQ(Draw(mesh), std::vector<unsigned int>{32}) << "no box: no test";
    struct CASE
    {
        VECTOR3 m_centre;
        bool m_shadowMaps;
        bool m_drawn;
    };
    for (const CASE& c : {CASE{VECTOR3(0, 0, 10), false, true}, CASE{VECTOR3(0, 0, -10), false, false},
                          CASE{VECTOR3(0, 0, -10), true, true}, CASE{VECTOR3(100, 0, 10), false, false},
                          CASE{VECTOR3(6, 0, 10), false, true}})
    {
        BOUNDINGBOX box;
        box.Set(c.m_centre - VECTOR3(1, 1, 1), c.m_centre + VECTOR3(1, 1, 1));
        mesh->SetRenderBoundingBox(&box);
        g_renderer->m_renderingShadowMaps = c.m_shadowMaps;
        EXPECT_EQ(Draw(mesh).size(), c.m_drawn ? 1u : 0u)
            << "box at " << c.m_centre.x << "," << c.m_centre.z << " shadow maps " << c.m_shadowMaps;
    }
    g_renderer->m_renderingShadowMaps = false;
    delete mesh;
}

TEST_F(RenderMeshTest, SolidityFollowsTheShadersAndTheOpacity)
{
    // Solid until a sub-mesh of a shader that is not solid joins (no shader answers solid).
    RenderMesh* mesh = NewMesh();
    EXPECT_TRUE(mesh->IsSolid());
    mesh->SetOpacity(0.99999f);
    EXPECT_TRUE(mesh->IsSolid()) << "at least 0.99999";
    mesh->SetOpacity(0.9999f);
    EXPECT_FALSE(mesh->IsSolid());
    mesh->SetOpacity(1.0f);
    AddRange(mesh, m_red, 0, 32);
    EXPECT_FALSE(m_red->IsSolid());
    EXPECT_FALSE(mesh->IsSolid()) << "a sub-mesh of a shader that is not solid";

    RenderSimpleMesh* simple = new RenderSimpleMesh();
    EXPECT_TRUE(simple->IsSolid());
    simple->SetOpacity(0.99999f);
    EXPECT_FALSE(simple->IsSolid()) << "strictly above 0.99999";
    simple->SetOpacity(1.0f);
    simple->Set(mesh->m_vertexBuffer, mesh->m_faceBuffer, m_red->GetIndexId());
    EXPECT_FALSE(simple->IsSolid()) << "its shader's answer";
    delete simple;
    delete mesh;
}

TEST_F(RenderMeshTest, SetShaderMovesASubMeshToAnotherRun)
{
    RenderMesh* mesh = NewMesh();
    int a = AddRange(mesh, m_red, 0, 32);
    AddRange(mesh, m_blue, 0, 64);
    AddRange(mesh, m_red, 0, 96);
    // Runs follow the handles' serials: the shader made first runs first.
    EXPECT_EQ(Draw(mesh), (std::vector<unsigned int>{32, 96, 64}));
    EXPECT_TRUE(mesh->SetShader(a, m_blue->GetIndexId()));
    EXPECT_EQ(Draw(mesh), (std::vector<unsigned int>{96, 64, 32}));
    EXPECT_EQ(m_red->GetRefCount(), 1) << "the old shader was given back";
    EXPECT_FALSE(mesh->SetShader(99, m_red->GetIndexId()));
    EXPECT_GT(CountLogged("RenderMesh::SetShader - SubMesh not found"), 0);
    delete mesh;
    EXPECT_EQ(m_red->GetRefCount(), 0);
    EXPECT_EQ(m_blue->GetRefCount(), 0);
}

TEST_F(RenderMeshTest, ACopySharesTheBuffersWithReferencesOfItsOwn)
{
    RenderMesh empty;
    EXPECT_EQ(empty.CreateCopy(), nullptr);

    RenderMesh* mesh = NewMesh();
    AddRange(mesh, m_red, 1, 32);
    AddRange(mesh, m_blue, 0, 64);
    mesh->m_strips = true;
    // The mesh holds one reference, each sub-mesh one more.
    EXPECT_EQ(VertexRefs(mesh->m_vertexBuffer), 3);
    RenderMesh* copy = mesh->CreateCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_vertexBuffer, mesh->m_vertexBuffer);
    EXPECT_TRUE(copy->m_strips);
    EXPECT_EQ(VertexRefs(mesh->m_vertexBuffer), 6);
    EXPECT_EQ(FaceRefs(mesh->m_faceBuffer), 6);
    EXPECT_EQ(copy->GetSubMeshCount(), 2);
    EXPECT_EQ(Draw(copy), (std::vector<unsigned int>{64, 32}));
    SAFEID vertices = mesh->m_vertexBuffer;
    delete copy;
    EXPECT_EQ(VertexRefs(vertices), 3);
    EXPECT_EQ(Draw(mesh), (std::vector<unsigned int>{64, 32})) << "the source still draws";
    delete mesh;
}

TEST_F(RenderMeshTest, ASimpleMeshDrawsItsWholeListWithItsShader)
{
    RenderMesh* mesh = NewMesh();
    RenderSimpleMesh* simple = new RenderSimpleMesh();
    simple->Set(mesh->m_vertexBuffer, mesh->m_faceBuffer, m_red->GetIndexId());
    EXPECT_EQ(simple->m_vertexCount, 4);
    EXPECT_EQ(simple->m_format, RVFNonLighted3D);
    EXPECT_EQ(m_red->GetRefCount(), 1);
    HostGXSetCallLog(true);
    HostGXClearCallLog();
    simple->Render();
    GXDrawDone();
    int calls = 0;
    for (const std::string& call : HostGXGetCallLog())
        if (call.rfind("GXCallDisplayList(", 0) == 0)
        {
            ++calls;
            EXPECT_NE(call.find(", 1024)"), std::string::npos) << call;
        }
    EXPECT_EQ(calls, 1);
    HostGXSetCallLog(false);
    delete simple;
    EXPECT_EQ(m_red->GetRefCount(), 0);
    EXPECT_EQ(VertexRefs(mesh->m_vertexBuffer), 1);
    delete mesh;
}
} // namespace
