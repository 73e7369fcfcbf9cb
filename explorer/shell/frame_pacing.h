#pragma once
// Holds the window to 60 frames a second where the buffer swap doesn't wait for the display
// (Xvfb, some drivers), so an idle window doesn't spin.

#include <chrono>

using FrameClock = std::chrono::steady_clock;

struct FramePacer {
    FrameClock::time_point next;  // the next tick; the first frame sets it
};

// When to start the next frame after a swap that returned at now: the next tick when the swap came
// back early, else now. A late or display-paced frame starts the ticks afresh from itself, so a stall
// isn't made up for with rushed frames and the ticks don't drift against the display.
FrameClock::time_point paceFrame(FramePacer& pacer, FrameClock::time_point now);
