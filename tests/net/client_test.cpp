/*
 * Runs the network client against one fixture HTTP server shared by the suite, each test in a
 * fresh temporary home folder. Tests give the server per-path rules as JSON (status, body, size,
 * stalls, trickles, redirects), then call fetchCatalog, downloadTexture or fetchThumb and check
 * the returned code, the files left under the app folder and the server's hit counts. SetUp resets
 * the server before each test, and TearDown sets the API deadline back to 15 seconds because some
 * tests shorten it. Quality index 0 is requested from the 1080 path and index 1 from the 4k path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "api/catalog.h"
#include "api/download.h"
#include "api/thumb.h"
#include "crafted_jpeg.h"
#include "fixture_server.h"
#include "temp_home.h"
#include "zvc/cache.h"
#include "zvc/files.h"

namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Every test runs against the one server that zvc::apiBase points at, in a fresh home folder.
class Client : public testing::Test {
protected:
    static void SetUpTestSuite() {
        httpInit();
        zvtest::apiServer();
    }
    // Asserting here stops a test whose server is down or could not be reset, before it sends any
    // request.
    void SetUp() override {
        ASSERT_TRUE(server().running());
        ASSERT_TRUE(server().reset());
    }
    void TearDown() override { setApiDeadline(std::chrono::seconds(15)); }
    static zvtest::FixtureServer& server() { return zvtest::apiServer(); }
    // Sends a rule to the server's control interface and reports whether the server accepted it.
    static bool rule(const std::string& json) { return server().control(json); }

    static std::string served(const std::string& path) {
        std::string body;
        EXPECT_TRUE(server().get(path, body)) << path;
        return body;
    }
    // The server's own catalogue entry, read without the code under test.
    static TextureInfo entry(const std::string& id) {
        std::vector<TextureInfo> all;
        EXPECT_TRUE(parseCatalog(served("/v1/catalog"), all));
        auto it = std::find_if(all.begin(), all.end(), [&](const TextureInfo& t) { return t.id == id; });
        EXPECT_NE(it, all.end()) << id;
        // A missing id gives an empty TextureInfo, so the test goes on past the failed expectation
        // without reading through end().
        return it == all.end() ? TextureInfo{} : *it;
    }

    // Each test gets its own home, so saved catalogues, cache files and thumbnails never carry
    // over between tests.
    zvtest::TempHome home;
};

// The saved file must equal the served body byte for byte, and loadSavedCatalog must read it back
// into the same entries; the fixture catalogue holds six.
TEST_F(Client, FetchCatalogSavesTheBodyAsReceived) {
    std::vector<TextureInfo> out;
    const ApiResult r = fetchCatalog(out);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(out.size(), 6u);
    EXPECT_EQ(readAll(zvc::catalogPath()), served("/v1/catalog"));

    std::vector<TextureInfo> saved;
    ASSERT_TRUE(loadSavedCatalog(saved));
    ASSERT_EQ(saved.size(), out.size());
    EXPECT_EQ(saved[2].qualities[1].sha256, out[2].qualities[1].sha256);
}

struct CatalogFailure {
    const char* rule;
    const char* code;
};

TEST_F(Client, FetchCatalogFailuresLeaveListAndSavedCopy) {
    const CatalogFailure cases[] = {
        {R"({"status":503,"body":"{\"error\":\"rate_limited\"}"})", "rate_limited"},
        {R"({"status":503,"body":"<html>down</html>","contentType":"text/html"})", "http_503"},
        {R"({"status":200,"body":"[]"})", "bad_data"},
        {R"({"status":200,"body":"{\"textures\":{}}"})", "bad_data"},
        {R"({"status":200,"bodySize":4194305})", "network"},
        {R"({"status":301,"location":"/elsewhere"})", "http_301"},
    };
    // A saved copy exists first, so each case can show that a failure leaves it unchanged.
    writeAll(zvc::catalogPath(), R"({"textures":[]})");
    for (const CatalogFailure& c : cases) {
        std::string json = c.rule;
        // substr(1) drops the rule's opening brace, splicing the path key into the same object.
        ASSERT_TRUE(rule(R"({"path":"/v1/catalog",)" + json.substr(1)));
        std::vector<TextureInfo> out(1);
        const ApiResult r = fetchCatalog(out);
        EXPECT_FALSE(r.ok) << c.rule;
        EXPECT_EQ(r.error, c.code) << c.rule;
        // Every failure leaves the caller's one-element list as it was: a 200 whose JSON is not a
        // catalogue gives "bad_data", the oversized body "network", and the redirect is reported
        // as "http_301" rather than followed.
        EXPECT_EQ(out.size(), 1u) << c.rule;
        EXPECT_EQ(readAll(zvc::catalogPath()), R"({"textures":[]})") << c.rule;
    }
}

TEST_F(Client, EmptyCatalogueIsValidAndSaved) {
    ASSERT_TRUE(rule(R"({"path":"/v1/catalog","status":200,"body":"{\"textures\":[]}"})"));
    std::vector<TextureInfo> out(3);
    EXPECT_TRUE(fetchCatalog(out).ok);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(readAll(zvc::catalogPath()), R"({"textures":[]})");
}

// A file padded with spaces to exactly kCatalogCap bytes still parses, because trailing whitespace
// is valid JSON; one byte more is refused.
TEST_F(Client, LoadSavedCatalogRejectsMissingBadAndOversizedFiles) {
    std::vector<TextureInfo> out(1);
    EXPECT_FALSE(loadSavedCatalog(out));
    writeAll(zvc::catalogPath(), "[]");
    EXPECT_FALSE(loadSavedCatalog(out));
    std::string big = R"({"textures":[]})";
    big.resize(kCatalogCap + 1, ' ');
    writeAll(zvc::catalogPath(), big);
    EXPECT_FALSE(loadSavedCatalog(out));
    big.resize(kCatalogCap);
    writeAll(zvc::catalogPath(), big);
    EXPECT_TRUE(loadSavedCatalog(out));
    EXPECT_TRUE(out.empty());
}

// The cache file is a header of kHeaderSize bytes starting "ZVX1", then the body unchanged.
// Progress ends with the received count equal to the body size and the total equal to the
// catalogue size.
TEST_F(Client, DownloadWritesTheCacheFile) {
    const TextureInfo grain = entry("grain");
    const std::string body = served("/v1/textures/grain/4k");
    uint64_t lastReceived = 0, lastTotal = 0;
    const ApiResult r = downloadTexture(grain, 1, [&](uint64_t received, uint64_t total) {
        lastReceived = received;
        lastTotal = total;
        return true;
    });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(lastReceived, body.size());
    EXPECT_EQ(lastTotal, uint64_t(grain.qualities[1].size));

    const std::string file = readAll(zvc::texturePath("grain", 1));
    ASSERT_EQ(file.size(), zvc::kHeaderSize + body.size());
    EXPECT_EQ(file.substr(0, 4), "ZVX1");
    EXPECT_EQ(file.substr(zvc::kHeaderSize), body);
    EXPECT_EQ(zvc::cachedSha("grain", 1), grain.qualities[1].sha256);
    EXPECT_FALSE(std::filesystem::exists(zvc::texturePath("grain", 0)));

    // Fetching index 0 hits /1080 exactly once, and the earlier index 1 download created no file
    // for it.
    EXPECT_TRUE(downloadTexture(grain, 0, {}).ok);
    EXPECT_EQ(zvc::cachedSha("grain", 0), grain.qualities[0].sha256);
    EXPECT_EQ(server().hits("/v1/textures/grain/1080"), 1);
}

// The catalogue claims 100 bytes more than the server sends; the download still succeeds and
// progress reports the claimed total.
TEST_F(Client, DownloadProgressUsesCatalogueSizeNotAnnouncedLength) {
    TextureInfo dust = entry("dust");
    const uint64_t real = uint64_t(dust.qualities[0].size);
    dust.qualities[0].size = int64_t(real + 100);  // server still sends the real bytes
    uint64_t lastTotal = 0;
    const ApiResult r = downloadTexture(dust, 0, [&](uint64_t, uint64_t total) {
        lastTotal = total;
        return true;
    });
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(lastTotal, real + 100);
}

struct DownloadFailure {
    const char* name;
    const char* rule;  // for /v1/textures/dust/1080, or empty
    const char* code;
};

// No failure leaves a cache file. The wrong bytes give "bad_data", an oversized body or one
// shorter than its announced length gives "network", and the redirect target is never requested,
// as the zero hits on /4k show.
TEST_F(Client, DownloadFailuresWriteNothing) {
    const DownloadFailure cases[] = {
        {"wrong bytes", R"({"status":200,"body":"not the texture"})", "bad_data"},
        {"over the cap", R"({"status":200,"bodySize":200000})", "network"},
        {"short body", R"({"contentLength":999999})", "network"},
        {"server code", R"({"status":429,"body":"{\"error\":\"rate_limited\"}"})", "rate_limited"},
        {"html error", R"({"status":500,"body":"<html/>","contentType":"text/html"})", "http_500"},
        {"redirect", R"({"status":302,"location":"/v1/textures/dust/4k"})", "http_302"},
    };
    const TextureInfo dust = entry("dust");
    for (const DownloadFailure& c : cases) {
        ASSERT_TRUE(rule(std::string(R"({"path":"/v1/textures/dust/1080",)") + (c.rule + 1)));
        const ApiResult r = downloadTexture(dust, 0, {});
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error, c.code) << c.name;
        EXPECT_FALSE(std::filesystem::exists(zvc::texturePath("dust", 0))) << c.name;
    }
    EXPECT_EQ(server().hits("/v1/textures/dust/4k"), 0);
}

// The server's "not_found" for an unknown id reaches the caller unchanged.
TEST_F(Client, UnknownTextureGivesTheServersCode) {
    TextureInfo gone = entry("dust");
    gone.id = "gone_01";
    EXPECT_EQ(downloadTexture(gone, 1, {}).error, "not_found");
}

// parseCatalog accepts an uppercase digest, but downloadTexture fails it as "bad_data" and saves
// nothing.
TEST_F(Client, UpperCaseCatalogueDigestNeverMatches) {
    TextureInfo paper = entry("paper");
    std::string& sha = paper.qualities[1].sha256;
    std::transform(sha.begin(), sha.end(), sha.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    EXPECT_EQ(downloadTexture(paper, 1, {}).error, "bad_data");
    EXPECT_FALSE(std::filesystem::exists(zvc::texturePath("paper", 1)));
}

// A plain file where the cache folder belongs makes writing fail, reported as "disk".
TEST_F(Client, UnwritableCacheIsDisk) {
    std::filesystem::create_directories(zvc::appDir());
    writeAll(zvc::appDir() / "cache", "a file where the folder should be");
    EXPECT_EQ(downloadTexture(entry("leak"), 0, {}).error, "disk");
}

// An id with path parts is refused locally; the single hit is the catalogue read by entry(), so
// neither call sent a request.
TEST_F(Client, InvalidIdIsRefusedBeforeAnyRequest) {
    TextureInfo bad = entry("leak");
    bad.id = "../leak";
    EXPECT_EQ(downloadTexture(bad, 0, {}).error, "disk");
    zve::Texture thumb;
    EXPECT_EQ(fetchThumb(bad, thumb), ThumbFetch::None);
    EXPECT_EQ(server().hits().size(), 1u);  // only the catalogue read by entry()
}

// With stopAt 1 the callback refuses the first bytes; with the full size it refuses only once the
// whole body has arrived. Both give "cancelled" and no file.
TEST_F(Client, CancelFromProgressWinsOverAFinishedBody) {
    const TextureInfo grain = entry("grain");
    for (const uint64_t stopAt : {uint64_t(1), uint64_t(grain.qualities[0].size)}) {
        const ApiResult r = downloadTexture(grain, 0, [&](uint64_t received, uint64_t) { return received < stopAt; });
        EXPECT_EQ(r.error, "cancelled") << stopAt;
        EXPECT_FALSE(std::filesystem::exists(zvc::texturePath("grain", 0))) << stopAt;
    }
}

// Id, underscore, the first 12 characters of the 4k digest as given, then ".jpg".
std::filesystem::path thumbFile(const TextureInfo& t) {
    return zvc::appDir() / "thumbs" / (t.id + "_" + t.qualities[1].sha256.substr(0, 12) + ".jpg");
}

// The fixture's thumbnails are 160x90.
TEST_F(Client, ThumbIsFetchedOnceThenReadFromItsFile) {
    const TextureInfo halftone = entry("halftone");
    const std::string expected = served("/v1/thumbs/halftone");
    // The hit count stays 2 in the second round, so that round decodes the saved file without a
    // request.
    for (int round = 0; round < 2; ++round) {
        zve::Texture thumb;
        ASSERT_EQ(fetchThumb(halftone, thumb), ThumbFetch::Decoded);
        EXPECT_EQ(thumb.width, 160);
        EXPECT_EQ(thumb.height, 90);
        EXPECT_EQ(readAll(thumbFile(halftone)), expected);
        EXPECT_EQ(server().hits("/v1/thumbs/halftone"), 2);  // one from the test, one from the first round
    }
}

// A file is used only when it decodes; one that does not is replaced by the server's thumbnail.
TEST_F(Client, ThumbFileThatDoesNotDecodeIsFetchedAgain) {
    const TextureInfo scratch = entry("scratch");
    const std::string expected = served("/v1/thumbs/scratch");
    const std::vector<uint8_t> wide = zvtest::jpegDeclaring(1025, 8);
    // An empty file, one over kThumbCap, garbage, and a JPEG whose header declares 1025 by 8 are
    // each replaced by the server's thumbnail.
    for (const std::string& content : {std::string(), std::string(kThumbCap + 1, 'j'), std::string("jjjj"),
                                       std::string(wide.begin(), wide.end())}) {
        SCOPED_TRACE(content.size());
        writeAll(thumbFile(scratch), content);
        zve::Texture thumb;
        ASSERT_EQ(fetchThumb(scratch, thumb), ThumbFetch::Decoded);
        EXPECT_EQ(thumb.width, 160);
        EXPECT_EQ(readAll(thumbFile(scratch)), expected);
    }
}

// Unlike downloads, thumbnails work with an uppercase digest, and the file name keeps its case.
TEST_F(Client, ThumbFileNameKeepsTheDigestsCase) {
    TextureInfo grain = entry("grain");
    std::string& sha = grain.qualities[1].sha256;
    std::transform(sha.begin(), sha.end(), sha.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    zve::Texture thumb;
    ASSERT_EQ(fetchThumb(grain, thumb), ThumbFetch::Decoded);
    EXPECT_TRUE(std::filesystem::exists(thumbFile(grain)));
    EXPECT_NE(thumbFile(grain).filename().string().find(sha.substr(0, 12)), std::string::npos);
}

TEST_F(Client, ThumbFailures) {
    TextureInfo grain = entry("grain");
    zve::Texture thumb;

    // A non-hex digest character makes fetchThumb refuse before any request, as the zero hit count
    // shows.
    TextureInfo nonHex = grain;
    nonHex.qualities[1].sha256[40] = 'g';
    EXPECT_EQ(fetchThumb(nonHex, thumb), ThumbFetch::None);
    EXPECT_EQ(server().hits("/v1/thumbs/grain"), 0);

    TextureInfo unknown = grain;
    unknown.id = "no_such";
    EXPECT_EQ(fetchThumb(unknown, thumb), ThumbFetch::None);

    // An oversized thumbnail gives None, saves no file and leaves thumb empty.
    ASSERT_TRUE(rule(R"({"path":"/v1/thumbs/grain","status":200,"bodySize":2097153})"));
    EXPECT_EQ(fetchThumb(grain, thumb), ThumbFetch::None);
    EXPECT_FALSE(std::filesystem::exists(thumbFile(grain)));
    EXPECT_EQ(thumb.width, 0);
}

// Bytes that do not decode are not saved, so the next start asks for them again.
TEST_F(Client, UndecodableThumbFromServerIsNotSaved) {
    const TextureInfo dust = entry("dust");
    for (const char* body : {"", "not a jpeg"}) {
        SCOPED_TRACE(body);
        // "times":1 makes the rule apply once, so the second fetch gets the normal thumbnail and
        // saves it.
        ASSERT_TRUE(rule(R"({"path":"/v1/thumbs/dust","status":200,"body":")" + std::string(body) + R"(","times":1})"));
        zve::Texture thumb;
        EXPECT_EQ(fetchThumb(dust, thumb), ThumbFetch::Undecodable);
        EXPECT_EQ(thumb.width, 0);
        EXPECT_FALSE(std::filesystem::exists(thumbFile(dust)));
        ASSERT_EQ(fetchThumb(dust, thumb), ThumbFetch::Decoded);
        EXPECT_EQ(readAll(thumbFile(dust)), served("/v1/thumbs/dust"));
        std::filesystem::remove(thumbFile(dust));
    }
}

// The user may stop a download before any byte, or any head, has come.
TEST_F(Client, CancelEndsTheDownloadWhateverTheServerDoes) {
    // The server stalls before answering, stalls after sending no body bytes, or trickles; a
    // callback that always returns false must end each download.
    const char* rules[] = {
        R"({"stall":60})",
        R"({"stallAfterBytes":0,"stallSeconds":60})",
        R"({"trickleSeconds":1})",
    };
    const TextureInfo grain = entry("grain");
    for (const char* r : rules) {
        ASSERT_TRUE(rule(std::string(R"({"path":"/v1/textures/grain/1080",)") + (r + 1)));
        const auto start = std::chrono::steady_clock::now();
        const ApiResult result = downloadTexture(grain, 0, [](uint64_t, uint64_t) { return false; });
        // Finishing faster than httpIdleLimit shows cancel does not wait for the idle timeout.
        EXPECT_LT(std::chrono::steady_clock::now() - start, httpIdleLimit()) << r;
        EXPECT_EQ(result.error, "cancelled") << r;
        EXPECT_FALSE(std::filesystem::exists(zvc::texturePath("grain", 0))) << r;
    }
}

// Ten bytes, two seconds: past the deadline, though never idle.
constexpr const char* kTrickle = R"("body":"0123456789","trickleSeconds":0.2})";

TEST_F(Client, TricklingCatalogueAndThumbEndAtTheDeadline) {
    const TextureInfo grain = entry("grain");
    // 300 ms is far shorter than the two-second trickle, so both requests stop at the deadline
    // though bytes keep arriving.
    setApiDeadline(std::chrono::milliseconds(300));
    ASSERT_TRUE(rule(std::string(R"({"path":"/v1/catalog",)") + kTrickle));
    ASSERT_TRUE(rule(std::string(R"({"path":"/v1/thumbs/grain",)") + kTrickle));

    // The catalogue's "network" failure leaves the list and writes no saved copy; the thumbnail
    // gives None and no file.
    std::vector<TextureInfo> list(1);
    EXPECT_EQ(fetchCatalog(list).error, "network");
    EXPECT_EQ(list.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(zvc::catalogPath()));

    zve::Texture thumb;
    EXPECT_EQ(fetchThumb(grain, thumb), ThumbFetch::None);
    EXPECT_FALSE(std::filesystem::exists(thumbFile(grain)));
}

// A texture may take the deadline plus a second for every 16 KiB the catalogue gives as its size.
TEST_F(Client, TricklingDownloadEndsAtADeadlineThatGrowsWithItsSize) {
    setApiDeadline(std::chrono::milliseconds(300));
    ASSERT_TRUE(rule(std::string(R"({"path":"/v1/textures/dust/1080",)") + kTrickle));
    TextureInfo dust = entry("dust");
    // Ten bytes add no whole 16 KiB, so the 300 ms deadline stops the trickle: "network".
    dust.qualities[0].size = 10;
    EXPECT_EQ(downloadTexture(dust, 0, {}).error, "network");
    dust.qualities[0].size = 256 * 1024;  // sixteen seconds more: the whole trickle arrives
    // The full trickle now arrives but its ten bytes are not the texture, so the digest check
    // gives "bad_data" and nothing is saved.
    EXPECT_EQ(downloadTexture(dust, 0, {}).error, "bad_data");
    EXPECT_FALSE(std::filesystem::exists(zvc::texturePath("dust", 0)));
}

}  // namespace
