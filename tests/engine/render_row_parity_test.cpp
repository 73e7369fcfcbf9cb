// The optimised compositor against the plain per-pixel one, bit for bit, on random layer stacks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "extreme_params.h"
#include "noise_texture.h"
#include "reference_render.h"
#include "render_row_builds.h"
#include "zve/layer.h"

namespace {

using zve::LayerParams;
using zve::PreparedLayer;

constexpr int32_t kFrameW = 4000;
constexpr int32_t kFrameH = 2160;

using zvtest::noiseTexture;

struct Random {
    std::mt19937 rng;
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(float p) { return uniform(0.0f, 1.0f) < p; }
    // Mostly the neutral value, sometimes a random one, so both sides of each shortcut are hit.
    float neutralOr(float neutral, float lo, float hi) { return chance(0.4f) ? neutral : uniform(lo, hi); }
};

LayerParams randomParams(Random& r) {
    LayerParams p;
    p.blend = r.chance(0.03f) ? (r.chance(0.5f) ? 13 : -1) : r.pick(13);
    p.opacity = r.chance(0.1f) ? 0.0f : r.neutralOr(1.0f, -0.2f, 1.2f);
    p.protectShadows = r.neutralOr(0.0f, -0.1f, 1.0f);
    p.protectHighlights = r.neutralOr(0.0f, -0.1f, 1.0f);
    p.softness = r.chance(0.15f) ? 0.0f : r.uniform(-0.3f, 1.3f);
    p.invert = r.chance(0.3f);
    p.blackPoint = r.neutralOr(0.0f, -0.2f, 0.6f);
    p.whitePoint = r.neutralOr(1.0f, 0.3f, 1.2f);
    p.gamma = r.neutralOr(1.0f, 0.0f, 4.0f);
    p.contrast = r.neutralOr(0.0f, -1.0f, 1.0f);
    p.saturation = r.neutralOr(1.0f, 0.0f, 2.5f);
    p.tintR = r.uniform(0.0f, 1.0f);
    p.tintG = r.uniform(0.0f, 1.0f);
    p.tintB = r.uniform(0.0f, 1.0f);
    p.tintAmount = r.neutralOr(0.0f, -0.2f, 1.0f);
    p.fit = r.pick(3);
    p.posX = r.neutralOr(0.0f, -0.7f, 0.7f);
    p.posY = r.neutralOr(0.0f, -0.7f, 0.7f);
    p.scale = r.chance(0.05f) ? 0.0f : r.neutralOr(1.0f, 0.05f, 4.0f);
    p.rotation = r.neutralOr(0.0f, -360.0f, 360.0f);
    p.flipH = r.chance(0.3f);
    p.flipV = r.chance(0.3f);
    p.tile = r.chance(0.5f);
    return p;
}

std::vector<float> randomRow(Random& r, size_t pixels) {
    std::vector<float> row(pixels * 4);
    for (float& v : row) v = r.chance(0.05f) ? static_cast<float>(r.pick(2)) : r.uniform(-0.5f, 1.6f);
    return row;
}

struct Span {
    int32_t x0;
    int32_t width;
};

struct Build {
    const char* name;
    zve::detail::RenderRowFn render;
};

void PrintTo(const Build& b, std::ostream* os) { *os << b.name; }

// The dispatched entry point and each instruction-set build this machine can run.
std::vector<Build> builds() {
    std::vector<Build> all = {{"dispatched", zve::renderRow}, {"baseline", zve::detail::renderRowBaseline}};
    if (zve::detail::cpuHasAvx2()) all.push_back({"avx2", zve::detail::renderRowAvx2});
    if (zve::detail::cpuHasAvx512()) all.push_back({"avx512", zve::detail::renderRowAvx512});
    return all;
}

class RenderRowParity : public testing::TestWithParam<Build> {
protected:
    void SetUp() override {
        std::mt19937 rng(11);
        const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {3, 2}, {7, 5}, {64, 48}, {333, 190}, {1920, 1080}};
        for (const auto& [w, h] : sizes) textures.push_back(noiseTexture(w, h, rng));
    }

    std::vector<PreparedLayer> randomStack(Random& r) {
        std::vector<PreparedLayer> layers(static_cast<size_t>(r.pick(9)));
        for (PreparedLayer& l : layers) {
            const zve::Texture& t = textures[static_cast<size_t>(r.pick(static_cast<int>(textures.size())))];
            l = zve::prepareLayer(t, randomParams(r), kFrameW, kFrameH);
        }
        return layers;
    }

    // Renders into a guarded buffer and checks the pixels on both sides of the span stay untouched.
    void expectSame(const std::vector<PreparedLayer>& layers, const std::vector<float>& src, int32_t y, Span s,
                    bool inPlace, const std::string& what) {
        const size_t n = static_cast<size_t>(s.width) * 4;
        std::vector<float> expected(n);
        zvtest::referenceRenderRow(layers, src.data(), expected.data(), y, s.x0, s.x0 + s.width);

        std::vector<float> guarded(n + 8, -7.0f);
        float* out = guarded.data() + 4;
        if (inPlace) std::memcpy(out, src.data(), n * sizeof(float));
        GetParam().render(layers, inPlace ? out : src.data(), out, y, s.x0, s.x0 + s.width);

        ASSERT_EQ(std::memcmp(out, expected.data(), n * sizeof(float)), 0) << what << firstDifference(out, expected);
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(guarded[static_cast<size_t>(i)], -7.0f) << what;
            ASSERT_EQ(guarded[n + 4 + static_cast<size_t>(i)], -7.0f) << what;
        }
    }

    static std::string firstDifference(const float* out, const std::vector<float>& expected) {
        for (size_t i = 0; i < expected.size(); ++i) {
            if (std::memcmp(&out[i], &expected[i], sizeof(float)) != 0) {
                return " first difference at pixel " + std::to_string(i / 4) + " channel " + std::to_string(i % 4) +
                       ": " + std::to_string(out[i]) + " vs " + std::to_string(expected[i]);
            }
        }
        return "";
    }

    std::vector<zve::Texture> textures;
};

TEST_P(RenderRowParity, RandomStacksMatchThePlainCompositorBitForBit) {
    Random r{std::mt19937(5)};
    const Span spans[] = {{0, 1}, {5, 3}, {100, 17}, {0, 3841}, {1234, 64}, {7, 200}, {3999, 1}, {61, 130}};
    for (int stack = 0; stack < 400; ++stack) {
        const std::vector<PreparedLayer> layers = randomStack(r);
        const Span s = spans[static_cast<size_t>(stack) % std::size(spans)];
        const int32_t ys[] = {0, kFrameH - 1, r.pick(kFrameH)};
        const std::vector<float> src = randomRow(r, static_cast<size_t>(s.width));
        for (const int32_t y : ys) {
            const std::string what = "stack " + std::to_string(stack) + " y " + std::to_string(y) + " x0 " +
                                     std::to_string(s.x0) + " width " + std::to_string(s.width);
            expectSame(layers, src, y, s, false, what);
            expectSame(layers, src, y, s, true, what + " in place");
        }
    }
}

// Every mode over the whole frame width, with protection bands, so each blend branch meets bases
// below 0, inside 0..1 and above 1.
TEST_P(RenderRowParity, EveryModeWithProtectionOverAFullRow) {
    Random r{std::mt19937(9)};
    const std::vector<float> src = randomRow(r, kFrameW);
    for (int32_t mode = 0; mode < 13; ++mode) {
        for (const bool tile : {false, true}) {
            LayerParams p = randomParams(r);
            p.blend = mode;
            p.opacity = 0.7f;
            p.tile = tile;
            p.protectShadows = 0.25f;
            p.protectHighlights = 0.2f;
            p.softness = 0.4f;
            const std::vector<PreparedLayer> layers = {zve::prepareLayer(textures[4], p, kFrameW, kFrameH)};
            expectSame(layers, src, 700, {0, kFrameW}, false, "mode " + std::to_string(mode));
        }
    }
}

// Soft Light on every layer of a stack, over bases on and around each of its branch points
// (0, 0.25, 1 and beyond) and textures either side of one half, so each lane mixes the branches.
TEST_P(RenderRowParity, SoftLightStacksMatchOnEveryBranch) {
    Random r{std::mt19937(21)};
    const float edges[] = {-0.0f, 0.0f, 0.25f, std::nextafter(0.25f, 1.0f), 0.5f, 1.0f, 1.5f, -0.3f};
    std::vector<float> src = randomRow(r, kFrameW);
    for (size_t i = 0; i < src.size(); i += 3) src[i] = edges[(i / 3) % std::size(edges)];
    for (int stack = 0; stack < 6; ++stack) {
        std::vector<PreparedLayer> layers;
        for (int k = 0; k < 8; ++k) {
            LayerParams p = randomParams(r);
            p.blend = static_cast<int32_t>(zve::Blend::SoftLight);
            p.opacity = r.uniform(0.3f, 1.0f);
            const zve::Texture& t = textures[static_cast<size_t>(1 + r.pick(static_cast<int>(textures.size()) - 1))];
            layers.push_back(zve::prepareLayer(t, p, kFrameW, kFrameH));
        }
        const std::string what = "soft light stack " + std::to_string(stack);
        expectSame(layers, src, r.pick(kFrameH), {0, kFrameW}, false, what);
        expectSame(layers, src, r.pick(kFrameH), {0, kFrameW}, true, what + " in place");
    }
}

// Tiling far from the texture: the texel index crosses many multiples of the size. A width of
// 49 is one where the index times the reciprocal of the width falls just below whole numbers.
TEST_P(RenderRowParity, TilingWrapsExactlyFarFromTheTexture) {
    std::mt19937 rng(3);
    const zve::Texture t = noiseTexture(49, 98, rng);
    Random r{std::mt19937(4)};
    const std::vector<float> src = randomRow(r, 3841);
    for (const double origin : {-100000.25, -3000.5, 0.75, 70000.0}) {
        LayerParams p;
        p.tile = true;
        PreparedLayer l = zve::prepareLayer(t, p, kFrameW, kFrameH);
        l.ux = 1.0;
        l.uy = 0.25;
        l.u0 = origin;
        l.vx = -0.5;
        l.vy = 1.0;
        l.v0 = origin;
        for (const int32_t y : {0, 1234}) {
            expectSame({l}, src, y, {0, 3841}, false, "origin " + std::to_string(origin));
        }
    }
}

// Placements far outside the declared ranges, as a host that does not clamp hands them over: a
// 1920 x 1080 texture over a 640 x 360 frame, made small. Each build keeps to the plain
// compositor's bits, and no position reaches an undefined conversion to a texel index.
TEST_P(RenderRowParity, ExtremePlacementsMatchThePlainCompositor) {
    std::mt19937 rng(8);
    const zve::Texture t = noiseTexture(192, 108, rng);
    Random r{std::mt19937(6)};
    const std::vector<float> src = randomRow(r, 64);
    for (const zvtest::ExtremePlacement& e : zvtest::extremePlacements()) {
        for (const bool tile : {true, false}) {
            LayerParams p;
            p.tile = tile;
            zvtest::apply(e, p);
            const std::vector<PreparedLayer> layers = {zve::prepareLayer(t, p, 64, 36)};
            for (const int32_t y : {0, 35}) {
                expectSame(layers, src, y, {0, 64}, false, e.name + (tile ? " tiled" : "") + " y " + std::to_string(y));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, RenderRowParity, testing::ValuesIn(builds()),
                         [](const testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });

}  // namespace
