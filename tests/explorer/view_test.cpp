/*
 * Checks how App installs a catalogue and builds its view. It covers the order of the installed
 * entries, the category counts, which missing textures get queued for download, and filtering by
 * category, downloaded state and search words.
 */
#include <cstring>

#include "app_fixture.h"
#include "zvc/cache.h"
#include "zvc/files.h"

using namespace zvtest;

namespace {

using Categories = std::vector<std::pair<std::string, int32_t>>;

// view holds indices into catalog, so the ids are looked up through it.
std::vector<std::string> ids(const App& a, bool viewOnly) {
    std::vector<std::string> out;
    if (viewOnly) {
        for (int32_t i : a.view) out.push_back(a.catalog[i].id);
    } else {
        for (const TextureInfo& e : a.catalog) out.push_back(e.id);
    }
    return out;
}

void setSearch(App& a, const char* text) {
    a.search.fill(0);
    // The buffer was zeroed and at most size - 1 bytes are copied, so it always stays
    // NUL-terminated.
    std::strncpy(a.search.data(), text, a.search.size() - 1);
}

TEST_F(AppTest, InstallingPutsCategorisedEntriesFirstAndCountsCategories) {
    App& a = started();
    a.catalogLoaded({entry("aa", "film"), entry("bb"), entry("cc", "dust"), entry("dd", "film"),
                     entry("ee", "Paper"), entry("ff", "film 2")});
    // Categorised entries come first in catalogue order, then the uncategorised ones.
    EXPECT_EQ(ids(a, false), (std::vector<std::string>{"aa", "cc", "dd", "ee", "ff", "bb"}));
    // Categories sort by byte value, so "Paper" precedes "dust", and the empty category is counted
    // last.
    EXPECT_EQ(a.categories, (Categories{{"Paper", 1}, {"dust", 1}, {"film", 2}, {"film 2", 1}, {"", 1}}));
    EXPECT_EQ(ids(a, true), ids(a, false));
}

TEST_F(AppTest, InstallingQueuesMissingTexturesThatTheCatalogueHasAndTheCacheLacks) {
    Request r;
    r.current = "grain";
    // nosuch is not in the catalogue, and leak at quality 0 is already cached. dust is cached only
    // at 0 but wanted at 1. That leaves paper, dust and grain, queued in the order they are
    // listed.
    r.missing = {{"paper", 1}, {"nosuch", 0}, {"dust", 1}, {"grain", 0}, {"leak", 0}};
    // leak is cached at 1080p, dust only at 1080p (its 4K is missing).
    ASSERT_TRUE(cacheFromServer("leak", 0));
    ASSERT_TRUE(cacheFromServer("dust", 0));
    start(std::move(r));
    App& a = *app;
    ASSERT_TRUE(pumpUntil(a, [&] { return a.loaded; }));
    EXPECT_EQ(a.selected, "grain");
    EXPECT_EQ(a.missingQueued, 3);
    ASSERT_EQ(a.jobs.size(), 3u);
    EXPECT_EQ(a.jobs[0].id, "paper");
    EXPECT_EQ(a.jobs[1].id, "dust");
    EXPECT_EQ(a.jobs[1].quality, 1);
    EXPECT_EQ(a.jobs[2].id, "grain");
    EXPECT_TRUE(a.cached.count({"leak", 0}));
    EXPECT_TRUE(a.cached.count({"dust", 0}));
}

TEST_F(AppTest, TheViewFiltersByCategoryDownloadsAndJoinedSearchText) {
    App& a = started();
    a.catalog = {entry("paper_03", "Paper", "Fine grain"), entry("dust_01", "Dust", "Specks", {"dust", "film"}),
                 entry("accent_01", "Other", "Acción"), entry("plain_01", "")};
    a.cached = {{"dust_01", 1}, {"plain_01", 0}};
    struct Case {
        const char* category;
        bool downloaded;
        const char* query;
        std::vector<std::string> want;
    };
    // Category matching is exact and case-sensitive, "*" means all and "" means uncategorised.
    // Downloaded counts either quality. Search words may match across name, category and tags, and
    // a blank query matches everything.
    const Case cases[] = {
        {"*", false, "", {"paper_03", "dust_01", "accent_01", "plain_01"}},
        {"Paper", false, "", {"paper_03"}},
        {"", false, "", {"plain_01"}},
        {"paper", false, "", {}},
        {"*", true, "", {"dust_01", "plain_01"}},
        {"Dust", true, "", {"dust_01"}},
        {"*", false, "DUST", {"dust_01"}},
        {"*", false, "grain paper", {"paper_03"}},
        {"*", false, "dust film", {"dust_01"}},
        {"*", false, " ", {"paper_03", "dust_01", "accent_01", "plain_01"}},
        {"*", false, "acción", {"accent_01"}},
        {"*", false, "ACCIÓN", {}},  // only A to Z fold
        {"*", false, "other", {"accent_01"}},
        {"*", true, "grain", {}},
    };
    for (const Case& c : cases) {
        a.category = c.category;
        a.downloadedOnly = c.downloaded;
        setSearch(a, c.query);
        a.rebuildView();
        EXPECT_EQ(ids(a, true), c.want) << "'" << c.category << "' " << c.downloaded << " '" << c.query << "'";
    }
}

}  // namespace
