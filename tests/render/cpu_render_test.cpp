// The CPU render through the test host against the engine's own row compositor.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "render_fixture.h"

namespace {

using zvplug::P;
using zvrender::kUntouched;

bool sameBytes(const zvhost::HostImage& a, const zvhost::HostImage& b) {
    return a.bytes.size() == b.bytes.size() && std::memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size()) == 0;
}

size_t untouchedFloats(const zvhost::HostImage& image) {
    size_t n = 0;
    const auto* f = reinterpret_cast<const float*>(image.bytes.data());
    for (size_t i = 0; i < image.bytes.size() / sizeof(float); ++i) n += f[i] == kUntouched;
    return n;
}

using Layers = std::vector<std::pair<const zve::Texture*, zve::LayerParams>>;

// Renders a whole frame of noise over an untouched output, which must come out as the layers
// composited over the noise.
void expectRendersAs(zvhost::Host& host, const OfxRectI& frame, uint32_t seed, const Layers& layers) {
    const zvhost::HostImage src = zvrender::noiseFrame(frame, 0, seed);
    const zvhost::HostImage out = zvrender::untouchedFrame(frame);
    host.setSourceImage(src);
    host.setOutputImage(out);
    ASSERT_EQ(host.render(0, frame).status, kOfxStatOK);
    EXPECT_TRUE(sameBytes(host.outputImage(), zvrender::expectedCpu(layers, src, out, frame)));
}

struct Scene {
    const char* name;
    OfxRectI bounds;
    int padding;
    OfxRectI window;
    unsigned threads;  // with the host's 8 CPUs
};

void PrintTo(const Scene& s, std::ostream* os) { *os << s.name; }

class CpuRender : public ::testing::TestWithParam<Scene> {};

TEST_P(CpuRender, MatchesRenderRowBitForBit) {
    const Scene& s = GetParam();
    zvtest::TempHome home;
    zvplug::freshHome(home);
    const zve::Texture grain = zvrender::cacheJpeg(home, "grain_cpu", 0, 96, 54, 1);
    const zve::Texture dust = zvrender::cacheJpeg(home, "dust_cpu", 1, 40, 70, 2);
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    zvrender::useTexture(host, 1, "grain_cpu");
    host.setValue(P(1, "rotation"), 30.0);
    host.setValue(P(1, "scale"), 45.0);
    host.setValue(P(1, "tile"), 1);
    zvrender::useTexture(host, 3, "dust_cpu");
    host.setValue(P(3, "quality"), 1);
    host.setValue(P(3, "blend"), 1);
    host.setValue(P(3, "fit"), 1);
    host.setValue(P(3, "posX"), 12.5);

    zve::LayerParams first = zvrender::defaultParams();
    first.rotation = 30.0f;
    first.scale = float(45 / 100.0);
    first.tile = true;
    zve::LayerParams third = zvrender::defaultParams();
    third.blend = 1;
    third.fit = 1;
    third.posX = float(12.5 / 100.0);

    const zvhost::HostImage src = zvrender::noiseFrame(s.bounds, s.padding, 7);
    const zvhost::HostImage out = zvrender::untouchedFrame(s.bounds, s.padding);
    host.setSourceImage(src);
    host.setOutputImage(out);
    ASSERT_EQ(host.render(0, s.window).status, kOfxStatOK);
    EXPECT_TRUE(host.errors().empty()) << host.errors().front();
    // One band runs on the calling thread without the host's thread suite.
    EXPECT_EQ(host.threadRuns(), s.threads == 1 ? std::vector<unsigned>{} : std::vector<unsigned>{s.threads});
    const zvhost::HostImage want = zvrender::expectedCpu({{&grain, first}, {&dust, third}}, src, out, s.window);
    EXPECT_TRUE(sameBytes(host.outputImage(), want));
}

// Areas under 4096 pixels stay on the calling thread; larger ones spread over up to 8 bands.
INSTANTIATE_TEST_SUITE_P(
    Windows, CpuRender,
    ::testing::Values(Scene{"whole", {0, 0, 64, 48}, 0, {0, 0, 64, 48}, 1},
                      Scene{"offsetPaddedInner", {-10, 7, 90, 67}, 48, {-3, 20, 60, 50}, 1},
                      Scene{"twoBands", {5, -4, 305, 36}, 16, {5, -4, 305, 36}, 2},
                      Scene{"eightBands", {-20, 3, 380, 203}, 32, {-13, 10, 371, 199}, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CpuRenderFailures, StatusesForMissingImagesAndOtherPixelFormats) {
    struct Case {
        const char* what;
        bool source;
        const char* srcDepth;
        const char* outComponents;
        OfxStatus status;
    };
    const Case cases[] = {
        {"no source", false, "OfxBitDepthFloat", "OfxImageComponentRGBA", kOfxStatFailed},
        {"byte source", true, "OfxBitDepthByte", "OfxImageComponentRGBA", kOfxStatErrUnsupported},
        {"RGB output", true, "OfxBitDepthFloat", "OfxImageComponentRGB", kOfxStatErrUnsupported},
    };
    zvtest::TempHome home;
    zvplug::freshHome(home);
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    for (const Case& c : cases) {
        zvhost::HostImage src = zvrender::noiseFrame({0, 0, 16, 8}, 0, 3);
        src.depth = c.srcDepth;
        zvhost::HostImage out = zvrender::untouchedFrame({0, 0, 16, 8});
        out.components = c.outComponents;
        if (c.source) host.setSourceImage(src);
        else host.removeSourceImage();
        host.setOutputImage(out);
        EXPECT_EQ(host.render(0, {0, 0, 16, 8}).status, c.status) << c.what;
        EXPECT_EQ(untouchedFloats(host.outputImage()), out.bytes.size() / sizeof(float)) << c.what;
    }
}

// The effect declares Metal alone; a host that enables OpenCL or CUDA anyway is refused, untouched.
TEST(GpuApis, OpenCLAndCudaAreRefusedWithUnsupported) {
    zvtest::TempHome home;
    zvplug::freshHome(home);
    zvrender::cacheJpeg(home, "grain_api", 0, 16, 8, 5);
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    zvrender::useTexture(host, 1, "grain_api");
    for (zvhost::Gpu api : {zvhost::Gpu::OpenCL, zvhost::Gpu::Cuda}) {
        host.setSourceImage(zvrender::noiseFrame({0, 0, 16, 8}, 0, 3));
        const zvhost::HostImage out = zvrender::untouchedFrame({0, 0, 16, 8});
        host.setOutputImage(out);
        EXPECT_EQ(host.render(0, {0, 0, 16, 8}, api).status, kOfxStatErrUnsupported);
        EXPECT_EQ(untouchedFloats(host.outputImage()), out.bytes.size() / sizeof(float));
    }
    EXPECT_TRUE(host.errors().empty());
}

struct OlderHost {
    const char* name;
    bool gpuProperties;
    bool keyframes;
};

void PrintTo(const OlderHost& h, std::ostream* os) { *os << h.name; }

class OlderHosts : public ::testing::TestWithParam<OlderHost> {};

// Hosts built on an OFX library older than the GPU extensions, or without keyframes: the effect
// describes itself, renders on the CPU, and Remove takes the layer out of the picture.
TEST_P(OlderHosts, DescribeRenderAndRemove) {
    zvtest::TempHome home;
    zvplug::freshHome(home);
    const zve::Texture grain = zvrender::cacheJpeg(home, "grain_older", 0, 48, 27, 13);
    zvhost::Options options;
    options.gpuProperties = GetParam().gpuProperties;
    options.keyframes = GetParam().keyframes;
    zvhost::Host host(options);
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    zvrender::useTexture(host, 1, "grain_older");
    const OfxRectI frame{0, 0, 120, 80};
    ASSERT_NO_FATAL_FAILURE(expectRendersAs(host, frame, 14, {{&grain, zvrender::defaultParams()}}));

    ASSERT_EQ(host.pressButton(P(1, "remove")), kOfxStatOK);
    EXPECT_EQ(std::get<int>(host.value(P(1, "used"))), 0);
    ASSERT_NO_FATAL_FAILURE(expectRendersAs(host, frame, 14, {}));
    EXPECT_TRUE(host.errors().empty()) << host.errors().front();
}

INSTANTIATE_TEST_SUITE_P(Kinds, OlderHosts,
                         ::testing::Values(OlderHost{"withoutGpuProperties", false, true},
                                           OlderHost{"withoutKeyframes", true, false},
                                           OlderHost{"withoutEither", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CpuRenderAbort, LeavesTheWindowUntouched) {
    zvtest::TempHome home;
    zvplug::freshHome(home);
    zvrender::cacheJpeg(home, "grain_abort", 0, 32, 32, 4);
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    zvrender::useTexture(host, 1, "grain_abort");
    const OfxRectI frame{0, 0, 400, 100};
    host.setSourceImage(zvrender::noiseFrame(frame, 0, 5));
    host.setOutputImage(zvrender::untouchedFrame(frame));
    host.setAbort(true);
    EXPECT_EQ(host.render(0, frame).status, kOfxStatOK);
    EXPECT_EQ(untouchedFloats(host.outputImage()), host.outputImage().bytes.size() / sizeof(float));
}

// The rows before the first yes are composited whole, the rest of the band not at all.
TEST(CpuRenderAbort, MidBandKeepsTheRowsAlreadyAsked) {
    zvtest::TempHome home;
    zvplug::freshHome(home);
    const zve::Texture grain = zvrender::cacheJpeg(home, "grain_mid", 0, 48, 40, 6);
    zvhost::Options one;
    one.cpus = 1;
    zvhost::Host host(one);
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    zvrender::useTexture(host, 1, "grain_mid");
    host.setValue(P(1, "rotation"), 20.0);
    zve::LayerParams params = zvrender::defaultParams();
    params.rotation = 20.0f;
    const OfxRectI frame{0, 0, 600, 60};
    const zvhost::HostImage src = zvrender::noiseFrame(frame, 0, 8);
    const zvhost::HostImage out = zvrender::untouchedFrame(frame);
    for (int rows : {0, 1, 16, 21, 59, 60}) {
        host.setSourceImage(src);
        host.setOutputImage(out);
        host.setAbortAfter(rows);
        ASSERT_EQ(host.render(0, frame).status, kOfxStatOK);
        const zvhost::HostImage want =
            rows == 0 ? out : zvrender::expectedCpu({{&grain, params}}, src, out, {0, 0, 600, rows});
        EXPECT_TRUE(sameBytes(host.outputImage(), want)) << rows << " rows";
    }
}

// On the host's threads each row the abort question let through is composited whole, and no other;
// after the first yes each thread asks at most once more instead of going on through the window.
TEST(CpuRenderAbort, OnThreadsCompositesExactlyTheRowsLetThrough) {
    zvtest::TempHome home;
    zvplug::freshHome(home);
    const zve::Texture grain = zvrender::cacheJpeg(home, "grain_threads", 0, 48, 40, 7);
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    zvrender::useTexture(host, 1, "grain_threads");
    const OfxRectI frame{0, 0, 600, 400};  // 8 threads, 25 groups of rows
    const zvhost::HostImage src = zvrender::noiseFrame(frame, 0, 9);
    const zvhost::HostImage out = zvrender::untouchedFrame(frame);
    const zvhost::HostImage all = zvrender::expectedCpu({{&grain, zvrender::defaultParams()}}, src, out, frame);
    const size_t rowBytes = size_t(all.rowBytes);
    for (int rows : {0, 5, 16, 100, 399, 400}) {
        host.setSourceImage(src);
        host.setOutputImage(out);
        host.setAbortAfter(rows);
        ASSERT_EQ(host.render(0, frame).status, kOfxStatOK);
        int composited = 0;
        for (size_t y = 0; y < size_t(frame.y2); ++y) {
            const uint8_t* got = host.outputImage().bytes.data() + y * rowBytes;
            const bool whole = std::memcmp(got, all.bytes.data() + y * rowBytes, rowBytes) == 0;
            EXPECT_TRUE(whole || std::memcmp(got, out.bytes.data() + y * rowBytes, rowBytes) == 0) << "row " << y;
            composited += whole;
        }
        EXPECT_EQ(composited, rows);
        EXPECT_LE(host.abortQuestions(), rows + 8);
    }
}

TEST(Identity, OnlyWhileNoLayerIsEffective) {
    zvtest::TempHome home;
    zvplug::freshHome(home);
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    const OfxRectI w{0, 0, 8, 8};
    zvhost::IdentityResult r = host.isIdentity(3.0, w);
    EXPECT_EQ(r.status, kOfxStatOK);
    EXPECT_EQ(r.clip, "Source");
    EXPECT_EQ(r.time, 3.0);

    // A missing cache file does not make a layer ineffective.
    zvrender::useTexture(host, 2, "never_downloaded");
    EXPECT_EQ(host.isIdentity(3.0, w).status, kOfxStatReplyDefault);

    host.setKey(P(2, "active"), 0.0, 1);
    host.setKey(P(2, "active"), 10.0, 0);
    EXPECT_EQ(host.isIdentity(5.0, w).status, kOfxStatReplyDefault);
    EXPECT_EQ(host.isIdentity(12.0, w).status, kOfxStatOK);

    host.setKey(P(2, "opacity"), 0.0, 0.0);
    host.setKey(P(2, "opacity"), 4.0, 50.0);
    EXPECT_EQ(host.isIdentity(0.0, w).status, kOfxStatOK);
    EXPECT_EQ(host.isIdentity(2.0, w).status, kOfxStatReplyDefault);

    host.setValue(P(2, "used"), 0);
    EXPECT_EQ(host.isIdentity(2.0, w).status, kOfxStatOK);
}

TEST(MissingTexture, RendersTheSourceAndLogsOnce) {
    zvtest::TempHome home;
    zvplug::freshHome(home);
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    zvrender::useTexture(host, 1, "grain_missing");
    const OfxRectI frame{0, 0, 20, 10};
    const zvhost::HostImage src = zvrender::noiseFrame(frame, 0, 9);
    host.setSourceImage(src);
    for (int i = 0; i < 2; ++i) {
        host.setOutputImage(zvrender::untouchedFrame(frame));
        ASSERT_EQ(host.render(0, frame).status, kOfxStatOK);
        EXPECT_TRUE(sameBytes(host.outputImage(), src));
    }
    EXPECT_EQ(zvrender::linesStarting(zvplug::logMessages(home), "texture unavailable"),
              std::vector<std::string>{"texture unavailable grain_missing_1080: not in cache"});
}

struct Conversion {
    const char* name;
    std::vector<std::pair<std::string, zvhost::ParamValue>> values;  // layer 1 suffix, value
    zve::LayerParams want;
};

void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

zve::LayerParams with(void (*edit)(zve::LayerParams&)) {
    zve::LayerParams p = zvrender::defaultParams();
    edit(p);
    return p;
}

class ReadParams : public ::testing::TestWithParam<Conversion> {};

TEST_P(ReadParams, RendersAsTheConvertedSettings) {
    const Conversion& c = GetParam();
    zvtest::TempHome home;
    zvplug::freshHome(home);
    const zve::Texture tex = zvrender::cacheJpeg(home, "grain_params", 0, 48, 27, 11);
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    zvrender::useTexture(host, 1, "grain_params");
    for (const auto& [suffix, value] : c.values) host.setValue(P(1, suffix), value);
    expectRendersAs(host, {0, 0, 40, 30}, 12, {{&tex, c.want}});
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, ReadParams,
    ::testing::Values(
        Conversion{"whitePointFloor",
                   {{"blackPoint", 60.0}, {"whitePoint", 20.0}},
                   with([](zve::LayerParams& p) {
                       p.blackPoint = 0.6f;
                       p.whitePoint = 0.6f + 0.01f;
                   })},
        Conversion{"blendAboveRange", {{"blend", 20}}, with([](zve::LayerParams& p) { p.blend = 12; })},
        Conversion{"blendBelowRange", {{"blend", -3}}, with([](zve::LayerParams& p) { p.blend = 0; })},
        Conversion{"fitAboveRange", {{"fit", 7}}, with([](zve::LayerParams& p) { p.fit = 2; })},
        Conversion{"percentagesAndTint",
                   {{"protectShadows", 30.0},
                    {"protectHighlights", 15.0},
                    {"contrast", -40.0},
                    {"saturation", 150.0},
                    {"tintAmount", 70.0},
                    {"tint", zvhost::Rgb{0.2, 0.4, 0.9}},
                    {"gamma", 2.2},
                    {"posY", -33.3},
                    {"invert", 1},
                    {"flipV", 1}},
                   with([](zve::LayerParams& p) {
                       p.protectShadows = float(30 / 100.0);
                       p.protectHighlights = float(15 / 100.0);
                       p.contrast = float(-40 / 100.0);
                       p.saturation = float(150 / 100.0);
                       p.tintAmount = float(70 / 100.0);
                       p.tintR = float(0.2);
                       p.tintG = float(0.4);
                       p.tintB = float(0.9);
                       p.gamma = float(2.2);
                       p.posY = float(-33.3 / 100.0);
                       p.invert = true;
                       p.flipV = true;
                   })},
        // A host need not clamp to the declared ranges; the first is the reproducer, made small.
        Conversion{"tiledAtExtremeRight", {{"tile", 1}, {"posX", 3e40}}, with([](zve::LayerParams& p) {
                       p.tile = true;
                       p.posX = float(3e40 / 100.0);
                   })},
        Conversion{"tiledAtExtremeLeftAndTop", {{"tile", 1}, {"posX", -3e40}, {"posY", 3e40}},
                   with([](zve::LayerParams& p) {
                       p.tile = true;
                       p.posX = float(-3e40 / 100.0);
                       p.posY = float(3e40 / 100.0);
                   })},
        Conversion{"tiledFar", {{"tile", 1}, {"posX", 1e22}, {"posY", -1e22}}, with([](zve::LayerParams& p) {
                       p.tile = true;
                       p.posX = float(1e22 / 100.0);
                       p.posY = float(-1e22 / 100.0);
                   })},
        Conversion{"tiledAtInfinity", {{"tile", 1}, {"posX", kInf}}, with([](zve::LayerParams& p) {
                       p.tile = true;
                       p.posX = float(kInf);
                   })},
        Conversion{"tiledAtNaN", {{"tile", 1}, {"posY", kNaN}}, with([](zve::LayerParams& p) {
                       p.tile = true;
                       p.posY = float(kNaN);
                   })},
        Conversion{"tiledInfiniteScale", {{"tile", 1}, {"scale", kInf}}, with([](zve::LayerParams& p) {
                       p.tile = true;
                       p.scale = float(kInf);
                   })},
        Conversion{"tiledRotationNaN", {{"tile", 1}, {"rotation", kNaN}}, with([](zve::LayerParams& p) {
                       p.tile = true;
                       p.rotation = float(kNaN);
                   })},
        Conversion{"untiledFar", {{"posX", 3e40}}, with([](zve::LayerParams& p) { p.posX = float(3e40 / 100.0); })}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
