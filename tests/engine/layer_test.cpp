/*
 * Checks the tone tables and texture maps that zve::prepareLayer builds from LayerParams. The tone
 * tests read lut, the tone line (toneMul, toneAdd) and the contrast line (conMul, conAdd), and
 * check that they agree. The map tests push frame points through the affine coefficients with mapU
 * and mapV. Those helpers use the same formula as the reference compositor, so the numbers here
 * are where each pixel actually samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "image_fixtures.h"
#include "zve/layer.h"

namespace {

using zve::LayerParams;
using zve::PreparedLayer;

// Every texel code is zero; these tests read only the prepared tables and coefficients, never the
// pixels.
zve::Texture blankTexture(int32_t w, int32_t h) {
    return zvtest::greyTexture(w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, 0));
}

PreparedLayer prepare(const LayerParams& p, int32_t tw = 4, int32_t th = 4, int32_t W = 4, int32_t H = 4) {
    // Static so the texture outlives the returned layer; each call overwrites it, so callers here
    // use only the numbers in the result.
    static zve::Texture t;
    t = blankTexture(tw, th);
    return zve::prepareLayer(t, p, W, H);
}

// Frame point to texel coordinates, summed in the same order as referenceRenderRow so the results
// match it exactly.
double mapU(const PreparedLayer& l, double X, double Y) { return (l.ux * X + l.uy * Y) + l.u0; }
double mapV(const PreparedLayer& l, double X, double Y) { return (l.vx * X + l.vy * Y) + l.v0; }

TEST(PrepareTone, DefaultTableIsCodeOver255) {
    const PreparedLayer l = prepare(LayerParams{});
    for (int i = 0; i < 256; ++i) EXPECT_NEAR(l.lut[i], i / 255.0f, 1e-6f) << i;
    EXPECT_FLOAT_EQ(l.conMul, 1.0f);
    EXPECT_FLOAT_EQ(l.conAdd, 0.0f);
}

TEST(PrepareTone, InvertMirrorsTableAndLine) {
    LayerParams p;
    p.invert = true;
    const PreparedLayer l = prepare(p);
    for (int i = 0; i < 256; ++i) EXPECT_NEAR(l.lut[i], 1.0f - i / 255.0f, 1e-6f) << i;
    // Code 0 maps to 1 and code 255 to 0: 0 * (-1/255) + 1 and 255 * (-1/255) + 1.
    EXPECT_FLOAT_EQ(l.toneMul, -1.0f / 255.0f);
    EXPECT_FLOAT_EQ(l.toneAdd, 1.0f);
}

TEST(PrepareTone, ClampsGammaContrastAndRange) {
    LayerParams p;
    p.contrast = -1.0f;
    const PreparedLayer flat = prepare(p);
    EXPECT_TRUE(std::all_of(std::begin(flat.lut), std::end(flat.lut), [](float v) { return v == 0.5f; }));

    // Even contrast 1 gives a finite slope, so the top of the range is held below the value that
    // would make it infinite.
    p.contrast = 1.0f;
    EXPECT_FLOAT_EQ(prepare(p).conMul, 63.656803f);
    p.contrast = 0.5f;
    EXPECT_FLOAT_EQ(prepare(p).conMul, 2.4142137f);

    // Equal tables for gamma 0 and 0.01 show gamma is raised to a floor of at least 0.01.
    LayerParams g0, g001;
    g0.gamma = 0.0f;
    g001.gamma = 0.01f;
    const PreparedLayer a = prepare(g0), b = prepare(g001);
    EXPECT_TRUE(std::equal(std::begin(a.lut), std::end(a.lut), std::begin(b.lut)));

    LayerParams hard;
    // Black equal to white makes a hard step: 127/255 is about 0.498, below 0.5, and 128/255 is
    // about 0.502, above it.
    hard.blackPoint = hard.whitePoint = 0.5f;
    const PreparedLayer h = prepare(hard);
    EXPECT_EQ(h.lut[127], 0.0f);
    EXPECT_EQ(h.lut[128], 1.0f);
}

TEST(PrepareTone, TableStaysInUnitRange) {
    for (const float gamma : {0.0f, 0.3f, 1.0f, 2.2f, 8.0f}) {
        for (const float contrast : {-1.0f, -0.4f, 0.0f, 0.7f, 1.0f}) {
            LayerParams p;
            p.gamma = gamma;
            p.contrast = contrast;
            p.blackPoint = 0.2f;
            // Black above white must still keep every entry in 0..1.
            p.whitePoint = 0.1f;
            const PreparedLayer l = prepare(p);
            for (const float v : l.lut) ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << gamma << " " << contrast;
        }
    }
}

// The GPU replaces the table by the two lines when gamma is 1: they must agree.
TEST(PrepareTone, GammaOneLinesMatchTable) {
    for (const bool invert : {false, true}) {
        for (const float black : {0.0f, 0.1f, 0.35f}) {
            for (const float white : {0.6f, 0.9f, 1.0f}) {
                for (const float contrast : {-1.0f, -0.5f, 0.0f, 0.3f, 0.98f}) {
                    LayerParams p;
                    p.invert = invert;
                    p.blackPoint = black;
                    p.whitePoint = white;
                    p.contrast = contrast;
                    const PreparedLayer l = prepare(p);
                    for (int i = 0; i < 256; ++i) {
                        const float tone = std::clamp(i * l.toneMul + l.toneAdd, 0.0f, 1.0f);
                        const float line = std::clamp(tone * l.conMul + l.conAdd, 0.0f, 1.0f);
                        // Float rounding in the line is magnified by both slopes, so the tolerance
                        // grows with conMul and with 1/(white - black). For example, black 0.35
                        // and white 0.6 multiply it by 4.
                        ASSERT_NEAR(line, l.lut[i], 1e-6f * std::max(1.0f, l.conMul) / (white - black))
                            << "invert=" << invert << " black=" << black << " white=" << white
                            << " contrast=" << contrast << " i=" << i;
                    }
                }
            }
        }
    }
}

TEST(PrepareMap, SameSizeMapsPixelCentresOntoTexelCentres) {
    const PreparedLayer l = prepare(LayerParams{}, 6, 4, 6, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_DOUBLE_EQ(mapU(l, x + 0.5, y + 0.5), x + 0.5);
            // Rows flip: frame row 0 (Y 0.5) samples texel row 3 (v 3.5).
            EXPECT_DOUBLE_EQ(mapV(l, x + 0.5, y + 0.5), (3 - y) + 0.5);
        }
    }
}

struct FitCase {
    int32_t fit;
    // Expected frame pixels per texel along x and y for this fit mode.
    double sx, sy;
};

TEST(PrepareMap, FitModesScaleA1024x768TextureInto1920x1080) {
    // Here 1920/1024 = 1.875 and 1080/768 = 1.40625. Mode 0 takes the larger, mode 1 the smaller,
    // and mode 2 each axis on its own. The out-of-range mode 7 gives the same result as 2.
    const FitCase cases[] = {{0, 1.875, 1.875}, {1, 1.40625, 1.40625}, {2, 1.875, 1.40625}, {7, 1.875, 1.40625}};
    for (const FitCase& c : cases) {
        LayerParams p;
        p.fit = c.fit;
        const PreparedLayer l = prepare(p, 1024, 768, 1920, 1080);
        EXPECT_NEAR(l.ux, 1.0 / c.sx, 1e-12) << c.fit;
        EXPECT_NEAR(l.vy, -1.0 / c.sy, 1e-12) << c.fit;
        EXPECT_NEAR(mapU(l, 960, 540), 512, 1e-9) << c.fit;
        EXPECT_NEAR(mapV(l, 960, 540), 384, 1e-9) << c.fit;
    }
    // The default fit crops. 768 rows at 1.875 span 1440 frame rows, so the frame's top and bottom
    // land 288 texels either side of the centre 384, at 96 and 672.
    LayerParams fill;
    const PreparedLayer l = prepare(fill, 1024, 768, 1920, 1080);
    EXPECT_NEAR(mapV(l, 0, 1080), 96, 1e-9);
    EXPECT_NEAR(mapV(l, 0, 0), 672, 1e-9);
    LayerParams fit;
    fit.fit = 1;
    const PreparedLayer f = prepare(fit, 1024, 768, 1920, 1080);
    // At 1.40625 the texture spans only 1440 of 1920 columns, so the outer pixel centres fall
    // outside 0..1024.
    EXPECT_LT(mapU(f, 0.5, 540), 0.0);
    EXPECT_GT(mapU(f, 1919.5, 540), 1024.0);
}

TEST(PrepareMap, Rotation90WalksRowsToTheRightAndColumnsUpward) {
    LayerParams p;
    p.rotation = 90.0f;
    const PreparedLayer l = prepare(p, 8, 8, 8, 8);
    const double u = mapU(l, 2.5, 3.5), v = mapV(l, 2.5, 3.5);
    // At 90 degrees, one pixel right adds 1 to v and one pixel up adds 1 to u. The frame centre
    // (4, 4) stays on the texture centre.
    EXPECT_NEAR(mapU(l, 3.5, 3.5) - u, 0.0, 1e-12);
    EXPECT_NEAR(mapV(l, 3.5, 3.5) - v, 1.0, 1e-12);
    EXPECT_NEAR(mapU(l, 2.5, 4.5) - u, 1.0, 1e-12);
    EXPECT_NEAR(mapV(l, 2.5, 4.5) - v, 0.0, 1e-12);
    EXPECT_NEAR(mapU(l, 4, 4), 4.0, 1e-12);
    EXPECT_NEAR(mapV(l, 4, 4), 4.0, 1e-12);
}

// Lets each case table set its fields with a capture-less lambda, which converts to this function
// pointer.
LayerParams with(void (*set)(LayerParams&)) {
    LayerParams p;
    set(p);
    return p;
}

struct PlaceCase {
    const char* what;
    LayerParams params;
    double X, Y, u, v;  // frame point and where it lands in the 6 x 4 texture / frame
};

TEST(PrepareMap, FlipsAndPositionMoveTheTexture) {
    // With no flip, frame (0.5, 0.5) lands on v 3.5, so flipV gives v 0.5. posX 0.5 shifts by half
    // the 6-pixel width, putting texel 3 at X 6.
    const PlaceCase cases[] = {
        {"flipH", with([](LayerParams& p) { p.flipH = true; }), 0.5, 0.5, 5.5, 3.5},
        {"flipV", with([](LayerParams& p) { p.flipV = true; }), 0.5, 0.5, 0.5, 0.5},
        {"both", with([](LayerParams& p) { p.flipH = p.flipV = true; }), 0.5, 0.5, 5.5, 0.5},
        {"posX 0.5: centre on the right edge", with([](LayerParams& p) { p.posX = 0.5f; }), 6, 2, 3, 2},
        {"posY 0.5: centre on the top edge", with([](LayerParams& p) { p.posY = 0.5f; }), 3, 4, 3, 2},
        {"posX -0.5", with([](LayerParams& p) { p.posX = -0.5f; }), 0, 2, 3, 2},
    };
    for (const PlaceCase& c : cases) {
        const PreparedLayer l = prepare(c.params, 6, 4, 6, 4);
        EXPECT_DOUBLE_EQ(mapU(l, c.X, c.Y), c.u) << c.what;
        EXPECT_DOUBLE_EQ(mapV(l, c.X, c.Y), c.v) << c.what;
    }
}

TEST(PrepareMap, ScaleHasAFloor) {
    LayerParams zero;
    zero.scale = 0.0f;
    const PreparedLayer l = prepare(zero);
    // Scale 0 gives 1000 texels per pixel in this same-size frame, so scale is raised to 0.001.
    EXPECT_DOUBLE_EQ(l.ux, 1000.0);
    EXPECT_DOUBLE_EQ(l.vy, -1000.0);
}

}  // namespace
