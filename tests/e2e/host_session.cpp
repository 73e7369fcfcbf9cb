/*
 * Runs the host's button press on a thread of its own and bounds it with a watchdog thread, both
 * sharing m_, cv_ and the done_, abandon_ and fired_ flags. The press thread stores status_ and
 * sets done_ when the call returns. The watchdog waits up to the limit for done_ or abandon_, then
 * kills explorer children every 200 ms until done_. The destructor sets abandon_ and joins both
 * threads, so a blocked host call is always ended first.
 */
#include "host_session.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace zve2e {

namespace fs = std::filesystem;

// Direct, live children only: the parent field must be this process, zombies are skipped, and an
// entry that vanishes mid-scan fails to read and is dropped.
std::vector<pid_t> childrenRunning(const fs::path& program) {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        // Parsing starts after the last ')', so "7 (a) b) S 99" yields state S and parent 99.
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != getpid() || state == 'Z')
            continue;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
        // equivalent compares files, not path spellings, so a relative or linked bundle path still
        // matches.
        if (!ec && fs::equivalent(exe, program, ec)) pids.push_back(pid_t(std::stoi(name)));
    }
    return pids;
}

HostSession::HostSession(zvhost::Host& host, const std::string& button, const fs::path& explorer, Clock::duration limit)
    : explorer_(explorer) {
    call_ = std::thread([this, &host, button] {
        const OfxStatus status = host.pressButton(button);
        std::lock_guard<std::mutex> lock(m_);
        status_ = status;
        done_ = true;
        cv_.notify_all();
    });
    watchdog_ = std::thread([this, limit] {
        std::unique_lock<std::mutex> lock(m_);
        // True from the predicate only counts when done_ holds; abandon_ alone falls through to
        // the killing loop.
        if (cv_.wait_for(lock, limit, [this] { return done_ || abandon_; }) && done_) return;
        // Set only when the limit ran out, not when the destructor abandoned the session.
        fired_ = !abandon_;
        lock.unlock();
        // The explorer may still be starting: keep at it until the host call returns.
        for (;;) {
            killExplorer();
            lock.lock();
            if (cv_.wait_for(lock, milliseconds(200), [this] { return done_; })) return;
            lock.unlock();
        }
    });
}

HostSession::~HostSession() {
    {
        std::lock_guard<std::mutex> lock(m_);
        abandon_ = true;
        cv_.notify_all();
    }
    // The watchdog returns only after done_, so call_ is finished by the time it is joined.
    watchdog_.join();
    call_.join();
}

void HostSession::killExplorer() {
    for (pid_t pid : childrenRunning(explorer_)) kill(pid, SIGKILL);
}

pid_t HostSession::explorerPid(Clock::duration limit) const {
    pid_t pid = 0;
    waitFor(
        [&] {
            const auto pids = childrenRunning(explorer_);
            // With several children, the first one /proc listed is taken.
            if (!pids.empty()) pid = pids.front();
            // Stops early once the host call has returned, giving 0 if no explorer was seen.
            return pid != 0 || done();
        },
        limit, milliseconds(50));
    return pid;
}

bool HostSession::done() const {
    std::lock_guard<std::mutex> lock(m_);
    return done_;
}

bool HostSession::finish(Clock::duration limit) {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, limit, [this] { return done_; });
}

}  // namespace zve2e
