#include <gtest/gtest.h>

#include "ui_fixture.h"

using namespace zvtest;

namespace {

TEST(Megabytes, KilobytesUpTo100ThenTenthsOfMegabytes) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 KB"},          {511, "0 KB"},           {512, "1 KB"},
                 {102399, "100 KB"},   {102400, "0.1 MB"},      {1048576, "1.0 MB"},
                 {5767168, "5.5 MB"},  {uint64_t(1) << 40, "1048576.0 MB"}};
    for (const auto& c : cases) EXPECT_EQ(megabytes(c.bytes), c.text) << c.bytes;
}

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
    EXPECT_EQ(ellipsized("", 0.0f), "");
}

}  // namespace
