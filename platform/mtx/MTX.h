// The matrix helpers of the console's matrix library that the engine calls.
//
// Matrices here follow the library's column-vector convention: m[row][column], a point is a column vector
// multiplied on the right, the translation is in column 3.
#pragma once

typedef float Mtx44[4][4];

// Perspective projection for eye space looking along -z. fovY is the full vertical field of view in degrees.
// Writes all 16 elements: [0][0] = cot(fovY/2)/aspect, [1][1] = cot(fovY/2), [2][2] = -n/(f - n),
// [2][3] = -f*n/(f - n), [3][2] = -1, every other element 0.
void C_MTXPerspective(Mtx44 m, float fovY, float aspect, float n, float f);
