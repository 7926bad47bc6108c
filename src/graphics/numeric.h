#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// Float to integer conversions that cannot go undefined: a non-number gives 0 and values beyond
// the 32-bit range stop at its ends (sizes come from options the user may type freely).
inline std::int32_t saturate_to_i32(double v) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// Toward zero.
inline std::int32_t truncate_to_i32(float v) { return saturate_to_i32(std::trunc(v)); }

// To the nearest integer, halves away from zero.
inline std::int32_t round_to_i32(float v) { return saturate_to_i32(std::round(v)); }
