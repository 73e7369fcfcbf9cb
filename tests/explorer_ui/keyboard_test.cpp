#include <cstring>

#include "ui_fixture.h"

using namespace zvtest;

namespace {

class KeyboardTest : public UiTest {
protected:
    std::string searchText() { return app->search.data(); }
    // Lets a pending focus land, then takes it away again.
    void leaveSearchBox() {
        frame();
        ImGui::ClearActiveID();
        frame();
        frame();
    }
    // A session with the selection cached, so that applying finishes at once.
    App& session() {
        App& a = open(sessionRequest(2));
        a.selected = "grain";
        a.cached.insert({"grain", 0});
        return a;
    }
};

TEST_F(KeyboardTest, EscapeClearsTheSearchFirstThenQuits) {
    App& a = open();
    std::strcpy(a.search.data(), "dust");
    a.rebuildView();
    ASSERT_EQ(a.view.size(), 2u);
    frame();

    press(kEscape);
    EXPECT_EQ(searchText(), "");
    EXPECT_EQ(a.view.size(), a.catalog.size());
    EXPECT_EQ(a.state, 0);

    press(kEscape);
    EXPECT_EQ(a.state, 1);
}

TEST_F(KeyboardTest, EscapeAlsoClearsTheTextTheSearchBoxIsEditing) {
    App& a = open();
    frame();
    type('d');  // type-ahead focuses the search box
    type('u');  // arrives as the box takes the focus
    frame();
    ASSERT_EQ(searchText(), "du");
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    press(kEscape);
    frame();
    EXPECT_EQ(searchText(), "");
    EXPECT_EQ(a.state, 0);
}

TEST_F(KeyboardTest, EnterAppliesTheSelection) {
    App& a = session();
    frame();
    press(kEnter);
    EXPECT_EQ(a.state, 1);
    EXPECT_NE(readText(std::filesystem::path(a.request.dir) / "result.json").find("\"grain\""), std::string::npos);
}

// The box, focused by the first key, must go on after the text rather than replace it.
TEST_F(KeyboardTest, TypingStartsTheSearchAndMovesIntoTheBox) {
    App& a = open();
    frame();
    type('D');
    EXPECT_EQ(searchText(), "D");
    EXPECT_EQ(a.view.size(), 3u);  // dust, scratch (its category) and halftone (its tag "dots")
    type('u');
    frame();
    type('s');
    EXPECT_EQ(searchText(), "Dus");
    ASSERT_EQ(a.view.size(), 2u);
    EXPECT_EQ(a.catalog[a.view[0]].id, "dust");
    EXPECT_EQ(a.catalog[a.view[1]].id, "scratch");
}

TEST_F(KeyboardTest, BlanksAndModifiedKeysStartNoSearch) {
    App& a = open();
    frame();
    type(' ');
    EXPECT_EQ(searchText(), "");
    ImGui::GetIO().KeyCtrl = true;
    type('a');
    ImGui::GetIO().KeyCtrl = false;
    EXPECT_EQ(searchText(), "");
    EXPECT_FALSE(a.focusSearch);
    frame();
    EXPECT_FALSE(ImGui::GetIO().WantTextInput);
}

TEST_F(KeyboardTest, TypeAheadKeepsTheTextWithin127Bytes) {
    const struct {
        size_t before;
        unsigned c;
        size_t after;
    } cases[] = {{126, 'y', 127}, {127, 'y', 127}, {125, 0xE9, 127}, {126, 0xE9, 126}, {124, 0x2026, 127},
                 {125, 0x2026, 125}};
    App& a = open();
    for (const auto& c : cases) {
        leaveSearchBox();
        ASSERT_FALSE(ImGui::GetIO().WantTextInput);
        a.search.fill('\0');
        std::memset(a.search.data(), 'x', c.before);
        type(c.c);
        EXPECT_EQ(std::strlen(a.search.data()), c.after) << c.before << " + U+" << std::hex << c.c;
        EXPECT_EQ(a.search.back(), '\0');
    }
}

TEST_F(KeyboardTest, ArrowsStepThroughTheViewByOneAndByColumns) {
    // Six cards in three columns at this width.
    const struct {
        const char* from;
        int key;
        const char* to;
    } cases[] = {
        {"leak", kUp, "grain"},       // position 3 up a row
        {"dust", kUp, "grain"},       // clamped, not dropped
        {"dust", kDown, "scratch"},   // 1 + 3
        {"scratch", kDown, "halftone"},
        {"halftone", kRight, "halftone"},
        {"paper", kLeft, "dust"},
        {"paper", kRight, "leak"},
        {"", kDown, "grain"},         // nothing selected: the first card
    };
    App& a = open();
    frame();
    ASSERT_EQ(a.columns, 3);
    for (const auto& c : cases) {
        a.selected = c.from;
        a.scrollToSelected = false;
        press(c.key);
        EXPECT_EQ(a.selected, c.to) << c.from << " key " << c.key;
    }
    EXPECT_FALSE(a.scrollToSelected);  // the card was drawn and scrolled to
}

TEST_F(KeyboardTest, NothingHappensWhileAComboListIsOpen) {
    App& a = open();
    const ImVec2 combo = find("header", {"##lang"}, true);
    ASSERT_TRUE(found(combo));
    click(combo);
    frame();
    press(kEscape);
    EXPECT_EQ(a.state, 0);
}

}  // namespace
