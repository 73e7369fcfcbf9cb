/*
 * blend maps a base channel a and a layer channel b to one mode's result. tonalMask builds a 0..1
 * weight from the luma with edge, a smoothstep. The weight fades out below the shadow threshold
 * and above the highlight threshold, and a threshold of 0 switches its side off.
 */
#pragma once
// Blend and tonal-weight arithmetic shared by the public functions and the row compositor,
// so the hot loop carries exactly the same operations without a call per channel.

#include <algorithm>
#include <cmath>

#include "zve/texture.h"

namespace zve::detail {

inline float blend(Blend mode, float a, float b) {
    // Only the contrast, dodge and burn modes read the clamped base; the others use a as it is,
    // even outside 0..1.
    const float x = std::clamp(a, 0.0f, 1.0f);
    switch (mode) {
    case Blend::Normal: return b;
    case Blend::Multiply: return a * b;
    case Blend::Screen: return (a + b) - a * b;
    case Blend::Overlay: return x <= 0.5f ? 2.0f * x * b : 1.0f - 2.0f * (1.0f - x) * (1.0f - b);
    case Blend::SoftLight: {
        if (b <= 0.5f) return x - (1.0f - 2.0f * b) * x * (1.0f - x);
        const float d = x <= 0.25f ? ((16.0f * x - 12.0f) * x + 4.0f) * x : std::sqrt(x);
        return x + (2.0f * b - 1.0f) * (d - x);
    }
    case Blend::HardLight: return b <= 0.5f ? 2.0f * x * b : 1.0f - 2.0f * (1.0f - x) * (1.0f - b);
    case Blend::Add: return a + b;
    case Blend::Subtract: return std::max(a - b, 0.0f);
    case Blend::Difference: return std::fabs(a - b);
    case Blend::Darken: return std::min(a, b);
    case Blend::Lighten: return std::max(a, b);
    case Blend::ColorDodge:
        if (x <= 0.0f) return 0.0f;
        if (b >= 1.0f) return 1.0f;
        return std::min(1.0f, x / (1.0f - b));
    case Blend::ColorBurn:
        if (x >= 1.0f) return 1.0f;
        if (b <= 0.0f) return 0.0f;
        return 1.0f - std::min(1.0f, (1.0f - x) / b);
    }
    // Reached only for a value outside the enum; the base comes back unchanged.
    return a;
}

// Softness 0 makes the band a hard step at the threshold.
inline float edge(float e0, float e1, float x) {
    // Example: threshold 0.3 with softness 0 gives e0 = e1 = 0.3, so luma 0.3 gives 1 and 0.29
    // gives 0.
    if (e1 <= e0) return x >= e1 ? 1.0f : 0.0f;
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

inline float tonalMask(float luma, float shadows, float highlights, float softness) {
    const float l = std::clamp(luma, 0.0f, 1.0f);
    const float k = 0.5f * std::clamp(softness, 0.0f, 1.0f);
    float m = 1.0f;
    // Example: shadows 0.3 and softness 0.2 give k = 0.1, so the weight rises from 0 at luma 0.2
    // to 1 at 0.3. Highlights 0.2 then fades it from 1 at luma 0.8 to 0 at 0.9.
    if (shadows > 0.0f) m = edge(shadows - k, shadows, l);
    if (highlights > 0.0f) {
        const float u = 1.0f - highlights;
        m = m * (1.0f - edge(u, u + k, l));
    }
    return m;
}

inline float luma(float r, float g, float b) { return (0.2126f * r + 0.7152f * g) + 0.0722f * b; }

}  // namespace zve::detail
