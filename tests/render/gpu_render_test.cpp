// The GPU path through the test host, whose "Metal" queue is an OpenCL queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "render_fixture.h"

namespace {

using zvplug::P;

// The kernel's arithmetic order differs from the CPU compositor's in the last bits only.
constexpr float kTolerance = 2e-5f;

class GpuRender : public ::testing::Test {
protected:
    void SetUp() override {
        if (!zvhost::Host::gpuAvailable()) GTEST_SKIP() << "no OpenCL device";
        zvplug::freshHome(home);
        zvrender::cacheJpeg(home, "grain_gpu", 0, 64, 36, 1);
        zvrender::cacheJpeg(home, "paper_gpu", 0, 30, 50, 2);
        ASSERT_NO_FATAL_FAILURE(zvrender::startInstance(host));
        zvrender::useTexture(host, 1, "grain_gpu");
        host.setValue(P(1, "rotation"), -20.0);
        host.setValue(P(1, "saturation"), 40.0);
        host.setValue(P(1, "tintAmount"), 50.0);
        zvrender::useTexture(host, 2, "paper_gpu");
        host.setValue(P(2, "blend"), 3);
        host.setValue(P(2, "tile"), 1);
        host.setValue(P(2, "scale"), 30.0);
        host.setValue(P(2, "gamma"), 1.8);
    }

    // Renders the window on the CPU and then with the GPU path over the same images.
    void renderBoth(const OfxRectI& srcBounds, const OfxRectI& dstBounds, int padding, const OfxRectI& window) {
        host.setSourceImage(zvrender::noiseFrame(srcBounds, padding, 3));
        host.setOutputImage(zvrender::untouchedFrame(dstBounds, padding));
        ASSERT_EQ(host.render(0, window).status, kOfxStatOK);
        cpu = host.outputImage();
        host.setOutputImage(zvrender::untouchedFrame(dstBounds, padding));
    }

    // Renders the window with the GPU path over the images renderBoth left and compares with the CPU.
    void expectGpuCloseToCpu(const OfxRectI& window, const std::string& what) {
        const zvhost::RenderResult r = host.render(0, window, zvhost::Gpu::Metal, false);
        ASSERT_EQ(r.status, kOfxStatOK) << what;
        EXPECT_FALSE(r.fellBackToCpu) << what;
        const zvhost::HostImage& gpu = host.outputImage();
        ASSERT_EQ(gpu.bytes.size(), cpu.bytes.size()) << what;
        float worst = 0;
        size_t outsideChanged = 0;
        const auto* g = reinterpret_cast<const float*>(gpu.bytes.data());
        const auto* c = reinterpret_cast<const float*>(cpu.bytes.data());
        for (size_t i = 0; i < gpu.bytes.size() / sizeof(float); ++i) {
            if (c[i] == zvrender::kUntouched) outsideChanged += g[i] != zvrender::kUntouched;
            else worst = std::max(worst, std::fabs(g[i] - c[i]));
        }
        EXPECT_LE(worst, kTolerance) << what;
        EXPECT_EQ(outsideChanged, 0u) << what;
        EXPECT_EQ(zvrender::nonFinite(cpu), 0u) << what;
        EXPECT_EQ(zvrender::nonFinite(gpu), 0u) << what;
    }

    zvtest::TempHome home;
    zvhost::Host host;
    zvhost::HostImage cpu;
};

TEST_F(GpuRender, ClosesOnTheCpuRenderInsideTheWindowAndWritesNothingElse) {
    const OfxRectI frame{-10, 7, 190, 127};
    ASSERT_NO_FATAL_FAILURE(renderBoth(frame, frame, 48, {-3, 20, 150, 110}));
    expectGpuCloseToCpu({-3, 20, 150, 110}, "offset window");
}

// Values a host need not keep inside the declared ranges reach both paths brought into range:
// the GPU path renders what the CPU does, and every pixel is finite.
TEST_F(GpuRender, ValuesOutsideTheRangesStayWithTheCpu) {
    const OfxRectI frame{0, 0, 64, 36};
    for (const zvplug::HostValues& c : zvplug::outsideValues()) {
        zvplug::withValues(host, 1, c.values, [&] {
            ASSERT_NO_FATAL_FAILURE(renderBoth(frame, frame, 0, frame));
            expectGpuCloseToCpu(frame, c.name);
        });
    }
    for (const zvtest::ExtremePlacement& e : zvtest::extremePlacements()) {
        for (const bool tile : {true, false}) {
            zvplug::withValues(host, 2, zvrender::hostValues(e, tile), [&] {
                ASSERT_NO_FATAL_FAILURE(renderBoth(frame, frame, 0, frame));
                expectGpuCloseToCpu(frame, e.name + (tile ? " tiled" : ""));
            });
        }
    }
}

TEST_F(GpuRender, WindowOutsideTheSourceFailsAndTheHostRendersOnTheCpu) {
    const OfxRectI source{0, 0, 60, 40};
    const OfxRectI output{-10, 0, 70, 40};
    const OfxRectI window{-5, 0, 60, 40};
    ASSERT_NO_FATAL_FAILURE(renderBoth(source, output, 0, window));

    const zvhost::RenderResult failed = host.render(0, window, zvhost::Gpu::Metal, false);
    EXPECT_EQ(failed.status, kOfxStatGPURenderFailed);
    const std::vector<std::string> lines = zvrender::linesStarting(zvplug::logMessages(home), "Metal failed");
    EXPECT_EQ(lines, std::vector<std::string>{"Metal failed: render window outside the source"});

    host.setOutputImage(zvrender::untouchedFrame(output));
    const zvhost::RenderResult again = host.render(0, window, zvhost::Gpu::Metal, true);
    EXPECT_EQ(again.gpuStatus, kOfxStatGPURenderFailed);
    EXPECT_TRUE(again.fellBackToCpu);
    EXPECT_EQ(again.status, kOfxStatOK);
    EXPECT_EQ(host.outputImage().bytes, cpu.bytes);
    EXPECT_TRUE(host.errors().empty()) << host.errors().front();

    // Only the first 20 failures of the process are logged; the status stays the same after that.
    for (int k = 0; k < 22; ++k)
        EXPECT_EQ(host.render(0, window, zvhost::Gpu::Metal, false).status, kOfxStatGPURenderFailed);
    EXPECT_EQ(zvrender::linesStarting(zvplug::logMessages(home), "Metal failed").size(), 20u);
}

}  // namespace
