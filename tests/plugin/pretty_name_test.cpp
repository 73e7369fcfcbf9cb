/*
 * Tests prettyName, which gives a texture id its display name: the name the catalogue file in the
 * app folder lists for that id, or else one derived from the id. Each test makes its own TempHome
 * and rewrites catalog.json through writeCatalog, whose stepped modification times make every
 * rewrite look new. Together the tests pin down when the catalogue is reread: only when its
 * modification time changes. A malformed file drops the names read before it, while an absent or
 * oversized file keeps them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "pretty_name.h"
#include "temp_home.h"

namespace fs = std::filesystem;

namespace {

// Every write gets a modification time of its own, however fast the tests run.
void writeCatalog(const zvtest::TempHome& home, const std::string& text) {
    // Shared by every test in the process, so successive calls set now+1s, now+2s and so on, and
    // two writes within the same second still carry different times.
    static int serial = 0;
    // The app folder is created first so that the stream can open the file inside it.
    fs::create_directories(home.appDir());
    fs::path p = home.appDir() / "catalog.json";
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(p, fs::file_time_type::clock::now() + std::chrono::seconds(++serial));
}

// Builds a catalogue of exactly total bytes that names big_one "Big", padding a string field with
// 'p'; total must be at least the length of head and tail together.
std::string sized(size_t total) {
    std::string head = R"({"textures":[{"id":"big_one","name":"Big"}],"pad":")";
    std::string tail = R"("})";
    return head + std::string(total - head.size() - tail.size(), 'p') + tail;
}

// 4 × 1024 × 1024 = 4194304 bytes, the largest catalogue the tests expect to be read.
constexpr size_t kCap = 4u * 1024u * 1024u;

}  // namespace

// No catalogue is written, so each name is derived: underscores become spaces and the first
// character is upper-cased, a leading digit stays as it is, and an empty id gives an empty name.
TEST(PrettyName, DerivedWithoutCatalogue) {
    zvtest::TempHome home;
    struct Case { const char* id; const char* expected; };
    for (Case c : {Case{"dust_light_02", "Dust light 02"}, Case{"ab", "Ab"}, Case{"9_x", "9 x"},
                   Case{"", ""}})
        EXPECT_EQ(prettyName(c.id), c.expected) << c.id;
}

TEST(PrettyName, CatalogueNamesAndTheShapesItSkips) {
    zvtest::TempHome home;
    writeCatalog(home, R"({"textures":[
        {"id":"old_paper","name":"Old paper"},
        {"id":"dust_light_02","name":""},
        {"id":"twice","name":"First"},
        {"id":"twice","name":"Second"},
        {"id":7,"name":"Number id"},
        {"id":"no_name"},
        {"id":"num_name","name":3},
        "grain_fine",
        {"id":"utf","name":"Papel viejo · ñ"}
    ],"other":{"id":"x"}})");
    // An empty name, a missing or non-string name, a numeric id or a bare string in the array all
    // give the derived name; of two entries with one id the later wins; a non-ASCII name passes
    // through as written; and an id outside "textures" is not read.
    struct Case { const char* id; const char* expected; };
    for (Case c : {Case{"old_paper", "Old paper"}, Case{"dust_light_02", "Dust light 02"},
                   Case{"twice", "Second"}, Case{"no_name", "No name"}, Case{"num_name", "Num name"},
                   Case{"grain_fine", "Grain fine"}, Case{"utf", "Papel viejo · ñ"},
                   Case{"unlisted_id", "Unlisted id"}})
        EXPECT_EQ(prettyName(c.id), c.expected) << c.id;
}

TEST(PrettyName, MalformedCatalogueEmptiesNamesUntilAValidOneReturns) {
    zvtest::TempHome home;
    const std::string valid = R"({"textures":[{"id":"old_paper","name":"Vintage sheet"}]})";
    // Each bad shape (invalid JSON, textures as an object, a top-level array, an empty file)
    // follows a valid catalogue, so the drop back to derived names is seen each time; the second
    // call shows that it lasts while the bad file stays unchanged.
    for (const char* bad : {"{not json", R"({"textures":{"id":"old_paper"}})", "[]", ""}) {
        writeCatalog(home, valid);
        EXPECT_EQ(prettyName("old_paper"), "Vintage sheet");
        writeCatalog(home, bad);
        EXPECT_EQ(prettyName("old_paper"), "Old paper") << bad;
        EXPECT_EQ(prettyName("old_paper"), "Old paper") << bad;
    }
    writeCatalog(home, valid);
    EXPECT_EQ(prettyName("old_paper"), "Vintage sheet");
}

TEST(PrettyName, OversizedCatalogueIsNeverTaken) {
    zvtest::TempHome home;
    writeCatalog(home, R"({"textures":[{"id":"big_one","name":"Earlier"}]})");
    EXPECT_EQ(prettyName("big_one"), "Earlier");

    // One byte over the cap leaves the earlier names in place, unlike a malformed file, which
    // clears them.
    writeCatalog(home, sized(kCap + 1));
    EXPECT_EQ(prettyName("big_one"), "Earlier");

    writeCatalog(home, sized(kCap));  // the cap itself is allowed
    EXPECT_EQ(prettyName("big_one"), "Big");
}

TEST(PrettyName, UnchangedTimeKeepsTheNamesReadBefore) {
    zvtest::TempHome home;
    writeCatalog(home, R"({"textures":[{"id":"old_paper","name":"Vintage sheet"}]})");
    EXPECT_EQ(prettyName("old_paper"), "Vintage sheet");

    fs::path p = home.appDir() / "catalog.json";
    auto stamp = fs::last_write_time(p);
    // The content changes but the time is put back to the earlier stamp, so prettyName keeps the
    // names it had read.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << R"({"textures":[]})";
    fs::last_write_time(p, stamp);
    EXPECT_EQ(prettyName("old_paper"), "Vintage sheet");

    fs::remove(p);  // an absent file keeps the names too
    EXPECT_EQ(prettyName("old_paper"), "Vintage sheet");
}
