#pragma once
// Calls that must not block on a FIFO put where a file belongs. A call that does block is freed by
// opening the FIFO from the other side, so the test fails instead of hanging the suite.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>

namespace zvtest {

inline void makeFifo(const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    if (::mkfifo(p.c_str(), 0600) != 0) std::abort();
}

// True when call returned within the limit.
inline bool returnsPromptly(const std::filesystem::path& fifo, const std::function<void()>& call,
                            std::chrono::seconds limit = std::chrono::seconds(5)) {
    std::future<void> done = std::async(std::launch::async, call);
    if (done.wait_for(limit) == std::future_status::ready) {
        done.get();
        return true;
    }
    // Opening both ends releases a blocked open; closing them again ends a blocked read. A writer
    // released this way may find no reader left: that must fail the test, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    for (int tries = 0; tries < 100; ++tries) {
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        if (done.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) return false;
    }
    std::fprintf(stderr, "a call still blocks on %s\n", fifo.c_str());
    std::_Exit(1);
}

}  // namespace zvtest
