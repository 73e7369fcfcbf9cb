/*
 * Tests logf, which writes to zorvel.log in the temporary home's app folder. Each call must
 * produce a line of a "YYYY-MM-DD HH:MM:SS " stamp, the formatted message and a line feed. Calls
 * append to an existing file and create it again after it is deleted. Calls do not block on a FIFO
 * at that path, keep lines whole across threads, and return quietly when the folder cannot be
 * made. logLines splits the file into lines and checks the final line feed, and messageOf strips
 * the stamp so tests compare only the message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fifo_watchdog.h"
#include "log.h"
#include "temp_home.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> logLines(const zvtest::TempHome& home) {
    // Binary mode keeps any carriage return in the line, so a "\r\n" ending would fail the
    // comparisons.
    std::ifstream in(home.appDir() / "zorvel.log", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str();
    std::vector<std::string> lines;
    size_t start = 0;
    // Each line runs up to its line feed. A trailing piece without one is not returned but is
    // caught by the check below.
    for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(all.substr(start, nl - start));
    // A missing or empty file gives no lines and passes here.
    EXPECT_EQ(start, all.size()) << "log does not end with a line feed";
    return lines;
}

// The stamp is 19 characters of date and time plus one blank, 20 in all.
const std::regex kStamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");

std::string messageOf(const std::string& line) {
    std::smatch m;
    // match_continuous anchors the stamp at the start of the line. A line without one yields a
    // marker text that matches no expected message.
    if (!std::regex_search(line, m, kStamp, std::regex_constants::match_continuous)) return "<no stamp>";
    // Skips the 19-character stamp and its blank; a line that is only a stamp gives "".
    return line.substr(19 + 1);
}

}  // namespace

TEST(Log, WritesTimeStampBlankAndMessagePerLine) {
    zvtest::TempHome home;
    logf("instance created, context=%s", "filter");
    // An empty message still writes a line, holding only the 20-character stamp.
    logf("%s", "");
    logf("texture loaded %s %dx%d in %.6fs", "grain_fine", 3840, 2160, 0.5);
    // "%%" prints one percent sign. The embedded line feed is written as is, so the tail becomes a
    // fifth line without a stamp.
    logf("100%% literal %s", "two\nlines");

    std::vector<std::string> lines = logLines(home);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(messageOf(lines[0]), "instance created, context=filter");
    EXPECT_EQ(lines[1].size(), 20u);
    EXPECT_EQ(messageOf(lines[1]), "");
    EXPECT_EQ(messageOf(lines[2]), "texture loaded grain_fine 3840x2160 in 0.500000s");
    EXPECT_EQ(messageOf(lines[3]), "100% literal two");
    EXPECT_EQ(lines[4], "lines");  // nothing is escaped
}

TEST(Log, AppendsToExistingFileAndRecreatesDeletedOne) {
    zvtest::TempHome home;
    fs::create_directories(home.appDir());
    // The earlier line is still first, so logf appends rather than truncates.
    std::ofstream(home.appDir() / "zorvel.log") << "earlier line\n";
    logf("one");
    std::vector<std::string> lines = logLines(home);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier line");

    fs::remove(home.appDir() / "zorvel.log");
    // The next call creates the file again rather than writing into the removed one.
    logf("two");
    lines = logLines(home);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(messageOf(lines[0]), "two");
}

// Opening a FIFO for writing waits for a reader: the host would hang in the first log call.
TEST(Log, AFifoInPlaceOfTheFileIsSkipped) {
    zvtest::TempHome home;
    const fs::path log = home.appDir() / "zorvel.log";
    zvtest::makeFifo(log);
    // The call has to return promptly while a FIFO sits at the log path. Afterwards the FIFO is
    // still there, not replaced.
    EXPECT_TRUE(zvtest::returnsPromptly(log, [] { logf("lost"); }));
    EXPECT_TRUE(fs::is_fifo(log));

    fs::remove(log);
    logf("kept");
    const std::vector<std::string> lines = logLines(home);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(messageOf(lines[0]), "kept");
}

TEST(Log, ConcurrentLinesStayWhole) {
    zvtest::TempHome home;
    constexpr int kThreads = 8, kPerThread = 200;
    // 300 padding characters make each line long enough that interleaved writes from the eight
    // threads would break lines apart.
    const std::string padding(300, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &padding] {
            for (int i = 0; i < kPerThread; ++i) logf("thread %d line %d %s", t, i, padding.c_str());
        });
    for (auto& th : threads) th.join();

    std::vector<std::string> lines = logLines(home);
    ASSERT_EQ(lines.size(), size_t(kThreads * kPerThread));
    std::set<std::string> seen;
    for (const std::string& line : lines) {
        std::string msg = messageOf(line);
        // Every line must still be stamped and end in the full padding. Distinct messages then
        // show none was lost or duplicated.
        ASSERT_TRUE(msg.ends_with(" " + padding)) << line.substr(0, 80);
        seen.insert(msg);
    }
    EXPECT_EQ(seen.size(), lines.size());
}

TEST(Log, UnwritableFolderNeverFailsTheCaller) {
    zvtest::TempHome home;
    // A plain file where the per-user folder should be: nothing can be created inside it.
    fs::create_directories(home.appDir().parent_path());
    // The file is 10 bytes, "in the way". Its unchanged size below shows logf neither failed nor
    // wrote into it.
    std::ofstream(home.appDir()) << "in the way";
    logf("lost %d", 1);
    logf("lost %d", 2);
    EXPECT_TRUE(fs::is_regular_file(home.appDir()));
    EXPECT_EQ(fs::file_size(home.appDir()), 10u);
}
