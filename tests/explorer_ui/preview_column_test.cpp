/*
 * Drives the preview column through the fixture. Each test opens a session with a 48×27 frame and
 * grain selected, then drags and hovers with the pointer. It reads the result back from the app's
 * fields or from the vertex colours in the column's draw list.
 */
#include "ui_fixture.h"

using namespace zvtest;

namespace {

class PreviewColumnTest : public UiTest {
protected:
    App& withFrame() {
        Request r;
        r.frameW = 48;
        r.frameH = 27;
        r.frame.assign(size_t(48) * 27 * 4, 0.5f);
        App& a = open(std::move(r));
        a.selected = "grain";
        return a;
    }
    // True when any vertex in the window's draw list has exactly this colour, alpha included.
    static bool draws(const char* window, ImU32 colour) {
        for (const ImDrawVert& v : child(window)->DrawList->VtxBuffer) {
            if (v.col == colour) return true;
        }
        return false;
    }
};

TEST_F(PreviewColumnTest, DraggingOpacityMarksItTouched) {
    App& a = withFrame();
    const ImVec2 slider = find("side", {"##op"}, false, 300);
    ASSERT_TRUE(found(slider));
    EXPECT_FALSE(a.opacityTouched);
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDown[0] = true;
    frame();
    io.MousePos.x -= 120;
    frame();
    io.MouseDown[0] = false;
    frame();
    EXPECT_TRUE(a.opacityTouched);
    EXPECT_LT(a.opacityPct, 80.0f);
    EXPECT_EQ(a.opacityPct, std::round(a.opacityPct));  // the slider rounds to its format
}

TEST_F(PreviewColumnTest, ControlsAreDimmedWhileAnotherCardIsHovered) {
    App& a = withFrame();
    // The slider's grab is the only accent-coloured shape in the column; disabled, it is dimmed.
    const ImU32 grab = IM_COL32(224, 135, 58, 255), dimmedGrab = IM_COL32(224, 135, 58, 153);
    moveTo(ImVec2(5, 5));
    EXPECT_TRUE(draws("side", grab));
    EXPECT_FALSE(draws("side", dimmedGrab));

    ASSERT_TRUE(found(find("grid", {cardOf("dust"), "card"}, false, 300)));
    ASSERT_EQ(a.hovered, "dust");
    // One more frame is drawn after the hover before the column is checked.
    frame();
    EXPECT_TRUE(draws("side", dimmedGrab));
    EXPECT_FALSE(draws("side", grab));

    ASSERT_TRUE(found(find("grid", {cardOf("grain"), "card"}, false, 30)));
    frame();
    EXPECT_TRUE(draws("side", grab));
}

TEST_F(PreviewColumnTest, DraggingTheStageMovesTheSplit) {
    App& a = withFrame();
    const ImVec2 stage = find("side", {"stage"}, false, 200);
    ASSERT_TRUE(found(stage));
    ImGuiWindow* side = child("side");
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDown[0] = true;
    frame();
    io.MousePos.x = side->Pos.x - 50;  // beyond the left edge
    frame();
    EXPECT_EQ(a.split, 0.0f);
    // 12 px in, plus 0.75 of 376 px, is 294 px from the column's left edge and gives a split of
    // about 0.75. The earlier point left of the edge clamps the split to 0.
    io.MousePos.x = side->Pos.x + 12 + 376 * 0.75f;
    frame();
    EXPECT_NEAR(a.split, 0.75f, 0.01f);
    io.MouseDown[0] = false;
    frame();
}

}  // namespace
