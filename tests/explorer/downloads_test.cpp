/*
 * Checks App's download queue. enqueue starts a job at once when nothing runs. Jobs run one at a
 * time and their results land in the cache. A failure reports the texture's name plus the message;
 * only disk and network failures clear the queue. A cancel drops the running job silently. An
 * apply-after job hands the result back and stops the queue. isCached accepts a cache file only
 * when it fully matches the catalogue. Each case scripts the test server per path, then counts
 * server().hits to prove which fetches happened.
 */
#include <cctype>
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "nlohmann/json.hpp"
#include "zvc/cache.h"
#include "zvc/files.h"

namespace fs = std::filesystem;
using namespace zvtest;

namespace {

// Lists jobs in queue order as strings: the id, then "@4k" for quality 1, then "!" when the job
// hands back on completion.
std::vector<std::string> queued(const App& a) {
    std::vector<std::string> out;
    for (const App::Job& j : a.jobs) out.push_back(j.id + (j.quality ? "@4k" : "") + (j.applyAfter ? "!" : ""));
    return out;
}

class DownloadTest : public AppTest {
protected:
    Request session() {
        Request r;
        r.dir = (home.path() / "session").string();
        fs::create_directories(r.dir);
        return r;
    }
    fs::path resultFile() const { return home.path() / "session" / "result.json"; }
};

// enqueue on an idle App starts at once and sets progressTotal to the listed size before any data
// arrives. Success replaces the earlier error status. Only the quality that was downloaded counts
// as cached.
TEST_F(DownloadTest, DownloadsIntoTheCacheAndReportsIt) {
    App& a = started();
    const TextureInfo grain = *a.find("grain");
    a.status = "earlier message";
    a.statusIsError = true;
    a.enqueue("grain", 1, false);
    EXPECT_TRUE(a.downloading);
    EXPECT_EQ(a.shared->progressTotal.load(), uint64_t(grain.qualities[1].size));
    ASSERT_TRUE(settle(a));
    EXPECT_FALSE(a.downloading);
    EXPECT_TRUE(a.jobs.empty());
    EXPECT_EQ(a.status, "Grain downloaded.");
    EXPECT_FALSE(a.statusIsError);
    EXPECT_EQ(a.shared->progressDone.load(), uint64_t(grain.qualities[1].size));
    EXPECT_TRUE(a.cached.count({"grain", 1}));
    EXPECT_FALSE(a.cached.count({"grain", 0}));
    EXPECT_TRUE(isCached(grain, 1));
    EXPECT_EQ(fs::file_size(zvc::texturePath("grain", 1)), 36u + uint64_t(grain.qualities[1].size));
}

TEST_F(DownloadTest, OnlyDiskAndNetworkFailuresClearTheQueue) {
    struct Case {
        const char* rule;
        const char* status;
        bool clears;
    };
    const Case cases[] = {
        {R"({"body":"abc","contentLength":100})",
         "Grain: Can't reach the zorvel server. Check your internet connection.", true},
        {R"({"status":404,"body":"{\"error\":\"not_found\"}"})", "Grain: It no longer exists on the server.", false},
        {R"({"status":200,"body":"not the texture"})", "Grain: The data received is damaged. Try again.", false},
        {R"({"status":502,"body":"<html>"})", "Grain: Server error: http_502", false},
        // The server's word is not the client's finding: shown as the status, the queue goes on.
        {R"({"status":500,"body":"{\"error\":\"cancelled\"}"})", "Grain: Server error: http_500", false},
        {R"({"status":507,"body":"{\"error\":\"disk\"}"})", "Grain: Server error: http_507", false},
        {R"({"status":503,"body":"{\"error\":\"network\"}"})", "Grain: Server error: http_503", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // The cache and the server are reset each case, so earlier files and hit counts don't
        // carry over.
        fs::remove_all(home.appDir() / "cache");
        ASSERT_TRUE(server().reset());
        nlohmann::json rule = nlohmann::json::parse(c.rule);
        // Only grain at 1080 misbehaves, so dust and paper can still succeed when the queue goes
        // on.
        rule["path"] = "/v1/textures/grain/1080";
        ASSERT_TRUE(server().control(rule.dump()));
        App& a = started();
        a.enqueue("grain", 0, false);
        a.enqueue("dust", 0, false);
        a.enqueue("paper", 1, false);
        // Stops right after grain has left the queue, before dust can finish.
        ASSERT_TRUE(pumpUntil(a, [&] { return a.jobs.size() < 3; }));
        EXPECT_EQ(a.status, c.status);
        EXPECT_TRUE(a.statusIsError);
        EXPECT_FALSE(a.cached.count({"grain", 0}));
        EXPECT_FALSE(fs::exists(zvc::texturePath("grain", 0)));
        // When the queue goes on, dust starts immediately, so downloading stays true. When the
        // queue is cleared, neither dust nor paper is ever fetched.
        EXPECT_EQ(a.jobs.size(), c.clears ? 0u : 2u);
        EXPECT_EQ(a.downloading, !c.clears);
        ASSERT_TRUE(settle(a));
        EXPECT_EQ(server().hits("/v1/textures/dust/1080"), c.clears ? 0 : 1);
        EXPECT_EQ(a.cached.count({"paper", 1}), c.clears ? 0u : 1u);
        EXPECT_FALSE(a.downloading);
        app.reset();
    }
}

// A plain file named cache stops the cache folder from being made. That counts as a disk failure,
// so dust is never requested.
TEST_F(DownloadTest, AnUnwritableCacheIsADiskFailureThatClearsTheQueue) {
    fs::create_directories(home.appDir());
    std::ofstream(home.appDir() / "cache") << "a file where the folder should be";
    App& a = started();
    a.enqueue("grain", 0, false);
    a.enqueue("dust", 0, false);
    ASSERT_TRUE(settle(a));
    EXPECT_EQ(a.status, "Grain: Can't write to disk. Is it full?");
    EXPECT_TRUE(a.statusIsError);
    EXPECT_TRUE(a.jobs.empty());
    EXPECT_FALSE(a.downloading);
    EXPECT_EQ(server().hits("/v1/textures/dust/1080"), 0);
}

// A cancel must not wait for data: the server may send nothing, not even its head, or trickle.
TEST_F(DownloadTest, CancelDropsTheJobSilentlyAndStartsTheNext) {
    // Four ways a download can hang: a stall after some body bytes, a stall before any body byte,
    // no response at all, and a slow trickle.
    const char* rules[] = {
        R"({"path":"/v1/textures/grain/1080","stallAfterBytes":100,"stallSeconds":1})",
        R"({"path":"/v1/textures/grain/1080","stallAfterBytes":0,"stallSeconds":60})",
        R"({"path":"/v1/textures/grain/1080","stall":60})",
        R"({"path":"/v1/textures/grain/1080","trickleSeconds":1})",
    };
    for (const char* rule : rules) {
        SCOPED_TRACE(rule);
        fs::remove_all(home.appDir() / "cache");
        ASSERT_TRUE(server().reset());
        ASSERT_TRUE(server().control(rule));
        App& a = started();
        a.status = "earlier message";
        a.statusIsError = true;
        a.enqueue("grain", 0, false);
        a.enqueue("dust", 0, false);
        // Cancel is raised while grain is running, so it targets grain, not dust.
        a.shared->cancel = true;
        ASSERT_TRUE(pumpUntil(a, [&] { return a.jobs.size() < 2; }));
        // A cancel clears the earlier error status and shows nothing new. The flag is reset so
        // dust, started next, runs to completion.
        EXPECT_EQ(a.status, "");
        EXPECT_FALSE(a.statusIsError);
        EXPECT_FALSE(a.cached.count({"grain", 0}));
        EXPECT_TRUE(a.downloading);
        EXPECT_FALSE(a.shared->cancel.load()) << "the next job starts uncancelled";
        ASSERT_TRUE(settle(a));
        EXPECT_TRUE(a.cached.count({"dust", 0}));
        EXPECT_FALSE(fs::exists(zvc::texturePath("grain", 0)));
        app.reset();
    }
}

TEST_F(DownloadTest, QueueKeepsOneJobPerTextureAndQuality) {
    App& a = started(session());  // dust! hands back when it finishes: into the session, not the cwd
    a.enqueue("grain", 0, false);
    a.enqueue("grain", 0, false);
    a.enqueue("grain", 1, false);
    a.enqueue("dust", 0, false);
    a.enqueue("dust", 0, true);  // already queued: only gains the flag, keeps its place
    EXPECT_EQ(queued(a), (std::vector<std::string>{"grain", "grain@4k", "dust!"}));
}

TEST_F(DownloadTest, AnApplyAfterJobGoesRightBehindTheRunningOneAndEndsTheExplorer) {
    App& a = started(session());
    a.enqueue("grain", 0, false);
    a.enqueue("dust", 0, false);
    a.enqueue("paper", 0, false);
    a.choose("leak");
    a.apply();
    // leak! lands right behind the running grain, ahead of dust and paper, which were queued
    // earlier.
    EXPECT_EQ(queued(a), (std::vector<std::string>{"grain", "leak!", "dust", "paper"}));
    ASSERT_TRUE(settle(a));
    EXPECT_EQ(a.state, 1);
    EXPECT_TRUE(a.cached.count({"leak", 0}));
    EXPECT_EQ(readText(resultFile()), R"({"blend":6,"fit":1,"id":"leak","quality":0})");
    // The blend written, 6, is the leak entry's proposal. Handing back sets state 1 and ends the
    // queue.
    EXPECT_EQ(server().hits("/v1/textures/dust/1080"), 0) << "the queue stops once the result is written";
}

TEST_F(DownloadTest, ApplyingTheRunningDownloadWaitsForItInsteadOfFetchingTwice) {
    App& a = started(session());
    a.enqueue("grain", 1, false);
    a.select("grain", 1);
    a.apply();
    // The running grain@4k job gains the flag instead of a second job, so the server is hit only
    // once.
    EXPECT_EQ(queued(a), (std::vector<std::string>{"grain@4k!"}));
    ASSERT_TRUE(settle(a));
    EXPECT_EQ(a.state, 1);
    EXPECT_EQ(server().hits("/v1/textures/grain/4k"), 1);
    EXPECT_EQ(readText(resultFile()), R"({"blend":3,"fit":0,"id":"grain","quality":1})");
}

TEST_F(DownloadTest, ApplyingAgainInTheFrameThatHandsBackQueuesSafely) {
    App& a = started(session());
    a.choose("grain");
    a.apply();
    ASSERT_TRUE(settle(a));
    ASSERT_EQ(a.state, 1);
    // The queue is empty after the hand-back, and the next apply must still queue a fresh job
    // rather than run into stale state.
    ASSERT_TRUE(a.jobs.empty());
    // The rest of that frame is still drawn, so a double click can apply another texture.
    a.choose("dust");
    a.apply();
    EXPECT_EQ(queued(a), (std::vector<std::string>{"dust!"}));
}

// With nothing running, the apply-after job starts at once.
TEST_F(DownloadTest, AnApplyAfterJobWithNothingRunningStartsAtOnce) {
    App& a = started(session());
    a.choose("grain");
    a.apply();
    EXPECT_TRUE(a.downloading);
    EXPECT_EQ(queued(a), (std::vector<std::string>{"grain!"}));
}

// The session folder does not exist, so the download succeeds but the hand-back fails with the
// disk message. state stays 0, the texture stays cached, and neither a running download nor a
// queued job remains.
TEST_F(DownloadTest, AFailedHandBackAfterTheDownloadKeepsTheQueueHonest) {
    Request r;
    r.dir = (home.path() / "no_such_session").string();
    App& a = started(std::move(r));
    a.choose("grain");
    a.apply();
    ASSERT_TRUE(settle(a));
    EXPECT_EQ(a.state, 0);
    EXPECT_EQ(a.status, "Can't write to disk. Is it full?");
    EXPECT_TRUE(a.statusIsError);
    EXPECT_TRUE(a.cached.count({"grain", 0}));
    EXPECT_FALSE(a.downloading) << "no download runs, so none may be shown";
    EXPECT_TRUE(a.jobs.empty());
}

TEST_F(DownloadTest, JobsWhoseIdLeftTheCatalogueAreDroppedSilently) {
    App& a = started();
    // An id not in the catalogue is dropped at once and starts nothing.
    a.enqueue("nosuch", 0, false);
    EXPECT_FALSE(a.downloading);
    EXPECT_TRUE(a.jobs.empty());

    a.enqueue("grain", 0, false);
    a.enqueue("dust", 0, false);
    // dust leaves the catalogue while grain runs, so it is dropped when its turn comes, without a
    // request or a status.
    std::erase_if(a.catalog, [](const TextureInfo& e) { return e.id == "dust"; });
    ASSERT_TRUE(settle(a));
    EXPECT_FALSE(a.downloading);
    EXPECT_TRUE(a.jobs.empty());
    EXPECT_EQ(a.status, "Grain downloaded.");
    EXPECT_EQ(server().hits("/v1/textures/dust/1080"), 0);
}

// A file counts as cached only when all of these hold: its stored digest equals the listed one
// byte for byte, its body has the listed size, and the body hashes to that digest. A file saved
// for quality 0 never counts for quality 1.
TEST_F(DownloadTest, CachedMeansTheWholeFileMatchesTheCatalogue) {
    const std::string body = "jpeg bytes";
    const std::string digest = zvc::sha256Hex(body.data(), body.size());
    std::string upper = digest;
    // The same digest in upper case, to show that comparison is case-sensitive.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string flipped = body;
    // Same length, one byte changed, so only the hash can catch it.
    flipped[4] = '_';
    const struct {
        const char* what;
        std::string stored;  // digest in the header; empty: no file
        std::string written;
        std::string listed;  // the catalogue's digest
        int64_t listedSize;
        bool cached;
    } cases[] = {
        {"intact", digest, body, digest, 10, true},
        {"no file", "", "", digest, 10, false},
        {"the texture changed on the server", digest, body, std::string(64, 'a'), 10, false},
        {"digests compare byte for byte", digest, body, upper, 10, false},
        {"body cut short", digest, body.substr(0, 6), digest, 10, false},
        {"header only", digest, "", digest, 10, false},
        {"bytes added", digest, body + "x", digest, 10, false},
        {"same size, other bytes", digest, flipped, digest, 10, false},
        {"the catalogue lists another size", digest, body, digest, 11, false},
        {"the catalogue lists no digest", digest, body, "", 10, false},
    };
    for (const auto& c : cases) {
        // Each case starts without the file. An empty stored digest means none is written.
        fs::remove(zvc::texturePath("ab", 0));
        if (!c.stored.empty()) {
            ASSERT_TRUE(writeCacheFile("ab", 0, c.stored, c.written));
        }
        TextureInfo e = entry("ab");
        e.qualities[0].sha256 = c.listed;
        e.qualities[0].size = c.listedSize;
        EXPECT_EQ(isCached(e, 0), c.cached) << c.what;
        e.qualities[1] = e.qualities[0];
        EXPECT_FALSE(isCached(e, 1)) << "other quality, " << c.what;
    }
}

// A cache file whose header is intact but whose body was cut short is not taken for a download.
TEST_F(DownloadTest, ADamagedCacheFileIsDownloadedAgainBeforeItIsHandedBack) {
    std::string grain;
    ASSERT_TRUE(server().get("/v1/textures/grain/1080", grain));
    // Half of grain's body is written under an intact header. The startup scan must reject it,
    // while the full dust file is accepted.
    ASSERT_TRUE(cacheFromServer("grain", 0, grain.size() / 2));
    ASSERT_TRUE(cacheFromServer("dust", 0));
    ASSERT_TRUE(server().reset());  // forget the fetches above
    App& a = started(session());
    EXPECT_FALSE(a.cached.count({"grain", 0}));
    EXPECT_TRUE(a.cached.count({"dust", 0}));

    a.choose("dust");
    a.apply();
    EXPECT_EQ(a.state, 1) << "an intact file is handed back at once";
    EXPECT_EQ(server().hits("/v1/textures/dust/1080"), 0);

    // state is reset so the second hand-back can be seen.
    a.state = 0;
    a.choose("grain");
    a.apply();
    ASSERT_TRUE(settle(a));
    EXPECT_EQ(a.state, 1);
    EXPECT_EQ(server().hits("/v1/textures/grain/1080"), 1);
    // The replacement file is full length and passes isCached.
    EXPECT_EQ(fs::file_size(zvc::texturePath("grain", 0)), 36u + grain.size());
    EXPECT_TRUE(isCached(*a.find("grain"), 0));
}

}  // namespace
