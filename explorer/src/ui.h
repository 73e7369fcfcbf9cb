#pragma once
// Shared look of the explorer's window: the UI scale and the palette.

#include <algorithm>
#include <cstddef>

#include <imgui/imgui.h>

namespace ui {

// Dear ImGui 1.86 has no DPI scale of its own; sizes are written in points times this.
inline float scale() { return 1.0f; }

inline constexpr ImU32 kText = IM_COL32(217, 217, 222, 255);
inline constexpr ImU32 kMuted = IM_COL32(141, 141, 150, 255);
inline constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);
inline constexpr ImU32 kAccent = IM_COL32(224, 135, 58, 255);
inline constexpr ImU32 kAccentHovered = IM_COL32(238, 154, 80, 255);
inline constexpr ImU32 kAccentActive = IM_COL32(200, 116, 44, 255);
inline constexpr ImU32 kOnAccent = IM_COL32(26, 18, 8, 255);
inline constexpr ImU32 kError = IM_COL32(224, 106, 90, 255);
inline constexpr ImU32 kBar = IM_COL32(25, 25, 28, 255);       // header and footer
inline constexpr ImU32 kSide = IM_COL32(36, 36, 40, 255);      // category and preview columns
inline constexpr ImU32 kGrid = IM_COL32(29, 29, 32, 255);
inline constexpr ImU32 kRow = IM_COL32(44, 44, 49, 255);       // rows and cards

// Pushes the child background and padding, begins the child and pops both again: the child
// keeps them, its contents don't inherit them.
inline bool beginPanel(const char* id, ImVec2 size, ImU32 bg, ImVec2 padding, ImGuiWindowFlags flags = 0) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, bg);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    const bool open = ImGui::BeginChild(id, size, false, ImGuiWindowFlags_AlwaysUseWindowPadding | flags);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    return open;
}

// A button's width: the layout's own, or wider when the label and its frame padding need more.
inline float buttonWidth(const char* label, float least) {
    return std::max(least, ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x);
}

// The rows first .. end - 1 of a list that starts at the cursor, one every step, that the window
// shows: drawing only those keeps a frame's cost independent of the list's length.
struct RowRange {
    size_t first, end;
};
inline RowRange rowsInSight(float step, size_t rows) {
    const float top = ImGui::GetCursorScreenPos().y;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const auto rowAt = [&](float y) {
        const float row = (y - top) / step;
        return row <= 0 ? size_t(0) : std::min(static_cast<size_t>(row), rows);
    };
    return {rowAt(dl->GetClipRectMin().y), rowAt(dl->GetClipRectMax().y + step)};
}

inline void textColoured(ImU32 colour, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
}

inline void textWrappedColoured(ImU32 colour, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

}  // namespace ui
