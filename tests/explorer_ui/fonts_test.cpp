// Font fallbacks: regular, else the built-in font; bold, else whatever stands in for regular.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <imgui/imgui_internal.h>

#include "app/look.h"

namespace {

// Liberation Sans files at these system paths; the expected names below assume they are installed.
const std::string kRegular = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const std::string kBold = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";

// GetDebugName gives the file name and pixel size, the form the expectations below use.
std::string nameOf(const ImFont* font) { return font ? font->GetDebugName() : "(none)"; }

TEST(Fonts, MissingFilesFallBackAndTheTitleKeepsItsSize) {
    // The process id in the name keeps parallel runs from sharing the file.
    const std::filesystem::path notAFont = std::filesystem::temp_directory_path() / ("zv_not_a_font_" + std::to_string(getpid()) + ".ttf");
    {
        std::FILE* f = std::fopen(notAFont.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("this is not a TrueType file, only text long enough to pass a header check", f);
        std::fclose(f);
    }
    const std::string absent = "/nonexistent/zorvel/font.ttf";
    const struct {
        std::string regular, bold;
        const char* regularName;
        const char* boldName;
        const char* titleName;
    } cases[] = {
        {kRegular, kBold, "LiberationSans-Regular.ttf, 15px", "LiberationSans-Bold.ttf, 15px",
         "LiberationSans-Bold.ttf, 17px"},
        {kRegular, absent, "LiberationSans-Regular.ttf, 15px", "LiberationSans-Regular.ttf, 15px",
         "LiberationSans-Regular.ttf, 17px"},
        {kRegular, notAFont.string(), "LiberationSans-Regular.ttf, 15px", "LiberationSans-Regular.ttf, 15px",
         "LiberationSans-Regular.ttf, 17px"},
        {absent, kBold, "ProggyClean.ttf, 15px", "LiberationSans-Bold.ttf, 15px", "LiberationSans-Bold.ttf, 17px"},
        {absent, absent, "ProggyClean.ttf, 15px", "ProggyClean.ttf, 15px", "ProggyClean.ttf, 17px"},
    };
    for (const auto& c : cases) {
        // Each case gets its own context, so fonts from one case do not pile up in the next one's
        // atlas.
        ImGuiContext* ctx = ImGui::CreateContext();
        const Fonts fonts = loadFonts(c.regular, c.bold);
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        // Asking for the atlas pixels builds the atlas, so glyphs and names are settled before
        // they are checked.
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        EXPECT_EQ(nameOf(fonts.regular), c.regularName) << c.regular << " " << c.bold;
        EXPECT_EQ(nameOf(fonts.bold), c.boldName) << c.regular << " " << c.bold;
        EXPECT_EQ(nameOf(fonts.title), c.titleName) << c.regular << " " << c.bold;
        // The first font added is the UI's default.
        EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], fonts.regular);
        ImGui::DestroyContext(ctx);
    }
    std::filesystem::remove(notAFont);
}

// Catalogue names reach past Latin-1: Polish letters, typographic quotes, dashes.
TEST(Fonts, EveryFaceHasLatinExtendedAndPunctuationGlyphs) {
    ImGuiContext* ctx = ImGui::CreateContext();
    const Fonts fonts = loadFonts(kRegular, kBold);
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    // "Łódź “grain” — 01 … •"
    const char* text = "\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x80\x9Cgrain\xE2\x80\x9D \xE2\x80\x94 01 \xE2\x80\xA6 \xE2\x80\xA2";
    // Each of the three faces must hold every character of the text.
    for (const ImFont* font : {fonts.regular, fonts.bold, fonts.title}) {
        for (const char* p = text; *p;) {
            unsigned c = 0;
            // ImTextCharFromUtf8 returns the number of bytes it decoded, and a null end means the
            // text runs to its NUL.
            p += ImTextCharFromUtf8(&c, p, nullptr);
            // The NoFallback lookup returns null for a missing glyph instead of the replacement
            // glyph.
            EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
                << nameOf(font) << " U+" << std::hex << c;
        }
    }
    ImGui::DestroyContext(ctx);
}

}  // namespace
