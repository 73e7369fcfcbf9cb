#include "frame_pacing.h"

namespace {

constexpr FrameClock::duration kPeriod = std::chrono::nanoseconds(1'000'000'000 / 60);
// A swap that waited for the display comes back about on the tick, a little either side.
constexpr FrameClock::duration kOnTheTick = std::chrono::milliseconds(2);

}  // namespace

FrameClock::time_point paceFrame(FramePacer& pacer, FrameClock::time_point now) {
    if (pacer.next - now > kOnTheTick) {
        const FrameClock::time_point wake = pacer.next;
        pacer.next += kPeriod;
        return wake;
    }
    pacer.next = now + kPeriod;
    return now;
}
