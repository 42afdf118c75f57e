// The matrix helpers of the console's matrix library that the engine calls.
//
// Matrices here follow the library's column-vector convention: m[row][column], a point is a column vector
// multiplied on the right, the translation is in column 3. A Mtx is the 3 x 4 affine form (an implied fourth
// row 0 0 0 1); a Mtx44 is the full 4 x 4 form of projections.
#pragma once

#include <cstdint>

typedef float Mtx[3][4];
typedef float Mtx44[4][4];
typedef float (*MtxPtr)[4];

struct Vec
{
    float x, y, z;
};

// Perspective projection for eye space looking along -z. fovY is the full vertical field of view in degrees.
// Writes all 16 elements: [0][0] = cot(fovY/2)/aspect, [1][1] = cot(fovY/2), [2][2] = -n/(f - n),
// [2][3] = -f*n/(f - n), [3][2] = -1, every other element 0.
void C_MTXPerspective(Mtx44 m, float fovY, float aspect, float n, float f);

// Orthographic projection in the graphics processor's form (clip depth -1 at the near plane, 0 at the far
// one): [0][0] = 2/(r - l), [0][3] = -(r + l)/(r - l), [1][1] = 2/(t - b), [1][3] = -(t + b)/(t - b),
// [2][2] = -1/(f - n), [2][3] = -f/(f - n), [3][3] = 1, every other element 0.
void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f);

// Orthographic texture projection that maps the box to texture space,
// exactly [0][0] = 2*scaleS/(r - l), [0][3] = -scaleS*(r + l)/(r - l) + transS, [1][1] = 2*scaleT/(t - b),
// [1][3] = -scaleT*(t + b)/(t - b) + transT, [2][3] = 1, every other element 0.
void C_MTXLightOrtho(Mtx m, float t, float b, float l, float r, float scaleS, float scaleT, float transS,
                     float transT);

// View matrix of a camera at `eye` looking at `target` with `up` pointing upwards: rows are the camera's
// right (up x back), up (back x right) and back (normalised eye - target) axes, translation -axis . eye.
void C_MTXLookAt(Mtx m, const Vec* eye, const Vec* up, const Vec* target);

void PSMTXIdentity(Mtx m);
void PSMTXCopy(const Mtx src, Mtx dst);
// ab = a x b (b applied first). ab may be a or b.
void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab);
// Inverse of the affine matrix; 0 (and dst untouched) when it is singular, else 1.
uint32_t PSMTXInverse(const Mtx src, Mtx dst);
// Inverse transpose of the 3 x 3 part (translation column 0), for transforming normals; 0 (dst untouched)
// when singular, else 1.
uint32_t PSMTXInvXpose(const Mtx src, Mtx xpose);
void PSMTX44Identity(Mtx44 m);
// dst = transpose of src; dst may be src.
void PSMTX44Transpose(const Mtx44 src, Mtx44 dst);
// dst = m x src (point: with translation); SR: rotation and scale only.
void PSMTXMultVec(const Mtx m, const Vec* src, Vec* dst);
void PSMTXMultVecSR(const Mtx m, const Vec* src, Vec* dst);

void PSVECAdd(const Vec* a, const Vec* b, Vec* ab);
void PSVECSubtract(const Vec* a, const Vec* b, Vec* a_b);
void PSVECScale(const Vec* src, Vec* dst, float scale);
// A zero vector stays zero.
void PSVECNormalize(const Vec* src, Vec* unit);
float PSVECMag(const Vec* v);
float PSVECDotProduct(const Vec* a, const Vec* b);
void PSVECCrossProduct(const Vec* a, const Vec* b, Vec* axb);
