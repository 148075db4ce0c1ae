// Comparison helpers for the math tests.
#pragma once
#include <gtest/gtest.h>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The tolerance applies to each component, not to the length of the difference, and is inclusive,
// so a tolerance of 0 asks for equal values. A NaN component fails the comparison and therefore
// the check.
inline ::testing::AssertionResult VectorsNear(const Vector3f& actual, const Vector3f& expected,
                                              float tolerance)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within " << tolerance
           << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Compares component by component, so q and -q count as different here. The negated <= makes NaN a
// failure, which a plain > test would let through.
inline ::testing::AssertionResult QuaternionsNear(const Quaternionf& actual, const Quaternionf& expected,
                                                  float tolerance)
{
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                   << ") is not within " << tolerance << " of (" << expected.x << ", " << expected.y << ", "
                   << expected.z << ", " << expected.w << ")";
    return ::testing::AssertionSuccess();
}

// The same rotation: q and -q are equal as rotations.
inline ::testing::AssertionResult SameRotation(const Quaternionf& actual, const Quaternionf& expected,
                                               float tolerance)
{
    if (QuaternionsNear(actual, expected, tolerance) || QuaternionsNear(actual, -expected, tolerance))
        return ::testing::AssertionSuccess();
    // Reached only when both signs failed, so this repeats the first comparison just to return its
    // message, which describes the difference from expected and not from -expected.
    return QuaternionsNear(actual, expected, tolerance);
}

// Stops at the first mismatch and reports its storage index. Matrices are stored by column, so
// element 12 is row 0, column 3.
inline ::testing::AssertionResult MatricesNear(const Matrix4x4f& actual, const Matrix4x4f& expected,
                                               float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "element " << i << " is " << actual[i] << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}

// The same check over nine elements; here index 3 is row 0, column 1.
inline ::testing::AssertionResult MatricesNear(const Matrix3x3f& actual, const Matrix3x3f& expected,
                                               float tolerance)
{
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "element " << i << " is " << actual[i] << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}
