// The frame loop's wait after each buffer swap.
#include <gtest/gtest.h>

#include "frame_pacing.h"

namespace {

using std::chrono::microseconds;

// The steps run in order through one pacer, so each expectation depends on the wakes before it.
// After the stall at 200000 µs, which is past the tick at 3 × 16666, the wake is the swap time
// itself and later ticks count from there. A swap 500 µs before its tick also wakes at once, and
// the next wake comes one period after it.
TEST(FramePacing, EarlySwapsWaitForTheTickAndLateOnesStartTheTicksAfresh) {
    const FrameClock::time_point t0 = FrameClock::now();
    const microseconds period(16666);
    const struct {
        const char* what;
        microseconds swapReturned;  // since t0
        microseconds wake;          // since t0
    } steps[] = {
        {"the first frame doesn't wait", microseconds(0), microseconds(0)},
        {"a swap that doesn't wait for the display", microseconds(3000), period},
        {"again", period + microseconds(2000), 2 * period},
        {"a stall", microseconds(200000), microseconds(200000)},
        {"the next frame isn't rushed", microseconds(201000), microseconds(200000) + period},
        {"a swap paced by a display a little faster than the ticks", microseconds(200000) + 2 * period - microseconds(500),
         microseconds(200000) + 2 * period - microseconds(500)},
        {"then a quick frame waits a whole period from there", microseconds(200000) + 2 * period + microseconds(2000),
         microseconds(200000) + 3 * period - microseconds(500)},
    };
    FramePacer pacer;
    for (const auto& s : steps) {
        // The returned time point becomes microseconds since t0 as a double, and is compared with
        // 5 µs to spare either way.
        const double wake = std::chrono::duration<double, std::micro>(paceFrame(pacer, t0 + s.swapReturned) - t0).count();
        EXPECT_NEAR(wake, double(s.wake.count()), 5.0) << s.what;
    }
}

}  // namespace
