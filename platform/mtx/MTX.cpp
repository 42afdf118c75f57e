// The console matrix library's helpers, computed on the host.
#include "mtx/MTX.h"

#include <cmath>

// Builds and applies row-major matrices for column vectors, with the translation in the last
// column. The 3 x 4 functions treat the absent fourth row as 0 0 0 1. The projections send a view
// that looks down negative z to a depth of -1 at the near plane and 0 at the far plane. Composing,
// inverting and transposing go through a local result, so the destination may be one of the
// sources. The camera matrix is built from the vector helpers at the end.
void C_MTXPerspective(Mtx44 m, float fovY, float aspect, float n, float f)
{
    // fovY is the full vertical angle in degrees: 90 gives a half angle of 45 degrees and a
    // cotangent of about 1.
    const float halfAngle = fovY * 0.5f * 0.017453292f;
    const float cotangent = 1.0f / std::tan(halfAngle);
    const float inverseRange = 1.0f / (f - n);

    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m[row][column] = 0.0f;

    m[0][0] = cotangent / aspect;
    m[1][1] = cotangent;
    // With n = 1 and f = 3 these terms are -0.5 and -1.5. A point at z = -1 gets depth -1 over w =
    // 1, so -1; one at z = -3 gets 0 over w = 3, so 0.
    m[2][2] = -n * inverseRange;
    m[2][3] = -(f * n) * inverseRange;
    // Makes w equal to -z, so the later divide by w shrinks distant points.
    m[3][2] = -1.0f;
}

void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f)
{
    PSMTX44Identity(m);
    m[0][0] = 2.0f / (r - l);
    m[0][3] = -(r + l) / (r - l);
    m[1][1] = 2.0f / (t - b);
    m[1][3] = -(t + b) / (t - b);
    // The same depth range as the perspective matrix, but linear, since w stays 1: z = -n gives -1
    // and z = -f gives 0.
    m[2][2] = -1.0f / (f - n);
    m[2][3] = -f / (f - n);
}

void C_MTXLightOrtho(Mtx m, float t, float b, float l, float r, float scaleS, float scaleT, float transS,
                     float transT)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            m[row][column] = 0.0f;
    // x = l lands on transS - scaleS and x = r on transS + scaleS, so a scale and offset of 0.5
    // each map the box to 0..1.
    m[0][0] = 2.0f * scaleS / (r - l);
    m[0][3] = -scaleS * (r + l) / (r - l) + transS;
    m[1][1] = 2.0f * scaleT / (t - b);
    m[1][3] = -scaleT * (t + b) / (t - b) + transT;
    // The third output is a constant 1, so dividing by it leaves s and t unchanged.
    m[2][3] = 1.0f;
}

void C_MTXLookAt(Mtx m, const Vec* eye, const Vec* up, const Vec* target)
{
    Vec back, right, upAxis;
    // Points from the target to the eye, so what the camera looks at ends up on negative z.
    PSVECSubtract(eye, target, &back);
    PSVECNormalize(&back, &back);
    // If up is parallel to the view direction, this product is zero and normalizing keeps it zero,
    // leaving the right and up rows empty.
    PSVECCrossProduct(up, &back, &right);
    PSVECNormalize(&right, &right);
    PSVECCrossProduct(&back, &right, &upAxis);
    const Vec* axes[3] = {&right, &upAxis, &back};
    for (int row = 0; row < 3; ++row)
    {
        m[row][0] = axes[row]->x;
        m[row][1] = axes[row]->y;
        m[row][2] = axes[row]->z;
        // Moves the eye to the origin: each axis subtracts the eye's own distance along it.
        m[row][3] = -PSVECDotProduct(axes[row], eye);
    }
}

void PSMTXIdentity(Mtx m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            m[row][column] = row == column ? 1.0f : 0.0f;
}

void PSMTXCopy(const Mtx src, Mtx dst)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            dst[row][column] = src[row][column];
}

void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab)
{
    Mtx result;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            float sum = a[row][0] * b[0][column] + a[row][1] * b[1][column] + a[row][2] * b[2][column];
            // Only the translation column meets the 1 of b's implied fourth row. The product
            // applies b first, then a.
            if (column == 3)
                sum += a[row][3];
            result[row][column] = sum;
        }
    }
    PSMTXCopy(result, ab);
}

namespace
{
// Inverse of the 3 x 3 part as its adjugate over the determinant; false when singular.
bool Invert3x3(const Mtx src, float inverse[3][3])
{
    const float det = src[0][0] * (src[1][1] * src[2][2] - src[1][2] * src[2][1]) -
                      src[0][1] * (src[1][0] * src[2][2] - src[1][2] * src[2][0]) +
                      src[0][2] * (src[1][0] * src[2][1] - src[1][1] * src[2][0]);
    if (det == 0.0f)
        return false;
    const float invDet = 1.0f / det;
    inverse[0][0] = (src[1][1] * src[2][2] - src[1][2] * src[2][1]) * invDet;
    inverse[0][1] = (src[0][2] * src[2][1] - src[0][1] * src[2][2]) * invDet;
    inverse[0][2] = (src[0][1] * src[1][2] - src[0][2] * src[1][1]) * invDet;
    inverse[1][0] = (src[1][2] * src[2][0] - src[1][0] * src[2][2]) * invDet;
    inverse[1][1] = (src[0][0] * src[2][2] - src[0][2] * src[2][0]) * invDet;
    inverse[1][2] = (src[0][2] * src[1][0] - src[0][0] * src[1][2]) * invDet;
    inverse[2][0] = (src[1][0] * src[2][1] - src[1][1] * src[2][0]) * invDet;
    inverse[2][1] = (src[0][1] * src[2][0] - src[0][0] * src[2][1]) * invDet;
    inverse[2][2] = (src[0][0] * src[1][1] - src[0][1] * src[1][0]) * invDet;
    return true;
}
} // namespace

uint32_t PSMTXInverse(const Mtx src, Mtx dst)
{
    float inverse[3][3];
    // A singular matrix returns 0 and leaves dst untouched.
    if (!Invert3x3(src, inverse))
        return 0;
    Mtx result;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            result[row][column] = inverse[row][column];
        // Undoes the translation after the inverse 3 x 3: a scale of 2 with an offset of 6 inverts
        // to 0.5 and -3, so 1 goes to 8 and back to 1.
        result[row][3] = -(inverse[row][0] * src[0][3] + inverse[row][1] * src[1][3] + inverse[row][2] * src[2][3]);
    }
    PSMTXCopy(result, dst);
    return 1;
}

// Gives the matrix for normals, which keeps them perpendicular to their surfaces under uneven
// scaling. The translation is dropped, and a singular source returns 0 with xpose unwritten.
uint32_t PSMTXInvXpose(const Mtx src, Mtx xpose)
{
    float inverse[3][3];
    if (!Invert3x3(src, inverse))
        return 0;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            xpose[row][column] = inverse[column][row];
        xpose[row][3] = 0.0f;
    }
    return 1;
}

void PSMTX44Identity(Mtx44 m)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m[row][column] = row == column ? 1.0f : 0.0f;
}

void PSMTX44Transpose(const Mtx44 src, Mtx44 dst)
{
    Mtx44 result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result[column][row] = src[row][column];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            dst[row][column] = result[row][column];
}

void PSMTXMultVec(const Mtx m, const Vec* src, Vec* dst)
{
    // The copy lets src and dst be the same vector; otherwise y and z would be computed from an
    // overwritten x.
    const Vec in = *src;
    dst->x = m[0][0] * in.x + m[0][1] * in.y + m[0][2] * in.z + m[0][3];
    dst->y = m[1][0] * in.x + m[1][1] * in.y + m[1][2] * in.z + m[1][3];
    dst->z = m[2][0] * in.x + m[2][1] * in.y + m[2][2] * in.z + m[2][3];
}

// Ignores the translation column, as suits directions rather than positions.
void PSMTXMultVecSR(const Mtx m, const Vec* src, Vec* dst)
{
    const Vec in = *src;
    dst->x = m[0][0] * in.x + m[0][1] * in.y + m[0][2] * in.z;
    dst->y = m[1][0] * in.x + m[1][1] * in.y + m[1][2] * in.z;
    dst->z = m[2][0] * in.x + m[2][1] * in.y + m[2][2] * in.z;
}

void PSVECAdd(const Vec* a, const Vec* b, Vec* ab)
{
    *ab = {a->x + b->x, a->y + b->y, a->z + b->z};
}

void PSVECSubtract(const Vec* a, const Vec* b, Vec* a_b)
{
    *a_b = {a->x - b->x, a->y - b->y, a->z - b->z};
}

void PSVECScale(const Vec* src, Vec* dst, float scale)
{
    *dst = {src->x * scale, src->y * scale, src->z * scale};
}

float PSVECMag(const Vec* v)
{
    return std::sqrt(PSVECDotProduct(v, v));
}

void PSVECNormalize(const Vec* src, Vec* unit)
{
    const float magnitude = PSVECMag(src);
    // A zero vector stays zero instead of being divided by zero.
    if (magnitude == 0.0f)
    {
        *unit = {0.0f, 0.0f, 0.0f};
        return;
    }
    PSVECScale(src, unit, 1.0f / magnitude);
}

float PSVECDotProduct(const Vec* a, const Vec* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

void PSVECCrossProduct(const Vec* a, const Vec* b, Vec* axb)
{
    *axb = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}
