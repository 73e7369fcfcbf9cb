#pragma once
// Where the explorer draws its controls in a window of a given size, worked out from the layout
// rules of its regions (the UI scale is 1), so that the test clicks where a user would look.

#include <algorithm>
#include <cmath>

namespace zve2e {

struct Point {
    float x = 0, y = 0;
};

// The rules, in points.
inline constexpr float kHeaderH = 40, kHeaderGap = 6, kFooterH = 52;
inline constexpr float kCategoriesW = 180, kPreviewW = 400;
inline constexpr float kGridPadX = 12, kGridPadY = 10, kFooterPadX = 12, kFooterPadY = 10, kItemGapY = 6;
inline constexpr float kFrameH = 15 + 2 * 5;  // font size plus the frame padding above and below
inline constexpr float kCardMinW = 178, kCardGap = 10, kScrollbarW = 12;
inline constexpr float kThumbMargin = 6, kTextZoneH = 62, kTextTop = 5, kToggleW = 84, kToggleH = 20;
// The footer buttons' least widths; they grow only for labels that don't fit, and the English ones do.
inline constexpr float kApplyW = 170, kCancelW = 100, kButtonGap = 8;

struct Card {
    float x = 0, y = 0, w = 0, h = 0;

    Point centreOfThumbnail() const { return {x + w / 2, y + kThumbMargin + thumbH() / 2}; }
    // Inside the card, left of its thumbnail: only the card's own fill is drawn there.
    Point margin() const { return {x + kThumbMargin / 2, y + h / 2}; }
    // The middle of the card's top edge, where the selected card's outline runs.
    Point topEdge() const { return {x + w / 2, y}; }
    // Segment 0 is "1080p", 1 is "4K".
    Point toggleCentre(int segment) const { return {toggleLeft(segment) + kToggleW / 4, textTop() + kToggleH / 2}; }
    // Left of the segment's centred label, where only its fill shows.
    Point toggleFill(int segment) const { return {toggleLeft(segment) + 5, textTop() + kToggleH / 2}; }
    // Near the left end of the progress bar along the thumbnail's bottom edge.
    Point progressStart() const { return {x + kThumbMargin + 3, y + kThumbMargin + thumbH() - 2}; }

    float thumbH() const { return h - kTextZoneH; }
    float textTop() const { return y + kThumbMargin + thumbH() + kTextTop; }
    float toggleLeft(int segment) const { return x + w - kThumbMargin - kToggleW + kToggleW / 2 * float(segment); }
};

struct WindowLayout {
    float width = 0, height = 0;

    Point searchBox() const { return {kCategoriesW + kGridPadX + 40, bodyTop() + kGridPadY + kFrameH / 2}; }

    // Card i of a grid that shows n cards.
    Card card(int i, int n) const {
        float a = gridW();
        int c = columns(a);
        if (contentH(n, a) > gridH()) {  // the rows overflow: a scrollbar takes its width
            a -= kScrollbarW;
            c = columns(a);
        }
        const float w = cardW(a, c);
        const float h = cardH(w);
        return {gridLeft() + float(i % c) * (w + kCardGap), gridTop() + float(i / c) * (h + kCardGap), w, h};
    }

    Point cancelButton() const { return {width - kFooterPadX - kApplyW - kButtonGap - kCancelW / 2, footerButtonsY()}; }
    Point applyButton() const { return {width - kFooterPadX - kApplyW / 2, footerButtonsY()}; }

private:
    float bodyTop() const { return kHeaderH + kHeaderGap; }
    float footerTop() const { return height - kFooterH; }
    float footerButtonsY() const { return footerTop() + kFooterPadY + kFrameH / 2; }
    float gridLeft() const { return kCategoriesW + kGridPadX; }
    float gridTop() const { return bodyTop() + kGridPadY + kFrameH + kItemGapY; }
    float gridW() const { return width - kCategoriesW - kPreviewW - 2 * kGridPadX; }
    float gridH() const { return footerTop() - kGridPadY - gridTop(); }

    static int columns(float a) { return std::max(1, int((a + kCardGap) / (kCardMinW + kCardGap))); }
    static float cardW(float a, int c) { return std::floor((a - kCardGap * float(c - 1)) / float(c)); }
    static float cardH(float w) { return kTextZoneH + std::floor((w - 2 * kThumbMargin) * 9 / 16); }
    static float contentH(int n, float a) {
        const int c = columns(a);
        const int rows = (n + c - 1) / c;
        return float(rows) * cardH(cardW(a, c)) + float(std::max(rows - 1, 0)) * kCardGap;
    }
};

}  // namespace zve2e
