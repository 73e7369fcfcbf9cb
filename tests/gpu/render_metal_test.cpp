/*
 * Tests renderMetal and renderMetalWith over an OpenCL queue by building layers on noise textures
 * and rendering a Scene through runGpu. The checks cover the pixels written, the exact error
 * strings, and what a MetalState keeps between renders. They take in the layer bound, frame
 * bounds, failed builds, the texture and pipeline caches with their least recently used order, and
 * renders from several threads or contexts. Tests that pass their own MetalState through withState
 * can inspect its caches; processWide calls renderMetal with no state of the caller's.
 */
#include "zvg/render_metal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "cl_queue.h"
#include "gpu_scene.h"
#include "zvg/kernel_source.h"
#include "zvg/metal_state.h"

namespace {

using zvtest::kOffsetScene;
using zvtest::noiseTexture;
using zvtest::Scene;

// Shows the texture upright at its own size from the frame's lower-left corner.
zve::PreparedLayer plainLayer(const zve::Texture& t) {
    // Built by hand rather than through prepareLayer, so placement and tone are fixed whatever the
    // defaults of LayerParams are.
    zve::PreparedLayer p;
    p.texture = &t;
    // An identity table: entry i is i / 255, so the table itself changes no value it maps.
    for (int i = 0; i < 256; ++i) p.lut[i] = static_cast<float>(i) / 255.0f;
    p.toneMul = 1.0f / 255.0f;
    p.conMul = 1.0f;
    // Unit steps in u and v, with v counted down from the texture's height; this is what puts the
    // texture upright from the frame's lower-left corner.
    p.ux = 1.0;
    p.vy = -1.0;
    p.v0 = t.height;
    return p;
}

// State, source and layers are captured by reference, so the returned callable must run while they
// live; runGpu calls it at once.
auto withState(zvg::MetalState& state, const std::string& source,
               const std::vector<zve::PreparedLayer>& layers) {
    return [&state, &source, &layers](void* queue, const zvg::Frame& f, std::string& err) {
        return zvg::renderMetalWith(state, source, queue, layers, f, err);
    };
}

// Goes through renderMetal, which keeps no state the test can see.
auto processWide(const std::vector<zve::PreparedLayer>& layers) {
    return [&layers](void* queue, const zvg::Frame& f, std::string& err) {
        return zvg::renderMetal(queue, layers, f, err);
    };
}

class RenderMetal : public ::testing::Test {
protected:
    zvtest::ClQueue cl;
};

TEST_F(RenderMetal, EmptyListCopiesTheWindowExactlyAndNothingElse) {
    const std::vector<float> src = zvtest::sourceFrame(kOffsetScene, 7);
    const std::vector<zve::PreparedLayer> none;
    const zvtest::GpuRun run = zvtest::runGpu(cl, kOffsetScene, src, processWide(none));
    ASSERT_TRUE(run.ok) << run.err;

    const std::vector<float> got = zvtest::windowOf(kOffsetScene, run.dst);
    for (int32_t r = 0; r < kOffsetScene.h; ++r) {
        const float* want =
            &src[(static_cast<size_t>(kOffsetScene.y + r) * kOffsetScene.srcPitch + kOffsetScene.x) * 4];
        // Each window row must match its source row bit for bit: w × 16 bytes is w pixels of four
        // 4-byte floats, 592 bytes for kOffsetScene.
        EXPECT_EQ(std::memcmp(&got[static_cast<size_t>(r) * kOffsetScene.w * 4], want, kOffsetScene.w * 16),
                  0)
            << "row " << r;
    }
    EXPECT_EQ(zvtest::writesOutsideWindow(kOffsetScene, run.dst), 0u);
}

TEST_F(RenderMetal, EightLayersRenderNineAreRefused) {
    const zve::Texture t = noiseTexture(16, 16, 1);
    // Eight copies of one layer over one texture, the most accepted.
    std::vector<zve::PreparedLayer> layers(8, plainLayer(t));
    const std::vector<float> src = zvtest::sourceFrame(kOffsetScene, 3);

    const zvtest::GpuRun eight = zvtest::runGpu(cl, kOffsetScene, src, processWide(layers));
    EXPECT_TRUE(eight.ok) << eight.err;
    const size_t first = (static_cast<size_t>(kOffsetScene.y) * kOffsetScene.srcPitch + kOffsetScene.x) * 4;
    // The window's first pixel must differ from its source value, the texture being expected to
    // cover it.
    EXPECT_NE(zvtest::windowOf(kOffsetScene, eight.dst)[0], src[first]);  // under the texture

    // A ninth layer takes the count past the bound.
    layers.push_back(plainLayer(t));
    const zvtest::GpuRun nine = zvtest::runGpu(cl, kOffsetScene, src, processWide(layers));
    EXPECT_FALSE(nine.ok);
    EXPECT_EQ(nine.err, "too many layers");
    EXPECT_EQ(zvtest::writesOutsideWindow(kOffsetScene, nine.dst), 0u);
    // The whole window is still sentinel, so the refusal comes before any write to the
    // destination.
    EXPECT_EQ(zvtest::windowOf(kOffsetScene, nine.dst),
              std::vector<float>(kOffsetScene.w * kOffsetScene.h * 4, zvtest::kSentinel));
}

TEST_F(RenderMetal, BadQueueOrBuffersFailWithAReason) {
    const std::vector<zve::PreparedLayer> none;
    zvtest::ClBuffer src(cl.upload(zvtest::sourceFrame(kOffsetScene, 1)));
    // Zero-filled and exactly dstFloats long, so only the frames below make their cases fail.
    zvtest::ClBuffer dst(cl.upload(std::vector<float>(zvtest::dstFloats(kOffsetScene))));
    // 16 floats hold just four pixels, far short of the destination window.
    zvtest::ClBuffer tiny(cl.upload(std::vector<float>(16)));

    struct Case {
        const char* name;
        void* queue;
        zvg::Frame frame;
        const char* err;
    };
    const zvg::Frame good = zvtest::frameOf(kOffsetScene, src.mem, dst.mem);
    zvg::Frame wideRows = good;
    // With pitch 200 the last window row starts at pixel (3 + 28) × 200 + 5 = 6205, past the
    // source buffer's 75 × 50 = 3750 pixels.
    wideRows.srcPitch = 200;  // the last window row would lie past the buffer's end
    zvg::Frame negative = good;
    negative.dstStart = -1;
    const Case cases[] = {
        {"no queue", nullptr, good, "Metal encoder"},
        {"no source", cl.queue, zvtest::frameOf(kOffsetScene, nullptr, dst.mem),
         "Metal frame outside its buffers"},
        {"small destination", cl.queue, zvtest::frameOf(kOffsetScene, src.mem, tiny.mem),
         "Metal frame outside its buffers"},
        {"pitch past the end", cl.queue, wideRows, "Metal frame outside its buffers"},
        {"start before the buffer", cl.queue, negative, "Metal frame outside its buffers"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(zvg::renderMetal(c.queue, none, c.frame, err)) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
    }
    std::string err;
    // After every refused frame, the same buffers with the good frame still render.
    EXPECT_TRUE(zvg::renderMetal(cl.queue, none, good, err)) << err;
}

TEST_F(RenderMetal, FailedBuildIsReportedOnceThenTheKernelIsUnavailable) {
    const std::string noKernel = std::string(zvg::kKernelPreamble) + zvg::kKernelRecord +
                                 "__kernel void other(__global float* p) { p[0] = 1.0f; }\n";
    const struct {
        const char* name;
        std::string source;
    } cases[] = {{"syntax error", "this is not a kernel"}, {"no zorvel function", noKernel}};

    const std::vector<zve::PreparedLayer> none;
    const std::vector<float> src = zvtest::sourceFrame(kOffsetScene, 5);
    for (const auto& c : cases) {
        zvg::MetalState state;
        const zvtest::GpuRun first = zvtest::runGpu(cl, kOffsetScene, src, withState(state, c.source, none));
        EXPECT_FALSE(first.ok) << c.name;
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with "Metal build ".
        EXPECT_EQ(first.err.rfind("Metal build ", 0), 0u) << c.name << ": " << first.err;
        // The build message must carry a reason after its prefix.
        EXPECT_GT(first.err.size(), std::string("Metal build ").size()) << c.name;
        // Later renders with the same state must not rebuild: each must fail with "Metal kernel
        // unavailable" instead of repeating the build error.
        for (int again = 0; again < 2; ++again) {
            const zvtest::GpuRun later =
                zvtest::runGpu(cl, kOffsetScene, src, withState(state, c.source, none));
            EXPECT_FALSE(later.ok);
            EXPECT_EQ(later.err, "Metal kernel unavailable") << c.name;
        }
        // The failed build leaves the destination untouched around the window.
        EXPECT_EQ(zvtest::writesOutsideWindow(kOffsetScene, first.dst), 0u);
    }
}

TEST_F(RenderMetal, UndecodedTextureFailsWithoutUploading) {
    zvg::MetalState state;
    const zve::Texture empty;
    // A default-constructed texture; its render must fail and leave the texture cache empty.
    const std::vector<zve::PreparedLayer> layers{plainLayer(empty)};
    const zvtest::GpuRun run = zvtest::runGpu(cl, kOffsetScene, zvtest::sourceFrame(kOffsetScene, 2),
                                              withState(state, zvg::kernelSource(), layers));
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.err, "Metal out of memory");
    EXPECT_TRUE(state.textures.empty());
}

// Fixture whose renders all share one state and one source over an 8 × 8 frame, so the texture
// cache carries over from one render to the next within a test.
class TextureCache : public RenderMetal {
protected:
    bool render(const std::vector<const zve::Texture*>& textures) {
        std::vector<zve::PreparedLayer> layers;
        for (const zve::Texture* t : textures) layers.push_back(plainLayer(*t));
        const zvtest::GpuRun run = zvtest::runGpu(cl, small, src, withState(state, source, layers));
        EXPECT_TRUE(run.ok) << run.err;
        return run.ok;
    }
    std::vector<uint64_t> cachedUids() const {
        std::vector<uint64_t> uids;
        // Listed in cache order, front first; the front entry is the most recently used.
        for (const zvg::MetalTex& t : state.textures) uids.push_back(t.uid);
        return uids;
    }

    // Frame, window and both pitches are 8, with no offsets, so no padding is involved.
    const Scene small{8, 8, 0, 0, 8, 8, 8, 0, 0, 8};
    const std::vector<float> src = zvtest::sourceFrame(small, 9);
    const std::string source = zvg::kernelSource();
    zvg::MetalState state;
};

TEST_F(TextureCache, SameTextureInTwoLayersUploadsOnce) {
    const zve::Texture t = noiseTexture(4, 4, 1);
    ASSERT_TRUE(render({&t, &t}));
    // Two layers over one texture give a single entry, keyed by the texture's uid.
    EXPECT_EQ(cachedUids(), std::vector<uint64_t>{t.uid});
}

TEST_F(TextureCache, KeepsTheTwelveMostRecentlyUsed) {
    std::vector<zve::Texture> textures;
    // Thirteen textures, one more than the cache holds.
    for (uint32_t i = 0; i < 13; ++i) textures.push_back(noiseTexture(3, 3, i));

    for (size_t i = 0; i < 12; ++i) ASSERT_TRUE(render({&textures[i]}));
    ASSERT_EQ(state.textures.size(), 12u);
    // The back entry is the least recently used, here textures[0]'s upload.
    void* firstBuffer = state.textures.back().buffer;

    // Using the oldest again moves it to the front without a new upload.
    ASSERT_TRUE(render({&textures[0]}));
    EXPECT_EQ(state.textures.front().uid, textures[0].uid);
    // The same buffer pointer shows the texture was not uploaded again.
    EXPECT_EQ(state.textures.front().buffer, firstBuffer);
    EXPECT_EQ(state.textures.size(), 12u);

    // A 13th texture pushes out the least recently used one, now textures[1].
    ASSERT_TRUE(render({&textures[12]}));
    const std::vector<uint64_t> uids = cachedUids();
    EXPECT_EQ(uids.size(), 12u);
    EXPECT_EQ(uids.front(), textures[12].uid);
    EXPECT_EQ(std::count(uids.begin(), uids.end(), textures[1].uid), 0);
    EXPECT_EQ(std::count(uids.begin(), uids.end(), textures[0].uid), 1);
}

TEST_F(TextureCache, ANewDecodeIsUploadedAgain) {
    zve::Texture t = noiseTexture(4, 4, 1);
    ASSERT_TRUE(render({&t}));
    // The cache goes by uid, not by the texture's address: a new uid on the same object makes a
    // second upload, and the stale entry stays until it is pushed out.
    t.uid = zve::Texture::nextUid();  // as a fresh decode into the same texture does
    ASSERT_TRUE(render({&t}));
    // Both uploads are held, the new one at the front.
    EXPECT_EQ(state.textures.size(), 2u);
    EXPECT_EQ(state.textures.front().uid, t.uid);
}

// One pipeline per stack of layer modes, the least recently used dropped past the bound.
TEST_F(RenderMetal, KeepsThePipelinesOfTheMostRecentlyUsedStacks) {
    zvg::MetalState state;
    const std::string source = zvg::kernelSource();
    const zve::Texture t = noiseTexture(16, 16, 4);
    const std::vector<float> src = zvtest::sourceFrame(kOffsetScene, 8);
    // Blend modes 0 to 12 and out of range, then tiled: more stacks than the bound.
    const auto stack = [&](size_t i) {
        std::vector<zve::PreparedLayer> layers{plainLayer(t)};
        // i % 14 gives blend modes 0 to 13, where 13 is out of range; from i = 14 the layer is
        // also tiled, making a further stack.
        layers[0].params.blend = static_cast<int32_t>(i % 14);
        layers[0].params.tile = i >= 14;
        return layers;
    };
    const auto render = [&](size_t i) {
        const std::vector<zve::PreparedLayer> layers = stack(i);
        const zvtest::GpuRun run = zvtest::runGpu(cl, kOffsetScene, src, withState(state, source, layers));
        EXPECT_TRUE(run.ok) << i << ": " << run.err;
        return run.dst;
    };
    const auto cached = [&](size_t i) {
        // Counts the cached pipelines whose key holds exactly the single mode of stack i.
        return std::count_if(state.pipelines.begin(), state.pipelines.end(), [&](const zvg::MetalPipeline& p) {
            return p.key.modes == std::vector<uint32_t>{zvg::layerMode(zvg::toGpu(stack(i)[0]))};
        });
    };

    const std::vector<float> firstRender = render(0);
    // Fills the cache with stacks 0 to kMaxGpuPipelines − 1, each built once.
    for (size_t i = 1; i < zvg::kMaxGpuPipelines; ++i) render(i);
    ASSERT_EQ(state.pipelines.size(), zvg::kMaxGpuPipelines);
    // Used again, the oldest moves to the front without a new build.
    const void* firstPipeline = state.pipelines.back().pipeline.state;
    // Rendering stack 0 again must give the same pixels and move its pipeline to the front.
    EXPECT_EQ(render(0), firstRender);
    EXPECT_EQ(state.pipelines.front().pipeline.state, firstPipeline);

    // A further stack pushes out the back entry, now stack 1.
    render(zvg::kMaxGpuPipelines);
    EXPECT_EQ(state.pipelines.size(), zvg::kMaxGpuPipelines);
    EXPECT_EQ(cached(zvg::kMaxGpuPipelines), 1);
    EXPECT_EQ(cached(1), 0);  // now the least recently used
    EXPECT_EQ(cached(0), 1);
}

// What a user animates reaches the kernel as data: a render after any such value changed reuses
// the stack's pipeline and builds nothing.
TEST_F(RenderMetal, AnimatedValuesBuildNoPipeline) {
    const struct {
        const char* name;
        void (*change)(zve::LayerParams&);
    } changes[] = {
        {"saturation", [](zve::LayerParams& p) { p.saturation = 0.5f; }},
        {"saturation NaN", [](zve::LayerParams& p) { p.saturation = std::nanf(""); }},
        {"tint amount", [](zve::LayerParams& p) { p.tintAmount = 0.3f; }},
        {"tint colour", [](zve::LayerParams& p) { p.tintAmount = 0.3f, p.tintR = 0.2f, p.tintB = 0.7f; }},
        {"protect shadows", [](zve::LayerParams& p) { p.protectShadows = 0.2f; }},
        {"protect highlights", [](zve::LayerParams& p) { p.protectHighlights = 0.3f; }},
        {"softness", [](zve::LayerParams& p) { p.protectShadows = 0.2f, p.softness = 0.0f; }},
        {"gamma", [](zve::LayerParams& p) { p.gamma = 2.0f; }},
        {"gamma 0", [](zve::LayerParams& p) { p.gamma = 0.0f; }},
        {"contrast and points", [](zve::LayerParams& p) { p.contrast = 0.6f, p.blackPoint = 0.2f; }},
        {"invert", [](zve::LayerParams& p) { p.invert = true; }},
        {"opacity", [](zve::LayerParams& p) { p.opacity = 0.1f; }},
        {"placement", [](zve::LayerParams& p) { p.posX = 0.2f, p.scale = 0.5f, p.rotation = 30.0f; }},
    };
    zvg::MetalState state;
    const std::string source = zvg::kernelSource();
    const zve::Texture a = noiseTexture(16, 16, 1), b = noiseTexture(9, 13, 2);
    const std::vector<float> src = zvtest::sourceFrame(kOffsetScene, 4);
    const auto render = [&](void (*change)(zve::LayerParams&)) {
        zve::LayerParams p;
        if (change) change(p);
        // The changed layer under a second one, as a stack of two.
        const std::vector<zve::PreparedLayer> layers{
            zve::prepareLayer(a, p, kOffsetScene.frameW, kOffsetScene.frameH),
            zve::prepareLayer(b, zve::LayerParams{}, kOffsetScene.frameW, kOffsetScene.frameH)};
        const zvtest::GpuRun run = zvtest::runGpu(cl, kOffsetScene, src, withState(state, source, layers));
        EXPECT_TRUE(run.ok) << run.err;
    };
    // The plain stack builds the only pipeline; each change and each return to plain must leave
    // the count at one.
    render(nullptr);
    for (const auto& c : changes) {
        render(c.change);
        EXPECT_EQ(state.pipelines.size(), 1u) << c.name;
        render(nullptr);
        EXPECT_EQ(state.pipelines.size(), 1u) << c.name << ", back";
    }
}

// A build that fails keeps only its own stack off the device; other stacks still build and render.
TEST_F(RenderMetal, FailedBuildMarksOnlyItsStack) {
    // Compiles for every stack but one whose first layer multiplies.
    const std::string source = "#if ZV_COUNT > 0 && (ZV_MODE0 & 15) == 1\n#error multiply refused\n#endif\n" +
                               zvg::kernelSource();
    zvg::MetalState state;
    const zve::Texture t = noiseTexture(16, 16, 4);
    const std::vector<float> src = zvtest::sourceFrame(kOffsetScene, 8);
    const auto render = [&](int32_t blend) {
        std::vector<zve::PreparedLayer> layers{plainLayer(t)};
        layers[0].params.blend = blend;
        return zvtest::runGpu(cl, kOffsetScene, src, withState(state, source, layers));
    };
    // Blend 1 is expected to meet the #error guard put before the kernel source, so this build
    // alone fails.
    const zvtest::GpuRun refused = render(1);
    EXPECT_FALSE(refused.ok);
    // The #error text reaching err shows the compiler's message is passed on.
    EXPECT_NE(refused.err.find("multiply refused"), std::string::npos) << refused.err;
    for (int again = 0; again < 2; ++again) {
        // Blend 2 is a different stack and still builds and renders between the refused renders.
        const zvtest::GpuRun other = render(2);
        EXPECT_TRUE(other.ok) << other.err;
        const zvtest::GpuRun same = render(1);
        EXPECT_FALSE(same.ok);
        // The refused stack stays marked: later renders fail at once without building again.
        EXPECT_EQ(same.err, "Metal kernel unavailable");
    }
}

// Render threads that all need a stack not built yet share one build of it.
TEST_F(RenderMetal, ConcurrentFirstRendersOfAStackBuildItOnce) {
    zvg::MetalState state;
    const std::string source = zvg::kernelSource();
    const zve::Texture t = noiseTexture(16, 16, 5);
    std::vector<zve::PreparedLayer> layers{plainLayer(t)};
    layers[0].params.blend = 9;
    const std::vector<float> src = zvtest::sourceFrame(kOffsetScene, 6);
    std::vector<zvtest::GpuRun> runs(6);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of runs, and the vector is never resized, so no two
    // threads write the same GpuRun.
    for (zvtest::GpuRun& run : runs)
        threads.emplace_back(
            [&] { run = zvtest::runGpu(cl, kOffsetScene, src, withState(state, source, layers)); });
    for (std::thread& thread : threads) thread.join();
    for (const zvtest::GpuRun& run : runs) {
        EXPECT_TRUE(run.ok) << run.err;
        EXPECT_EQ(run.dst, runs[0].dst);
    }
    // Six concurrent first renders leave a single pipeline for the stack.
    EXPECT_EQ(state.pipelines.size(), 1u);
}

// Resources belong to an OpenCL context, so each context counts as a device of its own.
TEST(Devices, EachGetsItsOwnPipelineAndUploads) {
    // Two queues, each in a context of its own, which the state must keep apart.
    zvtest::ClQueue first, second;
    zvg::MetalState state;
    const std::string source = zvg::kernelSource();
    const zve::Texture t = noiseTexture(16, 16, 4);
    const std::vector<zve::PreparedLayer> layers{plainLayer(t)};
    const std::vector<float> src = zvtest::sourceFrame(kOffsetScene, 8);

    const zvtest::GpuRun a = zvtest::runGpu(first, kOffsetScene, src, withState(state, source, layers));
    const zvtest::GpuRun b = zvtest::runGpu(second, kOffsetScene, src, withState(state, source, layers));
    ASSERT_TRUE(a.ok) << a.err;
    ASSERT_TRUE(b.ok) << b.err;
    EXPECT_EQ(a.dst, b.dst);
    // One pipeline per context, though the stack is the same.
    EXPECT_EQ(state.pipelines.size(), 2u);
    ASSERT_EQ(state.textures.size(), 2u);
    // The same texture uid is uploaded twice, once for each device.
    EXPECT_EQ(state.textures.front().uid, state.textures.back().uid);
    EXPECT_NE(state.textures.front().device, state.textures.back().device);
}

// Host render threads share the queue; every render must come out whole and the same.
TEST_F(RenderMetal, ConcurrentRendersOnOneQueueAgree) {
    const zve::Texture a = noiseTexture(16, 16, 1), b = noiseTexture(9, 13, 2);
    std::vector<zve::PreparedLayer> layers{plainLayer(a), plainLayer(b)};
    layers[1].params.blend = 1;
    const std::vector<float> src = zvtest::sourceFrame(kOffsetScene, 6);
    // A reference render, made before any thread starts.
    const zvtest::GpuRun want = zvtest::runGpu(cl, kOffsetScene, src, processWide(layers));
    ASSERT_TRUE(want.ok) << want.err;

    std::vector<zvtest::GpuRun> runs(12);
    std::vector<std::thread> threads;
    // Four threads step by 4 through 12 slots, three slots each, with no slot shared; t is
    // captured by value so each thread keeps its own start.
    for (size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (size_t i = t; i < runs.size(); i += 4)
                runs[i] = zvtest::runGpu(cl, kOffsetScene, src, processWide(layers));
        });
    for (std::thread& t : threads) t.join();
    for (const zvtest::GpuRun& run : runs) {
        EXPECT_TRUE(run.ok) << run.err;
        // Every concurrent render must match the reference render exactly.
        EXPECT_EQ(run.dst, want.dst);
    }
}

}  // namespace
