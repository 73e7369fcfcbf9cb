#pragma once
// The explorer's Dear ImGui style and fonts.

#include <string>

#include <imgui/imgui.h>

struct Fonts {
    ImFont* regular = nullptr;
    ImFont* bold = nullptr;   // the regular font when the bold file can't be used
    ImFont* title = nullptr;  // whatever stands in for bold, at 1.15 times the base size
};

// The style values and colours of the window, on top of StyleColorsDark.
void applyStyle(ImGuiStyle& style);

// True when the file can be read and holds a TrueType font: Dear ImGui aborts on anything else.
bool fontFileUsable(const std::string& path);

// Adds the fonts to the current context's atlas; the built-in font stands in for a missing file.
Fonts loadFonts(const std::string& regularPath, const std::string& boldPath);
