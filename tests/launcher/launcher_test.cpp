/*
 * Tests the explorer launcher by loading a probe shared library copied into a temporary
 * bundle-shaped folder and calling its two exported functions. Beside it sits an explorer
 * executable copied from ZV_STAND_IN, whose behaviour each test sets through ZV_STANDIN_*
 * environment variables before calling run. The fixture builds the folders, loads the copy,
 * resolves both entry points, and afterwards unsets the variables, unloads the library and deletes
 * the folder. The tests check the explorer path found, the exact arguments and session files the
 * child sees, how each way the child ends maps to a result and text, and start failures. Two death
 * tests check waiting when SIGCHLD is ignored or wait is interrupted by signals.
 */
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/time.h>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using PathFn = void (*)(char*, std::size_t);
using RunFn = bool (*)(const char*, char*, std::size_t);

// Every variable the explorer reads. TearDown unsets each one because setenv changes the test
// process itself, so an order set by one test would otherwise reach the next test's child.
const char* const kOrders[] = {"ZV_STANDIN_RECORD", "ZV_STANDIN_SLEEP_MS", "ZV_STANDIN_RESULT",
                               "ZV_STANDIN_SIGNAL", "ZV_STANDIN_EXIT"};

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A plug-in bundle in a temporary folder: the probe as Contents/Linux-x86-64/zorvel.ofx and the
// stand-in as Contents/Resources/zorvelExplorer, plus a session folder and a folder for records.
class LauncherBundle : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so it needs the writable buffer of a
        // std::string; on failure it returns null and the assert stops SetUp.
        std::string tmpl = (fs::temp_directory_path() / "zvlaunch.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        const fs::path contents = root_ / "zorvel.ofx.bundle" / "Contents";
        fs::create_directories(contents / "Linux-x86-64");
        fs::create_directories(contents / "Resources");
        fs::create_directories(session_ = root_ / "zorvel-0123456789abcdef");
        fs::create_directories(out_ = root_ / "out");
        explorer_ = contents / "Resources" / "zorvelExplorer";
        installExplorer();
        const fs::path binary = contents / "Linux-x86-64" / "zorvel.ofx";
        // The copy, not ZV_PROBE_LIB itself, is loaded, so the explorer path the launcher works
        // out points into this bundle; ExplorerLiesInTheBundlesResources checks exactly that.
        fs::copy_file(ZV_PROBE_LIB, binary);
        // RTLD_NOW makes an unresolved symbol fail here rather than at the first call; RTLD_LOCAL
        // keeps the probe's symbols out of the global lookup.
        handle_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        path_ = reinterpret_cast<PathFn>(dlsym(handle_, "zvprobe_explorer_path"));
        run_ = reinterpret_cast<RunFn>(dlsym(handle_, "zvprobe_run"));
        ASSERT_NE(path_, nullptr);
        ASSERT_NE(run_, nullptr);
    }
    // Unsetting comes first and needs no library; handle_ may be null when SetUp stopped early,
    // hence the check before dlclose.
    void TearDown() override {
        for (const char* name : kOrders) unsetenv(name);
        if (handle_) dlclose(handle_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void installExplorer() const {
        // copy_file without an overwrite option fails when the target exists, so the old file is
        // removed first; remove is harmless when nothing is there.
        fs::remove(explorer_);
        fs::copy_file(ZV_STAND_IN, explorer_);
        // owner_all gives the owner read, write and execute, which the launcher needs to start it;
        // UnstartableExplorerNamesItsPathAndErrno later narrows this to owner_read.
        fs::permissions(explorer_, fs::perms::owner_all);
    }
    std::string explorerPath() const {
        char buf[4096];
        // The probe copies at most cap - 1 bytes and then a terminator, so a path longer than 4095
        // characters would come back cut short.
        path_(buf, sizeof buf);
        return buf;
    }
    // runExplorer on the session folder, its text starting as "untouched".
    bool run(std::string& text) const {
        // Because the probe starts its string from this buffer, a run that leaves the text alone
        // returns "untouched", which tells the tests runExplorer wrote nothing.
        char buf[4096] = "untouched";
        const bool ok = run_(session_.c_str(), buf, sizeof buf);
        text = buf;
        return ok;
    }

    fs::path root_, session_, out_, explorer_;
    void* handle_ = nullptr;
    PathFn path_ = nullptr;
    RunFn run_ = nullptr;
};

TEST_F(LauncherBundle, ExplorerLiesInTheBundlesResources) {
    EXPECT_EQ(explorerPath(), explorer_.string());
}

TEST_F(LauncherBundle, ChildGetsExactlyPathOptionAndFolder) {
    writeText(session_ / "request.json", R"({"mode":"choose"})");
    setenv("ZV_STANDIN_RECORD", (out_ / "record.txt").c_str(), 1);
    std::string text;
    ASSERT_TRUE(run(text));
    // The child's argv is the explorer's full path, "--session" and the session folder, nothing
    // more; 17 is the byte length of {"mode":"choose"}.
    EXPECT_EQ(readText(out_ / "record.txt"), "arg " + explorer_.string() + "\n" +
                                                 "arg --session\n" +
                                                 "arg " + session_.string() + "\n" +
                                                 "file request.json 17\n");
    // The explorer copies request.json next to the record file, so this shows the child could read
    // the file's content, not only list it.
    EXPECT_EQ(readText(out_ / "request.json"), R"({"mode":"choose"})");
}

// One way the explorer may end: the orders to set, then the result and text runExplorer must give.
struct Ending {
    const char* name;
    std::vector<std::pair<const char*, const char*>> orders;
    bool ok;
    const char* text;
};

void PrintTo(const Ending& ending, std::ostream* os) { *os << ending.name; }

class ExplorerEnding : public LauncherBundle, public testing::WithParamInterface<Ending> {};

TEST_P(ExplorerEnding, JudgesTheEnd) {
    writeText(out_ / "result.json", R"({"id":"grain_01"})");
    for (const auto& [name, value] : GetParam().orders)
        setenv(name, std::string(value) == "@result" ? (out_ / "result.json").c_str() : value, 1);
    std::string text;
    EXPECT_EQ(run(text), GetParam().ok);
    EXPECT_EQ(text, GetParam().text);
}

// A nonzero exit is reported as the raw wait status, the exit code shifted left eight bits: 2
// gives 512 and 3 gives 768. A death by signal reports the signal number itself, 9 or 15. A clean
// exit leaves the text untouched whether or not a result was written.
INSTANTIATE_TEST_SUITE_P(
    Launcher, ExplorerEnding,
    testing::Values(
        Ending{"CleanExitWithoutResult", {}, true, "untouched"},
        Ending{"CleanExitWithResult", {{"ZV_STANDIN_RESULT", "@result"}}, true, "untouched"},
        Ending{"ExitTwo", {{"ZV_STANDIN_EXIT", "2"}}, false, "explorer exit status 512"},
        Ending{"ExitThreeAfterResult", {{"ZV_STANDIN_RESULT", "@result"}, {"ZV_STANDIN_EXIT", "3"}}, false,
               "explorer exit status 768"},
        Ending{"KilledWhileOpen", {{"ZV_STANDIN_SLEEP_MS", "100"}, {"ZV_STANDIN_SIGNAL", "9"}}, false,
               "explorer exit status 9"},
        Ending{"Terminated", {{"ZV_STANDIN_SIGNAL", "15"}}, false, "explorer exit status 15"}),
    [](const testing::TestParamInfo<Ending>& info) { return info.param.name; });

// The file the child copies into the session as result.json is still there after runExplorer
// returns true.
TEST_F(LauncherBundle, ResultWrittenBeforeACleanExitStaysInTheSession) {
    writeText(out_ / "result.json", R"({"id":"grain_01"})");
    setenv("ZV_STANDIN_RESULT", (out_ / "result.json").c_str(), 1);
    std::string text;
    ASSERT_TRUE(run(text));
    EXPECT_EQ(readText(session_ / "result.json"), R"({"id":"grain_01"})");
}

TEST_F(LauncherBundle, UnstartableExplorerNamesItsPathAndErrno) {
    const struct {
        const char* name;
        void (*spoil)(const fs::path&);
        int err;
    } cases[] = {
        {"missing", [](const fs::path& p) { fs::remove(p); }, ENOENT},
        {"not executable", [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read); }, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages the same installed file, so installExplorer restores it before the
        // next case.
        c.spoil(explorer_);
        std::string text;
        EXPECT_FALSE(run(text));
        EXPECT_EQ(text, "can't start explorer " + explorer_.string() + " errno=" + std::to_string(c.err));
        installExplorer();
    }
}

// These run in a forked child so that the signal settings stay out of the test process; the
// child reports on stderr for the matcher.
using LauncherBundleDeathTest = LauncherBundle;

// fflush is needed because _Exit does not flush stdio; _Exit also skips static destructors and
// atexit handlers in the forked child, and exit code 0 is what EXPECT_EXIT matches.
void report(const char* prefix, bool ok, const std::string& text) {
    std::fprintf(stderr, "%sok=%d text=%s\n", prefix, ok, text.c_str());
    std::fflush(stderr);
    std::_Exit(0);
}

// The explorer sleeps 50 ms and then exits 2, which would fail if its status were read; the
// expected line shows that an ECHILD from waitpid counts as success with the text untouched.
TEST_F(LauncherBundleDeathTest, WithoutWaitableChildTheEndCountsAsSuccess) {
    setenv("ZV_STANDIN_SLEEP_MS", "50", 1);
    setenv("ZV_STANDIN_EXIT", "2", 1);
    const auto inChild = [this] {
        // Children are reaped by the system, so waitpid fails with ECHILD.
        std::signal(SIGCHLD, SIG_IGN);
        std::string text;
        const bool ok = run(text);
        report("", ok, text);
    };
    EXPECT_EXIT(inChild(), testing::ExitedWithCode(0), "ok=1 text=untouched");
}

// volatile sig_atomic_t is the type a signal handler may safely write.
volatile sig_atomic_t gAlarms = 0;

TEST_F(LauncherBundleDeathTest, InterruptedWaitKeepsWaitingForTheStatus) {
    setenv("ZV_STANDIN_SLEEP_MS", "300", 1);
    setenv("ZV_STANDIN_EXIT", "2", 1);
    const auto inChild = [this] {
        struct sigaction sa {};
        sa.sa_handler = [](int) { gAlarms = gAlarms + 1; };
        sigaction(SIGALRM, &sa, nullptr);  // no SA_RESTART: waitpid returns EINTR
        // The timer fires every 20 ms while the explorer sleeps 300 ms, so waitpid is interrupted
        // many times before the child exits.
        itimerval every{{0, 20000}, {0, 20000}};
        setitimer(ITIMER_REAL, &every, nullptr);
        std::string text;
        const bool ok = run(text);
        itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        // The prefix appears only when the handler ran, so a match proves at least one
        // interruption happened and that the status 512 was still collected afterwards.
        report(gAlarms > 0 ? "interrupted " : "", ok, text);
    };
    EXPECT_EXIT(inChild(), testing::ExitedWithCode(0), "interrupted ok=0 text=explorer exit status 512");
}

}  // namespace
