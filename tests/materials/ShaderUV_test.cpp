// UV shifting and flip-books: the matrices over time, cell rectangles, the layer matrices' clocks, and grids
// or run times of 0.
#include "ShaderFixture.h"

namespace
{
// Checks a 2D texture matrix: the offset is in row 2, as for a row vector (u, v, 1), and the scale
// is on the diagonal. The entries that must be exactly 1 or 0 are compared without tolerance.
void ExpectOffset(const MATRIX4& m, float u, float v, float su, float sv, const char* what)
{
    EXPECT_NEAR(m.m_e[2][0], u, 1e-6f) << what;
    EXPECT_NEAR(m.m_e[2][1], v, 1e-6f) << what;
    EXPECT_NEAR(m.m_e[0][0], su, 1e-6f) << what;
    EXPECT_NEAR(m.m_e[1][1], sv, 1e-6f) << what;
    EXPECT_EQ(m.m_e[2][2], 1.0f) << what;
    EXPECT_EQ(m.m_e[0][1], 0.0f) << what;
}

TEST(ShaderUV, ShiftingRunsAtItsSpeedWithinOneWidthOfTheBase)
{
    const VECTOR2 one(1.0f, 1.0f);
    // fmod(3.0, 2.0) = 1.0, times 0.5: 0.5; at 4 s a whole period has passed.
    ExpectOffset(SHADERMASTER::_GetUVTransform3D(VECTOR2(0, 0), one, VECTOR2(0.5f, 0), 3.0f), 0.5f, 0, 1, 1,
                 "3 s");
    // At speed 0.5 the period is 1 / 0.5 = 2 s, and fmod(4.0, 2.0) = 0 brings the offset back to
    // the base.
    ExpectOffset(SHADERMASTER::_GetUVTransform3D(VECTOR2(0, 0), one, VECTOR2(0.5f, 0), 4.0f), 0, 0, 1, 1,
                 "4 s");
    // A speed of 0 has no period to wrap at, so the base has to come through unchanged at whatever
    // time. The scale goes straight to the diagonal.
    ExpectOffset(SHADERMASTER::_GetUVTransform3D(VECTOR2(0.25f, 0.5f), VECTOR2(2, 3), VECTOR2(0, 0), 7.3f),
                 0.25f, 0.5f, 2, 3, "constant base");
    // A negative speed runs the other way: 1.5 s at -0.5 is -0.75 widths.
    ExpectOffset(SHADERMASTER::_GetUVTransform3D(VECTOR2(0, 0), one, VECTOR2(0, -0.5f), 1.5f), 0, -0.75f, 1,
                 1, "negative");
}

TEST(ShaderUV, FlipBookCellsFollowTheRunTime)
{
    const VECTOR2 one(1.0f, 1.0f);
    struct CASE
    {
        float time;
        float u, v;
    };
    // 4 x 2 cells in 2 s: 0.25 s a cell.
    const CASE cases[] = {{0.0f, 0, 0},    {0.8f, 0.75f, 0},    {0.99f, 0.75f, 0},
                          {1.1f, 0, 0.5f}, {1.9f, 0.75f, 0.5f}, {2.1f, 0, 0}};
    // The cell is time / 0.25, counted along the columns first: 0.8 s is cell 3 (column 3, row 0),
    // 1.1 s is cell 4 (column 0, row 1), and 2.1 s is cell 8, which starts again at 0.
    for (const CASE& c : cases)
        ExpectOffset(SHADERMASTER::_GetUVFlipBook3D(c.time, 2.0f, 4, 2, one), c.u, c.v, 0.25f, 0.5f, "timed");
    // Frame 9 of 4 x 2: column 1, row 2, which wraps to row 0.
    ExpectOffset(SHADERMASTER::_GetUVFlipBook3D(9, 4, 2, one), 0.25f, 0, 0.25f, 0.5f, "frame 9");
    // Frame 6 is column 2 of row 1, so the offset is 2/4 and 1/2. The tiling of 2 changes only the
    // scale, to 2/4 and 2/2, and not the offset.
    ExpectOffset(SHADERMASTER::_GetUVFlipBook2D(6, 4, 2, VECTOR2(2, 2)), 0.5f, 0.5f, 0.5f, 1.0f, "2D");
}

TEST(ShaderUV, AGridOfNoCellsOrARunOfNoTimeShowsTheFirstCellWhole)
{
    const VECTOR2 one(1.0f, 1.0f);
    // With no run time there is no cell length to divide by, so each time must give cell 0.
    for (float time : {0.0f, 0.7f, 5.3f})
        ExpectOffset(SHADERMASTER::_GetUVFlipBook3D(time, 0.0f, 4, 2, one), 0, 0, 0.25f, 0.5f, "no run time");
    // A count of 0 or below is taken as one cell, which makes the scale 1 and not a division by 0.
    ExpectOffset(SHADERMASTER::_GetUVFlipBook3D(1.3f, 2.0f, 0, 0, one), 0, 0, 1, 1, "no cells");
    ExpectOffset(SHADERMASTER::_GetUVFlipBook3D(3, 0, -2, one), 0, 0, 1, 1, "no cells, frame 3");
}

TEST_F(ShaderTest, TextureCoordsNameACellOfABuiltShader)
{
    SHADERMASTER* shader = NewShader("s");
    shader->SetFlipX(0, 4);
    shader->SetFlipY(0, 2);
    // x and y are the left and right edges in u, z and w the edges in v. Before the shader is
    // acquired, frame 5 still gives the whole texture.
    VECTOR4 whole = shader->GetTextureCoords(5);
    EXPECT_EQ(whole.x, 0.0f);
    EXPECT_EQ(whole.y, 1.0f);
    EXPECT_EQ(whole.z, 0.0f);
    EXPECT_EQ(whole.w, 1.0f);
    shader->AcquireRef();
    // Frame 5 of 4 x 2 is column 1, row 1: u from 0.25 to 0.5, v from 0.5 to 1. Frame 13 wraps
    // round the 8 cells to the same one.
    for (int frame : {5, 13})
    {
        VECTOR4 cell = shader->GetTextureCoords(frame);
        EXPECT_FLOAT_EQ(cell.x, 0.25f) << frame;
        EXPECT_FLOAT_EQ(cell.y, 0.5f) << frame;
        EXPECT_FLOAT_EQ(cell.z, 0.5f) << frame;
        EXPECT_FLOAT_EQ(cell.w, 1.0f) << frame;
    }
    shader->SetFlipX(0, 0);
    shader->SetFlipY(0, 0);
    VECTOR4 single = shader->GetTextureCoords(3);
    EXPECT_EQ(single.y, 1.0f) << "a grid of 0 is one cell";
    shader->SetLayersUVEffect(0, SLUV_FLIPBOOK);
    EXPECT_EQ(shader->GetTextureCoords(5).y, 1.0f) << "a shader flip-book draws the whole texture";
    shader->ReleaseRef();

    ClearLog();
    // A bad layer index, too high or negative, gives frame 0.
    EXPECT_EQ(shader->GetFlipBookFrame(2), 0);
    EXPECT_TRUE(Logged("GetFlipBookFrame>> Invalid layer index 2"));
    EXPECT_EQ(shader->GetFlipBookFrame(-1), 0);
}

// The first time passed is game time and the second is real time. They differ on purpose, so a
// layer that read the wrong clock would give another offset.
TEST_F(ShaderTest, LayerMatricesRunFlipBooksOnGameTimeAndShiftsOnRealTime)
{
    SHADERMASTER* shader = NewShader("s");
    shader->SetLayers(2);
    shader->SetLayersUVEffect(0, SLUV_FLIPBOOK);
    shader->SetFlipX(0, 4);
    shader->SetFlipY(0, 2);
    shader->SetFlipTime(0, 2.0f);
    shader->SetShifterSpeed(1, VECTOR2(0.5f, 0.0f));
    // Game time 0.8 s: cell 3; real time 3 s: shift 0.5.
    ExpectOffset(shader->GetCompositeLayerUVMatrix(0, 0.8f, 3.0f), 0.75f, 0, 0.25f, 0.5f, "flip-book");
    ExpectOffset(shader->GetCompositeLayerUVMatrix(1, 0.8f, 3.0f), 0.5f, 0, 1, 1, "shift");
    shader->SetShifterSpeed(1, VECTOR2(0.0f, 0.0f));
    ExpectOffset(shader->GetCompositeLayerUVMatrix(1, 0.8f, 3.0f), 0, 0, 1, 1, "identity");
    // A manual flip-book ignores both clocks and shows the frame set on the shader, which is still
    // 0 here.
    shader->SetLayersUVEffect(0, SLUV_FLIPBOOKMANUAL);
    ExpectOffset(shader->GetCompositeLayerUVMatrix(0, 0.8f, 3.0f), 0, 0, 0.25f, 0.5f, "manual frame 0");
    shader->SetLayersUVEffect(0, SLUV_FLIPBOOK);
    shader->SetFlipTime(0, 0.0f);
    ExpectOffset(shader->GetCompositeLayerUVMatrix(0, 1.3f, 0.0f), 0, 0, 0.25f, 0.5f, "no run time");
}
} // namespace
