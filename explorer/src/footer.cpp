/*
 * Draws the footer bar: a status line on the left, a left button, and in a session an Apply
 * button. The left button cancels a running apply download, cancels the session, or closes.
 * statusLine chooses one text in order: download progress, then the last status, then the offline
 * notice, then a summary of the selected texture. The Apply button's label follows whether the
 * selection is cached at its chosen quality. The button is enabled only when something is selected
 * and no apply-after download is running.
 */
#include <string>

#include "app/app.h"
#include "ui.h"
#include "zve/blend.h"
#include "zve/saturate.h"

namespace {

std::string downloadLine(const App& app) {
    // jobs must not be empty; statusLine checks this before calling.
    const App::Job& job = app.jobs.front();
    std::string line = app.spanish ? "Descargando " : "Downloading ";
    if (const TextureInfo* e = app.find(job.id)) line += e->name;
    const uint64_t done = app.shared->progressDone.load();
    const uint64_t total = app.shared->progressTotal.load();
    // A total of 0 shows 0% rather than dividing by zero; 512 of 2048 bytes shows 25%.
    const long long pct = total == 0 ? 0 : static_cast<long long>(double(done) * 100.0 / double(total));
    line += "\xE2\x80\xA6 " + std::to_string(pct) + "%";
    // The count includes the running job, and it is shown only when missing textures were queued
    // and at least two jobs remain.
    if (app.missingQueued != 0 && app.jobs.size() >= 2) {
        line += (app.spanish ? " (faltan en este efecto: " : " (missing from this effect: ") +
                std::to_string(app.jobs.size()) + ")";
    }
    return line;
}

std::string choiceLine(const App& app, const TextureInfo& entry, int quality) {
    return entry.name + " \xC2\xB7 " + (quality != 0 ? "4K" : "1080p") + " \xC2\xB7 " +
           zve::blendName(static_cast<zve::Blend>(app.blend)) + " " +
           std::to_string(zve::saturatingInt(app.opacityPct + 0.5f)) + "%";
}

}  // namespace

std::string statusLine(const App& app, bool& isError) {
    isError = false;
    // Progress outranks a stored status, which downloadDone resets when each job ends.
    if (app.downloading && !app.jobs.empty()) return downloadLine(app);
    if (!app.status.empty()) {
        isError = app.statusIsError;
        return app.status;
    }
    if (app.offline) {
        return app.spanish ? "Sin conexi\xC3\xB3n: solo se pueden aplicar las texturas descargadas."
                           : "Offline: only downloaded textures can be applied.";
    }
    if (const TextureInfo* entry = app.find(app.selected)) return choiceLine(app, *entry, app.quality(app.selected));
    return "";
}

void App::drawFooter() {
    const float s = ui::scale();
    ui::beginPanel("footer", ImVec2(0, 0), ui::kBar, ImVec2(12 * s, 10 * s), ImGuiWindowFlags_NoScrollbar);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8 * s, 6 * s));
    ImGui::AlignTextToFramePadding();

    const TextureInfo* entry = find(selected);
    const int q = quality(selected);
    const bool session = !request.dir.empty();
    // The running job stays at the head of the queue while downloading is set.
    const bool applyRunning = downloading && !jobs.empty() && jobs.front().applyAfter;
    // With no selected entry the label reads as cached, but the Apply button is then disabled.
    const bool selectionCached = !entry || cached.count({selected, q}) != 0;

    // The order is: a running apply download, then a session, then standalone.
    const char* leftLabel = applyRunning ? (spanish ? "Cancelar" : "Cancel download")
                            : session    ? (spanish ? "Cancelar" : "Cancel")
                                         : (spanish ? "Cerrar" : "Close");
    // The ##apply suffix keeps the button's ID fixed while its visible label changes.
    const std::string applyLabel =
        (selectionCached ? std::string(spanish ? "Aplicar a capa " : "Apply to layer ") + std::to_string(request.layer)
                         : std::string(spanish ? "Descargar y aplicar" : "Download and apply")) +
        "##apply";
    const float cancelW = ui::buttonWidth(leftLabel, 100 * s);
    const float applyW = ui::buttonWidth(applyLabel.c_str(), 170 * s);
    // Reserves width on the right for both buttons plus an 8 * s gap in a session, else for the
    // one button. The status text stops 16 * s short of this reserve.
    const float right = session ? applyW + cancelW + 8 * s : cancelW;

    bool isError = false;
    const std::string text = statusLine(*this, isError);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ellipsis(ImGui::GetWindowDrawList(), ImVec2(at.x, at.y + ImGui::GetStyle().FramePadding.y),
             ImGui::GetContentRegionAvail().x - right - 16 * s, isError ? ui::kError : ui::kMuted, text);

    // Places the buttons against the right edge, 12 * s in, matching the panel's horizontal
    // padding.
    ImGui::SetCursorPosX(ImGui::GetWindowWidth() - right - 12 * s);
    if (ImGui::Button(leftLabel, ImVec2(cancelW, 0))) {
        if (applyRunning) {
            // Only the flag is set. The download then ends through the progress callback, and
            // downloadDone leaves no status for a cancelled job.
            shared->cancel.store(true);
        } else {
            // Setting state to 1 makes main quit after this frame without writing result.json.
            state = 1;
        }
    }

    if (session) {
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Button, ui::kAccent);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::kAccentHovered);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ui::kAccentActive);
        ImGui::PushStyleColor(ImGuiCol_Text, ui::kOnAccent);
        // Disabled with nothing selected or while an apply-after download runs.
        ImGui::BeginDisabled(!entry || applyRunning);
        const bool clicked = ImGui::Button(applyLabel.c_str(), ImVec2(applyW, 0));
        ImGui::EndDisabled();
        // Pops the four colours pushed above.
        ImGui::PopStyleColor(4);
        if (clicked) apply();
    }

    ImGui::PopStyleVar();
    ImGui::EndChild();
}
