#include <cmath>
#include <cstdio>
#include <vector>

#include "app/app.h"

namespace {

const std::string kDots = "\xE2\x80\xA6";

bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The start of the character that holds byte i, no further back than floor.
size_t characterStart(const std::string& text, size_t i, size_t floor) {
    while (i > floor && !startsCharacter(text[i])) --i;
    return i;
}

bool fitsWithDots(const std::string& text, size_t cut, float maxWidth) {
    return ImGui::CalcTextSize((text.substr(0, cut) + kDots).c_str()).x <= maxWidth;
}

// The last of lo .. hi - 1 for which fits holds, or lo; fits holds for a run from lo, then never.
template <class Fits>
size_t lastFitting(size_t lo, size_t hi, Fits fits) {
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

}  // namespace

// The longest cut at a character start whose text and dots fit, as dropping one character at a
// time from the end finds it. Within a line a longer cut is never narrower, and a later line's
// start never narrower than an earlier one's (the lines above count too): so halving finds the
// last line whose start fits, then the last cut in that line that fits.
std::string ellipsized(const std::string& text, float maxWidth) {
    if (ImGui::CalcTextSize(text.c_str()).x <= maxWidth) return text;
    std::vector<size_t> lineStarts{0};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') lineStarts.push_back(i + 1);
    }
    const size_t line = lastFitting(0, lineStarts.size(), [&](size_t j) {
        return fitsWithDots(text, lineStarts[j], maxWidth);
    });
    const size_t lineStart = lineStarts[line];
    const size_t lineEnd = line + 1 < lineStarts.size() ? lineStarts[line + 1] : text.size();
    const size_t lastByte = lastFitting(lineStart, lineEnd, [&](size_t i) {
        return fitsWithDots(text, characterStart(text, i, lineStart), maxWidth);
    });
    return text.substr(0, characterStart(text, lastByte, lineStart)) + kDots;
}

std::string capped(const std::string& text) {
    if (text.size() <= kMaxDrawnBytes) return text;
    // A valid character starts at most 3 bytes back; stray continuation bytes are cut anywhere.
    return text.substr(0, characterStart(text, kMaxDrawnBytes, kMaxDrawnBytes - 3)) + kDots;
}

void ellipsis(ImDrawList* drawList, ImVec2 pos, float maxWidth, ImU32 colour, const std::string& text) {
    drawList->AddText(pos, colour, ellipsized(capped(text), maxWidth).c_str());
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
