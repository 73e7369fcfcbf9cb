/*
 * Sets the dark theme and loads the fonts for Dear ImGui. Each font file is first checked with
 * stb_truetype and only then added to the atlas. Every slot has a fallback: regular falls back to
 * the built-in font, bold to regular, and title to regular at title size, then to the built-in
 * font. All fonts use the same glyph ranges.
 */
#include "app/look.h"

#include <cstdio>
#include <vector>

#include <stb/stb_truetype.h>

namespace {

// Pixel size passed to the atlas for body text.
constexpr float kBaseSize = 15.0f;
constexpr float kTitleSize = 17.0f;  // 1.15 times the base size, rounded as the layout expects

// Converts 0-255 channels to the 0-1 floats of ImGuiStyle colours, always opaque.
ImVec4 rgb(int r, int g, int b) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }

// Latin-1 and Latin Extended-A for catalogue names, and General Punctuation for their dashes and
// quotes and for the ellipsis the cut texts end with.
const ImWchar* glyphRanges() {
    // Pairs of inclusive first and last code points, ended by 0. The array is static so it
    // outlives the atlas build that reads it.
    static const ImWchar ranges[] = {0x0020, 0x017F, 0x2000, 0x206F, 0};
    return ranges;
}

ImFont* addFont(const std::string& path, float size) {
    // An unreadable or unparsable file gives nullptr here, so the caller can fall back.
    if (!fontFileUsable(path)) return nullptr;
    return ImGui::GetIO().Fonts->AddFontFromFileTTF(path.c_str(), size, nullptr, glyphRanges());
}

ImFont* defaultFont(float size) {
    ImFontConfig cfg;
    cfg.SizePixels = size;
    cfg.GlyphRanges = glyphRanges();
    return ImGui::GetIO().Fonts->AddFontDefault(&cfg);
}

}  // namespace

void applyStyle(ImGuiStyle& style) {
    // Windows and child panels are square and borderless. Frames, popups and grabs are rounded by
    // 5.
    style.WindowRounding = 0;
    style.WindowBorderSize = 0;
    style.ChildRounding = 0;
    style.ChildBorderSize = 0;
    style.PopupRounding = 5;
    style.FramePadding = ImVec2(10, 5);
    style.FrameRounding = 5;
    style.FrameBorderSize = 1;
    style.ScrollbarSize = 12;
    style.GrabRounding = 5;
    style.GrabMinSize = 12;

    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = rgb(217, 217, 222);
    c[ImGuiCol_TextDisabled] = rgb(141, 141, 150);
    c[ImGuiCol_WindowBg] = rgb(29, 29, 32);
    c[ImGuiCol_PopupBg] = rgb(36, 36, 40);
    c[ImGuiCol_Border] = rgb(54, 54, 60);
    c[ImGuiCol_FrameBg] = rgb(44, 44, 49);
    c[ImGuiCol_FrameBgHovered] = rgb(52, 52, 58);
    c[ImGuiCol_FrameBgActive] = rgb(58, 58, 65);
    c[ImGuiCol_ScrollbarBg] = rgb(29, 29, 32);
    c[ImGuiCol_ScrollbarGrab] = rgb(60, 60, 67);
    c[ImGuiCol_CheckMark] = rgb(224, 135, 58);
    c[ImGuiCol_SliderGrab] = rgb(224, 135, 58);
    c[ImGuiCol_SliderGrabActive] = rgb(238, 154, 80);
    c[ImGuiCol_Button] = rgb(44, 44, 49);
    c[ImGuiCol_ButtonHovered] = rgb(56, 56, 62);
    c[ImGuiCol_ButtonActive] = rgb(68, 68, 75);
    c[ImGuiCol_Header] = rgb(68, 56, 44);
    c[ImGuiCol_HeaderHovered] = rgb(80, 64, 48);
    c[ImGuiCol_HeaderActive] = rgb(92, 72, 52);
}

bool fontFileUsable(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> data;
    unsigned char buf[65536];
    // Reads the whole file in 64 KiB chunks, because stb_truetype parses from the full data.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    if (data.size() < 12) return false;  // shorter than a font header
    // Index 0 is the first face, and a negative offset means no font was found there. InitFont
    // then checks the tables it needs.
    const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    stbtt_fontinfo info;
    return offset >= 0 && stbtt_InitFont(&info, data.data(), offset) != 0;
}

Fonts loadFonts(const std::string& regularPath, const std::string& boldPath) {
    Fonts fonts;
    fonts.regular = addFont(regularPath, kBaseSize);
    if (!fonts.regular) fonts.regular = defaultFont(kBaseSize);
    fonts.bold = addFont(boldPath, kBaseSize);
    // bold may point at the same ImFont as regular.
    if (!fonts.bold) fonts.bold = fonts.regular;
    // The title is the bold face at the larger size, and whatever stands in for bold does so there too.
    fonts.title = addFont(boldPath, kTitleSize);
    // Without a usable bold file, the title uses the regular file at title size rather than the
    // bold slot, so it keeps the larger size.
    if (!fonts.title) fonts.title = addFont(regularPath, kTitleSize);
    if (!fonts.title) fonts.title = defaultFont(kTitleSize);
    return fonts;
}
