#include "launcher.h"

#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::filesystem::path explorerPath() {
    Dl_info info{};
    // The address of this very function lies in the plug-in binary that the host loaded.
    if (!dladdr(reinterpret_cast<void*>(&explorerPath), &info) || !info.dli_fname || !*info.dli_fname)
        return std::filesystem::path("Resources") / "zorvelExplorer";
    std::filesystem::path binary(info.dli_fname);
    return binary.parent_path().parent_path() / "Resources" / "zorvelExplorer";
}

pid_t start(const char* option, const char* argument) {
    const std::string path = explorerPath().string();
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(option),
                    const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        errno = rc;
        return 0;
    }
    return pid;
}

namespace {

// Once waitpid cannot report on the child (e.g. SIGCHLD ignored by the host), all that is left
// is to wait until the process is gone.
void waitUntilGone(pid_t pid) {
    while (kill(pid, 0) == 0 || errno == EPERM) usleep(100000);
}

}  // namespace

bool runExplorer(const std::filesystem::path& folder, std::string& failure) {
    const pid_t pid = start("--session", folder.c_str());
    if (pid == 0) {
        const int err = errno;
        failure = "can't start explorer " + explorerPath().string() + " errno=" + std::to_string(err);
        return false;
    }
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, 0) == pid) break;
        if (errno == EINTR) continue;
        waitUntilGone(pid);
        return true;
    }
    // The core-dump bit alone does not make an exit with code 0 a failure.
    if ((status & 0xff7f) == 0) return true;
    failure = "explorer exit status " + std::to_string(status);
    return false;
}

std::uint64_t hostWindow() { return 0; }
