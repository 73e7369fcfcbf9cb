// Texts from the server of any length. One text of more than 16383 glyphs overruns Dear ImGui's
// 16-bit indices: it is drawn with wrong vertices, or the process aborts at the end of the frame.
#include "ui_fixture.h"

using namespace zvtest;

namespace {

constexpr size_t kLong = 100000;

// kLong bytes of the unit over and over.
std::string repeated(const std::string& unit) {
    std::string t;
    while (t.size() < kLong) t += unit;
    t.resize(kLong);
    return t;
}

// One word, words, lines, two-byte characters, and bytes that are no UTF-8 at all.
const std::string kShapes[] = {repeated("a"), repeated("ab "), repeated("a\n"), repeated("\xC3\xA9"),
                               repeated("\x80")};

class LongTextsTest : public UiTest {
protected:
    // Every vertex a command uses is within reach of its 16-bit indices: the run of vertices from one
    // vertex offset to the next holds at most 65536. Past that the indices wrap and the text is
    // drawn with wrong vertices, or Dear ImGui aborts when the run is the list's last.
    static void expectIndexable() {
        const ImDrawData* data = ImGui::GetDrawData();
        for (int n = 0; n < data->CmdListsCount; ++n) {
            const ImDrawList* list = data->CmdLists[n];
            unsigned start = 0;
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                EXPECT_LE(cmd.VtxOffset - start, 65536u) << list->_OwnerName;
                start = cmd.VtxOffset;
            }
            EXPECT_LE(unsigned(list->VtxBuffer.Size) - start, 65536u) << list->_OwnerName;
        }
    }
    void frame() {
        UiTest::frame();
        expectIndexable();
    }
    // Draws the window with the pointer over each column in turn, scrolled to its top and to its end.
    void everyColumn() {
        for (const char* name : {"cats", "grid", "side", "footer"}) {
            frame();
            ImGuiWindow* w = child(name);
            ASSERT_NE(w, nullptr) << name;
            ImGuiIO& io = ImGui::GetIO();
            io.MousePos = w->Pos + w->Size * 0.5f;
            for (const float wheel : {0.0f, -1000.0f, 1000.0f}) {
                io.MouseWheel = wheel;
                frame();
                frame();
            }
        }
    }
};

TEST_F(LongTextsTest, EveryCatalogueFieldDrawsInEveryPlace) {
    App& a = open();
    const TextureInfo known = a.catalog[0];
    for (const std::string& text : kShapes) {
        SCOPED_TRACE(testing::PrintToString(text.substr(0, 6)));
        TextureInfo e = entry("long_one", text, text, {text});
        e.blend = text;
        a.catalogLoaded({e, known});
        for (const bool spanish : {false, true}) {
            a.spanish = spanish;
            a.selected = "long_one";
            a.status.clear();
            a.jobs.clear();
            a.downloading = false;
            everyColumn();  // the card, the preview column and the choice in the footer

            // The name in the download line, and in a failed download's message with the server's code.
            a.jobs.push_back({"long_one", 0, false});
            a.downloading = true;
            everyColumn();
            a.downloading = false;
            a.jobs.clear();
            a.status = e.name + ": " + a.errorText(ApiResult{false, text});
            a.statusIsError = true;
            everyColumn();
        }
    }
}

TEST_F(LongTextsTest, ServerErrorCodeDrawsInTheGrid) {
    for (const std::string& code : {kShapes[0], kShapes[1]}) {
        ASSERT_TRUE(server().control(R"({"path":"/v1/catalog","status":503,"body":"{\"error\":\")" + code + R"(\"}"})"));
        App& a = open();
        ASSERT_EQ(a.catalogError, a.errorText(ApiResult{false, code}));
        everyColumn();
        ASSERT_TRUE(settle(a));
    }
}

TEST_F(LongTextsTest, ErrorMessageOfAnyShapeDrawsInTheGrid) {
    App& a = open();
    a.catalogLoaded({});
    for (const std::string& text : kShapes) {
        for (const bool spanish : {false, true}) {
            a.spanish = spanish;
            a.catalogError = a.errorText(ApiResult{false, text});
            everyColumn();
        }
    }
}

// Lines that each fit the width are not cut by width, and a tall window shows hundreds of them.
TEST_F(LongTextsTest, ManyNarrowLinesDrawInATallWindow) {
    ImGui::GetIO().DisplaySize = ImVec2(1240, 8000);
    std::string line;
    for (int i = 0; i < 40; ++i) line += "\xE2\x81\x84";  // the narrowest glyph of the font, U+2044
    const std::string text = repeated(line + "\n");
    App& a = open();
    TextureInfo e = entry("long_one", text, text);
    e.blend = text;
    a.catalogLoaded({e});
    a.selected = "long_one";
    a.status = text;
    everyColumn();
}

}  // namespace
