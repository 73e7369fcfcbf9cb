/*
 * Drives an X display for end-to-end tests. Pointer moves, clicks, typing, focus and window
 * searches go through xdotool, run in a shell under timeout, while window sizes and pixels are
 * read over a direct Xlib connection. Desktop sets a problem text instead of opening a connection
 * unless DISPLAY is set and equals ZORVEL_E2E_DISPLAY. Each pointer move, click and typing step
 * sleeps afterwards so the application can draw it before the next step, and waitFor polls a
 * condition until a deadline.
 */
#include "desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace zve2e {
namespace {

// Generous for a loaded machine; xdotool itself never needs more than a moment.
constexpr int kCommandSeconds = 20;
// Long enough for a slow frame (software GL on a busy machine) to see each step on its own.
constexpr milliseconds kSettle{350};
// How long the button stays down between mousedown and mouseup.
constexpr milliseconds kHold{150};
// Delay between keystrokes, passed to xdotool type.
constexpr int kKeyDelayMs = 150;

Display* dpy(void* p) { return static_cast<Display*>(p); }

// Scales a masked component to 0 to 255. With mask 0xF800 the shift is 11 and the mask becomes 31;
// pixel 0x8000 gives 16, and 16*255/31 is 131. A zero mask gives 0.
int channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    const unsigned long value = (pixel >> shift) & mask;
    return int(value * 255 / mask);
}

// Wraps text in single quotes for the shell, each inner quote becoming '\'' (close, escaped quote,
// reopen): it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

// Each channel must differ by at most tolerance, inclusive.
bool similar(Rgb8 a, Rgb8 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The condition is tested before the deadline, so a zero limit still tests it once; the wait can
// overrun by one step plus one test.
bool waitFor(const std::function<bool()>& cond, Clock::duration limit, milliseconds step) {
    const auto end = Clock::now() + limit;
    for (;;) {
        if (cond()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(step);
    }
}

void pause(milliseconds time) { std::this_thread::sleep_for(time); }

// Standard error is discarded and all of standard output is returned; any nonzero exit, including
// a kill by timeout, gives nullopt. args goes into the shell command as it is, which is why text
// is passed through quoted().
std::optional<std::string> xdotool(const std::string& args) {
    const std::string command = "timeout " + std::to_string(kCommandSeconds) + " xdotool " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    if (status != 0) return std::nullopt;
    return out;
}

Desktop::Desktop() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        problem_ = "DISPLAY is not set";
        return;
    }
    // On a user's desktop xdotool would take the real pointer and type into the focused window.
    const char* own = std::getenv("ZORVEL_E2E_DISPLAY");
    if (!own || std::strcmp(own, name) != 0) {
        problem_ = std::string("DISPLAY ") + name +
                   " may be a desktop in use; ctest runs each case under xvfb-run, which names its server in"
                   " ZORVEL_E2E_DISPLAY, when xvfb-run is found at configure time";
        return;
    }
    display_ = XOpenDisplay(name);
    if (!display_) problem_ = std::string("can't open display ") + name;
}

Desktop::~Desktop() {
    if (display_) XCloseDisplay(dpy(display_));
}

// The title is anchored with ^ and $ so only an exact name matches; the first window id printed is
// used, and 0 comes back when the command fails or prints no number.
unsigned long Desktop::findWindow(pid_t pid, const std::string& title) const {
    const auto out =
        xdotool("search --onlyvisible --pid " + std::to_string(pid) + " --name " + quoted("^" + title + "$"));
    if (!out) return 0;
    std::istringstream in(*out);
    unsigned long window = 0;
    in >> window;
    return window;
}

// On failure width and height are left untouched.
bool Desktop::size(unsigned long window, int& width, int& height) const {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy(display_), window, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

// Counts the pixels of the square of side 2*radius+1 centred on x, y that are similar to colour:
// radius 2 checks 25 pixels. A failed grab, for instance of a square reaching past the window's
// edge, counts 0. The error handler is installed for the whole process and stays in place.
int Desktop::countNear(unsigned long window, int x, int y, Rgb8 colour, int radius) const {
    // A window that vanished mid-call must not end the test through Xlib's default error handler.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int side = 2 * radius + 1;
    XImage* image = XGetImage(dpy(display_), window, x - radius, y - radius, side, side, AllPlanes, ZPixmap);
    if (!image) return 0;
    int n = 0;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const unsigned long p = XGetPixel(image, i, j);
            n += similar({channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask)},
                         colour);
        }
    XDestroyImage(image);
    return n;
}

// Coordinates are truncated to whole pixels; the settle pause happens even when the move failed.
bool Desktop::pointAt(unsigned long window, float x, float y) const {
    const bool ok = xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(int(x)) + " " +
                            std::to_string(int(y)))
                        .has_value();
    pause(kSettle);
    return ok;
}

// If the move fails, no button is pressed.
bool Desktop::click(unsigned long window, float x, float y) const {
    if (!pointAt(window, x, y) || !xdotool("mousedown 1")) return false;
    pause(kHold);
    const bool ok = xdotool("mouseup 1").has_value();
    pause(kSettle);
    return ok;
}

// "--" ends xdotool's options, so text that starts with '-' is typed rather than read as an
// option.
bool Desktop::type(const std::string& text) const {
    const bool ok = xdotool("type --delay " + std::to_string(kKeyDelayMs) + " -- " + quoted(text)).has_value();
    pause(kSettle);
    return ok;
}

// Unlike the pointer and typing calls, no settle pause follows.
bool Desktop::focus(unsigned long window) const { return xdotool("windowfocus " + std::to_string(window)).has_value(); }

}  // namespace zve2e
