// The kernel against the CPU compositor on the same prepared layers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "cl_queue.h"
#include "extreme_params.h"
#include "gpu_scene.h"
#include "zve/layer.h"
#include "zvg/kernel_source.h"
#include "zvg/metal_state.h"
#include "zvg/render_metal.h"

namespace {

using zvtest::kOffsetScene;
using zvtest::noiseTexture;
using zvtest::Scene;

// The two paths differ only in how positions are carried (Q32 against double) and, at gamma
// 1, in tone lines against the table. Contrast slopes up to about 64 and the dodge and burn
// divisions magnify those last-bit differences (1.7e-6 seen), hence more than a few ulps.
constexpr float kTolerance = 2e-5f;

const Scene kWholeFrame{61, 43, 0, 0, 61, 43, 61, 0, 0, 61};

// Placement that keeps texture edges off pixel centres, so that the inside test cannot flip
// between the two position formats.
zve::LayerParams placed() {
    zve::LayerParams p;
    p.scale = 0.93f;
    p.posX = 0.013f;
    p.posY = -0.021f;
    p.rotation = 7.3f;
    return p;
}

using Tweak = std::function<void(zve::LayerParams&)>;

struct Stack {
    std::vector<zve::Texture> textures;
    std::vector<zve::PreparedLayer> layers;
};

// One layer per tweak, each over its own texture of an odd size.
Stack stackOf(const Scene& s, const std::vector<Tweak>& tweaks) {
    Stack st;
    st.textures.reserve(tweaks.size());
    for (size_t i = 0; i < tweaks.size(); ++i)
        st.textures.push_back(noiseTexture(29 + 6 * static_cast<int32_t>(i), 23 + 4 * static_cast<int32_t>(i),
                                           static_cast<uint32_t>(100 + i)));
    for (size_t i = 0; i < tweaks.size(); ++i) {
        zve::LayerParams p = placed();
        tweaks[i](p);
        st.layers.push_back(zve::prepareLayer(st.textures[i], p, s.frameW, s.frameH));
    }
    return st;
}

std::vector<float> cpuWindow(const Scene& s, const std::vector<float>& src,
                             const std::vector<zve::PreparedLayer>& layers) {
    std::vector<float> out(static_cast<size_t>(s.w) * s.h * 4);
    for (int32_t r = 0; r < s.h; ++r) {
        const int32_t y = s.y + r;
        zve::renderRow(layers, &src[(static_cast<size_t>(y) * s.srcPitch + s.x) * 4],
                       &out[static_cast<size_t>(r) * s.w * 4], y, s.x, s.x + s.w);
    }
    return out;
}

class Parity : public ::testing::Test {
protected:
    // Renders on both paths and compares the window; returns the largest difference.
    float compare(const Scene& s, const std::vector<zve::PreparedLayer>& layers, const std::string& what,
                  zvg::MetalState* state = nullptr) {
        const std::vector<float> src = zvtest::sourceFrame(s, 42);
        const zvtest::GpuRun run =
            zvtest::runGpu(cl, s, src, [&](void* queue, const zvg::Frame& f, std::string& err) {
                return state ? zvg::renderMetalWith(*state, zvg::kernelSource(), queue, layers, f, err)
                             : zvg::renderMetal(queue, layers, f, err);
            });
        EXPECT_TRUE(run.ok) << what << ": " << run.err;
        EXPECT_EQ(zvtest::writesOutsideWindow(s, run.dst), 0u) << what;
        const std::vector<float> gpu = zvtest::windowOf(s, run.dst);
        const std::vector<float> cpu = cpuWindow(s, src, layers);
        float worst = 0.0f;
        size_t worstAt = 0;
        for (size_t i = 0; i < cpu.size(); ++i) {
            const float d = std::fabs(gpu[i] - cpu[i]);
            if (!(d <= worst)) worst = d, worstAt = i;
        }
        EXPECT_LE(worst, kTolerance) << what << ": pixel " << worstAt / 4 << " channel " << worstAt % 4
                                     << " gpu " << gpu[worstAt] << " cpu " << cpu[worstAt];
        return worst;
    }

    zvtest::ClQueue cl;
};

TEST_F(Parity, EveryBlendModeOverOutOfRangeSource) {
    for (int32_t mode = 0; mode <= 12; ++mode) {
        for (const Scene& s : {kOffsetScene, kWholeFrame}) {
            const Stack st = stackOf(s, {[mode](zve::LayerParams& p) {
                                         p.blend = mode;
                                         p.opacity = 0.9f;
                                     }});
            compare(s, st.layers, "blend " + std::to_string(mode));
        }
    }
}

TEST_F(Parity, PlacementAndAdjustments) {
    const struct {
        const char* name;
        Tweak tweak;
    } cases[] = {
        {"tiled, scaled down", [](zve::LayerParams& p) { p.tile = true, p.scale = 0.37f; }},
        {"tiled, rotated, flipped",
         [](zve::LayerParams& p) {
             p.tile = true, p.rotation = -33.0f, p.flipH = p.flipV = true, p.scale = 0.61f;
         }},
        {"rotated 90", [](zve::LayerParams& p) { p.rotation = 90.0f; }},
        {"flip horizontal", [](zve::LayerParams& p) { p.flipH = true; }},
        {"flip vertical", [](zve::LayerParams& p) { p.flipV = true, p.tile = true; }},
        {"fit, uncovered sides", [](zve::LayerParams& p) { p.fit = 1, p.scale = 0.8f; }},
        {"stretch", [](zve::LayerParams& p) { p.fit = 2; }},
        {"gamma 1 lines with contrast", [](zve::LayerParams& p) { p.contrast = 0.5f, p.blackPoint = 0.1f; }},
        {"gamma 1 lines at the contrast cap", [](zve::LayerParams& p) { p.contrast = 1.0f; }},
        {"gamma 1 inverted", [](zve::LayerParams& p) { p.invert = true, p.whitePoint = 0.8f; }},
        {"gamma 2.2 table", [](zve::LayerParams& p) { p.gamma = 2.2f, p.contrast = -0.3f; }},
        {"gamma 0 floored", [](zve::LayerParams& p) { p.gamma = 0.0f; }},
        {"desaturated", [](zve::LayerParams& p) { p.saturation = 0.0f; }},
        {"oversaturated", [](zve::LayerParams& p) { p.saturation = 1.8f, p.blend = 4; }},
        {"tinted",
         [](zve::LayerParams& p) { p.tintAmount = 0.7f, p.tintR = 1.0f, p.tintG = 0.4f, p.tintB = 0.1f; }},
        {"shadows protected, soft", [](zve::LayerParams& p) { p.protectShadows = 0.4f, p.softness = 0.6f; }},
        {"highlights protected, hard",
         [](zve::LayerParams& p) { p.protectHighlights = 0.3f, p.softness = 0.0f; }},
        {"both protected", [](zve::LayerParams& p) { p.protectShadows = 0.2f, p.protectHighlights = 0.2f; }},
        {"opacity 0", [](zve::LayerParams& p) { p.opacity = 0.0f; }},
    };
    for (const auto& c : cases) {
        const Stack st = stackOf(kOffsetScene, {c.tweak});
        compare(kOffsetScene, st.layers, c.name);
    }
}

// Every blend family, tiling, the table and the lines, and each adjustment somewhere.
const std::vector<Tweak> kEightLayers = {
    [](zve::LayerParams& p) { p.blend = 6, p.opacity = 0.5f; },
    [](zve::LayerParams& p) { p.blend = 1, p.tile = true, p.scale = 0.5f; },
    [](zve::LayerParams& p) { p.blend = 3, p.gamma = 1.6f, p.protectShadows = 0.3f; },
    [](zve::LayerParams& p) { p.blend = 4, p.saturation = 0.4f, p.rotation = 45.0f; },
    [](zve::LayerParams& p) { p.blend = 11, p.opacity = 0.4f, p.flipV = true; },
    [](zve::LayerParams& p) { p.blend = 12, p.opacity = 0.3f, p.tintAmount = 0.5f, p.tintB = 0.2f; },
    [](zve::LayerParams& p) { p.blend = 8, p.protectHighlights = 0.25f, p.fit = 1, p.tile = true; },
    [](zve::LayerParams& p) { p.blend = 0, p.opacity = 0.35f, p.invert = true, p.contrast = 0.7f; },
};

TEST_F(Parity, EightLayersStackInOrder) {
    for (const Scene& s : {kOffsetScene, kWholeFrame}) {
        const Stack st = stackOf(s, kEightLayers);
        compare(s, st.layers, "eight layers");
    }
}

// Placements far outside the declared ranges reach the kernel as the CPU compositor sees them:
// no position overflows the kernel's integer arithmetic, and both paths agree.
TEST_F(Parity, ExtremePlacementsAgree) {
    for (const zvtest::ExtremePlacement& e : zvtest::extremePlacements()) {
        for (const bool tile : {true, false}) {
            const Stack st = stackOf(kOffsetScene, {[&](zve::LayerParams& p) {
                                         p.tile = tile;
                                         zvtest::apply(e, p);
                                     }});
            compare(kOffsetScene, st.layers, e.name + (tile ? " tiled" : ""));
        }
    }
}

// A render after any one setting changed must follow it, whether the change needs a pipeline of
// its own (blend mode, tiling) or reaches the kernel as data.
TEST_F(Parity, OneSettingChangedBetweenRendersIsFollowed) {
    const struct {
        const char* name;
        Tweak tweak;
    } steps[] = {
        {"plain", [](zve::LayerParams&) {}},
        {"blend", [](zve::LayerParams& p) { p.blend = 7; }},
        {"blend out of range", [](zve::LayerParams& p) { p.blend = 13; }},
        {"tile", [](zve::LayerParams& p) { p.tile = true; }},
        {"gamma", [](zve::LayerParams& p) { p.gamma = 1.4f; }},
        {"saturation", [](zve::LayerParams& p) { p.saturation = 0.2f; }},
        {"tint", [](zve::LayerParams& p) { p.tintAmount = 0.6f, p.tintR = 0.1f; }},
        {"shadows", [](zve::LayerParams& p) { p.protectShadows = 0.5f; }},
        {"highlights", [](zve::LayerParams& p) { p.protectHighlights = 0.5f; }},
        {"plain again", [](zve::LayerParams&) {}},
    };
    zvg::MetalState state;
    for (const auto& step : steps) {
        // The changed layer sits between two others, so a mode must reach its own layer.
        const Stack st = stackOf(kOffsetScene, {[](zve::LayerParams& p) { p.blend = 2; }, step.tweak,
                                                [](zve::LayerParams& p) { p.blend = 1, p.opacity = 0.5f; }});
        compare(kOffsetScene, st.layers, step.name, &state);
    }
    EXPECT_EQ(state.pipelines.size(), 4u);  // plain, blend 7, blend out of range, tiled
}

// The group shares out the filling of the layers' tone tables; with fewer threads than table
// entries each thread must fill several.
TEST_F(Parity, GroupsSmallerThanTheToneTableFillItWhole) {
    const Stack st = stackOf(kOffsetScene, {[](zve::LayerParams& p) { p.gamma = 1.9f; },
                                            [](zve::LayerParams& p) { p.contrast = 0.6f, p.blend = 1; },
                                            [](zve::LayerParams& p) { p.invert = true, p.blend = 9; }});
    zvg::PipelineKey key;
    ASSERT_TRUE(zvg::queueDevice(cl.queue, key.device));
    key.span = zvg::pixelsPerThread(key.device);
    for (const zve::PreparedLayer& layer : st.layers) key.modes.push_back(zvg::layerMode(zvg::toGpu(layer)));
    zvg::ComputePipeline pipeline;
    std::string err;
    ASSERT_TRUE(zvg::newPipeline(key.device, zvg::specialisedSource(zvg::kernelSource(), key), "zorvel",
                                 pipeline, err))
        << err;
    pipeline.executionWidth = 8;
    pipeline.maxThreadsPerGroup = 24;  // groups of 8 x 3
    zvg::MetalState state;
    state.pipelines.push_front({key, pipeline});
    compare(kOffsetScene, st.layers, "small groups", &state);
}

// A texture of the frame's size with default placement lands texel centres on pixel centres:
// both paths sample single texels and must agree to the last bit.
TEST_F(Parity, TextureOfTheFrameSizeIsExact) {
    const zve::Texture t = noiseTexture(kWholeFrame.frameW, kWholeFrame.frameH, 5);
    zve::LayerParams p;
    p.blend = 0;
    p.opacity = 1.0f;
    p.gamma = 1.7f;  // both read the same table
    const std::vector<zve::PreparedLayer> layers{
        zve::prepareLayer(t, p, kWholeFrame.frameW, kWholeFrame.frameH)};
    EXPECT_EQ(compare(kWholeFrame, layers, "frame-sized"), 0.0f);
}

// A CPU device runs a run of pixels per thread; a GPU runs one, in groups as wide as its execution
// width, which this compiles on the CPU device.
TEST_F(Parity, OnePixelPerThreadAsOnAGpu) {
    zvg::MetalState state;
    state.span = 1;
    for (const Scene& s : {kOffsetScene, kWholeFrame}) {
        const Stack st = stackOf(s, kEightLayers);
        compare(s, st.layers, "one pixel per thread", &state);
    }
    ASSERT_EQ(state.pipelines.size(), 1u);
    EXPECT_EQ(state.pipelines.front().key.span, 1u);
}

}  // namespace
