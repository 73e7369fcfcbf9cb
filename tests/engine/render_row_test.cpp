#include <gtest/gtest.h>

#include <array>
#include <string>

#include "extreme_params.h"
#include "image_fixtures.h"
#include "zve/layer.h"

namespace {

using zve::Blend;
using zve::LayerParams;
using zve::PreparedLayer;

using Pixel = std::array<float, 4>;

std::vector<Pixel> render(const std::vector<PreparedLayer>& layers, const std::vector<Pixel>& src, int32_t y,
                          int32_t x0 = 0) {
    std::vector<Pixel> dst(src.size(), Pixel{-9, -9, -9, -9});
    zve::renderRow(layers, src[0].data(), dst[0].data(), y, x0, x0 + static_cast<int32_t>(src.size()));
    return dst;
}

LayerParams normalFull() {
    LayerParams p;
    p.blend = static_cast<int32_t>(Blend::Normal);
    p.opacity = 1.0f;
    return p;
}

class RenderRow : public testing::Test {
protected:
    // 4 x 2 texture with a distinct code per texel; frame 4 x 2.
    zve::Texture tex = zvtest::greyTexture(4, 2, {10, 20, 30, 40, 50, 60, 70, 80});
    std::vector<Pixel> row = {Pixel{0.1f, 0.2f, 0.3f, 0.25f}, Pixel{1.5f, -0.5f, 0.5f, 1.0f},
                              Pixel{0.0f, 0.0f, 0.0f, 0.0f}, Pixel{0.9f, 0.9f, 0.9f, 0.5f}};
};

TEST_F(RenderRow, EmptyListCopiesEveryValue) {
    EXPECT_EQ(render({}, row, 0), row);
}

TEST_F(RenderRow, SameSizeTextureShowsRowsUpsideDownAtTexelCentres) {
    // A black source makes a full Normal layer land on the sample exactly.
    const std::vector<Pixel> black = {Pixel{0, 0, 0, 0.1f}, Pixel{0, 0, 0, 0.2f}, Pixel{0, 0, 0, 0.3f},
                                      Pixel{0, 0, 0, 0.4f}};
    const std::vector<PreparedLayer> layers = {zve::prepareLayer(tex, normalFull(), 4, 2)};
    for (int32_t y = 0; y < 2; ++y) {
        const std::vector<Pixel> out = render(layers, black, y);
        for (int x = 0; x < 4; ++x) {
            const uint8_t code = tex.pixels[((1 - y) * 4 + x) * 3];
            for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(out[x][ch], layers[0].lut[code]) << x << "," << y;
            EXPECT_EQ(out[x][3], black[x][3]);
        }
    }
}

TEST_F(RenderRow, SpanStartsAtX0) {
    const std::vector<PreparedLayer> layers = {zve::prepareLayer(tex, normalFull(), 4, 2)};
    const std::vector<Pixel> out = render(layers, {Pixel{0, 0, 0, 1}, Pixel{0, 0, 0, 1}}, 0, 2);
    EXPECT_EQ(out[0][0], layers[0].lut[70]);
    EXPECT_EQ(out[1][0], layers[0].lut[80]);
}

TEST_F(RenderRow, DefaultScreenLayerHandChecked) {
    const zve::Texture white = zvtest::greyTexture(1, 1, {255});
    const std::vector<PreparedLayer> layers = {zve::prepareLayer(white, LayerParams{}, 1, 1)};
    const std::vector<Pixel> out = render(layers, {Pixel{0.5f, 0.0f, 2.0f, 0.3f}}, 0);
    // Screen with b = 1 gives 1 for every base; opacity 0.8 moves the base 80 % of the way.
    EXPECT_FLOAT_EQ(out[0][0], 0.9f);
    EXPECT_FLOAT_EQ(out[0][1], 0.8f);
    EXPECT_FLOAT_EQ(out[0][2], 1.2f);
    EXPECT_EQ(out[0][3], 0.3f);
}

TEST_F(RenderRow, ZeroWeightLeavesPixelsAlone) {
    LayerParams zeroOpacity = normalFull();
    zeroOpacity.opacity = 0.0f;
    LayerParams protectedShadows = normalFull();
    protectedShadows.protectShadows = 1.0f;
    protectedShadows.softness = 0.0f;
    for (const LayerParams& p : {zeroOpacity, protectedShadows}) {
        const std::vector<PreparedLayer> layers = {zve::prepareLayer(tex, p, 4, 2)};
        const std::vector<Pixel> dark = {row[0], row[2]};
        EXPECT_EQ(render(layers, dark, 0), dark);
    }
}

TEST_F(RenderRow, AddKeepsValuesAboveOneAndNeverTouchesAlpha) {
    LayerParams p = normalFull();
    p.blend = static_cast<int32_t>(Blend::Add);
    const std::vector<PreparedLayer> layers = {zve::prepareLayer(tex, p, 4, 2)};
    const std::vector<Pixel> out = render(layers, row, 1);
    EXPECT_FLOAT_EQ(out[1][0], 1.5f + layers[0].lut[20]);
    for (size_t x = 0; x < row.size(); ++x) EXPECT_EQ(out[x][3], row[x][3]);
}

// A 2 x 2 texture in a 4 x 2 frame: Fit leaves a column uncovered on each side, Fill and Stretch cover all.
TEST(RenderRowFit, UncoveredColumnsKeepTheSource) {
    const zve::Texture t = zvtest::greyTexture(2, 2, {255, 255, 255, 255});
    const std::vector<Pixel> src(4, Pixel{0.25f, 0.25f, 0.25f, 1.0f});
    const std::pair<zve::Fit, std::vector<float>> cases[] = {
        {zve::Fit::Fit, {0.25f, 1.0f, 1.0f, 0.25f}},
        {zve::Fit::Fill, {1.0f, 1.0f, 1.0f, 1.0f}},
        {zve::Fit::Stretch, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const auto& [fit, reds] : cases) {
        LayerParams p = normalFull();
        p.fit = static_cast<int32_t>(fit);
        const std::vector<Pixel> out = render({zve::prepareLayer(t, p, 4, 2)}, src, 0);
        for (size_t x = 0; x < reds.size(); ++x) EXPECT_EQ(out[x][0], reds[x]) << static_cast<int>(fit) << " x=" << x;
    }
}

struct EdgeCase {
    bool tile;
    double u0;         // u of the first pixel centre is 0.5 + u0
    bool touched;      // whether the layer draws there
    float expected;    // the composited red of pixel 0
};

// One texture row 0, 85, 170, 255 stretched so that u = X + u0 and v = 0.5 everywhere.
TEST(RenderRowEdges, TilingWrapsAndClampRepeatsTheEdge) {
    const zve::Texture t = zvtest::greyTexture(4, 1, {0, 85, 170, 255});
    const EdgeCase cases[] = {
        {true, -0.75, true, 0.75f},          // u = -0.25: between the last and the first column
        {false, -0.75, false, 0.25f},        // outside a non-tiled texture: source kept
        {false, -0.25, true, 0.0f},          // u = 0.25: clamped neighbour repeats column 0
        {true, 3.5, true, 0.5f},             // u = 4: halfway from the last column to the wrapped first
        {false, 3.25, true, 1.0f},           // u = 3.75: clamped at the right edge
    };
    for (const EdgeCase& c : cases) {
        LayerParams p = normalFull();
        p.tile = c.tile;
        PreparedLayer l = zve::prepareLayer(t, p, 4, 1);
        l.ux = 1;
        l.uy = 0;
        l.u0 = c.u0;
        l.vx = 0;
        l.vy = 0;
        l.v0 = 0.5;
        const std::vector<Pixel> out = render({l}, {Pixel{0.25f, 0.25f, 0.25f, 1.0f}}, 0);
        EXPECT_NEAR(out[0][0], c.expected, 1e-6f) << "tile=" << c.tile << " u0=" << c.u0;
        EXPECT_EQ(out[0][0] != 0.25f, c.touched);
    }
}

// Far placements: a tiled layer still covers the whole frame, wherever its pattern starts; a
// placement with no defined map, or an untiled layer far away, leaves the picture alone.
TEST(RenderRowExtremes, FarTiledLayersStillCoverAndUnplaceableOnesDrawNothing) {
    const zve::Texture white = zvtest::greyTexture(2, 2, {255, 255, 255, 255});
    const std::vector<Pixel> src(4, Pixel{0.25f, 0.25f, 0.25f, 1.0f});
    for (const zvtest::ExtremePlacement& e : zvtest::extremePlacements()) {
        for (const bool tile : {true, false}) {
            LayerParams p = normalFull();
            p.tile = tile;
            zvtest::apply(e, p);
            const std::vector<PreparedLayer> layers = {zve::prepareLayer(white, p, 4, 2)};
            const std::string name = e.name + (tile ? " tiled" : "");
            for (int32_t y = 0; y < 2; ++y) {
                const std::vector<Pixel> out = render(layers, src, y);
                for (size_t x = 0; x < out.size(); ++x) {
                    const float red = out[x][0];
                    if (tile && e.placeable) EXPECT_EQ(red, 1.0f) << name << " x=" << x;
                    else if (tile || e.offFrame) EXPECT_EQ(red, 0.25f) << name << " x=" << x;
                    else EXPECT_TRUE(red == 1.0f || red == 0.25f) << name << " x=" << x << ": " << red;
                }
            }
        }
    }
}

// The second layer's protection reads the source, not what the first layer made of it.
TEST(RenderRowLayers, ProtectionReadsSourceLuma) {
    const zve::Texture white = zvtest::greyTexture(1, 1, {255});
    const zve::Texture black = zvtest::greyTexture(1, 1, {0});
    LayerParams second = normalFull();
    second.protectShadows = 0.3f;
    second.softness = 0.0f;
    const std::vector<PreparedLayer> layers = {zve::prepareLayer(white, normalFull(), 1, 1),
                                               zve::prepareLayer(black, second, 1, 1)};
    const Pixel dark{0.1f, 0.1f, 0.1f, 1.0f}, mid{0.5f, 0.5f, 0.5f, 1.0f};
    EXPECT_EQ(render(layers, {dark}, 0)[0][0], 1.0f);
    EXPECT_EQ(render(layers, {mid}, 0)[0][0], 0.0f);
}

TEST(RenderRowAdjust, SaturationAndTint) {
    zve::Texture t;
    t.width = t.height = 1;
    t.pixels = {255, 0, 0};
    LayerParams grey = normalFull();
    grey.saturation = 0.0f;
    const std::vector<Pixel> g = render({zve::prepareLayer(t, grey, 1, 1)}, {Pixel{0, 0, 0, 1}}, 0);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(g[0][ch], 0.2126f, 1e-6f);

    LayerParams tinted = normalFull();
    tinted.tintR = 0.0f;
    tinted.tintG = 1.0f;
    tinted.tintB = 0.5f;
    tinted.tintAmount = 1.0f;
    const std::vector<Pixel> c = render({zve::prepareLayer(t, tinted, 1, 1)}, {Pixel{0, 0, 0, 1}}, 0);
    EXPECT_NEAR(c[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(c[0][1], 0.2126f, 1e-6f);
    EXPECT_NEAR(c[0][2], 0.1063f, 1e-6f);
}

}  // namespace
