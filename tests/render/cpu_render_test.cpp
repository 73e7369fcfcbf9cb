// The CPU render through the test host against the engine's own row compositor.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "render_fixture.h"

namespace {

using zvplug::P;
using zvrender::kUntouched;

// Compares raw bytes, so the render must match the reference bit for bit; images of different
// sizes never match.
bool sameBytes(const zvhost::HostImage& a, const zvhost::HostImage& b) {
    return a.bytes.size() == b.bytes.size() && std::memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size()) == 0;
}

// Counts the floats still equal to kUntouched; when the count equals the number of floats in the
// image, the render wrote nothing.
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
    // The same seeded noise and untouched output feed both the host and the reference, so any
    // difference comes from the render itself.
    const zvhost::HostImage src = zvrender::noiseFrame(frame, 0, seed);
    const zvhost::HostImage out = zvrender::untouchedFrame(frame);
    host.setSourceImage(src);
    host.setOutputImage(out);
    ASSERT_EQ(host.render(0, frame).status, kOfxStatOK);
    EXPECT_TRUE(sameBytes(host.outputImage(), zvrender::expectedCpu(layers, src, out, frame)));
}

// One render case: bounds and padding shared by both images, the render window inside them, and
// the number of bands expected; for example twoBands covers 300 × 40 = 12000 pixels and expects 2,
// and eightBands has a window of 384 × 189 = 72576 pixels and expects 8.
struct Scene {
    const char* name;
    OfxRectI bounds;
    int padding;
    OfxRectI window;
    unsigned threads;  // with the host's 8 CPUs
};

// gtest prints the scene in test names and failure messages by its name alone.
void PrintTo(const Scene& s, std::ostream* os) { *os << s.name; }

class CpuRender : public ::testing::TestWithParam<Scene> {};

// Layer 1 uses the grain rotated by 30, scaled to 45 and tiled, and layer 3 the dust with blend 1,
// fit 1 and posX 12.5; the engine parameters repeat them with percentages divided by 100, so 45
// becomes 0.45 and 12.5 becomes 0.125.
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
    // Quality 1 makes the layer take the dust file cached at quality 1, which cacheTexture's
    // naming gives the _2160 suffix.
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

    // The reference covers only s.window, so every pixel of the bounds outside it must keep the
    // value out had for sameBytes to pass.
    const zvhost::HostImage src = zvrender::noiseFrame(s.bounds, s.padding, 7);
    const zvhost::HostImage out = zvrender::untouchedFrame(s.bounds, s.padding);
    host.setSourceImage(src);
    host.setOutputImage(out);
    ASSERT_EQ(host.render(0, s.window).status, kOfxStatOK);
    // gtest streams the message only when the expectation fails, so front() is read only from a
    // non-empty list.
    EXPECT_TRUE(host.errors().empty()) << host.errors().front();
    // One band runs on the calling thread without the host's thread suite.
    EXPECT_EQ(host.threadRuns(), s.threads == 1 ? std::vector<unsigned>{} : std::vector<unsigned>{s.threads});
    // The reference lists only the two layers in use, in layer order, with layer 2 left unset.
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

// Each case changes one thing: no source gives Failed, a byte-depth source or an RGB output gives
// ErrUnsupported, and in every case no float of the output is written.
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
        // The images are rebuilt on each pass, so one case's depth or components never carry into
        // the next.
        zvhost::HostImage src = zvrender::noiseFrame({0, 0, 16, 8}, 0, 3);
        src.depth = c.srcDepth;
        zvhost::HostImage out = zvrender::untouchedFrame({0, 0, 16, 8});
        out.components = c.outComponents;
        // Setting or removing the source on each pass keeps the host's source matching the case.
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
    // Both APIs get a fresh untouched output, must be answered with ErrUnsupported and leave every
    // float untouched, and the host records no error.
    for (zvhost::Gpu api : {zvhost::Gpu::OpenCL, zvhost::Gpu::Cuda}) {
        host.setSourceImage(zvrender::noiseFrame({0, 0, 16, 8}, 0, 3));
        const zvhost::HostImage out = zvrender::untouchedFrame({0, 0, 16, 8});
        host.setOutputImage(out);
        EXPECT_EQ(host.render(0, {0, 0, 16, 8}, api).status, kOfxStatErrUnsupported);
        EXPECT_EQ(untouchedFloats(host.outputImage()), out.bytes.size() / sizeof(float));
    }
    EXPECT_TRUE(host.errors().empty());
}

// Which features the test host is built without: the GPU properties, keyframe support, or both.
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
    // The options go to the Host constructor, so they hold from the bundle's load onwards.
    options.gpuProperties = GetParam().gpuProperties;
    options.keyframes = GetParam().keyframes;
    zvhost::Host host(options);
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    zvrender::useTexture(host, 1, "grain_older");
    const OfxRectI frame{0, 0, 120, 80};
    ASSERT_NO_FATAL_FAILURE(expectRendersAs(host, frame, 14, {{&grain, zvrender::defaultParams()}}));

    // After Remove the used flag reads 0, and the same frame must render as the source alone, the
    // reference with no layers.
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
    // With abort answered yes from the start, the render still returns OK but writes no float of
    // the output.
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
    // With one CPU the 600 × 60 window is a single band, so the abort questions follow its rows in
    // order from the top.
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
    // setAbortAfter(n) lets n questions through before the first yes, so rows 0 to n−1 are
    // composited and the rest stay untouched; 0 leaves the output as out, and 60 covers the whole
    // frame.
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
    // Rows are compared using the reference's rowBytes, which holds only while all three images
    // share one layout, as they do here without padding.
    const size_t rowBytes = size_t(all.rowBytes);
    for (int rows : {0, 5, 16, 100, 399, 400}) {
        host.setSourceImage(src);
        host.setOutputImage(out);
        host.setAbortAfter(rows);
        ASSERT_EQ(host.render(0, frame).status, kOfxStatOK);
        int composited = 0;
        // Every row must equal either the fully composited reference or the untouched output,
        // never a mix, and counting the whole rows gives the number the abort answers let through.
        for (size_t y = 0; y < size_t(frame.y2); ++y) {
            const uint8_t* got = host.outputImage().bytes.data() + y * rowBytes;
            const bool whole = std::memcmp(got, all.bytes.data() + y * rowBytes, rowBytes) == 0;
            EXPECT_TRUE(whole || std::memcmp(got, out.bytes.data() + y * rowBytes, rowBytes) == 0) << "row " << y;
            composited += whole;
        }
        EXPECT_EQ(composited, rows);
        // Each of up to 8 threads may ask once more after the first yes, which bounds the
        // questions by rows + 8.
        EXPECT_LE(host.abortQuestions(), rows + 8);
    }
}

TEST(Identity, OnlyWhileNoLayerIsEffective) {
    zvtest::TempHome home;
    zvplug::freshHome(home);
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    const OfxRectI w{0, 0, 8, 8};
    // With no layer in use, the effect reports itself as an identity of the Source clip at the
    // time it was asked about.
    zvhost::IdentityResult r = host.isIdentity(3.0, w);
    EXPECT_EQ(r.status, kOfxStatOK);
    EXPECT_EQ(r.clip, "Source");
    EXPECT_EQ(r.time, 3.0);

    // A missing cache file does not make a layer ineffective.
    zvrender::useTexture(host, 2, "never_downloaded");
    EXPECT_EQ(host.isIdentity(3.0, w).status, kOfxStatReplyDefault);

    // Active is keyed 1 at time 0 and 0 at time 10, so the layer counts at time 5 and not at time
    // 12.
    host.setKey(P(2, "active"), 0.0, 1);
    host.setKey(P(2, "active"), 10.0, 0);
    EXPECT_EQ(host.isIdentity(5.0, w).status, kOfxStatReplyDefault);
    EXPECT_EQ(host.isIdentity(12.0, w).status, kOfxStatOK);

    // At time 0 the opacity key of 0 makes the only used layer ineffective; at time 2 the opacity
    // lies between 0 and 50 and active is still 1, so the layer counts.
    host.setKey(P(2, "opacity"), 0.0, 0.0);
    host.setKey(P(2, "opacity"), 4.0, 50.0);
    EXPECT_EQ(host.isIdentity(0.0, w).status, kOfxStatOK);
    EXPECT_EQ(host.isIdentity(2.0, w).status, kOfxStatReplyDefault);

    // Clearing used takes the layer out whatever its keys say.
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
    // Both renders must copy the source exactly, yet only one "texture unavailable" line may
    // appear, naming the id with its _1080 suffix.
    for (int i = 0; i < 2; ++i) {
        host.setOutputImage(zvrender::untouchedFrame(frame));
        ASSERT_EQ(host.render(0, frame).status, kOfxStatOK);
        EXPECT_TRUE(sameBytes(host.outputImage(), src));
    }
    EXPECT_EQ(zvrender::linesStarting(zvplug::logMessages(home), "texture unavailable"),
              std::vector<std::string>{"texture unavailable grain_missing_1080: not in cache"});
}

// A cache file whose header is intact but whose body was cut short: the layer drops out, and the
// warning and then the title name the texture as missing until a whole file replaces it.
TEST(DamagedTexture, CountsAsMissingUntilReplaced) {
    zvtest::TempHome home;
    zvplug::freshHome(home);
    zvrender::cacheJpeg(home, "grain_cut", 0, 64, 36, 4);
    const std::filesystem::path file = home.appDir() / "cache" / "grain_cut_1080.zvx";
    // Half the file is kept, so its header stays intact and the body is cut short.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    // Dating the cut file an hour back makes the whole file written later clearly newer.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    zvhost::Host host;
    ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
    zvrender::useTexture(host, 1, "grain_cut");
    EXPECT_EQ(host.persistentMessage().type, "") << "nothing has tried the file yet";

    const OfxRectI frame{0, 0, 20, 10};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NO_FATAL_FAILURE(expectRendersAs(host, frame, 9, {}));  // the source alone
        EXPECT_EQ(host.persistentMessage().type, "OfxMessageWarning");
        EXPECT_EQ(host.persistentMessage().text,
                  "Missing texture: Grain cut 1080p. Download it with Choose texture…");
    }
    // Two renders of the damaged file add a single log line.
    EXPECT_EQ(zvrender::linesStarting(zvplug::logMessages(home), "texture unavailable").size(), 1u);
    // The label is rebuilt after a change made as the user, here to the opacity, and marks the
    // texture as missing beside the blend and the opacity.
    ASSERT_EQ(host.setValueAsUser(P(1, "opacity"), 50.0), kOfxStatOK);
    EXPECT_EQ(host.paramProperties("layer1").str("OfxPropLabel"), "Layer 1 · ⚠ Grain cut (missing) · Screen 50%");

    const zve::Texture whole = zvrender::cacheJpeg(home, "grain_cut", 0, 64, 36, 4);
    ASSERT_EQ(host.setValueAsUser(P(1, "opacity"), 80.0), kOfxStatOK);
    // Once the whole file replaces the cut one, user changes give a label without the mark and
    // clear the warning, and the next render includes the layer again.
    ASSERT_EQ(host.setValueAsUser(P(1, "active"), 1), kOfxStatOK);
    EXPECT_EQ(host.paramProperties("layer1").str("OfxPropLabel"), "Layer 1 · Grain cut · Screen 80%");
    EXPECT_EQ(host.persistentMessage().type, "");
    ASSERT_NO_FATAL_FAILURE(expectRendersAs(host, frame, 9, {{&whole, zvrender::defaultParams()}}));
    EXPECT_EQ(host.persistentMessage().type, "");
    EXPECT_TRUE(host.errors().empty()) << host.errors().front();
}

using Conversion = zvplug::HostValues;

// Takes a function that edits a copy of the default layer parameters and returns the result, so
// each case lists only what differs.
const auto with = zvplug::layerDefaultsWith;

// Layer 1 with a cached texture; each test sets its values.
class OneLayer : public ::testing::Test {
protected:
    // Order matters: the home and the cached texture exist before the instance starts, and the
    // layer is pointed at the texture only after that.
    void SetUp() override {
        zvplug::freshHome(home);
        tex = zvrender::cacheJpeg(home, "grain_params", 0, 48, 27, 11);
        ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
        zvrender::useTexture(host, 1, "grain_params");
    }

    // The layer renders as these settings, every pixel finite.
    void expectRendersAsLayer(const zve::LayerParams& want) {
        // A 40 × 30 frame of noise with seed 12; the output must match the single-layer reference
        // bit for bit and contain no NaN or infinity.
        expectRendersAs(host, {0, 0, 40, 30}, 12, {{&tex, want}});
        EXPECT_EQ(zvrender::nonFinite(host.outputImage()), 0u);
    }

    zvtest::TempHome home;
    zve::Texture tex;
    zvhost::Host host;
};

// Combines the OneLayer fixture with a HostValues case: the values to set on layer 1 and the
// engine parameters they must produce.
class ReadParams : public OneLayer, public ::testing::WithParamInterface<Conversion> {};

TEST_P(ReadParams, RendersAsTheConvertedSettings) {
    // A 4K file of other noise next to the 1080p one: the render shows which file the layer took.
    if (GetParam().quality == 1) tex = zvrender::cacheJpeg(home, "grain_params", 1, 48, 27, 12);
    // The values are not put back afterwards, since each test gets a fresh fixture.
    for (const auto& [suffix, value] : GetParam().values) host.setValue(P(1, suffix), value);
    expectRendersAsLayer(GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, ReadParams,
    ::testing::Values(
        Conversion{"whitePointFloor",
                   {{"blackPoint", 60.0}, {"whitePoint", 20.0}},
                   with([](zve::LayerParams& p) {
                       // A white point of 20 below a black point of 60 is raised to just above it:
                       // 0.6 and 0.6 + 0.01 = 0.61.
                       p.blackPoint = 0.6f;
                       p.whitePoint = 0.6f + 0.01f;
                   })},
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
                       // Percentages are divided by 100, so −33.3 becomes −0.333 and 150 becomes
                       // 1.5, while the tint colour and the gamma pass through unchanged.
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
        Conversion{"rangeEnds",
                   {{"opacity", 100.0}, {"saturation", 200.0}, {"gamma", 10.0}, {"scale", 1.0}, {"rotation", -3600.0},
                    {"tint", zvhost::Rgb{0.0, 1.0, 0.5}}, {"tintAmount", 100.0}},
                   with([](zve::LayerParams& p) {
                       // At the ends of their ranges a scale of 1 becomes 0.01, an opacity of 100
                       // becomes 1.0, and a rotation of −3600 passes through in its own units.
                       p.opacity = 1.0f;
                       p.saturation = 2.0f;
                       p.gamma = 10.0f;
                       p.scale = 0.01f;
                       p.rotation = -3600.0f;
                       p.tintR = 0.0f;
                       p.tintG = 1.0f;
                       p.tintB = 0.5f;
                       p.tintAmount = 1.0f;
                   })}),
    [](const auto& info) { return info.param.name; });

// A host need not keep values inside the declared ranges: each is read as the nearer end of its
// range, NaN as the default.
INSTANTIATE_TEST_SUITE_P(OutsideTheRanges, ReadParams, ::testing::ValuesIn(zvplug::outsideValues()),
                         [](const auto& info) { return info.param.name; });

// The placement parameters' declared ranges in their own units, and how many of those make one
// engine unit.
struct Range {
    // lo and hi bound the host value, def replaces NaN, and perEngineUnit divides the result into
    // engine units.
    double lo, hi, def, perEngineUnit;
};

// For example, a scale of 5000 is clamped to 1000 and read as 10, a NaN scale as 100 / 100 = 1, a
// rotation of 7200 as 3600, and a posX of −250 as −1; any suffix other than scale or rotation uses
// the ±100 range.
float readAs(const std::string& suffix, double v) {
    const Range r = suffix == "scale"      ? Range{1, 1000, 100, 100}
                    : suffix == "rotation" ? Range{-3600, 3600, 0, 1}
                                           : Range{-100, 100, 0, 100};
    return float((std::isnan(v) ? r.def : std::clamp(v, r.lo, r.hi)) / r.perEngineUnit);
}

// Every extreme placement of the engine's tests, handed over by a host, renders as the placement
// brought into its range.
TEST_F(OneLayer, ExtremePlacementsRenderAsTheirRangeEnds) {
    // Each placement is rendered tiled and untiled; e.field and e.other point into LayerParams at
    // the one or two fields the placement sets, and withValues restores layer 1 after each render
    // so the next starts from its earlier values.
    for (const zvtest::ExtremePlacement& e : zvtest::extremePlacements()) {
        for (const bool tile : {true, false}) {
            zve::LayerParams want = zvrender::defaultParams();
            want.tile = tile;
            // e.host[0] holds the suffix and raw host value behind the first field, read as readAs
            // brings it into range.
            want.*e.field = readAs(e.host[0].first, e.host[0].second);
            if (e.other) want.*e.other = readAs(e.host[1].first, e.host[1].second);
            SCOPED_TRACE(e.name + (tile ? " tiled" : ""));
            zvplug::withValues(host, 1, zvrender::hostValues(e, tile), [&] { expectRendersAsLayer(want); });
        }
    }
}

}  // namespace
