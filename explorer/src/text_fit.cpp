#include <cmath>
#include <cstdio>

#include "app/app.h"

std::string ellipsized(const std::string& text, float maxWidth) {
    if (ImGui::CalcTextSize(text.c_str()).x <= maxWidth) return text;
    static const std::string dots = "\xE2\x80\xA6";
    std::string t = text;
    while (!t.empty() && ImGui::CalcTextSize((t + dots).c_str()).x > maxWidth) {
        // Drop a whole UTF-8 character: its continuation bytes, then its lead byte.
        while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
        if (!t.empty()) t.pop_back();
    }
    return t + dots;
}

void ellipsis(ImDrawList* drawList, ImVec2 pos, float maxWidth, ImU32 colour, const std::string& text) {
    drawList->AddText(pos, colour, ellipsized(text, maxWidth).c_str());
}

std::string megabytes(uint64_t bytes) {
    char buf[32];
    if (bytes > 102399) {
        std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
    } else {
        std::snprintf(buf, sizeof buf, "%d KB", static_cast<int>(static_cast<double>(bytes) / 1024.0 + 0.5));
    }
    return buf;
}

std::string aspect(int width, int height) {
    struct Ratio {
        double k;
        const char* label;
    };
    static const Ratio ratios[] = {{1.0, "1:1"},       {4.0 / 3.0, "4:3"}, {1.5, "3:2"},
                                   {16.0 / 9.0, "16:9"}, {0.75, "3:4"},     {2.0 / 3.0, "2:3"},
                                   {0.5625, "9:16"}};
    const double r = static_cast<double>(width) / static_cast<double>(height);
    for (const Ratio& ratio : ratios) {
        if (std::fabs(r / ratio.k - 1.0) < 0.03) return ratio.label;
    }
    return std::to_string(width) + "x" + std::to_string(height);
}
