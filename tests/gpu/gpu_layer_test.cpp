/*
 * Tests zvg::toGpu, which turns a zve::PreparedLayer into a zvg::GpuLayer, and zvg::toRgba8, which
 * packs RGB bytes into 32-bit texels. Positions must become rounded, clamped 64-bit fixed-point
 * steps, every float and the lookup table must arrive unchanged in the matching field, and useLut
 * must follow gamma.
 */
#include "zvg/gpu_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A w by h RGB texture whose bytes follow i * 37 + 11, wrapped to 8 bits.
zve::Texture texture(int32_t w, int32_t h) {
    zve::Texture t;
    t.width = w;
    t.height = h;
    t.pixels.resize(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < t.pixels.size(); ++i) t.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    return t;
}

struct Q32Case {
    const char* name;
    double slope;
    double offset;
    int64_t slopeQ;
    int64_t offsetQ;
};

// Slopes scale by 2^31 and offsets by 2^32, rounding half away from zero: "fraction" gives -0.3 ×
// 2^31 = -644245094.4 → -644245094, and "rounds up" gives 0.1 × 2^32 = 429496729.6 → 429496730.
TEST(ToGpu, PositionsBecomeQ32StepsRoundedAndBounded) {
    // Slopes go into ux, uy, vx, vy (steps per half pixel), offsets into u0, v0 (per pixel).
    const Q32Case cases[] = {
        {"unit", 1.0, 1.0, 2147483648LL, 4294967296LL},
        {"zero", 0.0, 0.0, 0, 0},
        {"fraction", -0.3, 960.5, -644245094LL, 4125316087808LL},
        {"half steps round away from zero", 3.0 / 4294967296.0, 1.5 / 4294967296.0, 2, 2},
        {"rounds up", 0.1, 0.1, 214748365LL, 429496730LL},
        // Beyond +-4e18 / 2^32 the value is clamped before rounding.
        {"clamped", 1e12, 1e10, 4000000000000000000LL, 4000000000000000000LL},
        {"infinite", std::numeric_limits<double>::infinity(), 1e300, 4000000000000000000LL,
         4000000000000000000LL},
    };
    zve::Texture t = texture(2, 2);
    // Each slope and offset is also set negated, so every case checks that clamping and rounding
    // mirror below zero.
    for (const Q32Case& c : cases) {
        zve::PreparedLayer p;
        p.texture = &t;
        p.ux = p.vy = c.slope;
        p.uy = p.vx = -c.slope;
        p.u0 = c.offset;
        p.v0 = -c.offset;
        const zvg::GpuLayer g = zvg::toGpu(p);
        EXPECT_EQ(g.ux, c.slopeQ) << c.name;
        EXPECT_EQ(g.vy, c.slopeQ) << c.name;
        EXPECT_EQ(g.uy, -c.slopeQ) << c.name;
        EXPECT_EQ(g.vx, -c.slopeQ) << c.name;
        EXPECT_EQ(g.u0, c.offsetQ) << c.name;
        EXPECT_EQ(g.v0, -c.offsetQ) << c.name;
    }
}

TEST(ToGpu, CopiesEveryFieldToItsPlace) {
    zve::Texture t = texture(37, 23);
    zve::PreparedLayer p;
    p.texture = &t;
    p.params.opacity = 0.11f;
    p.params.protectShadows = 0.12f;
    p.params.protectHighlights = 0.13f;
    p.params.softness = 0.14f;
    p.params.saturation = 0.15f;
    p.params.tintAmount = 0.16f;
    p.params.tintR = 0.17f;
    p.params.tintG = 0.18f;
    p.params.tintB = 0.19f;
    p.params.blend = 11;
    p.params.tile = true;
    p.toneMul = 0.21f;
    p.toneAdd = 0.22f;
    p.conMul = 0.23f;
    p.conAdd = 0.24f;
    for (int i = 0; i < 256; ++i) p.lut[i] = static_cast<float>(255 - i) / 256.0f;

    const zvg::GpuLayer g = zvg::toGpu(p);
    // Nine different values in field order, so a field copied into a neighbour's place fails at
    // that index.
    const float floats[] = {g.opacity,  g.protectShadows, g.protectHighlights,
                            g.softness, g.saturation,     g.tintAmount,
                            g.tintR,    g.tintG,          g.tintB};
    const float want[] = {0.11f, 0.12f, 0.13f, 0.14f, 0.15f, 0.16f, 0.17f, 0.18f, 0.19f};
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(floats[i], want[i]) << "field " << i;
    EXPECT_EQ(g.toneMul, 0.21f);
    EXPECT_EQ(g.toneAdd, 0.22f);
    EXPECT_EQ(g.conMul, 0.23f);
    EXPECT_EQ(g.conAdd, 0.24f);
    EXPECT_EQ(g.w, 37);
    EXPECT_EQ(g.h, 23);
    EXPECT_EQ(g.blend, 11);
    EXPECT_EQ(g.tile, 1);
    EXPECT_EQ(std::memcmp(g.lut, p.lut, sizeof g.lut), 0);

    // tile becomes the integer 1 or 0.
    p.params.tile = false;
    EXPECT_EQ(zvg::toGpu(p).tile, 0);
}

TEST(ToGpu, ReadsTheTableOnlyWhenTheFlooredGammaIsNotOne) {
    zve::Texture t = texture(1, 1);
    zve::PreparedLayer p;
    p.texture = &t;
    const struct {
        float gamma;
        int32_t useLut;
    } cases[] = {{1.0f, 0},
                 {0.0f, 1},
                 {-3.0f, 1},
                 {0.01f, 1},
                 {2.2f, 1},
                 {std::nextafter(1.0f, 2.0f), 1},
                 {std::numeric_limits<float>::quiet_NaN(), 1}};
    // Only gamma exactly 1.0 leaves the table off; the float just above 1, and NaN, which compares
    // unequal to everything, both switch it on.
    for (const auto& c : cases) {
        p.params.gamma = c.gamma;
        EXPECT_EQ(zvg::toGpu(p).useLut, c.useLut) << "gamma " << c.gamma;
    }
}

TEST(ToRgba8, PacksRgbWithOpaqueAlphaInRowOrder) {
    zve::Texture t;
    t.width = 2;
    t.height = 2;
    t.pixels = {1, 2, 3, 250, 251, 252, 0, 0, 0, 255, 255, 255};
    const std::vector<uint32_t> words = zvg::toRgba8(t);
    ASSERT_EQ(words.size(), 4u);
    // R sits in the low byte and alpha 0xFF in the high byte. The memcmp shows memory order R, G,
    // B, 255, which matches these word values on a little-endian host.
    EXPECT_EQ(words[0], 0xFF030201u);
    EXPECT_EQ(words[1], 0xFFFCFBFAu);
    EXPECT_EQ(words[2], 0xFF000000u);
    EXPECT_EQ(words[3], 0xFFFFFFFFu);
    const uint8_t bytes[] = {1, 2, 3, 255, 250, 251, 252, 255};
    EXPECT_EQ(std::memcmp(words.data(), bytes, sizeof bytes), 0);
}

TEST(ToRgba8, EmptyTextureGivesNoTexels) {
    zve::Texture none;
    EXPECT_TRUE(zvg::toRgba8(none).empty());
    zve::Texture flat;
    flat.width = 3;
    // Width 3 with height 0 still gives no texels.
    EXPECT_TRUE(zvg::toRgba8(flat).empty());
}

}  // namespace
