// Category column and texture grid, driven through the mouse.
#include "ui_fixture.h"

using namespace zvtest;

namespace {

class BrowseTest : public UiTest {
protected:
    std::vector<std::string> viewIds() {
        std::vector<std::string> ids;
        for (int32_t i : app->view) ids.push_back(app->catalog[i].id);
        return ids;
    }
};

TEST_F(BrowseTest, CategoryRowsFilterTheGrid) {
    App& a = open();
    const struct {
        const char* key;
        std::vector<std::string> ids;
    } cases[] = {
        {"Dust & Scratches", {"dust", "scratch"}},
        {"Print", {"halftone"}},
        {"*", {"grain", "dust", "paper", "leak", "scratch", "halftone"}},
    };
    for (const auto& c : cases) {
        const ImVec2 row = find("cats", {categoryRow(c.key), "cat"});
        ASSERT_TRUE(found(row)) << c.key;
        click(row);
        EXPECT_EQ(a.category, c.key);
        EXPECT_EQ(viewIds(), c.ids) << c.key;
    }
}

TEST_F(BrowseTest, UncategorizedRowShowsEntriesWithoutACategory) {
    App& a = open();
    TextureInfo loose = entry("loose_one");
    a.catalogLoaded({a.catalog[0], loose, a.catalog[1]});
    ASSERT_EQ(a.categories.back().first, "");
    const ImVec2 row = find("cats", {categoryRow(""), "cat"});
    ASSERT_TRUE(found(row));
    click(row);
    EXPECT_EQ(a.category, "");
    EXPECT_EQ(viewIds(), std::vector<std::string>{"loose_one"});
}

// Names from the server that Dear ImGui would hash alike ("###" restarts its hash; "*" is All's
// key) still make rows of their own. The rows are found by where they are drawn.
TEST_F(BrowseTest, EachCategoryRowSelectsItsOwnCategory) {
    App& a = open();
    a.catalogLoaded({entry("grain_x", "Grain###x"), entry("paper_x", "Paper###x"), entry("star", "*"),
                     entry("film", "Film")});
    const std::vector<ImVec2> rows = widgetsAlong("cats");
    // All, "*", "Film", "Grain###x", "Paper###x", then the "Downloaded only" box.
    ASSERT_EQ(rows.size(), 6u);
    const std::vector<std::string> all = {"grain_x", "paper_x", "star", "film"};
    const struct {
        size_t row;
        const char* category;
        std::vector<std::string> ids;
    } cases[] = {
        {4, "Paper###x", {"paper_x"}}, {3, "Grain###x", {"grain_x"}}, {4, "Paper###x", {"paper_x"}},
        {1, "*", all},                 {2, "Film", {"film"}},        {0, "*", all},
    };
    for (const auto& c : cases) {
        click(rows[c.row]);
        EXPECT_EQ(a.category, c.category) << c.row;
        EXPECT_EQ(viewIds(), c.ids) << c.row;
    }
}

// The catalogue may list an id twice; each of its cards still takes a click.
TEST_F(BrowseTest, EachCardTakesItsClickWhenTheCatalogueRepeatsAnId) {
    App& a = open();
    a.catalogLoaded({entry("twice", "", "First"), entry("once"), entry("twice", "", "Second")});
    const std::vector<ImVec2> cards = widgetsAlong("grid", true, 30);
    ASSERT_EQ(cards.size(), 3u);
    const struct {
        size_t card;
        const char* selected;
    } cases[] = {{1, "once"}, {2, "twice"}, {1, "once"}, {0, "twice"}};
    for (const auto& c : cases) {
        // An overlappable card takes no press in the frame the pointer comes from another widget.
        moveTo(cards[c.card]);
        click(cards[c.card]);
        EXPECT_EQ(a.selected, c.selected) << c.card;
    }
}

TEST_F(BrowseTest, DownloadedOnlyKeepsCachedEntriesInEitherQuality) {
    App& a = open();
    a.cached.insert({"paper", 1});
    a.cached.insert({"leak", 0});
    const ImVec2 box = find("cats", {"Downloaded only"}, false, 20);
    ASSERT_TRUE(found(box));
    click(box);
    EXPECT_TRUE(a.downloadedOnly);
    EXPECT_EQ(viewIds(), (std::vector<std::string>{"paper", "leak"}));
    click(box);
    EXPECT_FALSE(a.downloadedOnly);
    EXPECT_EQ(a.view.size(), 6u);
}

TEST_F(BrowseTest, ColumnCountFollowsTheGridWidth) {
    // The grid is the window less 580; its cards are 178 wide with 10 between, inside 12 of padding.
    const struct {
        float window;
        int columns;
    // 1157 needs a scrollbar for its rows, which narrows the next width tried: 1240 takes it away.
    } cases[] = {{2000, 7}, {1400, 4}, {1240, 3}, {1158, 3}, {1157, 2}, {1240, 3}, {980, 2}, {781, 1}};
    App& a = open();
    for (const auto& c : cases) {
        ImGui::GetIO().DisplaySize = ImVec2(c.window, 740);
        frame();
        frame();
        EXPECT_EQ(a.columns, c.columns) << c.window;
    }
}

TEST_F(BrowseTest, ClickSelectsACardAndDoubleClickApplies) {
    App& a = open(sessionRequest());
    a.cached.insert({"paper", 0});

    const ImVec2 card = find("grid", {cardOf("paper"), "card"}, false, 530);
    ASSERT_TRUE(found(card));
    EXPECT_EQ(a.hovered, "paper");
    click(card);
    EXPECT_EQ(a.selected, "paper");
    EXPECT_EQ(a.state, 0);

    ImGuiIO& io = ImGui::GetIO();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    EXPECT_EQ(a.state, 1);
    EXPECT_NE(readText(std::filesystem::path(a.request.dir) / "result.json").find("\"paper\""), std::string::npos);
}

TEST_F(BrowseTest, QualityToggleSwitchesTheCardWithoutApplying) {
    App& a = open(sessionRequest());
    a.cached.insert({"grain", 0});
    a.cached.insert({"grain", 1});
    const ImVec2 card = find("grid", {cardOf("grain"), "card"}, false, 30);
    ASSERT_TRUE(found(card));
    // The "4K" half of the toggle: 21 in from the card's right edge, on the name line.
    ImGuiWindow* grid = child("grid");
    const float cardW = std::floor((grid->Size.x - 20) / 3);
    const float cardH = 62 + std::floor((cardW - 12) * 9 / 16);
    const ImVec2 fourK(grid->Pos.x + cardW - 6 - 21, grid->Pos.y + cardH - 62 + 6 + 5 + 10);
    click(fourK);
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDown[0] = true;  // the second click of a double-click
    frame();
    io.MouseDown[0] = false;
    frame();
    EXPECT_EQ(a.quality("grain"), 1);
    EXPECT_EQ(a.selected, "grain");
    EXPECT_EQ(a.state, 0);
}

TEST_F(BrowseTest, HoveredIsEmptyOffTheCards) {
    App& a = open();
    ASSERT_TRUE(found(find("grid", {cardOf("dust"), "card"}, false, 300)));
    EXPECT_EQ(a.hovered, "dust");
    moveTo(ImVec2(5, 5));
    EXPECT_EQ(a.hovered, "");
}

}  // namespace

namespace {

TEST_F(BrowseTest, LanguageComboSwitchesTheTextsAndWritesTheLanguageFile) {
    App& a = open();
    a.spanish = false;
    const ImVec2 combo = find("header", {"##lang"}, true);
    ASSERT_TRUE(found(combo));
    for (const char* pick : {"ES", "EN"}) {
        click(combo);
        const ImVec2 item = find("##Combo_00", {pick});
        ASSERT_TRUE(found(item)) << pick;
        click(item);
        EXPECT_EQ(a.spanish, std::string(pick) == "ES");
        EXPECT_EQ(readText(home.appDir() / "lang"), std::string(pick) == "ES" ? "es" : "en");
    }
}

}  // namespace
