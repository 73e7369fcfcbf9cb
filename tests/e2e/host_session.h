#pragma once
// A layer's "Choose texture…" pressed in the test host on a thread of its own: the plug-in blocks
// in that call until its explorer ends, while the test drives the explorer's window.

#include <sys/types.h>
#include <testhost/host.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop.h"

namespace zve2e {

// Processes this test process started from that program file (the plug-in spawns the explorer).
std::vector<pid_t> childrenRunning(const std::filesystem::path& program);

class HostSession {
public:
    // Presses the button; past the limit a watchdog kills the explorer, so the call must return.
    HostSession(zvhost::Host& host, const std::string& button, const std::filesystem::path& explorer,
                Clock::duration limit);
    // Ends the explorer if it still runs and waits for the host call.
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // The explorer's process id, once it has started (0 when it didn't within the limit).
    pid_t explorerPid(Clock::duration limit) const;
    bool done() const;
    // Waits for the host call to return; false when it didn't within the limit.
    bool finish(Clock::duration limit);
    OfxStatus status() const { return status_; }
    bool watchdogFired() const { return fired_; }

private:
    void killExplorer();

    std::filesystem::path explorer_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    bool fired_ = false;
    bool abandon_ = false;
    OfxStatus status_ = kOfxStatFailed;
    std::thread call_;
    std::thread watchdog_;
};

}  // namespace zve2e
