#include <algorithm>
#include <string>

#include "app/app.h"
#include "ui.h"

void App::drawCategories(ImVec2 size) {
    const float s = ui::scale();
    ui::beginPanel("cats", size, ui::kSide, ImVec2(8 * s, 12 * s));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8 * s, 6 * s));

    ui::textColoured(ui::kMuted, spanish ? "CATEGOR\xC3\x8D" "AS" : "CATEGORIES");

    // Rows are told apart by their place: a name from the server may repeat another row's id
    // ("Grain###x" and "Paper###x" hash alike, and so do "*" and All).
    const auto row = [&](int place, const std::string& key, const std::string& label, int32_t count) {
        const bool chosen = category == key;
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
        const float h = ImGui::GetFrameHeight();
        ImGui::PushID(place);
        if (ImGui::InvisibleButton("cat", ImVec2(w, h))) {
            category = key;
            rebuildView();
        }
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();

        ImDrawList* dl = ImGui::GetWindowDrawList();
        if (chosen || hovered) dl->AddRectFilled(p, ImVec2(p.x + w, p.y + h), ui::kRow, 4 * s);
        if (chosen) dl->AddRectFilled(p, ImVec2(p.x + 2 * s, p.y + h), ui::kAccent);
        const std::string countText = std::to_string(count);
        const float cw = ImGui::CalcTextSize(countText.c_str()).x;
        const float ty = p.y + (h - ImGui::GetTextLineHeight()) / 2;
        ellipsis(dl, ImVec2(p.x + 10 * s, ty), w - cw - 26 * s, chosen ? ui::kWhite : ui::kText, label);
        dl->AddText(ImVec2(p.x + w - cw - 8 * s, ty), ui::kMuted, countText.c_str());
    };

    row(0, "*", spanish ? "Todas" : "All", static_cast<int32_t>(catalog.size()));
    // A catalogue may hold thousands: only the rows in sight are drawn, and the cursor ends where
    // the last row would have left it.
    const float step = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y;
    const float top = ImGui::GetCursorPosY();
    const ui::RowRange sight = ui::rowsInSight(step, categories.size());
    for (size_t i = sight.first; i < sight.end; ++i) {
        const auto& [name, count] = categories[i];
        ImGui::SetCursorPosY(top + float(i) * step);
        const std::string label = name.empty() ? (spanish ? "Sin categor\xC3\xAD" "a" : "Uncategorized") : name;
        row(static_cast<int>(i) + 1, name, label, count);
    }
    ImGui::SetCursorPosY(top + float(categories.size()) * step);

    ImGui::Dummy(ImVec2(0, std::max(ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing(), 0.0f)));
    if (ImGui::Checkbox(spanish ? "Solo descargadas" : "Downloaded only", &downloadedOnly)) rebuildView();

    ImGui::PopStyleVar();
    ImGui::EndChild();
}
