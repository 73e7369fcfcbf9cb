// The session around the files: folder, command line, how the explorer ended, refresh and log.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

#include "handoff_fixture.h"

namespace zvhand {
namespace {

using zvplug::integer;
using zvplug::str;

const char* const kErrorEn = "The zorvel explorer could not be opened. Reinstall zorvel.";

TEST_F(HandoffTest, ExplorerGetsTheSessionFolderAndItsFiles) {
    recordSession();
    choose(1);

    const auto lines = recordLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "arg " + explorerIn(bundle()).string());
    EXPECT_EQ(lines[1], "arg --session");
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("arg " + tmp.string() + "/zorvel-[0-9a-f]{16}"))) << lines[2];
    EXPECT_EQ(lines[3], "file frame.rgb " + std::to_string(480 * 270 * 3));
    EXPECT_EQ(lines[4].rfind("file request.json ", 0), 0u);
    EXPECT_TRUE(tmpEmpty());
    EXPECT_EQ(sessionLog(), std::vector<std::string>{"explorer layer=1 closed"});
    EXPECT_TRUE(host.messages().empty());
}

// The folder holds the user's frame; look at it while the explorer has it open.
TEST_F(HandoffTest, SessionFolderIsTheUsersAlone) {
    setenv("ZV_STANDIN_SLEEP_MS", "1500", 1);
    std::atomic<bool> done{false};
    mode_t mode = 0;
    std::thread watcher([&] {
        while (!done && mode == 0) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(tmp, ec)) {
                struct stat st {};
                if (::stat(entry.path().c_str(), &st) == 0) mode = st.st_mode & 07777;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    choose(1);
    done = true;
    watcher.join();
    EXPECT_EQ(mode, mode_t(0700));
}

struct EndCase {
    const char* name;
    const char* variable;  // a stand-in order, or nullptr
    const char* value;
    std::string failure;   // appended to the log line; "" for none
    bool error;
};

class ExplorerEndTest : public HandoffTest, public ::testing::WithParamInterface<EndCase> {};

// Only a clean exit lets the result count; the folder goes in every case.
TEST_P(ExplorerEndTest, FailedSessionsApplyNothingAndSayWhy) {
    const EndCase& c = GetParam();
    zvplug::cacheTexture(home, "paper_02", 0);
    answer(R"({"blend":5,"fit":2,"id":"paper_02","quality":0})");
    if (c.variable) setenv(c.variable, c.value, 1);
    choose(1);

    const std::string line = "explorer layer=1 closed";
    EXPECT_EQ(sessionLog(), std::vector<std::string>{c.failure.empty() ? line : line + " " + c.failure});
    EXPECT_EQ(str(host.value(P(1, "textureId"))), "");
    EXPECT_EQ(integer(host.value(P(1, "blend"))), 2);
    EXPECT_TRUE(tmpEmpty());
    if (c.error) {
        ASSERT_EQ(host.messages().size(), 1u);
        EXPECT_EQ(host.messages()[0].type, "OfxMessageError");
        EXPECT_EQ(host.messages()[0].id, "");
        EXPECT_EQ(host.messages()[0].text, kErrorEn);
    } else {
        EXPECT_TRUE(host.messages().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ExplorerEndTest,
    ::testing::Values(EndCase{"exit2", "ZV_STANDIN_EXIT", "2", "explorer exit status 512", true},
                      EndCase{"exit3", "ZV_STANDIN_EXIT", "3", "explorer exit status 768", true},
                      EndCase{"killed", "ZV_STANDIN_SIGNAL", "9", "explorer exit status 9", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandoffTest, CancelAppliesNothingAndShowsNothing) {
    choose(1);
    EXPECT_EQ(sessionLog(), std::vector<std::string>{"explorer layer=1 closed"});
    EXPECT_TRUE(host.messages().empty());
    EXPECT_TRUE(tmpEmpty());
}

TEST_F(HandoffTest, MissingExplorerIsReportedWithItsPath) {
    const fs::path explorer = explorerIn(bundle());
    fs::rename(explorer, explorer.string() + ".away");
    choose(1);
    fs::rename(explorer.string() + ".away", explorer);

    EXPECT_EQ(sessionLog(), std::vector<std::string>{"explorer layer=1 closed can't start explorer " +
                                                     explorer.string() + " errno=2"});
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].text, kErrorEn);
    EXPECT_TRUE(tmpEmpty());
}

class HandoffSpanishTest : public HandoffTest {
protected:
    std::string language() const override { return "es"; }
};

TEST_F(HandoffSpanishTest, ErrorMessageSpeaksTheUsersLanguage) {
    setenv("ZV_STANDIN_EXIT", "2", 1);
    choose(1);
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].text, "No se pudo abrir el explorador de zorvel. Vuelve a instalar zorvel.");
}

TEST_F(HandoffTest, NoSessionFolderMeansNoSessionAtAll) {
    setenv("TMPDIR", (home.path() / "no such folder").c_str(), 1);
    useTexture(1, "grain_01", 0);
    recordSession();
    choose(1);

    const auto log = sessionLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("can't create session folder: ", 0), 0u) << log[0];
    EXPECT_GT(log[0].size(), std::string("can't create session folder: ").size());
    EXPECT_FALSE(fs::exists(record / "record.txt")) << "the explorer was started";
    EXPECT_TRUE(host.messages().empty());
    EXPECT_EQ(integer(host.value("refresh")), 0);
}

struct RefreshCase {
    const char* name;
    bool missingBefore;     // layer 1's texture grain_01 is not in the cache when the session starts
    bool downloaded;        // the explorer brings grain_01 into the cache
    const char* result;     // nullptr: the user cancels
    int refresh;
};

class RefreshTest : public HandoffTest, public ::testing::WithParamInterface<RefreshCase> {};

// A download changes no parameter, so only "refresh" can make the host render the layer again.
TEST_P(RefreshTest, RefreshMovesOnlyWhenTheMissingTexturesChanged) {
    const RefreshCase& c = GetParam();
    useTexture(1, "grain_01", 0);
    if (!c.missingBefore) zvplug::cacheTexture(home, "grain_01", 0);
    zvplug::cacheTexture(home, "paper_02", 0);
    // The stand-in's record file stands for the downloaded cache file: only its presence counts.
    if (c.downloaded) setenv("ZV_STANDIN_RECORD", (home.appDir() / "cache" / "grain_01_1080.zvx").c_str(), 1);
    if (c.result) answer(c.result);
    choose(1);

    EXPECT_EQ(integer(host.value("refresh")), c.refresh);
    EXPECT_TRUE(host.errors().empty()) << host.errors().front();
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, RefreshTest,
    ::testing::Values(RefreshCase{"downloadedThenCancelled", true, true, nullptr, 1},
                      RefreshCase{"cancelledWhileMissing", true, false, nullptr, 0},
                      RefreshCase{"cancelledWhileCached", false, false, nullptr, 0},
                      RefreshCase{"replacedMissingTexture", true, false,
                                  R"({"blend":2,"fit":0,"id":"paper_02","quality":0})", 1},
                      RefreshCase{"replacedCachedTexture", false, false,
                                  R"({"blend":2,"fit":0,"id":"paper_02","quality":0})", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A cache file that a render could not decode counts as missing: the explorer is asked for it, and
// the file that replaces it makes the host render again.
TEST_F(HandoffTest, ATextureThatDoesNotDecodeIsMissingUntilReplaced) {
    useTexture(1, "grain_01", 0);
    const fs::path file = home.appDir() / "cache" / "grain_01_1080.zvx";
    zvplug::writeText(file, std::string("ZVX1") + std::string(32, '\0') + "cut short");
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    host.setOutputImage(zvhost::HostImage::make({0, 0, 64, 36}));
    ASSERT_EQ(host.render(0, {0, 0, 64, 36}).status, kOfxStatOK);

    // The stand-in's record file stands for the new download.
    setenv("ZV_STANDIN_RECORD", file.c_str(), 1);
    choose(1);
    const nlohmann::json sent = nlohmann::json::parse(readText(file.parent_path() / "request.json"), nullptr, false);
    EXPECT_EQ(sent["missing"], nlohmann::json::parse(R"([["grain_01",0]])"));
    EXPECT_EQ(integer(host.value("refresh")), 1);
    EXPECT_EQ(host.paramProperties("layer1").str("OfxPropLabel"), "Layer 1 · Grain 01 · Screen 80%");
    EXPECT_TRUE(host.errors().empty()) << host.errors().front();
}

// After the session the lists offer what arrived in the cache and the title drops its mark.
TEST_F(HandoffTest, DownloadedTextureShowsUpInListsAndTitle) {
    useTexture(1, "grain_01", 0);
    setenv("ZV_STANDIN_RECORD", (home.appDir() / "cache" / "grain_01_1080.zvx").c_str(), 1);
    choose(1);

    EXPECT_EQ(host.paramProperties(P(3, "pick")).strings("OfxParamPropChoiceEnum"),
              std::vector<std::string>{"grain_01"});
    EXPECT_EQ(host.paramProperties("layer1").str("OfxPropLabel"), "Layer 1 · Grain 01 · Screen 80%");
}

}  // namespace
}  // namespace zvhand
