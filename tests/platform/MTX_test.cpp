// The matrix calls against their formulas and against each other (inverse times matrix is the identity).
#include <gtest/gtest.h>

#include <cmath>

#include "mtx/MTX.h"

namespace
{
// Feeds the matrix and vector calls small inputs whose results can be worked out by hand and
// compares the two. One helper compares two 3 by 4 matrices element by element, and the other
// builds an invertible matrix for the inverse test. Points are column vectors, so a row times (x,
// y, z, 1) gives one output coordinate. The tests share no state and can run in any order.
void ExpectNear(const Mtx a, const Mtx b, float tolerance = 1e-5f)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(a[row][column], b[row][column], tolerance) << row << "," << column;
}

// A rotation about an oblique axis with a non-uniform scale and a translation.
void Sample(Mtx m)
{
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    // A turn about z by 0.7 followed by one about x with cosine 0.6 and sine -0.8. As 0.36 + 0.64
    // = 1, the rows stay unit length and the 3 by 3 part is a true rotation.
    const Mtx rotation = {{c, -s, 0, 3}, {s * 0.6f, c * 0.6f, 0.8f, -2}, {-s * 0.8f, -c * 0.8f, 0.6f, 5}};
    const Mtx scale = {{2, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 3, 0}};
    // The scale is on the right, so it acts first and leaves the translation (3, -2, 5) as it is.
    // The determinant is 2 * 0.5 * 3 = 3, so the result can be inverted.
    PSMTXConcat(rotation, scale, m);
}
} // namespace

TEST(MTX, OrthoMapsTheBoxToClipSpaceWithDepthMinusOneToZero)
{
    Mtx44 m;
    // The bounds go in as top, bottom, left, right, near, far. Near and far are distances, so the
    // planes lie at z = -1 and z = -9.
    C_MTXOrtho(m, 10.0f, -6.0f, -4.0f, 12.0f, 1.0f, 9.0f);
    auto apply = [&](float x, float y, float z, int row) { return m[row][0] * x + m[row][1] * y + m[row][2] * z + m[row][3]; };
    // The box is 16 wide with its centre at 4, so x maps to x / 8 - 0.5: -4 gives -1 and 12 gives
    // 1.
    EXPECT_FLOAT_EQ(apply(-4, 0, 0, 0), -1.0f);
    EXPECT_FLOAT_EQ(apply(12, 0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(apply(0, 10, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(apply(0, -6, 0, 1), -1.0f);
    // Depth is -z / 8 - 9 / 8: z = -1 gives -1 and z = -9 gives 0.
    EXPECT_FLOAT_EQ(apply(0, 0, -1, 2), -1.0f) << "near plane";
    EXPECT_FLOAT_EQ(apply(0, 0, -9, 2), 0.0f) << "far plane";
    EXPECT_FLOAT_EQ(m[3][3], 1.0f);
    EXPECT_FLOAT_EQ(m[3][0] + m[3][1] + m[3][2], 0.0f);
}

TEST(MTX, LightOrthoMapsTheBoxToTextureSpace)
{
    Mtx m;
    // The last four values are scale and offset for each axis: 0.5 and 0.5 turn the range -1 to 1
    // into 0 to 1. Here x becomes x / 40 + 0.5.
    C_MTXLightOrtho(m, 10.0f, -10.0f, -20.0f, 20.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    // Left/bottom corner to (0, 0), right/top to (1, 1); q = 1.
    EXPECT_FLOAT_EQ(m[0][0] * -20.0f + m[0][3], 0.0f);
    EXPECT_FLOAT_EQ(m[0][0] * 20.0f + m[0][3], 1.0f);
    EXPECT_FLOAT_EQ(m[1][1] * -10.0f + m[1][3], 0.0f);
    EXPECT_FLOAT_EQ(m[1][1] * 10.0f + m[1][3], 1.0f);
    EXPECT_FLOAT_EQ(m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(m[2][0] + m[2][1] + m[2][2], 0.0f);
}

TEST(MTX, ConcatAppliesTheRightMatrixFirst)
{
    const Mtx translate = {{1, 0, 0, 5}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const Mtx scale = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}};
    Mtx ab;
    PSMTXConcat(translate, scale, ab);
    const Vec one = {1, 1, 1};
    Vec out;
    PSMTXMultVec(ab, &one, &out);
    EXPECT_FLOAT_EQ(out.x, 7.0f); // scaled to 2, then moved by 5
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    PSMTXMultVecSR(ab, &one, &out);
    EXPECT_FLOAT_EQ(out.x, 2.0f) << "no translation";
    Mtx inPlace; // the product may be written over an operand
    PSMTXCopy(translate, inPlace);
    // The left operand is also the destination, so the product must not read elements it has
    // already overwritten.
    PSMTXConcat(inPlace, scale, inPlace);
    ExpectNear(inPlace, ab);
}

TEST(MTX, InverseAndInverseTransposeUndoTheMatrix)
{
    Mtx m, inverse, product, identity;
    Sample(m);
    PSMTXIdentity(identity);
    ASSERT_EQ(PSMTXInverse(m, inverse), 1u);
    PSMTXConcat(m, inverse, product);
    ExpectNear(product, identity);

    // The inverse transpose keeps normals perpendicular to transformed tangents.
    Mtx normal;
    ASSERT_EQ(PSMTXInvXpose(m, normal), 1u);
    // The dot product is 1 * 1 + 2 * 0 - 1 * 1 = 0.
    const Vec tangent = {1, 2, -1}, n = {1, 0, 1}; // perpendicular
    Vec tangentOut, normalOut;
    PSMTXMultVecSR(m, &tangent, &tangentOut);
    // Directions take only the 3 by 3 part. The scale is non-uniform, so sending the normal
    // through m itself would not keep the right angle.
    PSMTXMultVecSR(normal, &n, &normalOut);
    EXPECT_NEAR(PSVECDotProduct(&tangentOut, &normalOut), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(normal[0][3] + normal[1][3] + normal[2][3], 0.0f);

    // The second row is twice the first, so the determinant is 0 and there is no inverse.
    const Mtx singular = {{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}};
    Mtx untouched = {{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
    EXPECT_EQ(PSMTXInverse(singular, untouched), 0u);
    EXPECT_EQ(PSMTXInvXpose(singular, untouched), 0u);
    // A refused inversion leaves the destination alone, so the filler value is still there.
    EXPECT_FLOAT_EQ(untouched[1][1], 9.0f);
}

TEST(MTX, LookAtPutsTheEyeAtTheOriginLookingDownMinusZ)
{
    // Eye and target differ only in z, by 10, so the view axes line up with the world axes and the
    // distances below carry over unchanged.
    const Vec eye = {3, 4, 5}, up = {0, 1, 0}, target = {3, 4, -5};
    Mtx view;
    C_MTXLookAt(view, &eye, &up, &target);
    Vec out;
    PSMTXMultVec(view, &eye, &out);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    EXPECT_NEAR(out.z, 0.0f, 1e-5f);
    PSMTXMultVec(view, &target, &out);
    EXPECT_NEAR(out.z, -10.0f, 1e-5f);
    const Vec above = {3, 6, 5};
    PSMTXMultVec(view, &above, &out);
    EXPECT_NEAR(out.y, 2.0f, 1e-5f);
    const Vec right = {4, 4, 5};
    PSMTXMultVec(view, &right, &out);
    EXPECT_NEAR(out.x, 1.0f, 1e-5f);
}

TEST(MTX, Transpose44AndVectorHelpers)
{
    Mtx44 m, t;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m[row][column] = static_cast<float>(row * 4 + column);
    PSMTX44Transpose(m, t);
    EXPECT_FLOAT_EQ(t[1][3], m[3][1]);
    // Source and destination are the same matrix: m[2][0] was 8 and must now hold the old m[0][2],
    // which is 2.
    PSMTX44Transpose(m, m);
    EXPECT_FLOAT_EQ(m[2][0], 2.0f);

    const Vec a = {3, 0, 4}, b = {0, 1, 0};
    Vec out;
    PSVECNormalize(&a, &out);
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_FLOAT_EQ(PSVECMag(&a), 5.0f);
    PSVECCrossProduct(&a, &b, &out);
    EXPECT_FLOAT_EQ(out.x, -4.0f);
    EXPECT_FLOAT_EQ(out.z, 3.0f);
    const Vec zero = {0, 0, 0};
    // A zero vector has no length to divide by; the result is zero and not NaN.
    PSVECNormalize(&zero, &out);
    EXPECT_FLOAT_EQ(out.x + out.y + out.z, 0.0f);
    // The sum (3, 1, 4) doubles to (6, 2, 8), and taking b away leaves (6, 1, 8). The last two
    // calls write over their own input.
    PSVECAdd(&a, &b, &out);
    PSVECScale(&out, &out, 2.0f);
    PSVECSubtract(&out, &b, &out);
    EXPECT_FLOAT_EQ(out.y, 1.0f);
    EXPECT_FLOAT_EQ(out.z, 8.0f);
}
