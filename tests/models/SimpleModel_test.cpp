// Simple models: the shape each master name draws and its counts, the shader "default", custom data of a copy
// or of its master (each part keeps drawing data that is still alive), the colour, the z-sort and the step's
// transform.
#include "ModelsFixture.h"

#include <cmath>

#include "models/SimpleModel.h"

namespace
{
// Holds one reference for each copy that NewModel hands out, and TearDown gives these references
// back. A test that releases a copy itself must also take it out of m_models, or that copy would
// be released twice.
class SimpleModelTest : public ModelsTest
{
protected:
    void SetUp() override
    {
        ModelsTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // lines below would go on to use managers that may not have been created.
        if (HasFatalFailure())
            return;
        // The shader has to exist before the first model is requested, because a simple model
        // master looks up "default" when it gets its first copy.
        g_SHADERManager->CreateDefaultShader();
        CreateResourceManager(SIMPLEMODELMANAGERCreator, g_SIMPLEMODELManager, "SIMPLEMODEL",
                              RESOURCEFLAG_ATTACHABLE);
    }
    void TearDown() override
    {
        // The copies go back while their manager is still in place, before the base teardown runs.
        for (SIMPLEMODELRESOURCE* copy : m_models)
            copy->Release();
        m_models.clear();
        ModelsTest::TearDown();
        // Cleared after the base teardown, so that the next test cannot start with this test's
        // pointer.
        g_SIMPLEMODELManager = nullptr;
    }

    // Gets a copy by name and notes it for TearDown. A missing resource or one of another type
    // gives null and is not noted, so callers assert on the result before they use it.
    SIMPLEMODELRESOURCE* NewModel(const char* name)
    {
        auto* copy = dynamic_cast<SIMPLEMODELRESOURCE*>(g_SIMPLEMODELManager->GetResource(name));
        if (copy)
            m_models.push_back(copy);
        return copy;
    }
    // Resolves the part from its id on each call. The part can be replaced by new custom data or a
    // new z-sort, so tests ask again after such a change instead of keeping the old pointer. The
    // result is null while the copy has no part.
    static MESHRESOURCE* Part(SIMPLEMODELRESOURCE* copy)
    {
        return dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(copy->GetMeshPartId()));
    }

    // An id without a master gives an empty string, so a comparison with an expected name fails
    // instead of dereferencing null.
    static std::string MeshMasterName(SIMPLEMODELRESOURCE* copy)
    {
        RESOURCEMASTER* master = g_resources->GetMaster(copy->GetMeshMasterId());
        return master ? master->GetName().S() : "";
    }

    // The copies still to be released, in the order they were requested; some tests rely on the
    // first entry being their first copy.
    std::vector<SIMPLEMODELRESOURCE*> m_models;
};

TEST_F(SimpleModelTest, EachNameDrawsItsShapeWithItsCounts)
{
    struct SHAPE
    {
        const char* m_name;
        int m_vertices;
        int m_triangles;
    };
    // Vertices come first, then triangles. The box has 8 corners and 6 sides of 2 triangles, which
    // makes 12; the hexagon has 7 points and a fan of 6 triangles.
    const SHAPE shapes[] = {
        {"box", 8, 12},        {"arrow", 14, 20},         {"plane", 4, 4},        {"tri", 3, 2},
        {"hexagon", 7, 6},     {"editorbox", 32, 96},     {"cylinder", 26, 48},   {"cylinderZ", 110, 216},
        {"orientedExagon", 24, 36}, {"camera", 74, 118}, {"lookat", 32, 60},     {"cone", 26, 48},
        {"hemisphere", 31, 50}, {"sphere", 42, 80},       {"sph_sound", 42, 80},
    };
    for (const SHAPE& shape : shapes)
    {
        SCOPED_TRACE(shape.m_name);
        SIMPLEMODELRESOURCE* copy = NewModel(shape.m_name);
        ASSERT_NE(copy, nullptr);
        // The mesh part is built on activation, so asking for it before this call would find
        // nothing.
        copy->Activate(true);
        MESHRESOURCE* part = Part(copy);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetVertexCount(), shape.m_vertices);
        EXPECT_EQ(part->GetFaceCount(), shape.m_triangles);
        // Every index names a vertex of the shape; every vertex is white with its UV in 0..1.
        for (int i = 0; i < 3 * part->GetFaceCount(); ++i)
            ASSERT_LT(part->GetFaces()[i], shape.m_vertices) << i;
        for (int i = 0; i < part->GetVertexCount(); ++i)
        {
            const RVNonLighted3D& v = part->GetVertices()[i];
            // The AND of the four channels is 0xFF only when each of them is 0xFF, so one
            // comparison covers colour and alpha.
            EXPECT_EQ(v.m_diffuse.r & v.m_diffuse.g & v.m_diffuse.b & v.m_diffuse.a, 0xFF) << i;
            EXPECT_TRUE(v.u >= 0.0f && v.u <= 1.0f && v.v >= 0.0f && v.v <= 1.0f) << i;
        }
        // Each master name has its own mesh master.
        const std::string prefix = std::string("_0_1___spl_") + shape.m_name;
        // For the box the text looked for is "_0_1___spl_box". The first number is the z-sort: the
        // last test of this file sets 12 and finds "default_12_1___spl_box".
        EXPECT_NE(MeshMasterName(copy).find(prefix), std::string::npos) << MeshMasterName(copy);
    }
}

// Checks the tables directly, without a copy or a part. A name that matches no shape still gets
// one: "Box" yields 42 vertices, the same count as the sphere.
TEST_F(SimpleModelTest, TheSmallTablesHoldTheirCornersAndTheShapesStayInTheirBounds)
{
    const SIMPLEMODELSHAPE& box = GetSimpleModelShape("box");
    EXPECT_FLOAT_EQ(box.m_vertices[0].m_position.x, 0.5f);
    EXPECT_FLOAT_EQ(box.m_vertices[0].m_position.y, -0.5f);
    EXPECT_FLOAT_EQ(box.m_vertices[7].m_position.z, -0.5f);
    // The two triangles of one side. They share the edge between 0 and 3 and run along it in
    // opposite directions, so both wind the same way.
    const unsigned short boxFaces[6] = {0, 2, 3, 3, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box.m_faces[i], boxFaces[i]);
    // Names are matched with their case.
    EXPECT_EQ(GetSimpleModelShape("Box").m_vertexCount, 42);
    const SIMPLEMODELSHAPE& plane = GetSimpleModelShape("plane");
    EXPECT_FLOAT_EQ(plane.m_vertices[1].m_position.z, -0.5f);
    EXPECT_FLOAT_EQ(plane.m_vertices[1].u, 1.0f);
    EXPECT_FLOAT_EQ(plane.m_vertices[1].v, 0.0f);
    const SIMPLEMODELSHAPE& hexagon = GetSimpleModelShape("hexagon");
    EXPECT_FLOAT_EQ(hexagon.m_vertices[6].m_position.y, 0.5774f);
    // Triangle 5, the last of the six, occupies the indices 15 to 17. It ends on vertex 1, where
    // the rim began.
    EXPECT_EQ(hexagon.m_faces[15], 0);
    EXPECT_EQ(hexagon.m_faces[17], 1) << "the last triangle closes the fan";

    struct BOUNDS
    {
        const char* m_name;
        VECTOR3 m_low, m_high;
    };
    const BOUNDS bounds[] = {
        {"arrow", VECTOR3(-0.5f, -0.5f, -1.0f), VECTOR3(0.5f, 0.5f, 1.0f)},
        {"camera", VECTOR3(-0.106f, -0.106f, -0.407f), VECTOR3(0.106f, 0.251f, 0.182f)},
        {"lookat", VECTOR3(-0.1318f, -0.1318f, -0.1318f), VECTOR3(0.1318f, 0.1318f, 0.1318f)},
        {"orientedExagon", VECTOR3(-1.0f, 0.0f, -1.0f), VECTOR3(1.0f, 0.1873f, 1.0f)},
    };
    for (const BOUNDS& b : bounds)
    {
        const SIMPLEMODELSHAPE& shape = GetSimpleModelShape(b.m_name);
        // The limits start reversed and far out, so the first vertex replaces both. Starting from
        // zero would pull the origin into each box, even for a shape that does not reach it.
        VECTOR3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
        for (int i = 0; i < shape.m_vertexCount; ++i)
        {
            const VECTOR3& p = shape.m_vertices[i].m_position;
            low = VECTOR3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = VECTOR3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            // Reads x, y and z as three consecutive floats, which depends on VECTOR3 keeping them
            // in that order without gaps.
            EXPECT_NEAR((&low.x)[axis], (&b.m_low.x)[axis], 1e-3f) << b.m_name << " axis " << axis;
            EXPECT_NEAR((&high.x)[axis], (&b.m_high.x)[axis], 1e-3f) << b.m_name << " axis " << axis;
        }
    }
    // The sphere's points lie on its surface; the hemisphere keeps the upper ones and its skirt at y = 0.
    const SIMPLEMODELSHAPE& sphere = GetSimpleModelShape("sphere");
    // The root of a vector's dot product with itself is its length, here the distance from the
    // origin, so the sphere has a radius of 0.5.
    for (int i = 0; i < sphere.m_vertexCount; ++i)
        EXPECT_NEAR(std::sqrt(sphere.m_vertices[i].m_position.Dot(sphere.m_vertices[i].m_position)), 0.5f, 1e-3f)
            << i;
    const SIMPLEMODELSHAPE& hemisphere = GetSimpleModelShape("hemisphere");
    for (int i = 0; i < hemisphere.m_vertexCount; ++i)
    {
        const VECTOR3& p = hemisphere.m_vertices[i].m_position;
        EXPECT_GE(p.y, 0.0f) << i;
        // Points at y = 0 are held only to the height test above; the radius is checked just for
        // the points over the base.
        if (p.y > 0.0f)
        {
            EXPECT_NEAR(std::sqrt(p.Dot(p)), 0.5f, 1e-3f) << i;
        }
    }
}

TEST_F(SimpleModelTest, TheFirstCopyHoldsTheDefaultShaderAndTheLastGivesItBack)
{
    auto* shader = static_cast<SHADERMASTER*>(g_SHADERManager->FindMaster("default"));
    // Taken before any model exists, as the baseline for the last check of the test.
    const int references = shader->GetRefCount();
    SIMPLEMODELRESOURCE* copy = NewModel("box");
    ASSERT_NE(copy, nullptr);
    auto* master = copy->GetSimpleModel();
    EXPECT_EQ(master->GetShaderId(), shader->GetSafeId());
    EXPECT_TRUE(master->IsShaderAcquired());
    EXPECT_TRUE(master->IsLoadStateReady());
    EXPECT_EQ(copy->GetColor().r, 255) << "white once acquired";
    copy->Release();
    // The copy was released by hand just above, so TearDown must not find it here.
    m_models.clear();
    // With its copy removed, the master gives up the shader and returns to the state it had before
    // its first request. The next copy would have to acquire the shader again.
    master->RemoveCopies(true);
    EXPECT_FALSE(master->IsShaderAcquired());
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_NOTQUERIED);
    // The mesh master keeps its own reference while it lives.
    g_MESHManager->RemoveAllUnusedMasters();
    // The count is back at its baseline only after the unused mesh masters are gone, since each of
    // them holds the shader too.
    EXPECT_EQ(shader->GetRefCount(), references);
}

TEST_F(SimpleModelTest, WithoutADefaultShaderTheMasterLogsAndNothingIsDrawn)
{
    // Must come before the model is requested, because the shader is looked up when the first copy
    // is made.
    g_SHADERManager->RemoveMaster(g_SHADERManager->FindMaster("default")->GetSafeId());
    SIMPLEMODELRESOURCE* copy = NewModel("arrow");
    // A missing shader does not make the request fail: the copy exists and can be activated, but
    // it never gets a part.
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(LoggedPart("SIMPLEMODELMASTER - SHADER NOT VALID:default"));
    EXPECT_STREQ(copy->GetSimpleModel()->GetShaderName().S(), "");
    copy->Activate(true);
    EXPECT_EQ(Part(copy), nullptr);
    EXPECT_TRUE(LoggedPart("Error - no shader to build mesh!"));
    EXPECT_TRUE(LoggedPart("Error - could not create a mesh resource for simple model arrow"));
}

TEST_F(SimpleModelTest, CustomModelsDrawTheirOwnDataOnceSetAndRefuseEmptyCounts)
{
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const unsigned short faces[3] = {0, 1, 2};
    // The three names show that the prefix "custom" is matched without regard to case and needs no
    // underscore after it.
    for (const char* name : {"custom_a", "CUSTOM_x", "customFoo"})
    {
        SCOPED_TRACE(name);
        SIMPLEMODELRESOURCE* copy = NewModel(name);
        ASSERT_NE(copy, nullptr);
        // Activation without data builds no part and logs one message, which gives the three
        // messages counted after the loop.
        copy->Activate(true);
        EXPECT_EQ(Part(copy), nullptr);
        // The copy is already active, so setting the data builds the part at once, without another
        // activation or step.
        copy->SetCustomData(positions, 3, faces, 1, false);
        MESHRESOURCE* part = Part(copy);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetVertexCount(), 3);
        // The part points at the copy's own face list, so the copy's data must live as long as the
        // part draws them.
        EXPECT_EQ(part->GetFaces(), copy->GetCustomData().m_faces);
        EXPECT_FLOAT_EQ(part->GetVertices()[1].m_position.x, 1.0f);
    }
    EXPECT_EQ(CountLogged("custom simple model without mesh data!!"), 3);

    // Invalid counts: the message names the face count first, the old data are gone and nothing draws.
    SIMPLEMODELRESOURCE* copy = m_models.front();
    copy->SetCustomData(positions, 3, faces, 0, false);
    EXPECT_TRUE(LoggedPart("invalid custom data! faces 0 vertex 3"));
    EXPECT_EQ(Part(copy), nullptr);
    EXPECT_FALSE(copy->GetCustomData().IsSet());
    // The last argument sends the data to the master instead of the copy. The bad count is refused
    // there as well, and the copy, which now relies on the master's empty data, reports that
    // separately.
    copy->SetCustomData(positions, -1, faces, 1, true);
    EXPECT_TRUE(LoggedPart("invalid custom data in master! faces 1 vertex -1"));
    EXPECT_TRUE(LoggedPart("custom simple model without mesh data (in master)!!"));
    EXPECT_EQ(Part(copy), nullptr);
}

TEST_F(SimpleModelTest, CopiesOfOneCustomMasterEachDrawTheirOwnFaceList)
{
    // A larger and a smaller model under one master share one mesh master.
    const float quad[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const unsigned short quadFaces[6] = {0, 1, 2, 2, 3, 0};
    const float tri[9] = {0, 0, 0, 2, 0, 0, 0, 2, 0};
    const unsigned short triFaces[3] = {0, 2, 1};
    SIMPLEMODELRESOURCE* big = NewModel("custom_pair");
    SIMPLEMODELRESOURCE* small = NewModel("custom_pair");
    ASSERT_NE(small, nullptr);
    big->Activate(true);
    small->Activate(true);
    big->SetCustomData(quad, 4, quadFaces, 2, false);
    small->SetCustomData(tri, 3, triFaces, 1, false);
    // The shared mesh master is the condition under test: if the two copies had different masters,
    // the checks below would prove nothing.
    ASSERT_EQ(big->GetMeshMasterId(), small->GetMeshMasterId());
    EXPECT_EQ(Part(small)->GetFaceCount(), 1);
    // The second index is 2 in the small model's list but 1 in the large one's, so this value
    // shows whose faces are drawn.
    EXPECT_EQ(Part(small)->GetFaces()[1], 2);
    // The first copy's data go; the second keeps drawing its own.
    big->Release();
    // The first entry is the copy just released, and removing it keeps TearDown from releasing it
    // again.
    m_models.erase(m_models.begin());
    EXPECT_EQ(Part(small)->GetFaces(), small->GetCustomData().m_faces);
    EXPECT_EQ(Part(small)->GetVertices(), small->GetCustomData().m_vertices);
}

TEST_F(SimpleModelTest, MasterDataReachEveryCopyThatUsesThemAndNewDataReplaceTheirParts)
{
    const float first[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float second[12] = {0, 0, 0, 3, 0, 0, 3, 3, 0, 0, 3, 0};
    const unsigned short oneFace[3] = {0, 1, 2};
    const unsigned short twoFaces[6] = {0, 1, 2, 2, 3, 0};
    SIMPLEMODELRESOURCE* a = NewModel("customShared");
    SIMPLEMODELRESOURCE* b = NewModel("customShared");
    ASSERT_NE(b, nullptr);
    a->Activate(true);
    b->Activate(true);
    a->SetCustomData(first, 3, oneFace, 1, true);
    // The same data are set through the second copy too, which makes that copy use the master's
    // data as well.
    b->SetCustomData(first, 3, oneFace, 1, true);
    EXPECT_TRUE(b->UsesMasterData());
    EXPECT_EQ(Part(a)->GetFaces(), a->GetSimpleModel()->GetCustomData().m_faces);
    // New master data: the other copy's part draws them, not the freed ones.
    b->SetCustomData(second, 4, twoFaces, 2, true);
    // Fetched after the replacement, so the pointers compared below are those of the new data.
    const SIMPLEMODELDATA& data = a->GetSimpleModel()->GetCustomData();
    ASSERT_NE(Part(a), nullptr);
    EXPECT_EQ(Part(a)->GetFaces(), data.m_faces);
    EXPECT_EQ(Part(a)->GetVertices(), data.m_vertices);
    // The first copy was never given the two-face data itself; it gets them because its part is
    // renewed along with the master's data.
    EXPECT_EQ(Part(a)->GetFaceCount(), 2);
    EXPECT_EQ(Part(b)->GetFaces(), data.m_faces);
    // Replacing the data must not register a part twice with its mesh.
    EXPECT_EQ(CountLogged("already added to the mesh"), 0);
}

TEST_F(SimpleModelTest, AColourSetWhileInactiveReachesThePartAtTheFirstStep)
{
    SIMPLEMODELRESOURCE* copy = NewModel("hexagon");
    ASSERT_NE(copy, nullptr);
    copy->SetColor(RGBCOLOR(10, 20, 30));
    EXPECT_TRUE(copy->IsColorPending());
    copy->Activate(true);
    // Activation builds the part in white; the colour that was set earlier waits for the step.
    EXPECT_EQ(Part(copy)->GetColor().r, 255);
    copy->Step();
    EXPECT_EQ(Part(copy)->GetColor().g, 20);
    // A colour that finds the part clears the flag.
    copy->SetColor(RGBCOLOR(1, 2, 3));
    EXPECT_FALSE(copy->IsColorPending());
    EXPECT_EQ(Part(copy)->GetColor().b, 3);
}

TEST_F(SimpleModelTest, TheStepPushesTheRenderTransformAndANewZSortMovesThePart)
{
    SIMPLEMODELRESOURCE* copy = NewModel("box");
    ASSERT_NE(copy, nullptr);
    copy->Activate(true);
    copy->SetPos(VECTOR3(1, 2, 3));
    copy->SetScale(VECTOR3(2, 2, 2));
    copy->SetOpacity(0.5f);
    copy->Step();
    MESHRESOURCE* part = Part(copy);
    EXPECT_FLOAT_EQ(part->GetPos().y, 2.0f);
    EXPECT_FLOAT_EQ(part->GetScale().x, 2.0f);
    // An opacity of 0.5 gives 0.5 * 255 = 127.5, which is cut down to 127 and not rounded up.
    EXPECT_EQ(part->GetAlpha(), 127);
    // The step uses up these change flags, so an unchanged copy has nothing to push the next time.
    EXPECT_FALSE(copy->HasChanged(ATTACHABLECHANGE_POS | ATTACHABLECHANGE_SCALE | ATTACHABLECHANGE_OPACITY |
                                  ATTACHABLECHANGE_ANG | ATTACHABLECHANGE_RENDERPOS | ATTACHABLECHANGE_RENDERSCALE));

    const SAFEID before = copy->GetMeshMasterId();
    // The z-sort is part of the mesh master's name, so a new value needs another master. The part
    // moves there at once, without a step.
    copy->SetZSort(12);
    EXPECT_NE(copy->GetMeshMasterId(), before);
    EXPECT_EQ(MeshMasterName(copy), "default_12_1___spl_box");
    ASSERT_NE(Part(copy), nullptr);
    EXPECT_EQ(Part(copy)->GetMaster()->GetSafeId(), copy->GetMeshMasterId());
}
} // namespace
