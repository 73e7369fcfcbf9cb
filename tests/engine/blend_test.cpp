/*
 * Checks the per-channel blend formulas against a table of hand-worked values, including bases
 * outside 0..1 and enum values 13 and -1 outside the named modes, which return the base untouched.
 * Checks the mode names, with "?" for those same values. Checks the tonal mask's shadow and
 * highlight bands, their softness and their clamping.
 */
#include <gtest/gtest.h>

#include "zve/blend.h"

namespace {

using zve::Blend;

// blendChannel(mode, a, b) must land within 1e-6 of expected; every Normal row returns b, so b is
// the layer's value and a is the base's.
struct BlendCase {
    Blend mode;
    float a, b, expected;
};

// Bases outside 0..1 show which modes clamp the base and which do not.
const BlendCase kBlendCases[] = {
    {Blend::Normal, 0.3f, 0.7f, 0.7f},
    {Blend::Normal, 1.8f, 0.2f, 0.2f},
    {Blend::Multiply, 0.5f, 0.5f, 0.25f},
    {Blend::Multiply, 1.5f, 0.5f, 0.75f},
    {Blend::Multiply, -0.5f, 0.5f, -0.25f},
    {Blend::Screen, 0.5f, 0.5f, 0.75f},
    {Blend::Screen, 2.0f, 0.5f, 1.5f},
    {Blend::Overlay, 0.25f, 0.6f, 0.3f},
    {Blend::Overlay, 0.75f, 0.6f, 0.8f},
    {Blend::Overlay, 0.5f, 0.6f, 0.6f},
    {Blend::Overlay, 1.5f, 0.3f, 1.0f},
    {Blend::Overlay, -1.0f, 0.8f, 0.0f},
    {Blend::SoftLight, 0.3f, 0.5f, 0.3f},
    {Blend::SoftLight, 0.5f, 0.25f, 0.375f},
    {Blend::SoftLight, 0.25f, 0.75f, 0.375f},  // cubic branch: D = 0.5
    {Blend::SoftLight, 0.36f, 0.75f, 0.48f},   // square root branch: D = 0.6
    {Blend::SoftLight, 1.5f, 0.75f, 1.0f},
    {Blend::HardLight, 0.75f, 0.25f, 0.375f},
    {Blend::HardLight, 0.25f, 0.75f, 0.625f},
    {Blend::HardLight, 1.5f, 0.25f, 0.5f},
    {Blend::Add, 0.7f, 0.6f, 1.3f},
    {Blend::Add, -0.5f, 0.2f, -0.3f},
    {Blend::Subtract, 0.2f, 0.5f, 0.0f},
    {Blend::Subtract, 1.5f, 0.5f, 1.0f},
    {Blend::Difference, 0.2f, 0.5f, 0.3f},
    {Blend::Difference, -0.5f, 0.5f, 1.0f},
    {Blend::Darken, 1.5f, 0.4f, 0.4f},
    {Blend::Darken, -0.2f, 0.4f, -0.2f},
    {Blend::Lighten, 1.5f, 0.4f, 1.5f},
    {Blend::Lighten, 0.1f, 0.4f, 0.4f},
    {Blend::ColorDodge, 0.5f, 1.0f, 1.0f},
    {Blend::ColorDodge, 0.0f, 0.9f, 0.0f},
    {Blend::ColorDodge, -0.3f, 1.0f, 0.0f},
    {Blend::ColorDodge, 0.25f, 0.5f, 0.5f},
    {Blend::ColorDodge, 0.8f, 0.5f, 1.0f},
    {Blend::ColorDodge, 2.0f, 0.0f, 1.0f},
    {Blend::ColorBurn, 1.0f, 0.0f, 1.0f},
    {Blend::ColorBurn, 1.4f, 0.2f, 1.0f},
    {Blend::ColorBurn, 0.5f, 0.0f, 0.0f},
    {Blend::ColorBurn, 0.75f, 0.5f, 0.5f},
    {Blend::ColorBurn, 0.2f, 0.5f, 0.0f},
    {Blend::ColorBurn, -0.5f, 0.9f, 0.0f},
    {static_cast<Blend>(13), 0.4f, 0.9f, 0.4f},
    {static_cast<Blend>(-1), 1.7f, 0.9f, 1.7f},
};

// The trace names each failing row by mode name and number; the 13 and -1 rows both show the name
// "?", so the number tells them apart.
TEST(BlendChannel, MatchesHandComputedTable) {
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(testing::Message() << zve::blendName(c.mode) << " (" << static_cast<int>(c.mode)
                                        << ") a=" << c.a << " b=" << c.b);
        // Unclamped rows follow the usual formulas directly, e.g. Screen with a = 2, b = 0.5 gives
        // 1 − (1 − 2)(1 − 0.5) = 1.5.
        EXPECT_NEAR(zve::blendChannel(c.mode, c.a, c.b), c.expected, 1e-6f);
    }
}

// EXPECT_EQ rather than a tolerance: at b = 0.5 soft light must hand back the base bit for bit,
// while a = 1.3 must come back as 1.0. The values 0.1 and 0.26 lie on either side of 0.25, where
// the table's cubic and square-root branches meet.
TEST(BlendChannel, SoftLightAtHalfReturnsClampedBaseExactly) {
    for (const float a : {0.0f, 0.1f, 0.26f, 0.7f, 1.0f, 1.3f}) {
        EXPECT_EQ(zve::blendChannel(Blend::SoftLight, a, 0.5f), std::min(a, 1.0f)) << a;
    }
}

// Every name from 0 to 12, then the same two out-of-range values that the blend table feeds in.
TEST(BlendName, NamesAndOutOfRange) {
    const std::pair<int, const char*> cases[] = {
        {0, "Normal"},      {1, "Multiply"},    {2, "Screen"},      {3, "Overlay"},  {4, "Soft Light"},
        {5, "Hard Light"},  {6, "Add"},         {7, "Subtract"},    {8, "Difference"}, {9, "Darken"},
        {10, "Lighten"},    {11, "Color Dodge"}, {12, "Color Burn"}, {13, "?"},       {-1, "?"},
    };
    for (const auto& [value, name] : cases) EXPECT_STREQ(zve::blendName(static_cast<Blend>(value)), name) << value;
}

struct MaskCase {
    float luma, shadows, highlights, softness, expected;
};

// Soft rows follow a smoothstep across a band 0.5 wide. Luma 0 in the shadow band −0.2..0.3 sits
// at t = 0.2 / 0.5 = 0.4, and 3t² − 2t³ = 0.48 − 0.128 = 0.352. Luma 0.05 is the band's midpoint,
// giving 0.5.
const MaskCase kMaskCases[] = {
    {0.0f, 0.0f, 0.0f, 0.2f, 1.0f},
    {0.5f, 0.0f, 0.0f, 0.2f, 1.0f},
    {1.0f, 0.0f, 0.0f, 0.2f, 1.0f},
    // Hard edges: the thresholds themselves get the full layer.
    {0.3f, 0.3f, 0.0f, 0.0f, 1.0f},
    {0.2999f, 0.3f, 0.0f, 0.0f, 0.0f},
    {0.8f, 0.0f, 0.2f, 0.0f, 0.0f},
    {0.7999f, 0.0f, 0.2f, 0.0f, 1.0f},
    // Full softness: the shadow band runs from -0.2 to 0.3.
    {0.0f, 0.3f, 0.0f, 1.0f, 0.352f},
    {0.3f, 0.3f, 0.0f, 1.0f, 1.0f},
    {0.05f, 0.3f, 0.0f, 1.0f, 0.5f},
    // Highlight band from 0.7 to 1.2.
    {0.95f, 0.0f, 0.3f, 1.0f, 0.5f},
    {0.7f, 0.0f, 0.3f, 1.0f, 1.0f},
    // Softness clamps: above 1 acts as 1, below 0 as 0.
    {0.0f, 0.3f, 0.0f, 5.0f, 0.352f},
    {0.2999f, 0.3f, 0.0f, -1.0f, 0.0f},
    // Luma clamps.
    {1.7f, 0.0f, 0.2f, 0.0f, 0.0f},
    {1.7f, 0.3f, 0.0f, 0.0f, 1.0f},
    {-0.5f, 0.0f, 0.2f, 0.0f, 1.0f},
    // Both bands multiply.
    {0.5f, 0.3f, 0.3f, 0.0f, 1.0f},
    {0.05f, 0.3f, 0.3f, 1.0f, 0.5f},
};

// In the last row the highlight band starts at 0.7, so it passes luma 0.05 at 1, and the product
// is just the shadow band's 0.5.
TEST(TonalMask, BandsAndClamps) {
    for (const MaskCase& c : kMaskCases) {
        EXPECT_NEAR(zve::tonalMask(c.luma, c.shadows, c.highlights, c.softness), c.expected, 1e-6f)
            << "luma=" << c.luma << " shadows=" << c.shadows << " highlights=" << c.highlights
            << " softness=" << c.softness;
    }
}

}  // namespace
