/*
 * Builds the one full-viewport window each frame: header, keyboard handling, the three body
 * columns side by side, then the footer. Style pushes nest across these calls: WindowPadding lasts
 * to the end, spacing of 8 by 6 covers the header and footer, and zero spacing covers the body.
 */
#include <string>

#include "app/app.h"
#include "ui.h"
#include "zvc/files.h"

void App::draw() {
    runContinuations();
    const float s = ui::scale();

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos, ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(viewport->Size);
    // The zero ItemSpacing pushed here only affects Begin and is popped right after it.
    // WindowPadding stays pushed until the closing PopStyleVar(2).
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::Begin("##main", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8 * s, 6 * s));

    drawHeader();

    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // Zero spacing so the three columns sit flush against each other.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    // Keeps 52 units of height free below the columns for drawFooter.
    const float bodyH = avail.y - 52 * s;

    // Runs before the grid and preview are drawn, so a moved selection or type-ahead shows in the
    // same frame.
    keyboard();

    drawCategories(ImVec2(180 * s, bodyH));
    ImGui::SameLine();
    const float afterCategories = ImGui::GetContentRegionAvail().x;
    // The grid takes what is left after the 180-unit categories column, minus 400 units for the
    // preview. For example, 1400 units left gives a 1000-unit grid.
    drawGrid(ImVec2(afterCategories - 400 * s, bodyH));
    ImGui::SameLine();
    drawPreview(ImVec2(400 * s, bodyH));

    ImGui::PopStyleVar();
    drawFooter();

    ImGui::PopStyleVar(2);
    ImGui::End();
}

void App::drawHeader() {
    const float s = ui::scale();
    ui::beginPanel("header", ImVec2(0, 40 * s), ui::kBar, ImVec2(12 * s, 8 * s), ImGuiWindowFlags_NoScrollbar);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8 * s, 6 * s));
    ImGui::AlignTextToFramePadding();

    ImGui::PushFont(platform.boldFont);
    ui::textColoured(ui::kText, "zorvel");
    ImGui::PopFont();

    ImGui::SameLine(0, 8 * s);
    std::string subtitle = spanish ? "Elegir textura" : "Choose texture";
    if (request.layer != 0) {
        subtitle += " \xC2\xB7 ";
        subtitle += (spanish ? "Capa " : "Layer ") + std::to_string(request.layer);
    }
    ui::textColoured(ui::kMuted, subtitle.c_str());

    // The combo starts 58+24 units in from the window's right edge.
    ImGui::SameLine(ImGui::GetWindowWidth() - 58 * s - 24 * s);
    ImGui::SetNextItemWidth(58 * s);
    if (ImGui::BeginCombo("##lang", spanish ? "ES" : "EN")) {
        for (const bool es : {false, true}) {
            // Writes only when the choice actually changes.
            if (ImGui::Selectable(es ? "ES" : "EN", es == spanish) && es != spanish) {
                spanish = es;
                // The next start and the plug-in read it; a failed write keeps the old choice there.
                zvc::writeFile(zvc::langPath(), es ? "es" : "en", 2);
            }
        }
        ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", spanish ? "El Inspector cambia de idioma al reiniciar Resolve."
                                        : "The Inspector changes language when Resolve restarts.");
    }

    ImGui::PopStyleVar();
    ImGui::EndChild();
}
