/*
 * Handles the window's keys each frame, and does nothing while any popup is open. Escape clears
 * the search or sets state to 1, and Enter applies. A printable character typed outside a text
 * field starts a search, and the arrow keys move the selection through the filtered view.
 * Type-ahead hands focus to drawGrid's search box through focusSearch.
 */
#include <algorithm>
#include <cstring>

#include <imgui/imgui_internal.h>

#include "app/app.h"

namespace {

bool pressed(ImGuiKey key, bool repeat) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat); }

// Appends c as UTF-8 when the text then still fits the buffer with its terminator.
void appendUtf8(std::array<char, 128>& buf, unsigned c) {
    char enc[5];
    ImTextCharToUtf8(enc, c);
    const size_t n = std::strlen(enc);
    const size_t len = strnlen(buf.data(), buf.size());
    // One byte must stay free for the terminator. With 126 bytes used, a 2-byte character is
    // dropped.
    if (len + n > buf.size() - 1) return;
    std::memcpy(buf.data() + len, enc, n + 1);
}

}  // namespace

void App::keyboard() {
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) return;
    const ImGuiIO& io = ImGui::GetIO();

    if (pressed(ImGuiKey_Escape, false)) {
        // The first Escape clears a non-empty search, and a second one sets state to 1.
        if (search[0] != '\0') {
            search.fill('\0');
            // A search box being edited keeps its own copy of the text otherwise.
            ImGui::ClearActiveID();
            rebuildView();
        } else {
            state = 1;
        }
        return;
    }
    if (pressed(ImGuiKey_Enter, false) || pressed(ImGuiKey_KeyPadEnter, false)) {
        apply();
        return;
    }
    // Only the first queued character of the frame is taken. Space and control characters (c <=
    // 32) and Ctrl or Alt chords do not start a search.
    if (!io.WantTextInput && !io.InputQueueCharacters.empty() && !io.KeyCtrl && !io.KeyAlt) {
        const unsigned c = io.InputQueueCharacters[0];
        if (c > 32) {
            appendUtf8(search, c);
            rebuildView();
            focusSearch = true;
            return;
        }
    }

    int step = 0;
    if (pressed(ImGuiKey_UpArrow, true)) step = -columns;
    if (pressed(ImGuiKey_DownArrow, true)) step = columns;
    // While the search box takes text, Left and Right stay with its caret, while Up and Down still
    // move the selection.
    if (!io.WantTextInput) {
        if (pressed(ImGuiKey_LeftArrow, true)) step = -1;
        if (pressed(ImGuiKey_RightArrow, true)) step = 1;
    }
    if (step == 0 || view.empty()) return;

    const int n = static_cast<int>(view.size());
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (catalog[view[i]].id == selected) at = i;
    }
    // With no selection in the view, it starts at the first card. Steps clamp at the ends: at=1
    // with Up in 4 columns gives 0.
    const int next = at < 0 ? 0 : std::clamp(at + step, 0, n - 1);
    choose(catalog[view[next]].id);
    // drawGrid centres the new selection on its next pass.
    scrollToSelected = true;
}
