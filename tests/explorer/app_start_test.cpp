/*
 * Checks how App starts up. A Request's selection, settings and frame become App state and the
 * first textures. The catalogue is fetched and saved, read back from the saved copy when the fetch
 * fails, or replaced by an error in the chosen language when neither works. Continuations queued
 * under the shared mutex run one batch per call. removeStaleCacheTemps prunes old temporaries from
 * the cache folder by the exact shape of their names. Tests that start several Apps in a loop call
 * app.reset() between cases, so each start() or started() builds a fresh App.
 */
#include <chrono>
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "zvc/files.h"

namespace fs = std::filesystem;
using namespace zvtest;

namespace {

// Parent folders are created first so a file can be written deep under a fresh home. Binary mode
// passes the text to disk byte for byte.
void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A saved catalogue with exactly one texture, so the fallback test can tell it apart from the
// server's six by its size and its id.
const char* kSavedCatalog = R"({"textures":[{"id":"saved_one","name":"Saved","qualities":{
  "1080":{"size":10,"width":1920,"height":1080,"sha256":"0000000000000000000000000000000000000000000000000000000000000000"},
  "4k":{"size":20,"width":3840,"height":2160,"sha256":"1111111111111111111111111111111111111111111111111111111111111111"}}}]})";

// The frame is 2 x 1 float RGBA: red {1,0,0,1}, then blue {0,0,1,1}. It should reach both textures
// as the bytes 255,0,0,255 and 0,0,255,255. An opacity of 0.8 shows as 80 percent. The unknown
// selection survives start() and is dropped only once settle() has let the catalogue arrive.
TEST_F(AppTest, StartsWithTheRequestsChoiceAndFrameTextures) {
    Request r;
    r.current = "not_in_catalogue";
    r.params.blend = 5;
    r.params.fit = 1;
    r.params.opacity = 0.8f;
    r.frameW = 2;
    r.frameH = 1;
    r.frame = {1, 0, 0, 1, 0, 0, 1, 1};
    App& a = start(std::move(r));
    EXPECT_EQ(a.selected, "not_in_catalogue");
    EXPECT_EQ(a.blend, 5);
    EXPECT_EQ(a.fit, 1);
    EXPECT_FLOAT_EQ(a.opacityPct, 80.0f);
    // Exactly two textures are expected, one for the frame and one for the preview, and the
    // preview starts as a copy of the frame.
    ASSERT_EQ(platform.created.size(), 2u);
    EXPECT_NE(a.frameTex, a.previewTex);
    EXPECT_EQ(platform.created[0].rgba, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
    EXPECT_EQ(platform.created[1].rgba, platform.created[0].rgba);
    ASSERT_TRUE(settle(a));
    EXPECT_EQ(a.selected, "") << "a selection the catalogue lacks is dropped";
}

// With no frame size or pixels in the request, start() creates no texture, so both handles stay
// null.
TEST_F(AppTest, WithoutAFrameMakesNoTextures) {
    App& a = start();
    EXPECT_EQ(a.frameTex, nullptr);
    EXPECT_EQ(a.previewTex, nullptr);
}

// After a successful fetch, all six server entries are listed, the unfiltered view shows all six,
// the copy is saved as catalog.json, and no work is left running.
TEST_F(AppTest, LoadsTheCatalogueOnlineAndSavesIt) {
    App& a = started();
    EXPECT_FALSE(a.offline);
    EXPECT_EQ(a.catalogError, "");
    EXPECT_EQ(a.catalog.size(), 6u);
    EXPECT_EQ(a.view.size(), 6u);
    EXPECT_TRUE(fs::exists(home.appDir() / "catalog.json"));
    EXPECT_TRUE(a.idle());
}

TEST_F(AppTest, FallsBackToTheSavedCatalogueWithoutAnError) {
    // The deadline is short so the trickling rule cannot finish in time. Each rule has times 1, so
    // only the first catalogue request misbehaves.
    setApiDeadline(std::chrono::milliseconds(300));
    const char* rules[] = {
        R"({"path":"/v1/catalog","status":500,"body":"","times":1})",
        // A valid catalogue, but one byte every 0.2 s is past the deadline though never idle.
        R"({"path":"/v1/catalog","body":"{\"textures\":[]}","trickleSeconds":0.2,"times":1})",
    };
    for (const char* rule : rules) {
        SCOPED_TRACE(rule);
        // Each case starts from the same saved copy, whatever the previous App did.
        writeText(home.appDir() / "catalog.json", kSavedCatalog);
        ASSERT_TRUE(server().control(rule));
        App& a = started();
        // Falling back is not an error: offline is set, catalogError stays empty, and only the
        // saved entry is listed.
        EXPECT_TRUE(a.offline);
        EXPECT_EQ(a.catalogError, "");
        ASSERT_EQ(a.catalog.size(), 1u);
        EXPECT_EQ(a.catalog[0].id, "saved_one");
        // Destroying the App lets the next started() build a new one that fetches again.
        app.reset();
    }
}

// An HTML body gives only the generic server error with its status. A JSON error code maps to a
// localized message. A truncated body counts as a network failure. The language comes from the
// lang file in the app folder.
TEST_F(AppTest, ShowsTheServersErrorInTheCurrentLanguageWhenBothFail) {
    struct Case {
        const char* rule;
        const char* lang;
        const char* message;
    };
    const Case cases[] = {
        {R"({"path":"/v1/catalog","status":500,"body":"<html>","times":1})", "en", "Server error: http_500"},
        {R"({"path":"/v1/catalog","status":503,"body":"{\"error\":\"rate_limited\"}","times":1})", "es",
         "Demasiados intentos. Prueba más tarde."},
        // A body shorter than announced: no usable response.
        {R"({"path":"/v1/catalog","body":"{}","contentLength":100,"times":1})", "es",
         "No se puede conectar con el servidor de zorvel. Revisa tu conexión a internet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        writeText(home.appDir() / "lang", c.lang);
        // A saved copy that isn't a catalogue counts as none.
        writeText(home.appDir() / "catalog.json", R"({"textures":{}})");
        ASSERT_TRUE(server().control(c.rule));
        App& a = started();
        // Not offline, because no usable saved copy exists. The catalogue, the view and the
        // pending thumbnail count all stay empty.
        EXPECT_FALSE(a.offline);
        EXPECT_EQ(a.catalogError, c.message);
        EXPECT_TRUE(a.catalog.empty());
        EXPECT_TRUE(a.view.empty());
        EXPECT_EQ(a.pendingThumbs, 0);
        app.reset();
    }
}

// Continuation 1 locks the same std::mutex from inside its own run. The test can only pass if
// runContinuations releases the mutex before running the queue. The 4 it queues must wait for the
// second call.
TEST_F(AppTest, ContinuationsRunInOrderAndThoseQueuedMeanwhileWaitForTheNextFrame) {
    App& a = started();
    std::vector<int> ran;
    {
        // Pushing under the lock is how another thread would queue work for the next frame.
        std::lock_guard<std::mutex> lock(a.shared->mutex);
        for (int i = 1; i <= 3; ++i) {
            a.shared->pending.push_back([&ran, &a, i] {
                ran.push_back(i);
                if (i == 1) {
                    std::lock_guard<std::mutex> inner(a.shared->mutex);
                    a.shared->pending.push_back([&ran] { ran.push_back(4); });
                }
            });
        }
    }
    a.runContinuations();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    a.runContinuations();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

class CleanUpTest : public AppTest {
protected:
    // Writes a one-byte file under cache and moves its modification time back by age. A negative
    // age puts the file in the future.
    fs::path cacheFile(const std::string& name, std::chrono::seconds age) {
        const fs::path p = home.appDir() / "cache" / name;
        writeText(p, "x");
        fs::last_write_time(p, fs::file_time_type::clock::now() - age);
        return p;
    }
};

// One hour is the limit: 3601 seconds goes while 10 minutes stays. A future time is never stale. A
// name without the eight-digit suffix is not a temporary, however old.
TEST_F(CleanUpTest, RemovesOnlyCacheTemporariesOverAnHourOld) {
    using namespace std::chrono;
    const fs::path kept[] = {
        cacheFile("dust_01_1080.zvx", hours(48)),
        cacheFile("dust_01_2160.zvx.0badf00d", minutes(10)),
        cacheFile("paper_1080.zvx.1234abcd", -hours(5)),  // in the future
    };
    const fs::path stale[] = {
        cacheFile("grain_1080.zvx.89abcdef", hours(2)),
        cacheFile("dust_01_2160.zvx.00000000", seconds(3601)),
    };
    removeStaleCacheTemps();
    for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
}

// Only the exact names that zvc::writeFile gives a cache file's temporary go, however old.
TEST_F(CleanUpTest, RemovesNamesOfTheTemporariesShapeAlone) {
    // The names that go match id_quality.zvx. followed by exactly eight lowercase hex digits, with
    // quality 1080 or 2160. Any change to case, length, separator, quality or id shape keeps the
    // file.
    const struct {
        const char* name;
        bool goes;
    } cases[] = {
        {"grain_1080.zvx.89abcdef", true},
        {"a1_2160.zvx.0123abcd", true},
        {"x_y_1080.zvx.ffffffff", true},
        {"thesis.zvx.backup", false},
        {"x.zvx.y", false},
        {"grain_1080.zvx", false},
        {"old.zvx", false},
        {"notes.txt", false},
        {"grain_1080.zvx.89ABCDEF", false},   // writeFile writes lower case
        {"grain_1080.zvx.89abcde", false},    // seven digits
        {"grain_1080.zvx.89abcdef0", false},  // nine
        {"grain_1080.zvx.89abcdeg", false},
        {"grain_1080.zvx_89abcdef", false},
        {"grain_720.zvx.89abcdef", false},
        {"grain.zvx.89abcdef", false},
        {"g_1080.zvx.89abcdef", false},   // one-letter id
        {"_g_1080.zvx.89abcdef", false},  // starts with an underscore
        {"Grain_1080.zvx.89abcdef", false},
        {"my thesis_1080.zvx.89abcdef", false},
        {"_1080.zvx.89abcdef", false},
        {"catalog.json.89abcdef", false},
        {"grain_1080.zvx.89abcdef.zvx", false},
    };
    // Every file is a year old, so only its name can decide whether it goes.
    for (const auto& c : cases) cacheFile(c.name, std::chrono::hours(24 * 365));
    removeStaleCacheTemps();
    for (const auto& c : cases) EXPECT_EQ(fs::exists(home.appDir() / "cache" / c.name), !c.goes) << c.name;
}

// A cache folder that is a link into a folder of the user's own files.
TEST_F(CleanUpTest, LeavesTheUsersFilesBehindALinkedCacheFolder) {
    // The cache folder is a symlink to Documents, so cacheFile below writes the temporary into
    // Documents through the link.
    const fs::path elsewhere = home.path() / "Documents";
    writeText(elsewhere / "thesis.zvx.backup", "years of work");
    fs::create_directories(home.appDir());
    fs::create_directory_symlink(elsewhere, home.appDir() / "cache");
    const fs::path stale = cacheFile("grain_1080.zvx.89abcdef", std::chrono::hours(2));
    // The user's file is made old after the link is set up, so only its name keeps it.
    fs::last_write_time(elsewhere / "thesis.zvx.backup", fs::file_time_type::clock::now() - std::chrono::hours(48));
    removeStaleCacheTemps();
    EXPECT_EQ(readText(elsewhere / "thesis.zvx.backup"), "years of work");
    EXPECT_FALSE(fs::exists(stale));
}

// start() alone triggers the cleanup. settle() waits until it has run.
TEST_F(CleanUpTest, RunsAtStart) {
    const fs::path stale = cacheFile("grain_1080.zvx.89abcdef", std::chrono::hours(2));
    App& a = start();
    ASSERT_TRUE(settle(a));
    EXPECT_FALSE(fs::exists(stale));
}

}  // namespace
