#pragma once
// Whole numbers from floating-point values that came from outside, such as a host's parameters
// or request.json: no value may reach an undefined conversion.

#include <cstdint>

namespace zve {

// Truncated toward zero; values beyond the int32 range give its ends, NaN gives 0.
inline int32_t saturatingInt(double v) {
    if (v != v) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

}  // namespace zve
