#include "log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "zvc/files.h"

namespace {

std::string format(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string out(size_t(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

}  // namespace

void logf(const char* fmt, ...) {
    static std::mutex m;
    try {
        va_list args;
        va_start(args, fmt);
        std::string message = format(fmt ? fmt : "", args);
        va_end(args);

        std::lock_guard<std::mutex> lock(m);
        std::string path = zvc::utf8(zvc::appDir() / "zorvel.log");
        // Anything but a regular file there (a FIFO would block the host) means no log.
        int fd = zvc::openRegular(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (fd < 0) return;

        std::time_t now = std::time(nullptr);
        std::tm local{};
        char stamp[32] = {};
        if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

        // One write per line, so other processes appending to the same file cannot split it.
        std::string line = std::string(stamp) + " " + message + "\n";
        const char* p = line.data();
        size_t left = line.size();
        while (left > 0) {
            ssize_t w = ::write(fd, p, left);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            p += w;
            left -= size_t(w);
        }
        ::close(fd);
    } catch (...) {
        // Logging must never fail the caller, not even when memory runs out.
    }
}
