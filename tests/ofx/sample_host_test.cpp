// The support layer and the test host together, driving the sample bundle through the C ABI.
#include <testhost/host.h>

#include <ofx/names.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

using zvhost::HostImage;
using zvhost::Rgb;
using Strings = std::vector<std::string>;

// Indices into the sample's "behaviour" choice, passed as plain ints through setValue; the eight
// enumerators line up with the eight options the descriptor test counts, so their order must
// follow the plug-in's option order.
enum Behaviour { kNormal, kThrowRuntime, kThrowBadAlloc, kThrowInt, kForceOpenCL, kForceCuda, kGpuFail, kThreadStamp };

// Alpha is always 1 and each colour float is a ramp over x, y and channel, e.g. x=10, y=20, c=1
// gives 0.1 + 0.02 + 0.1 = 0.22; mismatches recomputes the same expression, so the expected values
// line up float for float with the source.
float patternValue(int x, int y, int c) { return c == 3 ? 1.0f : 0.01f * float(x) + 0.001f * float(y) + 0.1f * c; }

// Only pixels inside bounds are written; whatever HostImage::make leaves in the row padding stays
// as it is.
HostImage pattern(const OfxRectI& bounds, int padding) {
    HostImage image = HostImage::make(bounds, padding);
    for (int y = bounds.y1; y < bounds.y2; ++y)
        for (int x = bounds.x1; x < bounds.x2; ++x)
            for (int c = 0; c < 4; ++c) image.pixel(x, y)[c] = patternValue(x, y, c);
    return image;
}

// Every float of the image, padding included, set to -1.
HostImage sentinel(const OfxRectI& bounds, int padding) {
    HostImage image = HostImage::make(bounds, padding);
    const float minusOne = -1.0f;
    // Writes -1 in 4-byte steps over the raw byte buffer, row padding included, so any float the
    // plug-in touches outside the window shows up; memcpy avoids casting the byte buffer to float,
    // and i + 4 <= size never writes past the end.
    for (size_t i = 0; i + 4 <= image.bytes.size(); i += 4) std::memcpy(&image.bytes[i], &minusOne, 4);
    return image;
}

// Half-open test: x2 and y2 are outside, matching how OfxRectI windows and bounds are used here.
bool inside(const OfxRectI& r, int x, int y) { return x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2; }

// Counts floats that differ from what a gain render of the window must leave: source x gain inside,
// -1 everywhere else, padding included.
int mismatches(const HostImage& out, const OfxRectI& window, float gain) {
    int bad = 0;
    for (int y = out.bounds.y1; y < out.bounds.y2; ++y) {
        // Rows are addressed from y1 upward by rowBytes, so padding sits between rows and is part
        // of the stride.
        const auto* row = reinterpret_cast<const float*>(out.bytes.data() + size_t(y - out.bounds.y1) * out.rowBytes);
        const int floats = out.rowBytes / 4;
        for (int f = 0; f < floats; ++f) {
            const int x = out.bounds.x1 + f / 4;
            const int c = f % 4;
            const bool pixel = f < (out.bounds.x2 - out.bounds.x1) * 4;
            float want = -1.0f;
            // Inside the window colour is scaled by gain but alpha must stay 1; passing an empty
            // window such as {0,0,0,0} makes every float expected to be -1.
            if (pixel && inside(window, x, y)) want = c == 3 ? 1.0f : patternValue(x, y, c) * gain;
            if (row[f] != want) ++bad;
        }
    }
    return bad;
}

// Each test calls start before using host, optionally frames, then renders or presses buttons;
// TearDown checks that the host logged no errors.
class SampleHost : public ::testing::Test {
protected:
    // The order load, describe, describeInContext, createInstance is the sequence the host needs
    // before any value or render call; each step uses the Filter context.
    void start(zvhost::Options options = {}) {
        host = std::make_unique<zvhost::Host>(options);
        std::string error;
        // ASSERT in a helper returns only from start, so a failed load leaves the test to fail on
        // its next host call.
        ASSERT_TRUE(host->load(ZV_SAMPLE_BUNDLE, error)) << error;
        ASSERT_EQ(host->describe(), kOfxStatOK);
        ASSERT_EQ(host->describeInContext(kOfxImageEffectContextFilter), kOfxStatOK);
        ASSERT_EQ(host->createInstance(kOfxImageEffectContextFilter), kOfxStatOK);
    }

    // Frames of 600 x 90 pixels whose bounds start off the origin, rows padded.
    void frames(int srcPadding = 48, int dstPadding = 32) {
        host->setSourceImage(pattern(kBounds, srcPadding));
        host->setOutputImage(sentinel(kBounds, dstPadding));
    }

    void TearDown() override {
        // A test that provokes misuse on purpose sets misuseExpected, because the host then has
        // errors recorded; tests that reset host themselves skip this check and check errors
        // before the reset.
        if (host && !misuseExpected) {
            EXPECT_EQ(host->errors(), Strings{});
        }
        host.reset();
    }

    // 600 wide (-7 to 593) and 90 tall (3 to 93); the negative x1 means pixel addressing must
    // subtract the bounds origin.
    static constexpr OfxRectI kBounds{-7, 3, 593, 93};
    std::unique_ptr<zvhost::Host> host;
    bool misuseExpected = false;
};

TEST_F(SampleHost, PluginAndEffectDescriptionReachTheHostExactly) {
    start();
    const OfxPlugin& p = host->plugin();
    EXPECT_STREQ(p.pluginApi, "OfxImageEffectPluginAPI");
    EXPECT_EQ(p.apiVersion, 1);
    EXPECT_STREQ(p.pluginIdentifier, "com.halvenby.zvsample");
    EXPECT_EQ(p.pluginVersionMajor, 1u);
    EXPECT_EQ(p.pluginVersionMinor, 3u);

    const zvhost::PropView d = host->effectDescriptor();
    EXPECT_EQ(d.str("OfxPropLabel"), "Sample");
    EXPECT_EQ(d.str("OfxPropShortLabel"), "Smp");
    EXPECT_EQ(d.str("OfxPropLongLabel"), "Sample effect");
    EXPECT_EQ(d.str("OfxImageEffectPluginPropGrouping"), "zorvel tests");
    EXPECT_EQ(d.str("OfxPropPluginDescription"), "Gain over the render window");
    EXPECT_EQ(d.strings("OfxImageEffectPropSupportedContexts"),
              (Strings{"OfxImageEffectContextFilter", "OfxImageEffectContextGeneral"}));
    EXPECT_EQ(d.strings("OfxImageEffectPropSupportedPixelDepths"), Strings{"OfxBitDepthFloat"});
    // Every one of these capability flags must read 0 on the descriptor.
    for (const char* off : {"OfxImageEffectPluginPropSingleInstance", "OfxImageEffectPluginPropHostFrameThreading",
                            "OfxImageEffectPropSupportsMultiResolution", "OfxImageEffectPropSupportsTiles",
                            "OfxImageEffectPropTemporalClipAccess", "OfxImageEffectPluginPropFieldRenderTwiceAlways",
                            "OfxImageEffectPropSupportsMultipleClipPARs"})
        EXPECT_EQ(d.integer(off), 0) << off;
    // The GPU support properties are strings, "true" or "false", not integers.
    EXPECT_EQ(d.str("OfxImageEffectPropMetalRenderSupported"), "true");
    EXPECT_EQ(d.str("OfxImageEffectPropOpenCLRenderSupported"), "false");
    EXPECT_EQ(d.str("OfxImageEffectPluginRenderThreadSafety"), "OfxImageEffectRenderInstanceSafe");

    const zvhost::PropView src = host->clipDescriptor(kOfxImageEffectContextFilter, "Source");
    EXPECT_EQ(src.strings("OfxImageEffectPropSupportedComponents"), Strings{"OfxImageComponentRGBA"});
    EXPECT_EQ(src.integer("OfxImageEffectPropSupportsTiles"), 0);
    EXPECT_EQ(src.integer("OfxImageClipPropIsMask"), 0);
    EXPECT_EQ(host->clipDescriptor(kOfxImageEffectContextFilter, "Output").strings("OfxImageEffectPropSupportedComponents"),
              Strings{"OfxImageComponentRGBA"});
}

TEST_F(SampleHost, ParameterDescriptionsCarryTypesDefaultsRangesAndLayout) {
    start();
    const std::string ctx = kOfxImageEffectContextFilter;
    // Order is the order the plug-in defines them, with the page first and the group before the
    // parameters it holds.
    EXPECT_EQ(host->paramNames(ctx), (Strings{"Main", "extras", "gain", "count", "behaviour", "pick", "note", "log",
                                              "hidden", "tint", "hello", "warn", "clear", "clearKeys", "echo",
                                              "misuse", "keys"}));
    const zvhost::PropView gain = host->paramDescriptor(ctx, "gain");
    EXPECT_EQ(gain.str("OfxParamPropType"), "OfxParamTypeDouble");
    EXPECT_EQ(gain.str("OfxPropLongLabel"), "Gain factor");
    EXPECT_EQ(gain.dbl("OfxParamPropDefault"), 1.0);
    EXPECT_EQ(gain.dbl("OfxParamPropMin"), 0.0);
    EXPECT_EQ(gain.dbl("OfxParamPropMax"), 10.0);
    EXPECT_EQ(gain.dbl("OfxParamPropDisplayMin"), 0.0);
    EXPECT_EQ(gain.dbl("OfxParamPropDisplayMax"), 4.0);
    EXPECT_EQ(gain.dbl("OfxParamPropIncrement"), 0.04);
    EXPECT_EQ(gain.str("OfxParamPropHint"), "Multiplies the colour.");

    const zvhost::PropView pick = host->paramDescriptor(ctx, "pick");
    EXPECT_EQ(pick.str("OfxParamPropType"), "OfxParamTypeStrChoice");
    EXPECT_EQ(pick.strings("OfxParamPropChoiceEnum"), (Strings{"alpha", "beta"}));
    EXPECT_EQ(pick.strings("OfxParamPropChoiceOption"), (Strings{"Alpha", "Beta"}));
    EXPECT_EQ(pick.str("OfxParamPropDefault"), "beta");
    EXPECT_EQ(pick.str("OfxParamPropParent"), "extras");

    const zvhost::PropView tint = host->paramDescriptor(ctx, "tint");
    EXPECT_EQ(tint.dimension("OfxParamPropDefault"), 3);
    EXPECT_EQ(tint.dbl("OfxParamPropDefault", 1), 0.75);
    EXPECT_EQ(host->paramDescriptor(ctx, "extras").integer("OfxParamPropGroupOpen"), 0);
    EXPECT_EQ(host->paramDescriptor(ctx, "count").integer("OfxParamPropAnimates"), 0);
    EXPECT_EQ(host->paramDescriptor(ctx, "log").integer("OfxParamPropSecret"), 1);
    EXPECT_EQ(host->paramDescriptor(ctx, "note").integer("OfxParamPropEvaluateOnChange"), 0);
    EXPECT_EQ(host->paramDescriptor(ctx, "behaviour").dimension("OfxParamPropChoiceOption"), 8);
    // The page lists every parameter except the group "extras" and the secret "log".
    EXPECT_EQ(host->paramDescriptor(ctx, "Main").strings("OfxParamPropPageChild"),
              (Strings{"gain", "count", "behaviour", "pick", "note", "hidden", "tint", "hello", "warn", "clear",
                       "clearKeys", "echo", "misuse", "keys"}));
}

TEST_F(SampleHost, EveryValueTypeRoundTripsThroughTheLayer) {
    start();
    host->setValue("count", 4);
    host->setValue("pick", std::string("alpha"));
    host->setValue("note", std::string("50% done"));
    host->setValue("hidden", 1);
    host->setValue("tint", Rgb{0.5, 0.25, 0.125});
    // Keys of 1 at time 0 and 3 at time 10; at time 5 the echo log reads gain as 2, halfway
    // between them.
    host->setKey("gain", 0.0, 1.0);
    host->setKey("gain", 10.0, 3.0);
    host->setTime(5.0);
    ASSERT_EQ(host->pressButton("echo"), kOfxStatOK);
    EXPECT_EQ(std::get<std::string>(host->value("log")),
              "count=4 gain@t=2.000000 keys=2 behaviour=0 pick=alpha note=50% done hidden=1 "
              "tint=0.500000,0.250000,0.125000"
              // and the plug-in's own writes come back as plug-in edits
              "count:plugin;pick:plugin;note:plugin;hidden:plugin;tint:plugin;gain:plugin;");
    // These values differ from the ones set above because the echo button writes new ones; the log
    // suffix records each of those writes as a plug-in edit.
    EXPECT_EQ(std::get<int>(host->value("count")), 7);
    EXPECT_EQ(std::get<std::string>(host->value("pick")), "alpha");
    EXPECT_EQ(std::get<std::string>(host->value("note")), "written");
    EXPECT_EQ(std::get<int>(host->value("hidden")), 0);
    const Rgb tint = std::get<Rgb>(host->value("tint"));
    EXPECT_EQ(tint.r, 0.25);
    EXPECT_EQ(tint.g, 0.5);
    EXPECT_EQ(tint.b, 0.75);
    // The echo button added a third key at 20; the value 3.5 at time 15 lies between the keys at
    // 10 and 20.
    EXPECT_EQ(host->keyTimes("gain"), (std::vector<double>{0.0, 10.0, 20.0}));
    EXPECT_EQ(std::get<double>(host->valueAt("gain", 15.0)), 3.5);

    ASSERT_EQ(host->pressButton("clearKeys"), kOfxStatOK);
    EXPECT_TRUE(host->keyTimes("gain").empty());
    EXPECT_EQ(std::get<double>(host->value("gain")), 2.0);  // the value held at the current time stays
}

// A host without keyframe support answers every key call with kOfxStatErrMissingHostFeature; the layer
// reads that as a parameter without keys, exactly as a host with keyframes answers for one.
TEST_F(SampleHost, WithoutKeyframeSupportEveryKeyCallReadsAsNoKeys) {
    // Each pass builds a new Host through start and resets it at the end, so TearDown sees a null
    // host and the error check is done inside the loop.
    for (bool keyframes : {true, false}) {
        zvhost::Options options;
        options.keyframes = keyframes;
        start(options);
        ASSERT_EQ(host->pressButton("keys"), kOfxStatOK);
        // The same log text is expected in both modes, which is what shows that a host without
        // keyframes looks like a parameter with no keys.
        EXPECT_EQ(std::get<std::string>(host->value("log")), "keys=0 index=-1 next=-1 time:10 delete:10 deleteAll:0")
            << (keyframes ? "with keyframes" : "without keyframes");
        EXPECT_EQ(host->errors(), Strings{});
        host.reset();
    }
}

TEST_F(SampleHost, RunTimeEditsOfLabelsSecrecyAndOptionsReachTheHost) {
    start();
    // A user edit of count makes the plug-in relabel note, unhide hidden, add an option to pick
    // and set gain, all derived from the new count of 5.
    ASSERT_EQ(host->setValueAsUser("count", 5), kOfxStatOK);
    const zvhost::PropView note = host->paramProperties("note");
    EXPECT_EQ(note.str("OfxPropLabel"), "count 5");
    EXPECT_EQ(note.str("OfxPropShortLabel"), "c5");
    EXPECT_EQ(note.str("OfxPropLongLabel"), "the count is 5");
    EXPECT_EQ(host->paramProperties("hidden").integer("OfxParamPropSecret"), 0);
    const zvhost::PropView pick = host->paramProperties("pick");
    EXPECT_EQ(pick.strings("OfxParamPropChoiceEnum"), (Strings{"alpha", "beta", "opt5"}));
    EXPECT_EQ(pick.strings("OfxParamPropChoiceOption"), (Strings{"Alpha", "Beta", "Option 5"}));
    // The plug-in's own edit of gain comes back as a plug-in edit, which does not feed back.
    EXPECT_EQ(std::get<double>(host->value("gain")), 5.0);
    // One entry per edit with its origin; gain appears once, so the plug-in's own write did not
    // start another round of changes.
    EXPECT_EQ(std::get<std::string>(host->value("log")), "count:user;gain:plugin;");

    // Setting count to 0 empties both choice lists and hides hidden again.
    ASSERT_EQ(host->setValueAsUser("count", 0), kOfxStatOK);
    EXPECT_EQ(host->paramProperties("pick").dimension("OfxParamPropChoiceEnum"), 0);
    EXPECT_EQ(host->paramProperties("pick").dimension("OfxParamPropChoiceOption"), 0);
    EXPECT_EQ(host->paramProperties("hidden").integer("OfxParamPropSecret"), 1);
}

TEST_F(SampleHost, RenderWritesExactlyTheWindowWithPaddingOffsetBoundsAndThreads) {
    // As the other tests vary them, the first option turns on message suite v2, the second the
    // thread suite and the third sets the host's CPU count.
    start(zvhost::Options{true, true, 4, true});
    frames();
    host->setValue("gain", 2.0);
    const OfxRectI window{0, 5, 583, 85};  // 583 x 80 / 4096 = 11 bands by area, 4 CPUs
    ASSERT_EQ(host->render(0, window).status, kOfxStatOK);
    EXPECT_EQ(mismatches(host->outputImage(), window, 2.0f), 0);
    // threadRuns holds one entry per multithreaded call with its thread count: a single run on all
    // four CPUs, fewer than the 11 bands.
    EXPECT_EQ(host->threadRuns(), std::vector<unsigned int>{4});
}

// Each group of rows is drawn whole by one of the host's threads; every row of the window once.
TEST_F(SampleHost, HostThreadsRenderTheWindowInGroupsOfRows) {
    // Stamp mode writes the index of the drawing thread into alpha; 4096-pixel rows and 7 CPUs
    // make many groups to share out.
    start(zvhost::Options{true, true, 7, true});
    const OfxRectI bounds{0, 0, 4096, 120};
    host->setSourceImage(pattern(bounds, 0));
    host->setOutputImage(sentinel(bounds, 0));
    host->setValue("behaviour", kThreadStamp);
    const OfxRectI window{0, 2, 4096, 117};  // 115 rows: seven groups of 16 and one of 3
    ASSERT_EQ(host->render(0, window).status, kOfxStatOK);
    EXPECT_EQ(host->threadRuns(), std::vector<unsigned int>{7});
    const auto stamp = [&](int x, int y) { return host->outputImage().pixel(x, y)[3]; };
    for (int y = bounds.y1; y < bounds.y2; ++y) {
        // Rows outside the window keep the sentinel even in their last pixel.
        if (!inside(window, 0, y)) {
            EXPECT_EQ(stamp(4095, y), -1.0f) << "row " << y;
            continue;
        }
        // First row of y's group, counted in 16s from the window's bottom: y = 20 gives (20 - 2) %
        // 16 = 2, so the group starts at 18.
        const int groupStart = y - (y - window.y1) % 16;
        // The last pixel of each row must carry the same stamp as the first pixel of its group's
        // first row, so one thread drew the whole group.
        EXPECT_EQ(stamp(4095, y), stamp(0, groupStart)) << "row " << y;
        const float thread = stamp(4095, y);
        // The stamp must be a whole thread index from 0 to 6.
        EXPECT_TRUE(thread >= 0.0f && thread < 7.0f && thread == std::floor(thread)) << "row " << y << ": " << thread;
    }
}

TEST_F(SampleHost, SmallWindowsAndHostsWithoutThreadsRenderOnTheCallingThread) {
    for (bool threadSuite : {true, false}) {
        // With or without the thread suite, a window this small makes no multithreaded call, so
        // threadRuns stays empty.
        start(zvhost::Options{true, threadSuite, 8, true});
        frames();
        const OfxRectI window{10, 10, 110, 20};  // 100 x 10 / 4096 = 0: one thread
        ASSERT_EQ(host->render(0, window).status, kOfxStatOK);
        EXPECT_EQ(mismatches(host->outputImage(), window, 1.0f), 0);
        EXPECT_TRUE(host->threadRuns().empty());
        EXPECT_EQ(host->errors(), Strings{});
        host.reset();
    }
}

TEST_F(SampleHost, WindowsOutsideTheOutputOrAnAbortLeaveTheOutputUntouched) {
    start();
    // Each window breaks the output bounds in one way: starting left of x1, starting below y1,
    // ending past x2, or having zero width.
    const OfxRectI outside[] = {{-8, 3, 100, 50}, {0, 0, 100, 50}, {500, 50, 594, 60}, {20, 20, 20, 60}};
    for (const OfxRectI& window : outside) {
        frames();
        // Such windows still answer OK; the test only requires that nothing is written.
        EXPECT_EQ(host->render(0, window).status, kOfxStatOK);
        EXPECT_EQ(mismatches(host->outputImage(), OfxRectI{0, 0, 0, 0}, 1.0f), 0);
    }
    frames();
    // With abort set the render still returns OK but must leave the sentinel everywhere.
    host->setAbort(true);
    EXPECT_EQ(host->render(0, OfxRectI{0, 10, 500, 80}).status, kOfxStatOK);
    EXPECT_EQ(mismatches(host->outputImage(), OfxRectI{0, 0, 0, 0}, 1.0f), 0);
}

TEST_F(SampleHost, FailuresBecomeStatusesAndNoExceptionCrossesTheAbi) {
    struct Case {
        int behaviour;
        OfxStatus status;
    };
    const Case cases[] = {
        {kThrowRuntime, kOfxStatFailed}, {kThrowBadAlloc, kOfxStatErrMemory}, {kThrowInt, kOfxStatFailed},
        {kForceOpenCL, kOfxStatErrUnsupported}, {kForceCuda, kOfxStatErrUnsupported},
    };
    start();
    frames();
    const OfxRectI window{0, 10, 100, 20};
    for (const Case& c : cases) {
        host->setValue("behaviour", c.behaviour);
        EXPECT_EQ(host->render(0, window).status, c.status) << "behaviour " << c.behaviour;
    }
    host->setValue("behaviour", kNormal);
    // Rendering with no source image fails rather than reading from a null image.
    host->removeSourceImage();
    EXPECT_EQ(host->render(0, window).status, kOfxStatFailed);
    frames();
    // Only float depth is declared, so a byte source image is refused as unsupported.
    host->sourceImage().depth = kOfxBitDepthByte;
    EXPECT_EQ(host->render(0, window).status, kOfxStatErrUnsupported);
}

TEST_F(SampleHost, GpuRenderUsesOpenClBuffersAndFailsOverToTheCpu) {
    // The test needs a real OpenCL device and is skipped without one.
    if (!zvhost::Host::gpuAvailable()) GTEST_SKIP() << "no OpenCL device";
    start();
    frames();
    const OfxRectI window{3, 7, 400, 60};
    zvhost::RenderResult r = host->render(0, window, zvhost::Gpu::Metal);
    ASSERT_EQ(r.status, kOfxStatOK);
    EXPECT_FALSE(r.fellBackToCpu);
    EXPECT_EQ(mismatches(host->outputImage(), window, 1.0f), 0);

    frames();
    host->setValue("behaviour", kGpuFail);
    host->setValue("gain", 3.0);
    // The last argument chooses whether a failed GPU render falls back to the CPU; without
    // fallback the failure status comes back and the output keeps its sentinel.
    r = host->render(0, window, zvhost::Gpu::Metal, false);
    EXPECT_EQ(r.status, kOfxStatGPURenderFailed);
    EXPECT_EQ(mismatches(host->outputImage(), OfxRectI{0, 0, 0, 0}, 1.0f), 0);
    r = host->render(0, window, zvhost::Gpu::Metal, true);
    // With fallback the GPU status keeps the failure while the overall status is OK and the CPU
    // result uses the new gain of 3.
    EXPECT_EQ(r.gpuStatus, kOfxStatGPURenderFailed);
    EXPECT_TRUE(r.fellBackToCpu);
    EXPECT_EQ(r.status, kOfxStatOK);
    EXPECT_EQ(mismatches(host->outputImage(), window, 3.0f), 0);
}

TEST_F(SampleHost, IsIdentityNamesTheSourceClipWhenNothingChanges) {
    start();
    // At the default gain of 1 the effect names Source at the same time; after gain changes,
    // kOfxStatReplyDefault means it no longer claims identity.
    zvhost::IdentityResult r = host->isIdentity(12.0, OfxRectI{0, 0, 10, 10});
    EXPECT_EQ(r.status, kOfxStatOK);
    EXPECT_EQ(r.clip, "Source");
    EXPECT_EQ(r.time, 12.0);
    host->setValue("gain", 2.0);
    EXPECT_EQ(host->isIdentity(12.0, OfxRectI{0, 0, 10, 10}).status, kOfxStatReplyDefault);
}

TEST_F(SampleHost, MessagesAndPersistentMessagesGoThroughTheMessageSuites) {
    start();
    ASSERT_EQ(host->pressButton("hello"), kOfxStatOK);
    ASSERT_EQ(host->messages().size(), 1u);
    EXPECT_EQ(host->messages()[0].type, "OfxMessageMessage");
    EXPECT_EQ(host->messages()[0].id, "");
    // The percent signs arrive unchanged, so the text was not run through a format.
    EXPECT_EQ(host->messages()[0].text, "hello 100% %s");  // passed as text, never as a format
    ASSERT_EQ(host->pressButton("warn"), kOfxStatOK);
    EXPECT_EQ(host->persistentMessage().type, "OfxMessageWarning");
    EXPECT_EQ(host->persistentMessage().text, "careful");
    ASSERT_EQ(host->pressButton("clear"), kOfxStatOK);
    // Clearing the persistent message resets its type to the empty string.
    EXPECT_EQ(host->persistentMessage().type, "");
}

TEST_F(SampleHost, WithoutMessageSuiteV2PersistentMessagesFailWithASuiteError) {
    // Message suite v2 is off, so both persistent-message buttons fail with
    // kOfxStatErrMissingHostFeature while the plain message still goes through.
    start(zvhost::Options{false, true, 8, true});
    EXPECT_EQ(host->pressButton("warn"), kOfxStatErrMissingHostFeature);
    EXPECT_EQ(host->pressButton("clear"), kOfxStatErrMissingHostFeature);
    EXPECT_EQ(host->persistentMessage().type, "");
    ASSERT_EQ(host->pressButton("hello"), kOfxStatOK);
    EXPECT_EQ(host->messages().size(), 1u);
}

TEST_F(SampleHost, HostRecordsMisuseAndAnswersWithTheStandardStatus) {
    start();
    // Set before pressing so TearDown accepts the error the host records.
    misuseExpected = true;
    EXPECT_EQ(host->pressButton("misuse"), kOfxStatErrValue);
    ASSERT_EQ(host->errors().size(), 1u);
    // Exactly one error is recorded, and it names the misused string property.
    EXPECT_NE(host->errors()[0].find("OfxPropLabel is a string property"), std::string::npos) << host->errors()[0];
}

TEST_F(SampleHost, InstanceAndBundleCanBeTornDownAndLoadedAgain) {
    start();
    // Destroy and unload both report OK, and a new Host then loads, instances and renders the same
    // bundle again in the same process.
    EXPECT_EQ(host->destroyInstance(), kOfxStatOK);
    EXPECT_EQ(host->unload(), kOfxStatOK);
    host.reset();
    start();
    frames();
    EXPECT_EQ(host->render(0, OfxRectI{0, 10, 100, 20}).status, kOfxStatOK);
}

// A host may load several plug-ins built on support libraries of their own: ours must not leak.
TEST(SampleBundle, ExportsOnlyTheOfxEntryPoints) {
    // The library inside the bundle is opened directly with RTLD_LOCAL, so only its own exported
    // symbols can resolve.
    void* lib = dlopen(ZV_SAMPLE_BUNDLE "/Contents/Linux-x86-64/zvsample.ofx", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"OfxGetNumberOfPlugins", "OfxGetPlugin", "OfxSetHost"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // Two mangled C++ symbols must not resolve, while the three OFX entry points above must.
    EXPECT_EQ(dlsym(lib, "_ZN3OFX17renderThreadCountERK8OfxRectIj"), nullptr);
    EXPECT_EQ(dlsym(lib, "_ZN3OFX7Private12mainEntryStrEPKcPKvP20OfxPropertySetStructS6_S2_"), nullptr);
    dlclose(lib);
}

}  // namespace
