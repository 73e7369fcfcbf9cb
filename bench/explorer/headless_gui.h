#pragma once
// A Dear ImGui context with the explorer's style and fonts, as the window has them, without a window.

#include <string>

#include <imgui/imgui.h>

#include "app/look.h"

struct HeadlessGui {
    HeadlessGui() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1240, 740);
        io.DeltaTime = 1.0f / 60.0f;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // as the OpenGL 3 backend sets it
        ImGui::StyleColorsDark();
        applyStyle(ImGui::GetStyle());
        const std::string dir = "/usr/share/fonts/truetype/liberation/";
        fonts = loadFonts(dir + "LiberationSans-Regular.ttf", dir + "LiberationSans-Bold.ttf");
        unsigned char* pixels;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessGui() { ImGui::DestroyContext(); }
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

    Fonts fonts;
};
