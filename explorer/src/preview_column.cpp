/*
 * Draws the right column: a stage showing the host frame with a draggable before/after split over
 * the rendered preview, or the texture alone when there is no frame. Below it come the shown
 * texture's name, details and recommendation, then the blend, opacity and fit controls. What is
 * shown follows the hovered card and falls back to the selection. The controls edit only the
 * selection's values and are disabled while another card is shown.
 */
#include <algorithm>
#include <string>

#include "app/app.h"
#include "ui.h"
#include "zve/blend.h"

namespace {

constexpr ImU32 kStage = IM_COL32(0, 0, 0, 255);
constexpr ImU32 kBadge = IM_COL32(0, 0, 0, 160);

// The largest rectangle of the picture's shape inside the box, centred.
void fitInside(ImVec2 box0, ImVec2 box, float w, float h, ImVec2& at, ImVec2& sz) {
    // w and h must be positive. Example: a 1920x1080 frame in a 376x300 box gives
    // k=min(0.196,0.278)=0.196, so the frame is drawn 376x211.5 and placed 44.25 down.
    const float k = std::min(box.x / w, box.y / h);
    sz = ImVec2(w * k, h * k);
    at = ImVec2(box0.x + (box.x - sz.x) / 2, box0.y + (box.y - sz.y) / 2);
}

void badge(ImDrawList* dl, ImVec2 min, ImVec2 max, ImVec2 textAt, const char* label) {
    dl->AddRectFilled(min, max, kBadge, 3 * ui::scale());
    dl->AddText(textAt, ui::kText, label);
}

// Label in the muted colour, then the control filling the rest of the line.
void controlLabel(const char* label) {
    const float s = ui::scale();
    ImGui::AlignTextToFramePadding();
    ui::textColoured(ui::kMuted, label);
    // Controls start at a fixed x of 96 units so the three rows line up, and width -1 fills to the
    // right edge.
    ImGui::SameLine(84 * s + 12 * s);
    ImGui::SetNextItemWidth(-1);
}

}  // namespace

void App::drawPreview(ImVec2 size) {
    // Fit names in index order 0 to 2, the range readParams clamps fit to.
    static const char* const en[] = {"Fill", "Fit", "Stretch"};
    static const char* const es[] = {"Rellenar", "Ajustar", "Estirar"};
    // Runs first so previewTex matches what this frame shows.
    updatePreview();

    const float s = ui::scale();
    ui::beginPanel("side", size, ui::kSide, ImVec2(12 * s, 12 * s));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8 * s, 6 * s));

    const std::string id = hovered.empty() ? selected : hovered;
    const TextureInfo* entry = find(id);
    const auto thumbIt = thumbs.find(id);
    const Thumb* thumb = thumbIt != thumbs.end() ? &thumbIt->second : nullptr;

    const ImVec2 p = ImGui::GetCursorScreenPos();
    // At least 1, so the invisible button never gets a zero size.
    const float aw = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const bool hasFrame = request.frameW >= 1;
    // Without a frame the stage uses 0.5625 height per unit of width. The stage leaves 250 units
    // for the text and controls: 376 wide with a 1920x1080 frame gives min(size.y-250, 211.5).
    const float frameAspect = hasFrame ? float(request.frameH) / float(request.frameW) : 0.5625f;
    const float sh = std::max(std::min(size.y - 250 * s, aw * frameAspect), 1.0f);
    ImGui::InvisibleButton("stage", ImVec2(aw, sh));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, ImVec2(p.x + aw, p.y + sh), kStage, 4 * s);

    const char* caption;
    if (hasFrame) {
        ImVec2 at, img;
        fitInside(p, ImVec2(aw, sh), float(request.frameW), float(request.frameH), at, img);
        // Dragging on the stage sets split to the mouse's fraction across the image, so at.x plus
        // a quarter of img.x gives 0.25.
        if (ImGui::IsItemActive()) split = std::clamp((ImGui::GetIO().MousePos.x - at.x) / img.x, 0.0f, 1.0f);
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        const ImVec2 end(at.x + img.x, at.y + img.y);
        dl->AddImage(frameTex, at, end);
        if (entry && thumb) {
            const float sx = at.x + img.x * split;
            // previewTex covers from the split line rightward, with UVs starting at split so it
            // lines up with the frame beneath. Left of the line, the plain frame shows.
            dl->AddImage(previewTex, ImVec2(sx, at.y), end, ImVec2(split, 0), ImVec2(1, 1));
            dl->AddLine(ImVec2(sx, at.y), ImVec2(sx, end.y), ui::kWhite, 2 * s);
            dl->AddCircleFilled(ImVec2(sx, at.y + img.y / 2), 8 * s, ui::kWhite);
            const char* before = spanish ? "Antes" : "Before";
            const char* after = spanish ? "Despu\xC3\xA9s" : "After";
            const ImVec2 tb = ImGui::CalcTextSize(before), ta = ImGui::CalcTextSize(after);
            badge(dl, ImVec2(at.x + 6 * s, at.y + 6 * s), ImVec2(at.x + 16 * s + tb.x, at.y + 8 * s + tb.y),
                  ImVec2(at.x + 11 * s, at.y + 7 * s), before);
            badge(dl, ImVec2(end.x - 16 * s - ta.x, at.y + 6 * s), ImVec2(end.x - 6 * s, at.y + 8 * s + ta.y),
                  ImVec2(end.x - 11 * s - ta.x, at.y + 7 * s), after);
        }
        caption = spanish ? "Tu fotograma, vista previa aproximada" : "Your frame, approximate preview";
    } else {
        if (thumb && thumb->texture.width > 0 && thumb->texture.height > 0) {
            ImVec2 at, img;
            fitInside(p, ImVec2(aw, sh), float(thumb->texture.width), float(thumb->texture.height), at, img);
            dl->AddImage(thumb->tex, at, ImVec2(at.x + img.x, at.y + img.y));
        }
        caption = spanish ? "Sin fotograma: solo la textura" : "No frame: texture only";
    }
    ui::textColoured(ui::kMuted, caption);
    ImGui::Dummy(ImVec2(0, 4 * s));

    // Ends the panel early, with the same pops as the bottom of the method.
    if (!entry) {
        ui::textWrappedColoured(ui::kMuted, spanish ? "Elige una textura para verla sobre tu fotograma."
                                                    : "Pick a texture to see it on your frame.");
        ImGui::PopStyleVar();
        ImGui::EndChild();
        return;
    }

    // When titleFont is null, bold stands in.
    ImGui::PushFont(platform.titleFont ? platform.titleFont : platform.boldFont);
    ui::textWrappedColoured(ui::kText, capped(entry->name).c_str());
    ImGui::PopFont();

    const int q = quality(id);
    const TextureQuality& tq = entry->qualities[q];
    // Category, quality label, width by height and size, joined by separators. A negative size is
    // shown as 0.
    std::string details = entry->category.empty() ? "" : capped(entry->category) + " \xC2\xB7 ";
    details += (q == 1 ? "4K " : "1080p ") + std::to_string(tq.width) + "\xC3\x97" + std::to_string(tq.height) +
               " \xC2\xB7 " + megabytes(static_cast<uint64_t>(std::max<int64_t>(tq.size, 0)));
    ui::textWrappedColoured(ui::kMuted, details.c_str());

    // A fit below 0 means none is recommended, and a fit above 2 shows only the blend. The
    // separator appears only when both parts are present.
    if (!entry->blend.empty() || entry->fit >= 0) {
        std::string rec = (spanish ? "Recomendado: " : "Recommended: ") + capped(entry->blend);
        if (entry->fit >= 0 && entry->fit <= 2) {
            if (!entry->blend.empty()) rec += " \xC2\xB7 ";
            rec += (spanish ? es : en)[entry->fit];
        }
        ui::textWrappedColoured(ui::kMuted, rec.c_str());
    }

    ImGui::Dummy(ImVec2(0, 4 * s));
    // While another card is hovered the controls keep showing the selection's values.
    ImGui::BeginDisabled(id != selected);

    controlLabel(spanish ? "Modo" : "Mode");
    if (ImGui::BeginCombo("##mode", zve::blendName(static_cast<zve::Blend>(blend)))) {
        // Indices 0 to 12, the same range readParams clamps blend to.
        for (int i = 0; i <= 12; ++i) {
            if (ImGui::Selectable(zve::blendName(static_cast<zve::Blend>(i)), i == blend)) blend = i;
        }
        ImGui::EndCombo();
    }

    controlLabel(spanish ? "Opacidad" : "Opacity");
    if (ImGui::SliderFloat("##op", &opacityPct, 0.0f, 100.0f, "%.0f")) opacityTouched = true;

    controlLabel(spanish ? "Ajuste" : "Fit");
    // fit indexes the three names, so it must stay within 0 to 2.
    ImGui::Combo("##fit", &fit, spanish ? es : en, 3);

    ImGui::EndDisabled();
    ImGui::Dummy(ImVec2(0, 4 * s));
    ui::textWrappedColoured(ui::kMuted, spanish ? "Se aplican a la capa junto con la textura. Lo dem\xC3\xA1s se ajusta en el Inspector."
                                                : "These are applied to the layer with the texture. The rest is adjusted in the Inspector.");

    ImGui::PopStyleVar();
    ImGui::EndChild();
}
