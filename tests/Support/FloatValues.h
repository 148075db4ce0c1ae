// tests/Support/FloatValues.h
// The float values the tests feed where a finite number is expected.
#pragma once
#include <limits>

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();
