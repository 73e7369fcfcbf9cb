/*
 * Tests parseCatalog and errorFrom from api/catalog.h on JSON built in memory. validEntry builds
 * one entry that passes every rule, and each parameterized case changes one field and states
 * whether the entry must be kept, so each rule is checked near its limit. Other tests check how
 * optional fields are read, that order and duplicate ids are kept, that whole documents of the
 * wrong shape fail without touching the output, and how an HTTP status and error body become an
 * error code.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "api/catalog.h"

namespace {

using json = nlohmann::json;

// Both qualities, "1080" and "4k", share one quality object with positive size, width and height
// and a 64-character digest; the id is a parameter so one catalogue can hold several entries.
json validEntry(const std::string& id = "dust_01") {
    const json quality = {{"size", 1000}, {"width", 1920}, {"height", 1080}, {"sha256", std::string(64, 'a')}};
    return {{"id", id}, {"name", "Dust 01"}, {"category", "Dust"}, {"blend", "Screen"}, {"fit", "fill"},
            {"tags", {"dust"}}, {"qualities", {{"1080", quality}, {"4k", quality}}}};
}

// Wraps the entries under "textures" in a root object, the shape parseCatalog requires.
std::string catalogOf(const json& entries) { return json{{"textures", entries}}.dump(); }

struct EntryCase {
    const char* name;
    std::function<void(json&)> change;
    bool kept;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class EntryRules : public testing::TestWithParam<EntryCase> {};

// A bad entry is dropped, not the whole document: parseCatalog must still return true and give an
// empty list.
TEST_P(EntryRules, KeepsOnlyValidEntries) {
    json entry = validEntry();
    GetParam().change(entry);
    std::vector<TextureInfo> out;
    ASSERT_TRUE(parseCatalog(catalogOf(json::array({entry})), out));
    EXPECT_EQ(out.size(), GetParam().kept ? 1u : 0u);
}

// These return references, so a case edits the nested quality object in place.
json& q1080(json& e) { return e["qualities"]["1080"]; }
json& q4k(json& e) { return e["qualities"]["4k"]; }

// What the cases require: size is an integer number (1000.0 and "1000" are refused) from 1 to
// 67108864; width at most 32767; height above zero; sha256 a string of exactly 64 characters,
// uppercase accepted here; id refused with uppercase, a leading underscore or a slash; a missing
// name keeps the entry.
INSTANTIATE_TEST_SUITE_P(
    Catalog, EntryRules,
    testing::Values(
        EntryCase{"Valid", [](json&) {}, true},
        EntryCase{"No4k", [](json& e) { e["qualities"].erase("4k"); }, false},
        EntryCase{"No1080", [](json& e) { e["qualities"].erase("1080"); }, false},
        EntryCase{"QualityNotObject", [](json& e) { q4k(e) = 5; }, false},
        EntryCase{"QualitiesNotObject", [](json& e) { e["qualities"] = json::array(); }, false},
        EntryCase{"SizeWithFraction", [](json& e) { q1080(e)["size"] = 1000.0; }, false},
        EntryCase{"SizeAsString", [](json& e) { q1080(e)["size"] = "1000"; }, false},
        EntryCase{"SizeZero", [](json& e) { q1080(e)["size"] = 0; }, false},
        EntryCase{"SizeAtLimit", [](json& e) { q4k(e)["size"] = 67108864; }, true},
        EntryCase{"SizeOverLimit", [](json& e) { q4k(e)["size"] = 67108865; }, false},
        EntryCase{"SizeAboveSignedRange", [](json& e) { q4k(e)["size"] = UINT64_MAX; }, false},
        EntryCase{"SizeMissing", [](json& e) { q4k(e).erase("size"); }, false},
        EntryCase{"WidthAtLimit", [](json& e) { q1080(e)["width"] = 32767; }, true},
        EntryCase{"WidthOverLimit", [](json& e) { q1080(e)["width"] = 32768; }, false},
        EntryCase{"HeightZero", [](json& e) { q4k(e)["height"] = 0; }, false},
        EntryCase{"HeightNegative", [](json& e) { q4k(e)["height"] = -5; }, false},
        EntryCase{"Sha63", [](json& e) { q4k(e)["sha256"] = std::string(63, 'a'); }, false},
        EntryCase{"Sha65", [](json& e) { q4k(e)["sha256"] = std::string(65, 'a'); }, false},
        EntryCase{"ShaUpperCase", [](json& e) { q4k(e)["sha256"] = std::string(64, 'A'); }, true},
        EntryCase{"ShaNotString", [](json& e) { q4k(e)["sha256"] = 7; }, false},
        EntryCase{"IdUpperCase", [](json& e) { e["id"] = "A1"; }, false},
        EntryCase{"IdLeadingUnderscore", [](json& e) { e["id"] = "_x"; }, false},
        EntryCase{"IdTwoLetters", [](json& e) { e["id"] = "ab"; }, true},
        EntryCase{"IdWithSlash", [](json& e) { e["id"] = "a/../b"; }, false},
        EntryCase{"IdMissing", [](json& e) { e.erase("id"); }, false},
        EntryCase{"NameMissing", [](json& e) { e.erase("name"); }, true}),
    [](const testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

// fit must be exactly "fill", "fit" or "stretch", giving 0, 1 or 2; a differently cased word, a
// number or a missing key gives -1 and the entry is still kept.
TEST(Catalog, ReadsFieldsFitNamesAndTags) {
    const std::pair<json, int> fits[] = {{"fill", 0}, {"fit", 1}, {"stretch", 2}, {"Fill", -1}, {3, -1}, {nullptr, -1}};
    json entries = json::array();
    for (const auto& [fit, expected] : fits) {
        // Ids e0, e1 and so on come from the array's size at each step, so every entry is
        // distinct.
        json e = validEntry("e" + std::to_string(entries.size()));
        if (fit.is_null()) e.erase("fit");
        else e["fit"] = fit;
        entries.push_back(e);
    }
    // Non-string tags are skipped one by one, a tags value that is not an array gives no tags, and
    // a non-string name gives an empty name; none of these drops the entry.
    entries[0]["tags"] = json::array({"dust", 3, "film"});
    entries[1]["tags"] = "dust";
    entries[2]["name"] = 12;
    std::vector<TextureInfo> out;
    ASSERT_TRUE(parseCatalog(catalogOf(entries), out));
    ASSERT_EQ(out.size(), std::size(fits));
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].fit, fits[i].second) << i;
    EXPECT_EQ(out[0].tags, (std::vector<std::string>{"dust", "film"}));
    EXPECT_TRUE(out[1].tags.empty());
    EXPECT_EQ(out[2].name, "");
    EXPECT_EQ(out[3].name, "Dust 01");
    EXPECT_EQ(out[3].category, "Dust");
    EXPECT_EQ(out[3].blend, "Screen");
    EXPECT_EQ(out[3].qualities[0].width, 1920);
    EXPECT_EQ(out[3].qualities[1].height, 1080);
    EXPECT_EQ(out[3].qualities[1].size, 1000);
    EXPECT_EQ(out[3].qualities[1].sha256, std::string(64, 'a'));
}

// Entries come out in input order, both "b2" entries are kept, and the number 42 is skipped rather
// than failing the parse.
TEST(Catalog, KeepsOrderAndDuplicateIdsAndSkipsNonObjects) {
    const json entries = json::array({validEntry("b2"), 42, validEntry("a1"), validEntry("b2")});
    std::vector<TextureInfo> out;
    ASSERT_TRUE(parseCatalog(catalogOf(entries), out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].id, "b2");
    EXPECT_EQ(out[1].id, "a1");
    EXPECT_EQ(out[2].id, "b2");
}

// Each text fails as a whole: empty, not JSON, a root that is not an object, textures that are not
// an array, trailing text, a comment or a trailing comma. The output keeps its one "kept" entry,
// so a failed parse never writes to it.
TEST(Catalog, RejectsRootsThatAreNotCatalogues) {
    const std::string texts[] = {
        "", "not json", "[]", R"([{"textures":[]}])", "{}", R"({"textures":{}})", R"({"textures":"x"})",
        R"({"textures":[]} trailing)", "/* c */ {\"textures\":[]}", R"({"textures":[],})",
    };
    for (const std::string& text : texts) {
        std::vector<TextureInfo> out(1);
        out[0].id = "kept";
        EXPECT_FALSE(parseCatalog(text, out)) << text;
        ASSERT_EQ(out.size(), 1u) << text;
        EXPECT_EQ(out[0].id, "kept") << text;
    }
}

// A successful parse replaces the list even with nothing, and keys other than "textures" are
// ignored.
TEST(Catalog, EmptyTexturesReplacesTheList) {
    std::vector<TextureInfo> out(2);
    EXPECT_TRUE(parseCatalog(R"({"other":1,"textures":[]})", out));
    EXPECT_TRUE(out.empty());
}

struct ErrorCase {
    int status;
    std::string body;
    std::string code;
};

// Status 0 gives "network" whatever the body; otherwise a JSON object whose "error" is a non-empty
// string gives that string, and anything else gives "http_" plus the status, as 503 with an HTML
// body gives "http_503".
TEST(ErrorFrom, MapsStatusAndErrorBody) {
    const ErrorCase cases[] = {
        {0, "", "network"},
        {0, R"({"error":"rate_limited"})", "network"},
        {503, R"({"error":"rate_limited"})", "rate_limited"},
        {404, R"({"error":"not_found","detail":"x"})", "not_found"},
        {503, "<html><body>Service Unavailable</body></html>", "http_503"},
        {503, R"({"error":""})", "http_503"},
        {503, R"({"error":5})", "http_503"},
        {500, R"(["error"])", "http_500"},
        {302, "", "http_302"},
    };
    for (const ErrorCase& c : cases) {
        const HttpResponse response{c.status, std::vector<uint8_t>(c.body.begin(), c.body.end())};
        const ApiResult r = errorFrom(response);
        EXPECT_FALSE(r.ok) << c.body;
        EXPECT_EQ(r.error, c.code) << c.status << " " << c.body;
    }
}

// A server's word equal to a code the client makes itself would pass for the client's own finding.
TEST(ErrorFrom, ServerWordsNeverPassForTheClientsOwnCodes) {
    // The words the client itself reports, "cancelled", "disk", "network" and "bad_data", become
    // "http_" plus the status; other words pass through. The match is exact, so "Disk" and "disk "
    // pass unchanged.
    const ErrorCase cases[] = {
        {500, R"({"error":"cancelled"})", "http_500"},
        {507, R"({"error":"disk"})", "http_507"},
        {503, R"({"error":"network"})", "http_503"},
        {422, R"({"error":"bad_data"})", "http_422"},
        {404, R"({"error":"not_found"})", "not_found"},
        {429, R"({"error":"rate_limited"})", "rate_limited"},
        {500, R"({"error":"quota_spent"})", "quota_spent"},
        {500, R"({"error":"Disk"})", "Disk"},
        {500, R"({"error":"disk "})", "disk "},
    };
    for (const ErrorCase& c : cases) {
        const HttpResponse response{c.status, std::vector<uint8_t>(c.body.begin(), c.body.end())};
        EXPECT_EQ(errorFrom(response).error, c.code) << c.status << " " << c.body;
    }
}

}  // namespace
