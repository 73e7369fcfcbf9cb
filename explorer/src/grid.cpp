/*
 * Draws the main panel: a search box with a match count, then a scrolling grid of texture cards
 * for the filtered view of the catalogue. drawGrid works out the column count from the width and
 * stores it in columns for arrow-key steps. It draws only the rows in sight, plus the selection's
 * row while a scroll to it is pending. Each card is drawn by drawCard as an invisible button with
 * hand-drawn contents: thumbnail, aspect badge, cached tick, download bar, name, size and a
 * two-way quality toggle. The id of the card under the mouse is published to hovered once per
 * frame for the preview column.
 */
#include <algorithm>
#include <cmath>
#include <string>

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui/imgui_internal.h>

#include "app/app.h"
#include "ui.h"

namespace {

// These colours go straight to the window draw list, so the style table set in applyStyle does not
// affect them.
constexpr ImU32 kHoverOutline = IM_COL32(74, 74, 82, 255);
constexpr ImU32 kBlack = IM_COL32(0, 0, 0, 255);
constexpr ImU32 kBadgeBg = IM_COL32(0, 0, 0, 170);
constexpr ImU32 kBadgeText = IM_COL32(221, 221, 221, 255);
constexpr ImU32 kTickDisc = IM_COL32(95, 184, 122, 255);
constexpr ImU32 kTickMark = IM_COL32(13, 31, 19, 255);
constexpr ImU32 kBarTrack = IM_COL32(255, 255, 255, 40);
constexpr ImU32 kToggleOutline = IM_COL32(54, 54, 60, 255);

// Focusing the box selects its text, and the next key would replace what type-ahead began.
int caretToEnd(ImGuiInputTextCallbackData* data) {
    // The callback runs on every frame the box is active. The flag raised in drawGrid makes it act
    // only on the first frame after type-ahead moved focus here.
    App& app = *static_cast<App*>(data->UserData);
    if (app.searchCaretToEnd) {
        data->ClearSelection();
        data->CursorPos = data->BufTextLen;
        app.searchCaretToEnd = false;
    }
    return 0;
}

// Joins category and blend with a separator, or gives whichever is non-empty alone. Both empty
// gives an empty string.
std::string secondLine(const TextureInfo& entry) {
    if (entry.category.empty()) return entry.blend;
    if (entry.blend.empty()) return entry.category;
    return entry.category + " \xC2\xB7 " + entry.blend;
}

// The first position in the view of that id; the view's length when it isn't there.
size_t viewPosition(const App& app, const std::string& id) {
    size_t i = 0;
    while (i < app.view.size() && app.catalog[app.view[i]].id != id) ++i;
    return i;
}

}  // namespace

// Lays out the search row, then a child window named "grid". The final EndChild closes the panel
// that ui::beginPanel opened, and the final PopStyleVar matches the spacing pushed right after it.
void App::drawGrid(ImVec2 size) {
    const float s = ui::scale();
    ui::beginPanel("main", size, ui::kGrid, ImVec2(12 * s, 10 * s));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8 * s, 6 * s));

    // The count sits right of the search box. The next line sizes the box to leave room for this
    // text plus a gap of 16 scaled units.
    const std::string count =
        std::to_string(view.size()) + (spanish ? " de " : " of ") + std::to_string(catalog.size());
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(count.c_str()).x - 16 * s);
    // keyboard() raises focusSearch after type-ahead appends a character. It is consumed here and
    // handed on to caretToEnd through searchCaretToEnd.
    if (focusSearch) {
        ImGui::SetKeyboardFocusHere(0);
        focusSearch = false;
        searchCaretToEnd = true;
    }
    // Edits go straight into the fixed search buffer, and any change rebuilds the filtered view in
    // the same frame. this is passed as user data for caretToEnd.
    if (ImGui::InputTextWithHint("##q", spanish ? "Buscar: polvo, film, papel\xE2\x80\xA6" : "Search: dust, film, paper\xE2\x80\xA6",
                                 search.data(), search.size(), ImGuiInputTextFlags_CallbackAlways, caretToEnd, this)) {
        rebuildView();
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ui::textColoured(ui::kMuted, count.c_str());

    ImGui::BeginChild("grid", ImVec2(0, 0), false, 0);
    const float A = ImGui::GetContentRegionAvail().x;
    // Each card is 178 units wide plus a 10-unit gap, and the last card has no trailing gap, hence
    // the +10. At s=1 with A=560: 570/188 gives 3 columns, and the result is never below 1.
    const int c = std::max(1, static_cast<int>((A + 10 * s) / (178 * s + 10 * s)));
    // Read by keyboard() so that Up and Down step a whole row. keyboard() runs before this in
    // draw(), so it uses the value from the previous frame.
    columns = c;

    if (!loaded) {
        ui::textColoured(ui::kMuted, spanish ? "Cargando el cat\xC3\xA1logo\xE2\x80\xA6" : "Loading catalog\xE2\x80\xA6");
    } else if (!catalogError.empty()) {
        ui::textWrappedColoured(ui::kError, capped(catalogError).c_str());
    } else if (view.empty()) {
        ui::textColoured(ui::kMuted, spanish ? "Ninguna textura coincide." : "No textures match.");
    }

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(10 * s, 10 * s));
    std::string hoveredId;
    if (!view.empty()) {
        // At least a pixel: a zero-sized button is refused by Dear ImGui.
        const float cw = std::max(std::floor((A - 10 * s * float(c - 1)) / float(c)), 12 * s + 1);
        // Height is 62 units for the text lines below plus a 16:9 box of the inner width. At s=1,
        // cw=180 gives 62+floor(168*9/16)=156, and step is 166.
        const float ch = 62 * s + std::floor((cw - 12 * s) * 9 / 16);
        const float step = ch + 10 * s;
        // rows rounds up: 7 cards in 3 columns make 3 rows.
        const size_t n = view.size(), cols = size_t(c), rows = (n + cols - 1) / cols;
        // n means there is no scroll target. It is also n when the selected id is not in the view,
        // and then scrollToSelected stays set.
        const size_t scrollTo = scrollToSelected ? viewPosition(*this, selected) : n;
        // Every row is placed at an absolute y from here, so rows that are skipped leave no gap
        // and a lone row lands where it belongs.
        const float top = ImGui::GetCursorPosY();

        // Each row sets its own y, so it can be drawn singly or out of order. Cards after the
        // first in a row go on the same line.
        const auto drawRow = [&](size_t row) {
            ImGui::SetCursorPosY(top + float(row) * step);
            for (size_t i = row * cols; i < std::min(n, (row + 1) * cols); ++i) {
                const TextureInfo& entry = catalog[view[i]];
                if (i % cols != 0) ImGui::SameLine();
                drawCard(view[i], ImVec2(cw, ch));
                // Collected in a local and published after the loop, so a frame with no card under
                // the mouse clears hovered.
                if (ImGui::IsItemHovered()) hoveredId = entry.id;
                // Centres the selected card vertically and clears the request, so the scroll
                // happens once.
                if (i == scrollTo) {
                    ImGui::SetScrollHereY(0.5f);
                    scrollToSelected = false;
                }
            }
        };
        // Only the rows in sight are drawn: a frame costs the same for any size of catalogue. The
        // selection's row is drawn too while the grid is to scroll to it.
        const ui::RowRange sight = ui::rowsInSight(step, rows);
        for (size_t row = sight.first; row < sight.end; ++row) drawRow(row);
        // With 3 columns, a selection at view position 40 is in row 13. If sight covers rows 0 to
        // 4, row 13 is drawn as well, so SetScrollHereY has an item to centre on.
        if (scrollTo < n && (scrollTo / cols < sight.first || scrollTo / cols >= sight.end)) drawRow(scrollTo / cols);
        // The last row's place, as wide as the first row, keeps the scroll range all rows give.
        ImGui::SetCursorPosY(top + float(rows - 1) * step);
        // The width spans min(n, cols) cards with gaps between them. For example, 3 cards of 180
        // at s=1 give 3*190-10=560.
        ImGui::Dummy(ImVec2(float(std::min(n, cols)) * (cw + 10 * s) - 10 * s, ch));
    }
    ImGui::PopStyleVar();
    hovered = hoveredId;
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::EndChild();
}

// Draws the card for catalogue index place at the cursor. A click selects it through choose, and a
// double click outside the quality toggle applies it.
void App::drawCard(int32_t place, ImVec2 size) {
    const TextureInfo& entry = catalog[static_cast<size_t>(place)];
    const float s = ui::scale();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // q is compared against toggle index 0 (1080p) and 1 (4K). It indexes entry.qualities and keys
    // the cached set.
    const int q = quality(entry.id);
    const bool chosen = entry.id == selected;
    // The catalogue may list an id twice: the card's place in it tells the two cards apart.
    ImGui::PushID(place);

    if (ImGui::InvisibleButton("card", size, ImGuiButtonFlags_AllowItemOverlap)) choose(entry.id);
    ImGui::SetItemAllowOverlap();
    const bool hovered = ImGui::IsItemHovered();
    // Read only while this card is hovered, so a double click elsewhere never applies this card.
    const bool doubleClicked = hovered && ImGui::IsMouseDoubleClicked(0);

    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, p + size, ui::kRow, 6 * s);
    if (chosen) {
        dl->AddRect(p, p + size, ui::kAccent, 6 * s, 0, 2 * s);
    } else if (hovered) {
        dl->AddRect(p, p + size, kHoverOutline, 6 * s, 0, 1.0f);
    }

    // b is the thumbnail box, inset 6 units. Its height leaves 62 units below for the text and
    // toggle, matching the ch formula in drawGrid.
    const ImVec2 b = p + ImVec2(6 * s, 6 * s);
    const float bw = size.x - 12 * s, bh = size.y - 62 * s;
    dl->AddRectFilled(b, b + ImVec2(bw, bh), kBlack, 4 * s);

    // Letterboxed in the black box, and zero-sized textures are skipped to avoid dividing by zero.
    // Example: a 1024x512 image in a 168x94 box gets k=min(0.164,0.184)=0.164, so it is drawn
    // 168x84 and placed 5 units down.
    if (auto thumb = thumbs.find(entry.id); thumb != thumbs.end() && thumb->second.texture.width > 0 &&
                                            thumb->second.texture.height > 0) {
        const float tw = float(thumb->second.texture.width), th = float(thumb->second.texture.height);
        const float k = std::min(bw / tw, bh / th);
        const ImVec2 img(tw * k, th * k);
        const ImVec2 at = b + (ImVec2(bw, bh) - img) * 0.5f;
        dl->AddImage(thumb->second.tex, at, at + img);
    }

    // The badge always uses the second quality's dimensions, whichever quality is toggled.
    const std::string badge = aspect(entry.qualities[1].width, entry.qualities[1].height);
    const ImVec2 t = ImGui::CalcTextSize(badge.c_str());
    // The backing rectangle pads the text by 5 units at each side and 1 unit at top and bottom.
    dl->AddRectFilled(b + ImVec2(4 * s, 4 * s), b + ImVec2(14 * s, 6 * s) + t, kBadgeBg, 3 * s);
    dl->AddText(b + ImVec2(9 * s, 5 * s), kBadgeText, badge.c_str());

    // The tick and the Downloaded label refer to the quality currently picked for this card,
    // because the set is keyed by id and quality.
    const bool isCachedHere = cached.count({entry.id, q}) != 0;
    if (isCachedHere) {
        const ImVec2 m(b.x + bw - 13 * s, b.y + 13 * s);
        dl->AddCircleFilled(m, 9 * s, kTickDisc);
        const ImVec2 tick[3] = {ImVec2(m.x - 4 * s, m.y), ImVec2(m.x - s, m.y + 3 * s), ImVec2(m.x + 4 * s, m.y - 3 * s)};
        dl->AddPolyline(tick, 3, kTickMark, ImDrawFlags_None, 2 * s);
    }

    // Only the card of the front job shows progress. A total of 0 gives an empty bar, and the
    // fraction is capped at 1.
    if (downloading && !jobs.empty() && jobs.front().id == entry.id) {
        const uint64_t total = shared->progressTotal.load();
        const float f = total == 0 ? 0.0f : std::min(1.0f, float(shared->progressDone.load()) / float(total));
        dl->AddRectFilled(ImVec2(b.x, b.y + bh - 4 * s), ImVec2(b.x + bw, b.y + bh), kBarTrack);
        dl->AddRectFilled(ImVec2(b.x, b.y + bh - 4 * s), ImVec2(b.x + f * bw, b.y + bh), ui::kAccent);
    }

    const float y0 = b.y + bh + 5 * s;
    ImGui::PushFont(platform.boldFont);
    // The name gets the width left of the 84-unit toggle minus a 6-unit gap, centred in a 20-unit
    // line.
    ellipsis(dl, ImVec2(b.x, y0 + (20 * s - ImGui::GetTextLineHeight()) / 2), bw - 84 * s - 6 * s, ui::kText,
             entry.name);
    ImGui::PopFont();

    // Negative sizes become 0 before the unsigned cast.
    const std::string right = isCachedHere ? (spanish ? "Descargada" : "Downloaded")
                                           : megabytes(static_cast<uint64_t>(std::max<int64_t>(entry.qualities[q].size, 0)));
    const float rw = ImGui::CalcTextSize(right.c_str()).x;
    ellipsis(dl, ImVec2(b.x, y0 + 26 * s), bw - rw - 8 * s, ui::kMuted, secondLine(entry));
    dl->AddText(ImVec2(b.x + bw - rw, y0 + 26 * s), ui::kMuted, right.c_str());

    const float tx = b.x + bw - 84 * s;
    bool overToggle = false;
    // Two 42-unit segments side by side, where i=0 is 1080p and i=1 is 4K. They are hit-tested by
    // hand and count only while the card is hovered, so a toggle click also reaches the card
    // button and selects the card.
    for (int i = 0; i < 2; ++i) {
        const ImVec2 a(tx + 42 * s * float(i), y0), z(a.x + 42 * s, y0 + 20 * s);
        const bool over = hovered && ImGui::IsMouseHoveringRect(a, z);
        overToggle = overToggle || over;
        // q was read before this click, so the highlight moves on the next frame.
        if (over && ImGui::IsMouseClicked(0, false)) qualities[entry.id] = i;
        if (q == i) dl->AddRectFilled(a, z, ui::kText, 4 * s);
        const char* label = i == 0 ? "1080p" : "4K";
        const ImVec2 ls = ImGui::CalcTextSize(label);
        dl->AddText(a + (ImVec2(42 * s, 20 * s) - ls) * 0.5f, q == i ? ui::kGrid : over ? ui::kText : ui::kMuted, label);
    }
    dl->AddRect(ImVec2(tx, y0), ImVec2(tx + 84 * s, y0 + 20 * s), kToggleOutline, 4 * s, 0, 1.0f);

    // A double click on the toggle only switches quality. Anywhere else on the card, it applies.
    if (doubleClicked && !overToggle) apply();
    ImGui::PopID();
}
