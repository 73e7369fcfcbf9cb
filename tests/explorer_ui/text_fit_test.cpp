/*
 * Checks the text helpers: byte sizes, aspect labels, cutting a name to a width with a trailing
 * ellipsis, and capping a text's bytes. The ellipsized tests begin a Dear ImGui frame around each
 * test so that text can be measured. They also compare the helper with a slow reference that drops
 * one character at a time.
 */
#include <gtest/gtest.h>

#include "ui_fixture.h"

using namespace zvtest;

namespace {

// 512 bytes is half a kilobyte and rounds up. 102399 bytes rounds to 100 KB, while 102400 bytes,
// about 0.098 MB, shows as 0.1 MB.
TEST(Megabytes, KilobytesUpTo100ThenTenthsOfMegabytes) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 KB"},          {511, "0 KB"},           {512, "1 KB"},
                 {102399, "100 KB"},   {102400, "0.1 MB"},      {1048576, "1.0 MB"},
                 {5767168, "5.5 MB"},  {uint64_t(1) << 40, "1048576.0 MB"}};
    for (const auto& c : cases) EXPECT_EQ(megabytes(c.bytes), c.text) << c.bytes;
}

// 1000×700 is 1.43, about 7% from 4:3 and 5% from 3:2, so it is shown as its size. 2000×2050 is
// 2.4% from square. A zero height also gives the size.
TEST(Aspect, NamesCommonRatiosWithinThreePercent) {
    const struct {
        int w, h;
        const char* label;
    } cases[] = {{3840, 2160, "16:9"}, {4000, 3000, "4:3"}, {2000, 2050, "1:1"}, {1000, 700, "1000x700"},
                 {3000, 2000, "3:2"},  {2160, 3840, "9:16"}, {2000, 3000, "2:3"}, {3000, 4000, "3:4"},
                 {100, 0, "100x0"}};
    for (const auto& c : cases) EXPECT_EQ(aspect(c.w, c.h), c.label) << c.w << "x" << c.h;
}

class Ellipsized : public ::testing::Test {
protected:
    // Text widths need a frame begun, so each test runs inside one.
    void SetUp() override { ImGui::NewFrame(); }
    void TearDown() override { ImGui::EndFrame(); }
    static float width(const std::string& t) { return ImGui::CalcTextSize(t.c_str()).x; }
    Gui gui;
};

TEST_F(Ellipsized, KeepsWhatFitsAndCutsTheRest) {
    const std::string text = "Fine grain paper";
    EXPECT_EQ(ellipsized(text, width(text)), text);
    const std::string cut = ellipsized(text, width(text) - 1);
    EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
    EXPECT_LE(width(cut), width(text) - 1);
    // Everything before the dots equals the start of the original text.
    EXPECT_EQ(text.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0);
}

TEST_F(Ellipsized, NeverCutsInsideACharacter) {
    // Room for "Caf" and the dots, not for the é: both of its bytes go.
    const std::string text = "Caf\xC3\xA9 noir";
    const float room = width("Caf\xE2\x80\xA6") + 0.5f;
    EXPECT_EQ(ellipsized(text, room), "Caf\xE2\x80\xA6");
}

TEST_F(Ellipsized, ShowsTheDotsAloneWhenNothingFits) {
    EXPECT_EQ(ellipsized("Grain", 1.0f), "\xE2\x80\xA6");
    // An empty text is 0 wide, so it fits even a width of 0.
    EXPECT_EQ(ellipsized("", 0.0f), "");
}

// Drops one character at a time from the end until the rest and the dots fit.
std::string droppingOneAtATime(const std::string& text, float maxWidth) {
    if (ImGui::CalcTextSize(text.c_str()).x <= maxWidth) return text;
    const std::string dots = "\xE2\x80\xA6";
    std::string t = text;
    // Each pass strips the trailing continuation bytes and then one more byte, so a whole UTF-8
    // character goes. A text of lone continuation bytes empties in one pass.
    while (!t.empty() && ImGui::CalcTextSize((t + dots).c_str()).x > maxWidth) {
        while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
        if (!t.empty()) t.pop_back();
    }
    return t + dots;
}

TEST_F(Ellipsized, CutsWhereDroppingOneCharacterAtATimeWould) {
    std::string mixed;
    for (int i = 0; i < 12; ++i) mixed += "Grano fino a\xC3\xB1" "ejo \xE7\xB4\x99 \xF0\x9F\x8E\x9E film ";
    const std::string names[] = {
        "",
        "Fine grain paper",
        "Caf\xC3\xA9 noir",
        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
        "\xE7\xB4\x99\xE3\x81\xAE\xE8\xB3\xAA\xE6\x84\x9F",  // not in the font: the fallback glyph
        "Film \xF0\x9F\x8E\x9E\xF0\x9F\x8E\x9E strip",
        "ab\nA much longer second line of text",  // the cut lands in the first line
        "A much longer first line of text\nab",
        "a\n\n\nb\n",
        "Tab\tand\rreturn",
        std::string("Dust\0and scratches", 19),  // measured up to the NUL
        mixed,
    };
    for (const std::string& name : names) {
        const float full = width(name);
        // Steps are 0.25 px, or 3 px for the long mixed text so the sweep stays short. ASSERT
        // stops at the first width that differs.
        for (float w = 0; w <= full + 2; w += name.size() > 100 ? 3.0f : 0.25f) {
            ASSERT_EQ(ellipsized(name, w), droppingOneAtATime(name, w)) << "width " << w << " of: " << name;
        }
    }
}

TEST(Capped, KeepsUpTo1000BytesAndCutsAtAWholeCharacter) {
    const std::string dots = "\xE2\x80\xA6";
    const auto times = [](const std::string& unit, size_t n) {
        std::string t;
        for (size_t i = 0; i < n; ++i) t += unit;
        return t;
    };
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"Fine grain", "Fine grain"},
        {times("a", 1000), times("a", 1000)},
        {times("a", 1001), times("a", 1000) + dots},
        {times("\xC3\xA9", 500), times("\xC3\xA9", 500)},
        {times("a", 1) + times("\xC3\xA9", 500), times("a", 1) + times("\xC3\xA9", 499) + dots},  // byte 1000 is inside an é
        {times("a", 1) + times("\xF0\x9F\x8E\x9E", 250), times("a", 1) + times("\xF0\x9F\x8E\x9E", 249) + dots},
        {times("\x80", 2000), times("\x80", 997) + dots},  // no character starts: cut all the same
    };
    // With 'a' plus 500 two-byte characters, byte 1000 splits the last one, so 999 bytes stay. 'a'
    // plus 250 four-byte characters keeps 997 bytes, and 2000 lone continuation bytes also keep
    // 997.
    for (const auto& c : cases) {
        EXPECT_EQ(capped(c.text), c.shown) << c.text.size() << " bytes";
        // The result is never longer than the cap plus the three bytes of the dots.
        EXPECT_LE(capped(c.text).size(), kMaxDrawnBytes + dots.size());
    }
}

}  // namespace
