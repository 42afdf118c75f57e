// Mesh decals: the default grids, the copies' part of the shared mesh (the whole grid drawn), the vertex
// effects on an 8 x 8 grid with values worked out from their formulas, the border modes, the flip-book cells,
// the spin and a pooled copy's fresh start.
#include "ModelsFixture.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Builds mesh decals over a small white sheet of 2 x 2 cells and compares their grids, shared mesh
// parts and flip-book cells with values computed in the tests. The usual path is NewMaster, then
// Active for a copy, then StepFrame, after which Point and ExpectWhole read the vertices the
// effects left. Tests go on changing the master through m_master while its copy is active; the
// vertices follow at the next StepFrame, for which a step of zero seconds is enough.
uint32_t White(int, int)
{
    return 0xFFFFFFu;
}

constexpr float PI = 3.14159265f;

class MeshDecalTest : public ModelsTest
{
protected:
    void SetUp() override
    {
        ModelsTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is tested here
        // before the shader is made.
        if (HasFatalFailure())
            return;
        NewTexturedShader("sheet", 4, 4, White, 2, 2);
    }

    MESHDECALMASTER* NewMaster(const char* name, int size = SIZE_8x8)
    {
        MESHDECALMASTER* master = static_cast<MESHDECALMASTER*>(g_MESHDECALManager->AddMaster(name));
        master->SetShader(CONSTANTSTRING<char>("sheet"));
        master->SetMeshDecalSize(size);
        // Only the newest master is kept: after a second NewMaster call, m_master no longer
        // reaches the first.
        m_master = master;
        return master;
    }

    MESHDECALRESOURCE* Active(const char* name)
    {
        // ASSERT macros need a function returning void, so a missing copy is reported with EXPECT
        // and handed on as null.
        MESHDECALRESOURCE* decal = NewMeshDecal(name);
        EXPECT_NE(decal, nullptr);
        if (decal)
            decal->Activate(true);
        return decal;
    }

    // The position of grid point (c, r) as the effects left it.
    static VECTOR3 Point(const MESHDECALRESOURCE* decal, int c, int r)
    {
        return decal->GetVertices()[decal->OwningVertex(c, r)].m_position;
    }

    // Every vertex of every cell equals the owning vertex of its grid point.
    static void ExpectWhole(const MESHDECALRESOURCE* decal)
    {
        const int n = decal->GetGridSize();
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
            {
                // The corner order within a cell: down the column first, then the next column. The
                // default grid and its face lists use the same order.
                const int corners[4][2] = {{c, r}, {c, r + 1}, {c + 1, r}, {c + 1, r + 1}};
                for (int k = 0; k < 4; ++k)
                {
                    // Cells are stored row by row with four vertices each: on the 8 x 8 grid, row
                    // 1, column 2 starts at vertex 4 * (8 + 2) = 40.
                    const VECTOR3 p = decal->GetVertices()[4 * (r * n + c) + k].m_position;
                    const VECTOR3 o = Point(decal, corners[k][0], corners[k][1]);
                    // Compared exactly, without a tolerance: up to four cells hold their own
                    // vertex for one grid point, and any difference between them would open a
                    // seam. A failure ends this helper, not the calling test.
                    ASSERT_TRUE(p.x == o.x && p.y == o.y && p.z == o.z)
                        << "cell " << r << "," << c << " corner " << k;
                }
            }
    }

    static VECTOR3 Default(int c, int r, int n = 8)
    {
        // Columns run from x = +0.5 down to -0.5 and rows from y = +0.5 down to -0.5, so point (2,
        // 4) of 8 is (0.25, 0).
        return VECTOR3(0.5f - static_cast<float>(c) / n, 0.5f - static_cast<float>(r) / n, 0.0f);
    }

    MESHDECALMASTER* m_master = nullptr;
};

TEST_F(MeshDecalTest, TheDefaultGridsAreUnitSquaresOfFourVerticesACell)
{
    EXPECT_EQ(g_meshDecalVertices8x8[0].x, 0.5f);
    EXPECT_EQ(g_meshDecalVertices8x8[0].y, 0.5f);
    // Vertex 3 is the corner one column and one row on: 0.5 - 1/8 = 0.375.
    EXPECT_EQ(g_meshDecalVertices8x8[3].x, 0.375f);
    EXPECT_EQ(g_meshDecalVertices8x8[3].y, 0.375f);
    const unsigned short first[6] = {0, 1, 2, 3, 2, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(g_meshDecalFaces8x8[i], first[i]);
    // The last cell of the 32 x 32 grid.
    EXPECT_EQ(g_meshDecalVertices32x32[4095].x, -0.5f);
    EXPECT_EQ(g_meshDecalVertices32x32[4095].y, -0.5f);
    // 32 * 32 cells of six indices end at index 6143. The last cell starts at vertex 4 * 1023 =
    // 4092, and a cell's sixth index is its vertex 1, hence 4093; on the 16 x 16 grid it is 4 *
    // 255 + 1 = 1021.
    EXPECT_EQ(g_meshDecalFaces32x32[6143], 4093);
    EXPECT_EQ(g_meshDecalFaces16x16[1535], 1021);
}

TEST_F(MeshDecalTest, ACopyJoinsTheSharedMeshOfItsShaderZSortAndGridSize)
{
    NewMaster("small");
    MESHDECALRESOURCE* small = Active("small");
    ASSERT_TRUE(small->GetMeshCopyId().Valid());
    MESHRESOURCE* part = dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(small->GetMeshCopyId()));
    ASSERT_NE(part, nullptr);
    // The name joins the shader, the z sort 0, the pass flags 1 and the grid's suffix, so a copy
    // differing in one of them gets another shared mesh.
    EXPECT_STREQ(part->GetMaster()->GetName().S(), "sheet_0_1___md8");
    // 64 cells of four vertices and two triangles.
    EXPECT_EQ(part->GetVertexCount(), 256);
    EXPECT_EQ(part->GetFaceCount(), 128);
    // The part points at the decal's own array, so what the effects write there is what the part
    // holds, with no copying between.
    EXPECT_EQ(part->GetVertices(), small->GetVertices());

    NewMaster("large", SIZE_32x32);
    MESHDECALRESOURCE* large = Active("large");
    part = dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(large->GetMeshCopyId()));
    EXPECT_STREQ(part->GetMaster()->GetName().S(), "sheet_0_1___md32");
    EXPECT_EQ(part->GetVertexCount(), 4096);
    EXPECT_EQ(part->GetFaceCount(), 2048);

    large->SetZSort(7);
    // The id is read again because the new z sort moves the copy to another master at once,
    // without a step.
    part = dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(large->GetMeshCopyId()));
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(part->GetMaster()->GetName().S(), "sheet_7_1___md32");
}

TEST_F(MeshDecalTest, AMasterNamedLikeAShaderDrawsWithIt)
{
    MESHDECALMASTER* named = static_cast<MESHDECALMASTER*>(g_MESHDECALManager->AddMaster("sheet"));
    EXPECT_STREQ(named->GetShader().S(), "sheet");
    MESHDECALMASTER* other = static_cast<MESHDECALMASTER*>(g_MESHDECALManager->AddMaster("unnamed"));
    EXPECT_STREQ(other->GetShader().S(), "");
    MESHDECALRESOURCE* decal = NewMeshDecal("unnamed");
    // A copy without a shader still counts as loaded; the one logged error is the sign of it.
    EXPECT_TRUE(decal->IsLoaded());
    EXPECT_EQ(CountLogged("ERROR! decal 'unnamed' without shader"), 1);
    int rows = 0;
    // The table ends at a row with a null name, which is not counted. Adding or removing an
    // attribute changes the 47.
    for (ATTINFO* row = MESHDECALMASTER::_ATT_MESHDECALMASTER; row->m_name; ++row)
        ++rows;
    EXPECT_EQ(rows, 47);
}

TEST_F(MeshDecalTest, TheWholeThirtyTwoGridIsDrawn)
{
    SnapshotPass();
    NewMaster("big", SIZE_32x32);
    MESHDECALRESOURCE* decal = Active("big");
    decal->SetPos(VECTOR3(0.0f, 0.0f, 10.0f));
    decal->SetScale(VECTOR3(4.0f, 4.0f, 1.0f));
    StepFrame(0.0f);
    DrawFrame();
    // A 4 x 4 square at distance 10 seen through the screen plane, 1.5 tan 30 high and 4:3 as wide, which
    // spans the 640 x 456 frame.
    const float height = 1.5f * std::tan(30.0f * PI / 180.0f);
    // Height is 0.866, which gives 221 pixels across and 210 down.
    const int wide = static_cast<int>(640.0f * 4.0f / (10.0f * height / 0.75f));
    const int tall = static_cast<int>(456.0f * 4.0f / (10.0f * height));
    // Half the square is 221 * 210 / 2 = 23205 pixels, with 442 of tolerance, about two pixel
    // rows. One row of grid cells is over six pixel rows high, so a single missing row fails, and
    // the split tells in which half.
    EXPECT_NEAR(Covered(0, 0, 640, 228), wide * tall / 2, wide * 2) << "the top half";
    EXPECT_NEAR(Covered(0, 228, 640, 456), wide * tall / 2, wide * 2) << "the bottom half";
}

TEST_F(MeshDecalTest, WaveOneLiftsEachColumnByItsSine)
{
    NewMaster("wave");
    // The amplitude is still 0 here, so the active wave has nothing to add.
    m_master->SetWave1Active(true);
    MESHDECALRESOURCE* decal = Active("wave");
    StepFrame(0.1f);
    ExpectWhole(decal);
    for (int c = 0; c <= 8; ++c)
        EXPECT_EQ(Point(decal, c, 3).y, Default(c, 3).y) << "amplitude 0 keeps it flat";

    m_master->SetWave1Amplitude(VECTOR3(0.1f, 0.0f, 0.0f));
    StepFrame(0.1f);
    ExpectWhole(decal);
    for (int c = 0; c <= 8; ++c)
        for (int r : {0, 5, 8})
        {
            // One period spans the eight columns at 45 degrees each: column 2 has sine 1 and rises
            // by 0.1, column 6 sinks by 0.1, and columns 0, 4 and 8 stay. The row plays no part.
            EXPECT_NEAR(Point(decal, c, r).y, Default(c, r).y + 0.1f * std::sin(45.0f * c * PI / 180.0f),
                        1e-5f)
                << c << "," << r;
            EXPECT_FLOAT_EQ(Point(decal, c, r).x, Default(c, r).x);
        }

    // The beat levels are 0: the beat factor is 1.
    m_master->SetWave1UseBeat(true);
    StepFrame(0.1f);
    EXPECT_NEAR(Point(decal, 2, 4).y, Default(2, 4).y + 0.1f, 1e-5f);

    // Switched off, the grid is flat again at the next step.
    m_master->SetWave1Active(false);
    // The step starts again from the default grid and does not add to the last positions;
    // otherwise the old lift would remain.
    StepFrame(0.1f);
    for (int c = 0; c <= 8; ++c)
        EXPECT_EQ(Point(decal, c, 4).y, Default(c, 4).y);
}

TEST_F(MeshDecalTest, BorderModesHoldTheEdges)
{
    NewMaster("border");
    m_master->SetWave1Active(true);
    // Column 2 of 8 rises by 0.1, column 6 sinks by 0.1: the top edge moves up at 2 and down at 6.
    m_master->SetWave1Amplitude(VECTOR3(0.1f, 0.0f, 0.0f));
    MESHDECALRESOURCE* decal = Active("border");
    m_master->SetBorderMode(BORDERMODE_FIXED);
    StepFrame(0.0f);
    // Column 2 would lift both edges by 0.1; the fixed border holds them, while row 4 of the same
    // column still moves.
    EXPECT_FLOAT_EQ(Point(decal, 2, 0).y, 0.5f);
    EXPECT_FLOAT_EQ(Point(decal, 2, 8).y, -0.5f);
    EXPECT_NEAR(Point(decal, 2, 4).y, 0.1f, 1e-5f) << "an inner point moves";

    m_master->SetBorderMode(BORDERMODE_GROW);
    StepFrame(0.0f);
    // Outward is up for the top edge and down for the bottom one. Column 2 may therefore rise at
    // the top to 0.6 but is held at the bottom, and column 6 the other way round.
    EXPECT_NEAR(Point(decal, 2, 0).y, 0.6f, 1e-5f) << "pushed outward";
    EXPECT_FLOAT_EQ(Point(decal, 6, 0).y, 0.5f) << "held against moving inward";
    EXPECT_FLOAT_EQ(Point(decal, 2, 8).y, -0.5f);
    EXPECT_NEAR(Point(decal, 6, 8).y, -0.6f, 1e-5f);

    m_master->SetBorderMode(BORDERMODE_SHRINK);
    StepFrame(0.0f);
    // Shrinking is the mirror case: the rise at column 2 would go outward and is held, the fall at
    // column 6 goes inward to 0.4.
    EXPECT_FLOAT_EQ(Point(decal, 2, 0).y, 0.5f);
    EXPECT_NEAR(Point(decal, 6, 0).y, 0.4f, 1e-5f);
    ExpectWhole(decal);
}

TEST_F(MeshDecalTest, TheSpiralTurnsPointsByTwiceTheirDistanceTimesTheRimAngle)
{
    NewMaster("spiral");
    m_master->SetWaveSpiralActive(true);
    m_master->SetOuterRimAngle(30.0f);
    MESHDECALRESOURCE* decal = Active("spiral");
    StepFrame(0.5f);
    ExpectWhole(decal);
    // Grid point (2, 4) lies at (0.25, 0): distance 0.25 from the centre, a turn of 15 degrees.
    const float angle = 15.0f * PI / 180.0f;
    EXPECT_NEAR(Point(decal, 2, 4).x, 0.25f * std::cos(angle), 1e-5f);
    EXPECT_NEAR(Point(decal, 2, 4).y, 0.25f * std::sin(angle), 1e-5f);

    // Inverted: the full angle at the centre, none from distance 0.5 on.
    m_master->SetWaveSpiralInvert(true);
    StepFrame(0.5f);
    // At distance 0.25 both modes turn by 15 degrees, so this point alone cannot tell them apart.
    // The corner can: uninverted it would turn by about 42 degrees, inverted it does not move.
    const float inverted = 30.0f * (1.0f - 0.5f) * PI / 180.0f;
    EXPECT_NEAR(Point(decal, 2, 4).x, 0.25f * std::cos(inverted), 1e-5f);
    EXPECT_FLOAT_EQ(Point(decal, 0, 0).x, 0.5f) << "the corner at distance 0.71 stays";
}

TEST_F(MeshDecalTest, ARimAngleOfZeroTwistsNothing)
{
    NewMaster("flat");
    m_master->SetWaveSpiralActive(true);
    // The rim angle is left unset, so the speed has no range to move the angle in; the result must
    // be the plain grid and not NaN.
    m_master->SetSpiralAngleSpeed(20.0f);
    MESHDECALRESOURCE* decal = Active("flat");
    StepFrame(0.5f);
    for (int c = 0; c <= 8; ++c)
    {
        EXPECT_FALSE(std::isnan(Point(decal, c, 3).x)) << c;
        EXPECT_EQ(Point(decal, c, 3).x, Default(c, 3).x);
    }
}

TEST_F(MeshDecalTest, RingWavesStartEveryThreeSecondsAtTheirPositionAndAtMostThirtyTwoLive)
{
    NewMaster("rings");
    m_master->SetWavePointActive(true);
    m_master->SetWavePos(VECTOR2(0.0f, 0.0f));
    // The ring grows so slowly and is so wide that none runs out during the test: after 123
    // seconds its radius is about 0.12. The count can then only rise.
    m_master->SetWaveSpeed(0.001f);
    m_master->SetWaveWidth(1.0f);
    MESHDECALRESOURCE* decal = Active("rings");
    StepFrame(2.9f);
    // The first ring is due at 3 seconds: none at 2.9, one at 3.1.
    EXPECT_EQ(decal->GetWavePointCount(), 0);
    StepFrame(0.2f);
    EXPECT_EQ(decal->GetWavePointCount(), 1);
    for (int i = 0; i < 40; ++i)
        StepFrame(3.0f);
    EXPECT_EQ(decal->GetWavePointCount(), 32) << "a 33rd ring does not start";
    const VECTOR2 at(0.25f, 0.0f);
    // With the list full, a ring added by hand is refused too, and the call reports it.
    EXPECT_FALSE(decal->AddWavePoint(at, 1.0f, 0.1f, 0.0f, 0.1f, 1.0f, 1.0f));
}

TEST_F(MeshDecalTest, ARingPushesThePointsItCrossesAlongItsSine)
{
    NewMaster("ring");
    MESHDECALRESOURCE* decal = Active("ring");
    m_master->SetWavePointActive(true);
    // With both ends of the range at 100 seconds, no automatic ring falls into the 0.3 second
    // step, leaving just the one added by hand.
    m_master->SetRandomTime(VECTOR2(100.0f, 100.0f));
    decal->InitFxWavePoints();
    // A ring from the centre growing 1 a second, 0.2 wide, amplitude 0.05, one period across its width.
    ASSERT_TRUE(decal->AddWavePoint(VECTOR2(0.0f, 0.0f), 1.0f, 0.2f, 0.0f, 0.05f, 1.0f, 1.0f));
    StepFrame(0.3f);
    // Outer 0.3, inner 0.1: grid point (2, 4) at distance 0.25 has phase 0.25, sine 1, pushed outward.
    EXPECT_NEAR(Point(decal, 2, 4).x, 0.25f + 0.05f, 1e-5f);
    EXPECT_FLOAT_EQ(Point(decal, 0, 0).x, 0.5f) << "outside the ring";
    ExpectWhole(decal);
}

TEST_F(MeshDecalTest, TheDistortionBowsEachEdgeAtItsMiddle)
{
    NewMaster("bulge");
    m_master->SetWaveDistortActive(true);
    // Equal ends leave one possible amplitude, so the result does not depend on the time stepped.
    const VECTOR2 range(0.2f, 0.2f);
    m_master->SetLeftAmplitudeRange(range);
    m_master->SetRightAmplitudeRange(range);
    m_master->SetTopAmplitudeRange(range);
    m_master->SetBottomAmplitudeRange(range);
    MESHDECALRESOURCE* decal = Active("bulge");
    StepFrame(0.25f);
    // Column 8 is the left edge, because x falls as the column grows: -0.5 - 0.2 = -0.7.
    EXPECT_NEAR(Point(decal, 8, 4).x, -0.7f, 1e-5f) << "the left edge's middle";
    EXPECT_NEAR(Point(decal, 0, 4).x, 0.7f, 1e-5f) << "the right edge's middle";
    EXPECT_NEAR(Point(decal, 4, 0).y, 0.7f, 1e-5f) << "the top edge's middle";
    EXPECT_NEAR(Point(decal, 4, 8).y, -0.7f, 1e-5f) << "the bottom edge's middle";
    EXPECT_NEAR(Point(decal, 0, 0).x, 0.5f, 1e-5f) << "a corner stays";
    EXPECT_NEAR(Point(decal, 0, 0).y, 0.5f, 1e-5f);

    // With DistortTime 0 the amplitudes stay at the middle of their ranges.
    m_master->SetDistortTime(0.0f);
    m_master->SetLeftAmplitudeRange(VECTOR2(0.0f, 0.4f));
    StepFrame(0.3f);
    // Entry 0 is the left edge; the middle of 0 to 0.4 is 0.2.
    EXPECT_NEAR(decal->GetDistortAmplitudes()[0], 0.2f, 1e-6f);
}

TEST_F(MeshDecalTest, TheFlipBookSpreadsEachCellOverTheGrid)
{
    struct CASE
    {
        const char* name;
        int start, last;
        bool loop, fwbk;
        // The expected cells, one for each step, so the length also sets how many steps the case
        // runs.
        std::vector<int> cells;
    };
    // AnimLen 1 in quarter-second steps: k = floor(4t), the frame of each step from the time before it.
    const CASE cases[] = {
        {"once", 0, 3, false, false, {0, 1, 2, 3, 3, 3, 3}},
        {"pingpong", 0, 3, true, true, {0, 1, 2, 3, 3, 2, 1, 0, 0, 1}},
        {"single", 2, 2, false, false, {2, 2, 2}},
    };
    for (const CASE& c : cases)
    {
        NewMaster(c.name);
        m_master->SetAnimLen(1.0f);
        m_master->SetStartFrame(c.start);
        m_master->SetLastFrame(c.last);
        m_master->SetLoop(c.loop);
        m_master->SetFwBk(c.fwbk);
        MESHDECALRESOURCE* decal = Active(c.name);
        std::vector<int> cells;
        for (size_t i = 0; i < c.cells.size(); ++i)
        {
            StepFrame(0.25f);
            cells.push_back(decal->GetDecalOrder());
        }
        EXPECT_EQ(cells, c.cells) << c.name;
        decal->Activate(false);
    }

    // Cell 3 of the 2 x 2 sheet: u 0.5 to 1, v 0.5 to 1, spread from x = +0.5 and y = +0.5.
    NewMaster("uv");
    m_master->SetDecalOrderForced(3);
    MESHDECALRESOURCE* decal = Active("uv");
    StepFrame(0.0f);
    EXPECT_FLOAT_EQ(decal->GetUVRect().x, 0.5f);
    EXPECT_FLOAT_EQ(decal->GetUVRect().w, 1.0f);
    const RVNonLighted3D& corner = decal->GetVertices()[decal->OwningVertex(2, 6)];
    // Column 2 of 8 is a quarter of the way across the cell, giving u 0.625; row 6 is three
    // quarters down, giving v 0.875.
    EXPECT_FLOAT_EQ(corner.u, 0.5f + 0.25f * 0.5f);
    EXPECT_FLOAT_EQ(corner.v, 0.5f + 0.75f * 0.5f);
}

TEST_F(MeshDecalTest, ARandomStartOffsetWrapsWithinTheCells)
{
    NewMaster("random");
    m_master->SetAnimLen(1.0f);
    m_master->SetLastFrame(3);
    m_master->SetRandomStartFrame(true);
    std::srand(11);
    // Predicts the copy's draw: the low 15 bits scaled to 0 up to but not including 1, times four
    // cells, gives 0 to 3.
    const int offset = static_cast<int>((std::rand() & 0x7FFF) / 32768.0 * 4);
    // Seeding again makes the copy draw the same number. This holds only while the start offset is
    // the first use of rand after it.
    std::srand(11);
    MESHDECALRESOURCE* decal = Active("random");
    std::vector<int> cells, expected;
    for (int k = 0; k < 4; ++k)
    {
        StepFrame(0.25f);
        cells.push_back(decal->GetDecalOrder());
        // An offset of 2, for example, gives 2, 3, 0, 1.
        expected.push_back((k + offset) % 4);
    }
    EXPECT_EQ(cells, expected);
}

TEST_F(MeshDecalTest, WithoutCameraFacingTheSpinTurnsOnGameTime)
{
    NewMaster("spin");
    m_master->SetAlwaysLookCamera(false);
    m_master->SetRotationSpeed(VECTOR3(90.0f, 0.0f, 0.0f));
    MESHDECALRESOURCE* decal = Active("spin");
    for (int i = 0; i < 4; ++i)
        StepFrame(0.25f);
    // 90 degrees a second over four quarter seconds; the mesh part takes the same angle. Steps of
    // zero seconds add nothing.
    EXPECT_NEAR(decal->GetSpin().GetYaw(), 90.0f, 1e-3f);
    MESHRESOURCE* part = dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(decal->GetMeshCopyId()));
    EXPECT_NEAR(part->GetAng().GetYaw(), 90.0f, 1e-3f);
    for (int i = 0; i < 4; ++i)
        StepFrame(0.0f);
    EXPECT_NEAR(decal->GetSpin().GetYaw(), 90.0f, 1e-3f) << "paused";
}

TEST_F(MeshDecalTest, ACameraFacingCopyTurnsByItsYawAboutTheViewAxis)
{
    NewMaster("facing");
    MESHDECALRESOURCE* decal = Active("facing");
    StepFrame(0.0f);
    MESHRESOURCE* part = dynamic_cast<MESHRESOURCE*>(g_resources->GetResource(decal->GetMeshCopyId()));
    const VECTOR3 view(0.0f, 0.0f, -1.0f);
    EXPECT_TRUE(part->GetAng() == QUATERNION(view, VECTOR3(0.0f, 1.0f, 0.0f)));
    decal->SetAng(90.0f, 0.0f, 0.0f);
    StepFrame(0.0f);
    MATRIX4 turn = MATRIX4::IDENTITY;
    // The yaw is read back from the copy, not written as 90, because the quaternions are compared
    // exactly and must come from the same rounded value.
    turn.SetRotation(decal->GetAng().GetYaw(), view);
    EXPECT_TRUE(part->GetAng() == QUATERNION(view, VECTOR3(0.0f, 1.0f, 0.0f) * turn));
    // The copy keeps its yaw of 90 degrees, but the part goes back to the untilted up vector.
    m_master->SetNeverRotate(true);
    StepFrame(0.0f);
    EXPECT_TRUE(part->GetAng() == QUATERNION(view, VECTOR3(0.0f, 1.0f, 0.0f)));
}

TEST_F(MeshDecalTest, APooledCopyStartsItsEffectsAfreshForItsNextUser)
{
    NewMaster("pooled");
    m_master->SetWaveSpiralActive(true);
    m_master->SetOuterRimAngle(30.0f);
    m_master->SetSpiralAngleSpeed(10.0f);
    MESHDECALRESOURCE* decal = Active("pooled");
    StepFrame(1.0f);
    // The angle starts at the rim angle and moves by 10 a second: 30 - 10 = 20.
    EXPECT_FLOAT_EQ(decal->GetSpiralAngle(), 20.0f);
    decal->Release();
    // The copy has gone back to the pool, so the fixture's list must not keep its pointer.
    m_copies.clear();
    // Changed while the copy is in the pool, so a kept 20 or an old start of 30 can be told from a
    // fresh start. No step follows, so the value has to be set as the copy is handed out.
    m_master->SetOuterRimAngle(-10.0f);
    MESHDECALRESOURCE* again = NewMeshDecal("pooled");
    // If another copy came back, its fresh values would prove nothing about reuse.
    ASSERT_EQ(again, decal) << "the pool hands the same copy out";
    EXPECT_FLOAT_EQ(again->GetSpiralAngle(), -10.0f) << "from the master's rim angle of now";
}
} // namespace
