// Comparisons and fixtures shared by the math tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "foundation/Quaternion.h"
#include "foundation/matrix.h"
#include "foundation/vector.h"

// Each axis is compared alone, so the tolerance bounds a box and not a distance. The bound is
// inclusive: a tolerance of 0 asks for equal values. A NaN makes its comparison false and ends in
// the failure below.
inline ::testing::AssertionResult VectorNear(const VECTOR3& actual, const VECTOR3& expected, float tolerance)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within " << tolerance
           << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

inline ::testing::AssertionResult MatrixNear(const MATRIX4& actual, const MATRIX4& expected, float tolerance)
{
    // The test is written as not "<=" so that a NaN element counts as a mismatch. The search stops
    // at the first bad element, row by row, and the message names that one alone.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(actual.m_e[r][c] - expected.m_e[r][c]) <= tolerance))
                return ::testing::AssertionFailure()
                       << "element [" << r << "][" << c << "] is " << actual.m_e[r][c] << ", expected "
                       << expected.m_e[r][c];
    return ::testing::AssertionSuccess();
}

// The same rotation: q and -q are one orientation.
inline ::testing::AssertionResult SameRotation(const QUATERNION& a, const QUATERNION& b, float tolerance)
{
    return MatrixNear(a.GetTransformationMatrix(), b.GetTransformationMatrix(), tolerance);
}

inline bool BitEqual(const QUATERNION& a, const QUATERNION& b)
{
    // Compares the stored bytes, so it is stricter than ==: 0.0f and -0.0f differ here, and so do
    // q and -q.
    return std::memcmp(&a, &b, sizeof(QUATERNION)) == 0;
}

inline MATRIX4 RotationYXZ(float yaw, float pitch, float roll)
{
    MATRIX4 y, x, z;
    y.SetRotation(yaw, VECTOR3::UP);
    x.SetRotation(pitch, VECTOR3::RI);
    z.SetRotation(roll, VECTOR3::FW);
    // Matrix products do not commute; this order is the convention that the yaw, pitch, roll
    // constructor of QUATERNION is checked against.
    return y * x * z;
}

// A deterministic source of test values.
struct MathRandom
{
    // The seed is fixed, so a new MathRandom starts the same sequence again and a failing
    // iteration can be repeated.
    std::mt19937 engine{20240611u};

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(engine); }
    VECTOR3 Vector(float low, float high)
    {
        return VECTOR3(Uniform(low, high), Uniform(low, high), Uniform(low, high));
    }
    // Pitch stays clear of 90 degrees, where yaw and roll turn about the same axis and can no
    // longer be told apart.
    QUATERNION Orientation() { return QUATERNION(Uniform(-179, 179), Uniform(-85, 85), Uniform(-179, 179)); }
};
