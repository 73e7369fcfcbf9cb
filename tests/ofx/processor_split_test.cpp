#include <ofx/support/processor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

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

// Threads claiming at once get every row of the window exactly once, in groups that start every
// kRowsPerClaim rows from the window's first row.
TEST(RowClaims, EveryRowGoesToExactlyOneClaim) {
    for (const OfxRectI window : {OfxRectI{-3, -10, 40, 1090}, OfxRectI{0, 7, 5, 8}, OfxRectI{2, 0, 9, 48}}) {
        OFX::RowClaims claims;
        OFX::startClaims(claims, window);
        std::vector<std::atomic<int>> taken(size_t(window.y2 - window.y1));
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (OfxRectI rows = OFX::claimRows(claims); rows.y1 < rows.y2; rows = OFX::claimRows(claims)) {
                    EXPECT_EQ(rows.x1, window.x1);
                    EXPECT_EQ(rows.x2, window.x2);
                    EXPECT_EQ((rows.y1 - window.y1) % OFX::kRowsPerClaim, 0);
                    EXPECT_EQ(rows.y2, std::min(rows.y1 + OFX::kRowsPerClaim, window.y2));
                    for (int y = rows.y1; y < rows.y2; ++y) taken[size_t(y - window.y1)]++;
                }
            });
        for (std::thread& t : threads) t.join();
        for (size_t k = 0; k < taken.size(); ++k) EXPECT_EQ(taken[k].load(), 1) << "row " << window.y1 + int(k);
    }
}

// An abort hands out nothing more, however far the claims had got; a new start hands out all again.
TEST(RowClaims, StoppedClaimsHandOutNothingUntilStartedAgain) {
    const OfxRectI window{0, 100, 64, 200};
    OFX::RowClaims claims;
    OFX::startClaims(claims, window);
    EXPECT_EQ(OFX::claimRows(claims).y1, 100);
    OFX::stopClaims(claims);
    for (int k = 0; k < 3; ++k) {
        const OfxRectI rows = OFX::claimRows(claims);
        EXPECT_EQ(rows.y1, rows.y2);
    }
    OFX::startClaims(claims, window);
    EXPECT_EQ(OFX::claimRows(claims).y1, 100);
}

// Windows at the ends of the int range: row arithmetic must not overflow.
TEST(RowClaims, WindowsAtTheEndsOfTheIntRange) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    OFX::RowClaims claims;
    OFX::startClaims(claims, OfxRectI{0, kMin, 1, kMax});
    EXPECT_EQ(OFX::claimRows(claims).y2, kMin + OFX::kRowsPerClaim);
    OFX::startClaims(claims, OfxRectI{0, kMax - 20, 1, kMax});
    EXPECT_EQ(OFX::claimRows(claims).y2, kMax - 4);
    const OfxRectI last = OFX::claimRows(claims);
    EXPECT_EQ(last.y1, kMax - 4);
    EXPECT_EQ(last.y2, kMax);
    const OfxRectI none = OFX::claimRows(claims);
    EXPECT_EQ(none.y1, none.y2);
}

}  // namespace
