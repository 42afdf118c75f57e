// Decal quads per render pass, drawn through the renderer's pass and the software GX: screen decals on the
// camera's screen plane, world decals at their render position, turned toward the camera or by their angle.
// Expected pixels come from the screen plane (1.5 tan 30 high at distance 1 for the 60-degree main camera,
// 4:3 wide) and the texture's two halves.
#include "ModelsFixture.h"

#include <cmath>

namespace
{
// Red on the left half of the texture, blue on the right.
uint32_t Halves(int x, int)
{
    return x < 2 ? 0xFF0000u : 0x0000FFu;
}

class DecalPassTest : public ModelsTest
{
protected:
    void SetUp() override
    {
        ModelsTest::SetUp();
        if (HasFatalFailure())
            return;
        NewTexturedShader("halves", 4, 4, Halves);
        SnapshotPass();
    }

    DECALRESOURCE* Decal(const char* name)
    {
        DECALMASTER* master = static_cast<DECALMASTER*>(g_DECALManager->AddMaster(name));
        master->SetShader(CONSTANTSTRING<char>("halves"));
        m_master = master;
        DECALRESOURCE* decal = NewDecal(name);
        EXPECT_NE(decal, nullptr);
        decal->Activate(true);
        return decal;
    }

    // Steps the kinds and draws the frame.
    void Frame()
    {
        StepFrame(0.0f);
        DrawFrame();
    }

    // The bounds of the lit pixels: x0, y0, x1, y1 (inclusive).
    void Bounds(int out[4]) const
    {
        out[0] = out[1] = 9999;
        out[2] = out[3] = -1;
        for (int y = 0; y < 456; ++y)
            for (int x = 0; x < 640; ++x)
                if (Pixel(x, y) != 0)
                {
                    out[0] = std::min(out[0], x);
                    out[1] = std::min(out[1], y);
                    out[2] = std::max(out[2], x);
                    out[3] = std::max(out[3], y);
                }
    }

    // Pixel column and row of a point of the plane z = d in front of the main camera.
    static int ScreenX(float x, float d)
    {
        return static_cast<int>(320.0f + x / d / (Half() * 4.0f / 3.0f) * 320.0f);
    }
    static int ScreenY(float y, float d) { return static_cast<int>(228.0f - y / d / Half() * 228.0f); }
    static float Half() { return 0.75f * std::tan(30.0f * 3.14159265f / 180.0f); }

    DECALMASTER* m_master = nullptr;
};

TEST_F(DecalPassTest, AScreenDecalCoversItsShareOfTheScreenPlaneAtItsScreenPosition)
{
    DECALRESOURCE* decal = Decal("screen");
    decal->SetScreenPos(VECTOR2(0.5f, 0.5f));
    decal->SetScale(0.5f, 0.25f, 1.0f);
    Frame();
    // Half the width (320 pixels) and a quarter of the height (114 rows) about the centre.
    int b[4];
    Bounds(b);
    EXPECT_NEAR(b[0], 160, 1);
    EXPECT_NEAR(b[2], 479, 1);
    EXPECT_NEAR(b[1], 171, 1);
    EXPECT_NEAR(b[3], 284, 1);
    EXPECT_NEAR(Covered(0, 0, 640, 456), 320 * 114, 640);
    // Camera-facing with the camera's up, seen from the front: u runs from screen left (u 0, red) to screen
    // right (u 1, blue).
    ExpectColor(200, 228, 0xFF0000u);
    ExpectColor(440, 228, 0x0000FFu);

    // The top-left corner of the screen.
    decal->SetScreenPos(VECTOR2(0.0f, 0.0f));
    Frame();
    Bounds(b);
    EXPECT_NEAR(b[0], 0, 1);
    EXPECT_NEAR(b[1], 0, 1);
    EXPECT_NEAR(b[2], 159, 1);
    EXPECT_NEAR(b[3], 56, 1);
}

TEST_F(DecalPassTest, ADecalWhosePassFlagsMissThePassIsNotUpdatedInIt)
{
    DECALRESOURCE* decal = Decal("elsewhere");
    decal->SetScreenPos(VECTOR2(0.5f, 0.5f));
    decal->SetScale(0.5f, 0.5f, 1.0f);
    decal->SetOverrideRenderPasses(2);
    StepFrame(0.0f);
    g_DECALManager->UpdateForPass(1, true);
    EXPECT_EQ(decal->GetLastCamera(), nullptr);
    EXPECT_EQ(decal->GetMeshPart()->GetScale().x, 0.0f) << "the part keeps its reset scale";
    g_DECALManager->UpdateForPass(2, true);
    EXPECT_EQ(decal->GetLastCamera(), MainCamera());
    // Without force, the same camera at the same time is skipped.
    decal->SetScale(0.25f, 0.25f, 1.0f);
    g_DECALManager->UpdateForPass(2, false);
    EXPECT_NEAR(decal->GetMeshPart()->GetScale().x, 0.5f * 1.1547f, 1e-3f);
}

TEST_F(DecalPassTest, ACameraFacingWorldDecalTurnsByItsYawUnlessItNeverRotates)
{
    DECALRESOURCE* decal = Decal("world");
    decal->SetPos(VECTOR3(0.0f, 0.0f, 10.0f));
    decal->SetScale(4.0f, 1.0f, 1.0f);
    Frame();
    int b[4];
    Bounds(b);
    EXPECT_NEAR(b[0], ScreenX(-2.0f, 10.0f), 1);
    EXPECT_NEAR(b[2], ScreenX(2.0f, 10.0f), 1);
    EXPECT_NEAR(b[1], ScreenY(0.5f, 10.0f), 1);
    EXPECT_NEAR(b[3], ScreenY(-0.5f, 10.0f), 1);

    // A quarter turn about the view axis makes it tall.
    decal->SetAng(90.0f, 0.0f, 0.0f);
    Frame();
    Bounds(b);
    EXPECT_NEAR(b[0], ScreenX(-0.5f, 10.0f), 1);
    EXPECT_NEAR(b[2], ScreenX(0.5f, 10.0f), 1);
    EXPECT_NEAR(b[1], ScreenY(2.0f, 10.0f), 1);
    EXPECT_NEAR(b[3], ScreenY(-2.0f, 10.0f), 1);

    m_master->SetNeverRotate(true);
    Frame();
    Bounds(b);
    EXPECT_NEAR(b[0], ScreenX(-2.0f, 10.0f), 1) << "NeverRotate ignores the angle";
    EXPECT_NEAR(b[3], ScreenY(-0.5f, 10.0f), 1);
}

TEST_F(DecalPassTest, AWorldDecalFollowsItsRenderPositionAndOpacity)
{
    DECALRESOURCE* decal = Decal("moving");
    decal->SetPos(VECTOR3(3.0f, 1.0f, 20.0f));
    decal->SetScale(2.0f, 2.0f, 1.0f);
    Frame();
    int b[4];
    Bounds(b);
    EXPECT_NEAR((b[0] + b[2]) / 2, ScreenX(3.0f, 20.0f), 1);
    EXPECT_NEAR((b[1] + b[3]) / 2, ScreenY(1.0f, 20.0f), 1);
    EXPECT_EQ(decal->GetMeshPart()->GetAlpha(), 255);

    decal->SetOpacity(0.0f);
    Frame();
    EXPECT_EQ(Covered(0, 0, 640, 456), 0);
}

TEST_F(DecalPassTest, ADecalThatDoesNotFaceTheCameraKeepsItsPartsAngleUntilItTurns)
{
    DECALRESOURCE* decal = Decal("still");
    m_master->SetAlwaysLookCamera(false);
    decal->SetPos(VECTOR3(0.0f, 0.0f, 10.0f));
    decal->SetScale(4.0f, 1.0f, 1.0f);
    decal->SetAng(0.0f, 0.0f, 90.0f);
    Frame();
    const QUATERNION turned = decal->GetMeshPart()->GetAng();
    EXPECT_TRUE(turned == QUATERNION(0.0f, 0.0f, 90.0f));
    // Its flags consumed, an untouched angle is not pushed again.
    decal->GetMeshPart()->SetAng(QUATERNION());
    Frame();
    EXPECT_TRUE(decal->GetMeshPart()->GetAng().IsZero());
    decal->SetAng(0.0f, 0.0f, 45.0f);
    Frame();
    EXPECT_TRUE(decal->GetMeshPart()->GetAng() == QUATERNION(0.0f, 0.0f, 45.0f));
}

TEST_F(DecalPassTest, Simulate3DKeepsTheRotationWhenTheDecalPointsAlongTheViewAxis)
{
    DECALRESOURCE* decal = Decal("lean");
    m_master->SetSimulate3D(true);
    decal->SetPos(VECTOR3(0.0f, 0.0f, 10.0f));
    decal->SetScale(4.0f, 1.0f, 1.0f);
    // Its forward along the view axis: nothing to lean by.
    Frame();
    EXPECT_TRUE(decal->GetMeshPart()->GetAng().IsZero()) << "the part keeps its reset angle";
    // Forward pointing up on the screen leans it a quarter turn.
    decal->SetAng(QUATERNION(VECTOR3(0.0f, 1.0f, 0.0f), VECTOR3(0.0f, 0.0f, -1.0f)));
    Frame();
    int b[4];
    Bounds(b);
    EXPECT_NEAR(b[1], ScreenY(2.0f, 10.0f), 1);
    EXPECT_NEAR(b[3], ScreenY(-2.0f, 10.0f), 1);
}
} // namespace
