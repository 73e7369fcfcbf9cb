// A catalogue of thousands: the grid and the category column draw only the rows in sight, and
// place, scroll and hover them as when every row was drawn.
#include <cmath>
#include <cstdio>

#include "ui_fixture.h"

using namespace zvtest;

namespace {

class LargeCatalogueTest : public UiTest {
protected:
    // n entries t_0000, t_0001 … in that order, none selected, and as many category rows c_0000 …
    App& withEntries(size_t n) {
        App& a = open();
        std::vector<TextureInfo> list;
        a.categories.clear();
        for (size_t i = 0; i < n; ++i) {
            char id[32];
            std::snprintf(id, sizeof id, "t_%04zu", i);
            list.push_back(entry(id, "Film"));
            a.categories.emplace_back("c" + std::string(id + 1), 1);
        }
        // Installed without catalogLoaded's thumbnail requests, which the fixture server can't answer.
        a.catalog = std::move(list);
        a.rebuildView();
        a.selected.clear();
        // The scrollbar the rows bring narrows the cards a frame later, and the content size trails by one.
        for (int i = 0; i < 3; ++i) frame();
        return a;
    }
    // The grid's rows as the cards' arithmetic has them.
    struct Rows {
        float cardW, cardH, step;
        size_t rows;
    };
    Rows rows() {
        ImGuiWindow* grid = child("grid");
        const float a = grid->Size.x - grid->ScrollbarSizes.x;
        const int c = app->columns;
        const float cw = std::floor((a - 10 * float(c - 1)) / float(c));
        const float ch = 62 + std::floor((cw - 12) * 9 / 16);
        return {cw, ch, ch + 10, (app->view.size() + size_t(c) - 1) / size_t(c)};
    }
    // The view position of the card under the point, or -1 between cards and past the last.
    long cardAt(ImVec2 p) {
        ImGuiWindow* grid = child("grid");
        const Rows r = rows();
        const float x = p.x - grid->Pos.x, y = p.y - grid->Pos.y + grid->Scroll.y;
        const long col = long(std::floor(x / (r.cardW + 10))), row = long(std::floor(y / r.step));
        if (x - float(col) * (r.cardW + 10) >= r.cardW || y - float(row) * r.step >= r.cardH) return -1;
        const long i = row * app->columns + col;
        return col < app->columns && i < long(app->view.size()) ? i : -1;
    }
    std::string idAt(long i) { return i < 0 ? "" : app->catalog[app->view[size_t(i)]].id; }
};

TEST_F(LargeCatalogueTest, ScrollRangeHoldsEveryRow) {
    const struct {
        size_t entries;
        float width;
    } cases[] = {{1, 1240}, {5, 1240}, {7, 2000}, {200, 1240}, {3001, 1240}, {3001, 980}, {11000, 2000}};
    for (const auto& c : cases) {
        ImGui::GetIO().DisplaySize = ImVec2(c.width, 740);
        withEntries(c.entries);
        const Rows r = rows();
        EXPECT_EQ(child("grid")->ContentSize.y, float(r.rows) * r.step - 10) << c.entries << " at " << c.width;
    }
}

TEST_F(LargeCatalogueTest, HoverAndClickFindTheCardUnderThePointerAtAnyScroll) {
    App& a = withEntries(3000);
    ImGuiWindow* grid = child("grid");
    ImGuiIO& io = ImGui::GetIO();
    int hits = 0;
    for (const float wheel : {0.0f, -3.0f, -400.0f, -10000.0f, 7.0f}) {
        io.MousePos = grid->Pos + ImVec2(20, 20);
        io.MouseWheel = wheel;
        frame();
        frame();
        for (float y = 5; y < grid->Size.y; y += 37) {
            for (float x = 5; x < grid->Size.x - 12; x += 61) {
                const ImVec2 p = grid->Pos + ImVec2(x, y);
                moveTo(p);
                const std::string expected = idAt(cardAt(p));
                ASSERT_EQ(a.hovered, expected) << "at " << x << "," << y << " scrolled " << grid->Scroll.y;
                hits += !expected.empty();
            }
        }
    }
    EXPECT_GT(hits, 100);
    const ImVec2 p = grid->Pos + ImVec2(rows().cardW / 2, grid->Size.y / 2);
    const std::string under = idAt(cardAt(p));
    moveTo(p);
    click(p);
    EXPECT_EQ(a.selected, under);
}

TEST_F(LargeCatalogueTest, SelectionFarOutOfSightIsScrolledToTheMiddle) {
    App& a = withEntries(3000);
    ImGuiWindow* grid = child("grid");
    // The card at view position i is centred in the grid, unless the scroll range ends first, and
    // is the one under the pointer there.
    const auto expectScrolledTo = [&](long i) {
        const Rows r = rows();
        const ImVec2 centre(float(i % a.columns) * (r.cardW + 10) + r.cardW / 2,
                            float(i / a.columns) * r.step + r.cardH / 2 - grid->Scroll.y);
        if (grid->Scroll.y > 0 && grid->Scroll.y < grid->ScrollMax.y) {
            EXPECT_NEAR(centre.y, grid->Size.y / 2, 1) << i;
        }
        moveTo(grid->Pos + centre);
        EXPECT_EQ(a.hovered, idAt(i));
    };
    for (const long i : {2500L, 40L, 2999L, 1L}) {
        a.selected = idAt(i);
        a.scrollToSelected = true;
        frame();
        frame();
        EXPECT_FALSE(a.scrollToSelected) << i;
        expectScrolledTo(i);
    }
    // The arrow keys walk out of sight and the grid follows.
    a.selected = idAt(1500);
    for (int k = 0; k < 10; ++k) press(kDown);
    const long now = 1500 + 10 * a.columns;
    ASSERT_EQ(a.selected, idAt(now));
    expectScrolledTo(now);
}

TEST_F(LargeCatalogueTest, CategoryRowsAtTheEndAreDrawnAndTakeClicks) {
    App& a = withEntries(3000);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = child("cats")->Pos + ImVec2(20, 20);
    io.MouseWheel = -10000;
    frame();
    frame();
    for (const char* key : {"c_2999", "c_2990"}) {
        const ImVec2 row = find("cats", {categoryRow(key), "cat"});
        ASSERT_TRUE(found(row)) << key;
        click(row);
        EXPECT_EQ(a.category, key);
    }
    EXPECT_TRUE(found(find("cats", {"Downloaded only"})));  // still below the last row
}

// Cards out of sight would still put their shapes in the draw list (only text is clipped there).
TEST_F(LargeCatalogueTest, OnlyTheCardsInSightCostAFrame) {
    size_t vertices[2];
    const size_t sizes[] = {1000, 9000};  // the counts above the grid as many digits long
    for (int k = 0; k < 2; ++k) {
        withEntries(sizes[k]);
        vertices[k] = size_t(child("grid")->DrawList->VtxBuffer.Size);
    }
    EXPECT_EQ(vertices[1], vertices[0]);
}

}  // namespace
