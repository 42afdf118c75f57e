// Shared CPU meshes: one master per shader, render Z, pass flags and prefix, idle removal on real time, the
// parts' reset values, and the draw of each part with its own face list, transformed on the CPU.
#include "ModelsFixture.h"

#include <cmath>

namespace
{
class MeshTest : public ModelsTest
{
protected:
    void SetUp() override
    {
        ModelsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_white = NewTexturedShader("color/white", 2, 2, [](int, int) { return 0xFFFFFFu; });
    }

    MESHRESOURCE* NewPart(const SAFEID& master)
    {
        MESHRESOURCE* part = dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(master));
        if (part)
            m_copies.push_back(part);
        return part;
    }

    MESHMASTER* Master(const SAFEID& id) { return dynamic_cast<MESHMASTER*>(g_resources->GetMaster(id)); }

    SHADERMASTER* m_white = nullptr;
};

TEST_F(MeshTest, UsersWithTheSameKeyShareAMasterNamedAfterIt)
{
    const SAFEID a = g_MESHManager->GetMeshMasterId(m_white->GetSafeId(), 10, 1, "__d");
    const SAFEID b = g_MESHManager->GetMeshMasterId(m_white->GetSafeId(), 10, 1, "__d");
    const SAFEID other = g_MESHManager->GetMeshMasterId(m_white->GetSafeId(), 11, 1, "__d");
    ASSERT_TRUE(a.Valid());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    EXPECT_STREQ(Master(a)->GetName().S(), "color/white_10_1___d");
    EXPECT_STREQ(Master(other)->GetName().S(), "color/white_11_1___d");
    EXPECT_EQ(Master(a)->GetRenderZ(), 10);
    EXPECT_EQ(Master(a)->m_passFlags, 1);
    EXPECT_EQ(m_white->GetRefCount(), 2) << "each master holds one reference on its shader";

    // Pass flags of 0 or less take the shader's and name the master with them.
    m_white->SetRenderPassesFlags(6);
    for (int flags : {0, -3})
    {
        const SAFEID id = g_MESHManager->GetMeshMasterId(m_white->GetSafeId(), 10, flags, "__md8");
        ASSERT_TRUE(id.Valid());
        EXPECT_STREQ(Master(id)->GetName().S(), "color/white_10_6___md8");
        EXPECT_EQ(Master(id)->m_passFlags, 6);
    }
}

TEST_F(MeshTest, AMissingShaderMakesNoMaster)
{
    const int masters = g_MESHManager->GetMasterCount();
    EXPECT_EQ(g_MESHManager->GetMeshMasterId(SAFEID::NOTVALID, 0, 1, "__d"), SAFEID::NOTVALID);
    EXPECT_EQ(CountLogged("Error - no shader to build mesh!"), 1);
    EXPECT_EQ(g_MESHManager->GetMasterCount(), masters);
}

TEST_F(MeshTest, AMasterWithNoCopyInUseGoesAfterThreeSecondsOfRealTime)
{
    const SAFEID id = g_MESHManager->GetMeshMasterId(m_white->GetSafeId(), 0, 1, "__d");
    MESHRESOURCE* part = NewPart(id);
    ASSERT_NE(part, nullptr);
    part->Activate(true);
    m_kernel.m_gameDt = 0.0f;
    for (int i = 0; i < 10; ++i)
        StepFrame(1.0f);
    ASSERT_NE(Master(id), nullptr) << "a copy in use keeps it";
    EXPECT_TRUE(Master(id)->IsVisible());

    part->Release();
    m_copies.clear();
    StepFrame(1.5f);
    StepFrame(1.5f);
    ASSERT_NE(Master(id), nullptr) << "3.0 s is not more than 3.0 s";
    // Activating a copy again resets the idle time.
    part = NewPart(id);
    part->Activate(true);
    EXPECT_EQ(Master(id)->GetIdleTime(), 0.0f);
    part->Release();
    m_copies.clear();
    StepFrame(2.0f);
    StepFrame(1.0f);
    ASSERT_NE(Master(id), nullptr);
    StepFrame(0.25f);
    EXPECT_EQ(Master(id), nullptr);
    EXPECT_EQ(m_white->GetRefCount(), 0) << "the removed master gave its shader back";
}

TEST_F(MeshTest, RemoveAllUnusedMastersKeepsOnlyMastersInUse)
{
    const SAFEID used = g_MESHManager->GetMeshMasterId(m_white->GetSafeId(), 0, 1, "__d");
    const SAFEID idle = g_MESHManager->GetMeshMasterId(m_white->GetSafeId(), 1, 1, "__d");
    NewPart(used)->Activate(true);
    g_MESHManager->RemoveAllUnusedMasters();
    EXPECT_NE(Master(used), nullptr);
    EXPECT_EQ(Master(idle), nullptr);
}

TEST_F(MeshTest, APartStartsResetAndAReleasedPartForgetsItsData)
{
    const SAFEID id = g_MESHManager->GetMeshMasterId(m_white->GetSafeId(), 0, 1, "__d");
    MESHRESOURCE* part = NewPart(id);
    part->Activate(true);
    EXPECT_EQ(part->GetScale().x, 0.0f) << "scale 0, not 1";
    EXPECT_EQ(part->GetAlpha(), -1);
    EXPECT_FALSE(part->IsShown());
    EXPECT_EQ(part->GetColor().g, 255);
    part->SetOpacity(0.5f);
    EXPECT_EQ(part->GetAlpha(), 127);
    EXPECT_TRUE(part->IsShown());
    RVNonLighted3D vertices[4] = {};
    part->SetData(vertices, 4, g_decalFaces, 2);
    part->SetColor(RGBCOLOR(1, 2, 3));
    part->Release();
    m_copies.clear();
    EXPECT_EQ(part->GetVertices(), nullptr);
    EXPECT_EQ(part->GetAlpha(), -1);
    EXPECT_FALSE(part->IsShown());
    EXPECT_EQ(part->GetColor().r, 255);
}

TEST_F(MeshTest, TheFirstUserSetsTheMastersCountsAndEachPartKeepsItsOwn)
{
    const SAFEID id = g_MESHManager->GetMeshMasterId(m_white->GetSafeId(), 0, 1, "__d");
    RVNonLighted3D quad[4] = {};
    RVNonLighted3D triangle[3] = {};
    const unsigned short one[3] = {0, 1, 2};
    NewPart(id)->SetData(quad, 4, g_decalFaces, 2);
    MESHRESOURCE* second = NewPart(id);
    second->SetData(triangle, 3, one, 1);
    EXPECT_EQ(Master(id)->GetVertexCount(), 4);
    EXPECT_EQ(Master(id)->GetFaceCount(), 2);
    EXPECT_EQ(Master(id)->GetFaces(), g_decalFaces);
    EXPECT_EQ(second->GetFaces(), one);
    EXPECT_EQ(second->GetFaceCount(), 1);
}

// Parts drawn through the renderer: the main camera looks along +z from the origin, so a part at z = 10 in
// front of it covers the middle of the frame.
class MeshDrawTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        if (HasFatalFailure())
            return;
        SnapshotPass();
        m_id = g_MESHManager->GetMeshMasterId(m_white->GetSafeId(), 0, 1, "__d");
    }

    // A part drawing these vertices, white at full opacity, placed at (0, 0, 10) with scale 1.
    MESHRESOURCE* Part(const RVNonLighted3D* vertices, int count, const unsigned short* faces, int faceCount)
    {
        MESHRESOURCE* part = NewPart(m_id);
        part->SetData(vertices, count, faces, faceCount);
        part->Activate(true);
        part->SetPos(VECTOR3(0.0f, 0.0f, 10.0f));
        part->SetScale(1.0f, 1.0f, 1.0f);
        part->SetOpacity(1.0f);
        return part;
    }

    static RVNonLighted3D Vertex(float x, float y)
    {
        RVNonLighted3D v = {};
        v.m_position = VECTOR3(x, y, 0.0f);
        return v;
    }

    // Screen column and row of a point of the plane z = 10: the screen plane is 1.5 tan 30 high at
    // distance 1.
    static int ScreenX(float x)
    {
        return static_cast<int>(320.0f + x / 10.0f / (Half() * 4.0f / 3.0f) * 320.0f);
    }
    static int ScreenY(float y) { return static_cast<int>(228.0f - y / 10.0f / Half() * 228.0f); }
    static float Half() { return 0.75f * std::tan(30.0f * 3.14159265f / 180.0f); }

    SAFEID m_id;
};

TEST_F(MeshDrawTest, EachPartDrawsWithItsOwnFaceListAtItsPlace)
{
    // A square of side 2 and, in a second part with a smaller array, one triangle of its own; the second part
    // drawn with the first part's faces would read a fourth vertex it does not have.
    const RVNonLighted3D square[4] = {Vertex(1, 1), Vertex(1, -1), Vertex(-1, 1), Vertex(-1, -1)};
    const RVNonLighted3D triangle[3] = {Vertex(0, 0), Vertex(2, 0), Vertex(0, -2)};
    const unsigned short one[3] = {0, 2, 1};
    Part(square, 4, g_decalFaces, 2);
    MESHRESOURCE* right = Part(triangle, 3, one, 1);
    right->SetPos(VECTOR3(3.0f, 0.0f, 10.0f));
    g_MESHManager->Step();
    DrawFrame();
    EXPECT_EQ(Pixel(ScreenX(0.0f), ScreenY(0.0f)), 0xFFFFFFu) << "the square's centre";
    EXPECT_EQ(Pixel(ScreenX(-0.9f), ScreenY(0.9f)), 0xFFFFFFu) << "the square's corner";
    EXPECT_EQ(Pixel(ScreenX(-1.2f), ScreenY(0.0f)), 0u) << "left of the square";
    EXPECT_EQ(Pixel(ScreenX(3.2f), ScreenY(-0.5f)), 0xFFFFFFu) << "inside the triangle";
    EXPECT_EQ(Pixel(ScreenX(4.5f), ScreenY(-1.5f)), 0u) << "beyond the triangle's slanted edge";
    EXPECT_EQ(Pixel(ScreenX(3.5f), ScreenY(0.5f)), 0u) << "above the triangle";
}

TEST_F(MeshDrawTest, ScaleRotationColourAndOpacityAreTheParts)
{
    const RVNonLighted3D square[4] = {Vertex(1, 1), Vertex(1, -1), Vertex(-1, 1), Vertex(-1, -1)};
    MESHRESOURCE* part = Part(square, 4, g_decalFaces, 2);
    part->SetScale(2.0f, 0.5f, 1.0f);
    part->SetColor(RGBCOLOR(0x40, 0x80, 0xC0));
    g_MESHManager->Step();
    DrawFrame();
    EXPECT_EQ(Pixel(ScreenX(1.8f), ScreenY(0.0f)), 0x4080C0u) << "2 wide on each side";
    EXPECT_EQ(Pixel(ScreenX(0.0f), ScreenY(0.8f)), 0u) << "half a unit high on each side";

    // A quarter turn about the view axis makes it tall.
    part->SetAng(QUATERNION(0.0f, 0.0f, 90.0f));
    DrawFrame();
    EXPECT_EQ(Pixel(ScreenX(1.8f), ScreenY(0.0f)), 0u);
    EXPECT_EQ(Pixel(ScreenX(0.0f), ScreenY(1.8f)), 0x4080C0u);

    part->SetOpacity(0.0f);
    DrawFrame();
    EXPECT_EQ(Covered(0, 0, 640, 456), 0) << "opacity 0 is not drawn";
}

TEST_F(MeshDrawTest, APartWithMoreThanAThousandTrianglesIsDrawnWhole)
{
    // 1,100 degenerate triangles, then the square's two: all 1,102 are drawn.
    const RVNonLighted3D square[4] = {Vertex(1, 1), Vertex(1, -1), Vertex(-1, 1), Vertex(-1, -1)};
    std::vector<unsigned short> faces(3 * 1102, 0);
    for (int i = 0; i < 6; ++i)
        faces[3 * 1100 + i] = g_decalFaces[i];
    Part(square, 4, faces.data(), 1102);
    g_MESHManager->Step();
    DrawFrame();
    EXPECT_EQ(Pixel(ScreenX(0.0f), ScreenY(0.0f)), 0xFFFFFFu);
}
} // namespace
