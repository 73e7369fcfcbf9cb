#include <ofx/support/processor.h>

#include <gtest/gtest.h>

namespace {

struct CountCase {
    OfxRectI window;
    unsigned int cpus;
    unsigned int threads;
};

TEST(RenderThreadCount, OneThreadPer4096PixelsWithTheWidthCappedAt4096) {
    const CountCase cases[] = {
        {{0, 0, 100, 10}, 8, 1},        // 1000 / 4096 is 0: at least one
        {{0, 0, 8192, 100}, 8, 8},      // the width counts as 4096: 100 by area, capped by the CPUs
        {{0, 0, 8192, 100}, 200, 100},  // ... and by area when CPUs are plenty
        {{0, 0, 4096, 3}, 8, 3},
        {{-50, -20, 14, 44}, 8, 1},     // 64 x 64 = 4096 exactly
        {{0, 0, 1920, 1080}, 0, 1},     // a host that reports no CPUs
        {{5, 5, 5, 90}, 8, 1},          // empty window
    };
    for (const CountCase& c : cases)
        EXPECT_EQ(OFX::renderThreadCount(c.window, c.cpus), c.threads)
            << c.window.x1 << "," << c.window.y1 << "," << c.window.x2 << "," << c.window.y2 << " cpus " << c.cpus;
}

// The bands of n threads cover the window's rows exactly once, in order.
TEST(RenderBand, BandsTileTheWindowRows) {
    const OfxRectI window{-3, 10, 40, 1090};
    for (unsigned int n : {1u, 7u, 8u, 13u, 1080u, 2000u}) {
        int next = window.y1;
        for (unsigned int k = 0; k < n; ++k) {
            const OfxRectI b = OFX::renderBand(window, k, n);
            EXPECT_EQ(b.x1, window.x1);
            EXPECT_EQ(b.x2, window.x2);
            if (b.y1 == b.y2) continue;
            EXPECT_EQ(b.y1, next) << "n " << n << " k " << k;
            next = b.y2;
        }
        EXPECT_EQ(next, window.y2) << "n " << n;
    }
}

TEST(RenderBand, RowsPerBandIsTheCeilingOfHeightOverThreads) {
    const OfxRectI window{0, 0, 10, 1080};
    EXPECT_EQ(OFX::renderBand(window, 0, 8).y2, 135);
    EXPECT_EQ(OFX::renderBand(window, 7, 8).y1, 945);
    EXPECT_EQ(OFX::renderBand(window, 0, 7).y2, 155);
    const OfxRectI last = OFX::renderBand(window, 6, 7);
    EXPECT_EQ(last.y2 - last.y1, 150);
    // 15 rows on 7 threads: bands of 3, threads 5 and 6 get nothing.
    const OfxRectI small{0, 0, 10, 15};
    EXPECT_EQ(OFX::renderBand(small, 4, 7).y2, 15);
    const OfxRectI idle = OFX::renderBand(small, 5, 7);
    EXPECT_EQ(idle.y1, idle.y2);
}

}  // namespace
