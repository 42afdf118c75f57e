// Ribbon curves, through electric-arc copies (the curve kind has no copies of its own): the shared index list
// and mesh masters, the point count, the gradient colours with the copy's opacity, the vertices facing the
// camera or lying along the copy's axes, the texture coordinates, the refused shader and the master's clone.
#include "CurveFixture.h"

#include <cmath>

namespace
{
class CurveRibbonTest : public CurveTest
{
protected:
    // A straight arc of Depth 4 (17 points) between the two points, with no random offset.
    TESLAMASTER* StraightArc(const char* name, const char* from, const char* to)
    {
        TESLAMASTER* master = NewArcMaster(name);
        Lua(master,
            std::string("me.RandX = CreateV2(0, 0); me.RandY = CreateV2(0, 0); me.RandZ = CreateV2(0, 0); "
                        "me.Point[0] = ") +
                from + "; me.Point[1] = " + to);
        return master;
    }

    static void ExpectVector(const VECTOR3& got, float x, float y, float z, const char* what)
    {
        EXPECT_NEAR(got.x, x, 1e-4f) << what;
        EXPECT_NEAR(got.y, y, 1e-4f) << what;
        EXPECT_NEAR(got.z, z, 1e-4f) << what;
    }
};

TEST_F(CurveRibbonTest, SeventeenPointsDrawSixtyFourTrianglesOfBothWindingsFromTheirOwnMeshMaster)
{
    TESLAMASTER* master = StraightArc("arc", "CreateV3(-2, 0, 10)", "CreateV3(2, 0, 10)");
    TESLARESOURCE* arc = NewArc(master);
    ASSERT_NE(arc, nullptr);
    ASSERT_EQ(arc->GetPointCount(), 17);
    MESHRESOURCE* part = Part(arc);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetVertexCount(), 34);
    EXPECT_EQ(part->GetFaceCount(), 64);
    EXPECT_EQ(part->GetVertices(), &arc->GetVertex(0));
    const std::string mesh = MeshMasterName(arc);
    EXPECT_EQ(mesh.rfind("ribbon_0_", 0), 0u) << mesh;
    EXPECT_EQ(mesh.substr(mesh.size() - 6), "___c17") << mesh;

    // Segment k: 2k, 2k+1, 2k+2 | 2k+3, 2k+2, 2k+1 | and the same two in the other winding.
    const unsigned short* faces = CURVERESOURCE::GetFaces();
    for (int k : {0, 15, 127})
    {
        const int a = 2 * k;
        const int expected[12] = {a, a + 1, a + 2, a + 3, a + 2, a + 1, a + 1, a + 2, a + 3, a + 2, a + 1, a};
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(faces[12 * k + i], expected[i]) << "segment " << k << " index " << i;
    }

    // The same count again changes nothing; another count moves the copy to that count's master.
    EXPECT_FALSE(arc->CheckNumPoints(17));
    EXPECT_EQ(Part(arc), part);
    EXPECT_TRUE(arc->CheckNumPoints(9));
    EXPECT_EQ(MeshMasterName(arc).substr(MeshMasterName(arc).size() - 5), "___c9");
    ASSERT_NE(Part(arc), nullptr);
    EXPECT_EQ(Part(arc)->GetFaceCount(), 32);
}

TEST_F(CurveRibbonTest, CopiesShareAMeshMasterUntilOneChangesItsRenderZ)
{
    TESLAMASTER* master = StraightArc("arc", "CreateV3(-2, 0, 10)", "CreateV3(2, 0, 10)");
    TESLARESOURCE* first = NewArc(master);
    TESLARESOURCE* second = NewArc(master);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetMeshMasterId(), second->GetMeshMasterId());
    ASSERT_TRUE(Part(first) && Part(second));
    EXPECT_NE(Part(first), Part(second));

    second->SetZSort(3);
    EXPECT_NE(first->GetMeshMasterId(), second->GetMeshMasterId());
    EXPECT_EQ(MeshMasterName(second).rfind("ribbon_3_", 0), 0u) << MeshMasterName(second);
    EXPECT_EQ(MeshMasterName(first).rfind("ribbon_0_", 0), 0u) << MeshMasterName(first);
    ASSERT_NE(Part(second), nullptr);
    EXPECT_EQ(Part(second)->GetMaster(), g_resources->GetMaster(second->GetMeshMasterId()));
}

TEST_F(CurveRibbonTest, GradientColoursBlendFromTheFirstPointToTheLastTimesTheOpacity)
{
    TESLAMASTER* master = StraightArc("arc", "CreateV3(-2, 0, 10)", "CreateV3(2, 0, 10)");
    TESLARESOURCE* arc = NewArc(master);
    ASSERT_NE(arc, nullptr);
    // The first step pushes the new part's opacity, which recolours and puts the points back at the
    // origin; the rebuild 0.1 s later places them again.
    StepCurves(0.02f);
    EXPECT_EQ(arc->GetPoint(16).x, 0.0f);
    EXPECT_FLOAT_EQ(arc->GetVertex(32).m_position.x, 2.0f);
    StepCurves(0.1f);
    ASSERT_FLOAT_EQ(arc->GetPoint(16).x, 2.0f);

    Lua(master, "me.ColorUp[0] = CreateRgb(255, 0, 0); me.ColorUp[1] = CreateRgb(0, 0, 255); "
                "me.AlphaUp[1] = 0.5; me.ColorDown[1] = CreateRgb(0, 255, 0); "
                "me.AlphaDown[0] = 2.0; me.AlphaDown[1] = -1.0");
    // A colour change puts the points back at the origin until the next rebuild.
    EXPECT_EQ(arc->GetPoint(16).x, 0.0f);
    EXPECT_FLOAT_EQ(arc->GetPointParameter(8), 0.5f);

    struct CASE
    {
        int m_point;
        uint32_t m_upper;
        uint32_t m_lower;
    };
    // At point 8 (t = 0.5): 127.5 truncates to 127; upper alpha 0.5 x 255 + 0.5 x 127.5 = 191.25; lower
    // alpha 0.5 x 510 - 0.5 x 255 = 127.5. Point 0 has the lower alpha 510, kept to 255; point 16 -255, kept
    // to 0.
    const CASE cases[] = {
        {0, 0xFF0000FF, 0xFFFFFFFF},
        {8, 0x7F007FBF, 0x7FFF7F7F},
        {16, 0x0000FF7F, 0x00FF0000},
    };
    for (const CASE& c : cases)
    {
        EXPECT_EQ(Packed(arc->GetVertex(2 * c.m_point + 1).m_diffuse), c.m_upper) << std::hex << c.m_point;
        EXPECT_EQ(Packed(arc->GetVertex(2 * c.m_point).m_diffuse), c.m_lower) << std::hex << c.m_point;
    }

    // Half the opacity halves the alphas at the copy's next step (the change mask's opacity bit).
    arc->SetOpacity(0.5f);
    StepCurves(0.0f);
    EXPECT_EQ(Packed(arc->GetVertex(1).m_diffuse), 0xFF00007Fu);
    EXPECT_EQ(Packed(arc->GetVertex(17).m_diffuse), 0x7F007F5Fu);
    EXPECT_FALSE(arc->HasChanged(ATTACHABLECHANGE_OPACITY));
}

TEST_F(CurveRibbonTest, VerticesFaceTheCameraOrLieAlongTheCopysAxes)
{
    // The main camera stands at the origin; the arc runs along x at z = 10 in the copy's frame, which is
    // moved to z = 5: the camera-to-point vector (x, 0, 5) crossed with the tangent along x points up.
    TESLAMASTER* master = StraightArc("arc", "CreateV3(-2, 0, 0)", "CreateV3(2, 0, 0)");
    Lua(master, "me.Width = 2");
    TESLARESOURCE* arc = NewArc(master);
    ASSERT_NE(arc, nullptr);
    arc->SetPos(VECTOR3(0.0f, 0.0f, 5.0f));
    StepCurves(0.02f);
    for (int i : {0, 8, 16})
    {
        const float x = -2.0f + 0.25f * static_cast<float>(i);
        const float u = 0.025f + 0.95f * static_cast<float>(i) / 16.0f;
        ExpectVector(arc->GetVertex(2 * i).m_position, x, -1.0f, 0.0f, "lower");
        ExpectVector(arc->GetVertex(2 * i + 1).m_position, x, 1.0f, 0.0f, "upper");
        EXPECT_NEAR(arc->GetVertex(2 * i).u, u, 1e-5f);
        EXPECT_FLOAT_EQ(arc->GetVertex(2 * i).v, 0.0f);
        EXPECT_FLOAT_EQ(arc->GetVertex(2 * i + 1).v, 1.0f);
    }
    EXPECT_NEAR(arc->GetVertex(0).u, 0.025f, 1e-6f);
    EXPECT_NEAR(arc->GetVertex(32).u, 0.975f, 1e-6f);
    // The part follows the copy's render position.
    ASSERT_NE(Part(arc), nullptr);
    ExpectVector(Part(arc)->GetPos(), 0.0f, 0.0f, 5.0f, "part");

    // Without LookCamera the side is forward + right of the copy's orientation, whatever the camera does.
    Lua(master, "me.LookCamera = false");
    arc->SetAng(QUATERNION());
    master->SetDepth(3);
    StepCurves(0.02f);
    ASSERT_EQ(arc->GetPointCount(), 9);
    const float h = 1.0f / std::sqrt(2.0f);
    ExpectVector(arc->GetVertex(0).m_position, -2.0f - h, 0.0f, -h, "lower along the axes");
    ExpectVector(arc->GetVertex(1).m_position, -2.0f + h, 0.0f, h, "upper along the axes");
}

TEST_F(CurveRibbonTest, ALineOfSightTangentTakesTheCameraToPointSide)
{
    // Along the camera's line of sight the cross product is zero: the side is the camera-to-point vector.
    TESLAMASTER* master = StraightArc("arc", "CreateV3(0, 0, 4)", "CreateV3(0, 0, 8)");
    TESLARESOURCE* arc = NewArc(master);
    ASSERT_NE(arc, nullptr);
    StepCurves(0.02f);
    ExpectVector(arc->GetVertex(0).m_position, 0.0f, 0.0f, 3.5f, "lower");
    ExpectVector(arc->GetVertex(1).m_position, 0.0f, 0.0f, 4.5f, "upper");
}

TEST_F(CurveRibbonTest, AMissingShaderGivesNoPartUntilATextureNamesOne)
{
    auto* master = static_cast<TESLAMASTER*>(g_TESLAManager->AddMaster("dark"));
    Lua(master, "me.Texture = CreateTextureDesc(\"nosuchshader\", 0)");
    TESLARESOURCE* arc = NewArc(master);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(Part(arc), nullptr);
    EXPECT_EQ(CountLogged("Could not create a mesh resource for curve dark"), 1);
    StepCurves(0.02f);
    EXPECT_EQ(CountLogged("Step> no mesh updating tesla dark!"), 1);
    EXPECT_TRUE(arc->IsActive());

    Lua(master, "me.Texture = CreateTextureDesc(\"ribbon\", 0)");
    ASSERT_NE(Part(arc), nullptr);
    EXPECT_EQ(Part(arc)->GetFaceCount(), 64);
}

TEST_F(CurveRibbonTest, TheShaderIsHeldFromTheFirstCopyToTheLast)
{
    TESLAMASTER* master = StraightArc("arc", "CreateV3(-2, 0, 10)", "CreateV3(2, 0, 10)");
    EXPECT_FALSE(master->IsShaderHeld());
    TESLARESOURCE* arc = NewArc(master);
    ASSERT_NE(arc, nullptr);
    EXPECT_TRUE(master->IsShaderHeld());
    master->RemoveCopies(true);
    m_copies.clear();
    EXPECT_FALSE(master->IsShaderHeld());
    EXPECT_EQ(master->GetLoadState(), RESOURCELOAD_NOTQUERIED);
}

TEST_F(CurveRibbonTest, CloningCopiesTheCurveAndArcAttributes)
{
    TESLAMASTER* source = StraightArc("source", "CreateV3(1, 2, 3)", "CreateV3(4, 5, 6)");
    Lua(source,
        "me.Width = 3; me.LookCamera = false; me.ColorUp[1] = CreateRgb(1, 2, 3); me.AlphaDown[0] = 0.25; "
        "me.Depth = 6; me.Rate = 4; me.RandY = CreateV2(-3, 5)");
    auto* copy = static_cast<TESLAMASTER*>(g_TESLAManager->AddMaster("copy"));
    ASSERT_TRUE(copy->DoCloneAttributes(source));
    EXPECT_FLOAT_EQ(copy->GetWidth(), 3.0f);
    EXPECT_FALSE(copy->GetLookCamera());
    EXPECT_STREQ(copy->GetTexture().m_name.S(), "ribbon");
    EXPECT_EQ(copy->GetShaderId(), m_shader->GetSafeId());
    EXPECT_EQ(copy->GetColorUp(1).b, 3);
    EXPECT_FLOAT_EQ(copy->GetAlphaDown(0), 0.25f);
    EXPECT_EQ(copy->GetDepth(), 6);
    EXPECT_FLOAT_EQ(copy->GetRate(), 4.0f);
    EXPECT_FLOAT_EQ(copy->GetRandY().y, 5.0f);
    EXPECT_FLOAT_EQ(copy->GetPoint(1).z, 6.0f);
    // A trail master is a curve but not an arc.
    auto* trail = static_cast<POLYTRAILMASTER*>(g_POLYTRAILManager->AddMaster("trail"));
    EXPECT_FALSE(copy->DoCloneAttributes(trail));
}
} // namespace
