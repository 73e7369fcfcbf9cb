#pragma once
// The X display as a user meets it: xdotool moves the pointer and types, and the window's pixels
// are read back to see what the program drew. Every call is bounded in time.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace zve2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

struct Rgb8 {
    int r = 0, g = 0, b = 0;
};

// Within a few steps per channel: the GL rasteriser may round a colour by one.
bool similar(Rgb8 a, Rgb8 b, int tolerance = 4);

// Polls cond every step until it holds or the time runs out; true when it held.
bool waitFor(const std::function<bool()>& cond, Clock::duration limit, milliseconds step = milliseconds(100));

void pause(milliseconds time);

class Desktop {
public:
    // Connects to $DISPLAY, only when ZORVEL_E2E_DISPLAY names the same display (the one xvfb-run
    // started for the test); check usable() before anything else.
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool usable() const { return display_ != nullptr; }
    // Why there is no display, when there is none.
    const std::string& problem() const { return problem_; }

    // The visible window of that process with exactly that title; 0 while there is none.
    unsigned long findWindow(pid_t pid, const std::string& title) const;
    // Size of the window's client area; false when it can't be had.
    bool size(unsigned long window, int& width, int& height) const;
    // How many pixels of the square of that radius around (x, y) of the client area show the colour.
    int countNear(unsigned long window, int x, int y, Rgb8 colour, int radius) const;

    // Move, press, hold briefly, release: the pace of a hand on a mouse.
    bool click(unsigned long window, float x, float y) const;
    bool type(const std::string& text) const;
    bool focus(unsigned long window) const;

private:
    // The pointer to (x, y) of the window, then a pause for the program to draw a frame with it there.
    bool pointAt(unsigned long window, float x, float y) const;

    void* display_ = nullptr;
    std::string problem_;
};

// Runs an xdotool command (time-limited); its standard output, or nothing when it failed.
std::optional<std::string> xdotool(const std::string& args);

}  // namespace zve2e
