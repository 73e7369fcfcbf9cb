/*
 * Checks how App turns a choice into settings and a result. proposal takes blend and fit from a
 * catalogue entry. choose, select, quality and find track the selection. finish writes
 * result.json. apply hands back a cached texture, queues a download, or reports why it can't.
 * errorText maps error codes to messages in the current language. ChoiceTest starts an App
 * normally and then swaps in a chosen catalogue, with cached and selected cleared, so each test
 * sees only the state it sets.
 */
#include <filesystem>
#include <fstream>

#include "app_fixture.h"

namespace fs = std::filesystem;
using namespace zvtest;

namespace {

class ChoiceTest : public AppTest {
protected:
    // An idle App with the given catalogue and session, without starting more workers.
    App& withCatalogue(std::vector<TextureInfo> list, Request r = {}) {
        // Startup runs in full first. The catalogue is replaced only afterwards, so the server's
        // own entries cannot leak into the test.
        App& a = started(std::move(r));
        a.catalog = std::move(list);
        a.cached.clear();
        a.selected.clear();
        return a;
    }
    // Blend 9 and fit 1 differ from every value proposed in these tests, so a fallback to the
    // request shows up plainly.
    Request session(const std::string& current = "") {
        Request r;
        r.dir = (home.path() / "session").string();
        fs::create_directories(r.dir);
        r.current = current;
        r.params.blend = 9;
        r.params.fit = 1;
        return r;
    }
    fs::path resultFile() const { return home.path() / "session" / "result.json"; }
};

TEST_F(ChoiceTest, ProposesTheCataloguesBlendAndFitExceptForTheLayersOwnTexture) {
    App& a = withCatalogue({}, session("mine"));
    struct Case {
        const char* id;
        const char* blend;
        int fit;
        int wantBlend, wantFit;
    };
    // Screen maps to 2 and Color Burn to 12. Name matching is byte for byte, so "screen" and an
    // empty name fall back to the request's 9. A fit of -1 falls back to the request's 1. The
    // request's own texture, "mine", keeps the request's 9 and 1 whatever its entry proposes.
    const Case cases[] = {
        {"other", "Screen", 2, 2, 2},
        {"other", "screen", -1, 9, 1},  // names match byte for byte
        {"other", "Color Burn", 0, 12, 0},
        {"other", "", -1, 9, 1},
        {"mine", "Screen", 2, 9, 1},
    };
    for (const Case& c : cases) {
        TextureInfo e = entry(c.id);
        e.blend = c.blend;
        e.fit = c.fit;
        // Both outputs start at -1, so a missing write would show.
        int b = -1, f = -1;
        a.proposal(e, b, f);
        EXPECT_EQ(b, c.wantBlend) << c.id << " " << c.blend;
        EXPECT_EQ(f, c.wantFit) << c.id << " " << c.blend;
    }
}

// Choosing the same id again keeps the user's blend 4. Choosing a different id proposes afresh:
// Add gives 6 and fit 2, and Multiply gives 1. Opacity is never proposed. An unknown id is still
// selected but leaves the settings as they are. An id with no quality selected reports 0.
TEST_F(ChoiceTest, ChoosingAgainKeepsTheUsersSettingsChoosingAnotherProposesAfresh) {
    TextureInfo x = entry("xx"), y = entry("yy");
    x.blend = "Multiply";
    y.blend = "Add";
    y.fit = 2;
    App& a = withCatalogue({x, y}, session());
    a.choose("xx");
    EXPECT_EQ(a.blend, 1);
    a.blend = 4;
    a.opacityPct = 40;
    a.choose("xx");
    EXPECT_EQ(a.blend, 4);
    a.choose("yy");
    EXPECT_EQ(a.blend, 6);
    EXPECT_EQ(a.fit, 2);
    EXPECT_FLOAT_EQ(a.opacityPct, 40) << "opacity carries over";
    a.choose("xx");
    EXPECT_EQ(a.blend, 1);
    EXPECT_EQ(a.fit, 1) << "no fit proposed: the request's";
    a.choose("unknown");
    EXPECT_EQ(a.selected, "unknown");
    EXPECT_EQ(a.blend, 1);
    a.select("yy", 1);
    EXPECT_EQ(a.quality("yy"), 1);
    EXPECT_EQ(a.quality("xx"), 0);
    EXPECT_EQ(a.find("yy"), &a.catalog[1]);
    EXPECT_EQ(a.find("zz"), nullptr);
}

TEST_F(ChoiceTest, FinishWritesTheResultExactly) {
    struct Case {
        bool touched;
        float pct;
        const char* json;
    };
    // Keys are written in alphabetical order. opacity appears only once the user has touched it,
    // rounded to a whole number with one decimal: 74.5 becomes 75.0 and 0.2 becomes 0.0.
    const Case cases[] = {
        {false, 80.0f, R"({"blend":4,"fit":2,"id":"dust_01","quality":1})"},
        {true, 80.0f, R"({"blend":4,"fit":2,"id":"dust_01","opacity":80.0,"quality":1})"},
        {true, 74.5f, R"({"blend":4,"fit":2,"id":"dust_01","opacity":75.0,"quality":1})"},
        {true, 0.2f, R"({"blend":4,"fit":2,"id":"dust_01","opacity":0.0,"quality":1})"},
    };
    App& a = withCatalogue({}, session());
    for (const Case& c : cases) {
        // finish sets state to 1, so each case starts again from 0.
        a.state = 0;
        a.blend = 4;
        a.fit = 2;
        a.opacityTouched = c.touched;
        a.opacityPct = c.pct;
        a.finish("dust_01", 1);
        EXPECT_EQ(a.state, 1);
        EXPECT_EQ(readText(resultFile()), c.json);
    }
}

// The session folder does not exist, so the write fails. The explorer stays open with the disk
// message. Once the folder exists, the same apply succeeds: the failure leaves nothing behind that
// blocks a retry.
TEST_F(ChoiceTest, AFailedWriteKeepsTheExplorerOpenAndCanBeRetried) {
    Request r = session();
    r.dir += "/not_yet";
    App& a = withCatalogue({entry("xx")}, r);
    a.cached.insert({"xx", 0});
    a.choose("xx");
    a.apply();
    EXPECT_EQ(a.state, 0);
    EXPECT_TRUE(a.statusIsError);
    EXPECT_EQ(a.status, "Can't write to disk. Is it full?");
    // apply does not create the missing folder, and it leaves nothing in the session.
    EXPECT_TRUE(fs::is_empty(home.path() / "session"));
    fs::create_directories(r.dir);
    a.apply();
    EXPECT_EQ(a.state, 1);
    EXPECT_TRUE(fs::exists(fs::path(r.dir) / "result.json"));
}

// The first apply, with nothing selected, queues nothing, which is why exactly one job exists
// later.
TEST_F(ChoiceTest, ApplyHandsBackCachedTexturesAndQueuesOthers) {
    App& a = withCatalogue({entry("xx"), entry("yy")}, session());
    a.cached.insert({"xx", 1});

    a.apply();  // nothing selected
    a.choose("xx");
    // Only quality 1 is cached but the selection asks for quality 0, so a quality-0 download is
    // queued and will hand back when it finishes.
    a.apply();  // cached at 4K only; the card asks for 1080p
    EXPECT_EQ(a.state, 0);
    ASSERT_EQ(a.jobs.size(), 1u);
    EXPECT_EQ(a.jobs[0].quality, 0);
    EXPECT_TRUE(a.jobs[0].applyAfter);

    // Once the selected quality matches the cached one, apply hands back at once. The default
    // entry proposes nothing, so the session's 9 and 1 are written.
    a.qualities["xx"] = 1;
    a.apply();
    EXPECT_EQ(a.state, 1);
    EXPECT_EQ(readText(resultFile()), R"({"blend":9,"fit":1,"id":"xx","quality":1})");
}

// Offline with nothing cached, apply queues nothing and explains why in Spanish.
TEST_F(ChoiceTest, ApplyOfflineExplainsWhyNothingHappens) {
    App& a = withCatalogue({entry("xx")}, session());
    a.offline = true;
    a.spanish = true;
    a.choose("xx");
    a.apply();
    EXPECT_TRUE(a.jobs.empty());
    EXPECT_TRUE(a.statusIsError);
    EXPECT_EQ(a.status, "Estás sin conexión y esta textura no está descargada.");
}

// Without a session folder, apply does nothing and sets no status, even though the texture is
// cached.
TEST_F(ChoiceTest, ApplyDoesNothingWithoutSessionOrCatalogueEntry) {
    App& a = withCatalogue({entry("xx")});
    a.cached.insert({"xx", 0});
    a.choose("xx");
    a.apply();
    EXPECT_EQ(a.state, 0);
    EXPECT_EQ(a.status, "");

    // A selection missing from the catalogue writes nothing and queues nothing, even when marked
    // as cached.
    App& b = withCatalogue({}, session());
    b.selected = "xx";
    b.cached.insert({"xx", 0});
    b.apply();
    EXPECT_EQ(b.state, 0);
    EXPECT_TRUE(b.jobs.empty());
    EXPECT_FALSE(fs::exists(resultFile()));
}

TEST_F(AppTest, ErrorTextMatchesCodesExactlyInTheCurrentLanguage) {
    App& a = started();
    struct Case {
        const char* code;
        const char* en;
        const char* es;
    };
    // Only the exact codes network and disk have their own messages. Any other code, including a
    // change of case, a trailing space or an empty code, becomes the server-error prefix followed
    // by the code as given.
    const Case cases[] = {
        {"network", "Can't reach the zorvel server. Check your internet connection.",
         "No se puede conectar con el servidor de zorvel. Revisa tu conexión a internet."},
        {"disk", "Can't write to disk. Is it full?", "No se puede escribir en el disco. ¿Está lleno?"},
        {"http_503", "Server error: http_503", "Error del servidor: http_503"},
        {"Network", "Server error: Network", "Error del servidor: Network"},
        {"disk ", "Server error: disk ", "Error del servidor: disk "},
        {"", "Server error: ", "Error del servidor: "},
    };
    for (const Case& c : cases) {
        a.spanish = false;
        EXPECT_EQ(a.errorText({false, c.code}), c.en);
        a.spanish = true;
        EXPECT_EQ(a.errorText({true, c.code}), c.es);
    }
}

}  // namespace
