// Input that arrives within one frame reaches the UI one change per key or button a frame.
#include <cstring>
#include <vector>

#include "input_queue.h"
#include "ui_fixture.h"

using namespace zvtest;

namespace {

// Each event holds its kind, key or button code, down flag and position. A scroll carries its
// amount in the position's y.
InputEvent key(int code, bool down) { return {InputEvent::Key, code, down, {}}; }
InputEvent character(unsigned c) { return {InputEvent::Char, static_cast<int>(c), false, {}}; }
InputEvent button(bool down) { return {InputEvent::Button, ImGuiMouseButton_Left, down, {}}; }
InputEvent pointer(ImVec2 at) { return {InputEvent::Pointer, 0, false, at}; }
InputEvent scroll(float dy) { return {InputEvent::Scroll, 0, false, ImVec2(0, dy)}; }

constexpr int kA = 65, kB = 66;

// In "typing", frame one takes A down and 'a' and stops before A up. Frame two takes A up, B down
// and 'b' and stops before B up. A button change ends a frame that has already moved the pointer.
// A move ends a frame that has already changed a button, unless the move goes to the position
// already held.
TEST(InputQueue, EachFrameTakesEventsUntilAKeyOrButtonWouldChangeTwice) {
    const struct {
        const char* what;
        std::vector<InputEvent> poll;
        std::vector<size_t> perFrame;  // events handed over in each frame
    } cases[] = {
        {"a tap", {key(kEscape, true), key(kEscape, false)}, {1, 1}},
        {"two keys overlap", {key(kA, true), key(kB, true), key(kA, false), key(kB, false)}, {2, 2}},
        {"typing", {key(kA, true), character('a'), key(kA, false), key(kB, true), character('b'), key(kB, false)},
         {2, 3, 1}},
        {"a character stays behind the key before it", {key(kEscape, true), key(kEscape, false), character('a')},
         {1, 2}},
        {"move, then click", {pointer({10, 10}), pointer({20, 20}), button(true), button(false)}, {2, 1, 1}},
        {"press, then drag", {button(true), pointer({30, 30}), button(false)}, {1, 1, 1}},
        {"a move to where the pointer is", {pointer({5, 5}), button(true), pointer({5, 5}), button(false)},
         {1, 2, 1}},
        {"scrolls add up", {pointer({5, 5}), scroll(1), scroll(2), character('x')}, {4}},
    };
    for (const auto& c : cases) {
        ImGuiIO io;
        InputQueue q;
        q.events.assign(c.poll.begin(), c.poll.end());
        std::vector<size_t> perFrame;
        // At most eight frames run, so a queue that never drains still ends the loop. Each count
        // is how many events that frame consumed.
        for (int frame = 0; frame < 8 && !q.events.empty(); ++frame) {
            const size_t before = q.events.size();
            applyInput(q, io);
            perFrame.push_back(before - q.events.size());
        }
        EXPECT_EQ(perFrame, c.perFrame) << c.what;
    }
}

// Frame one takes only the pointer. Frame two takes the press, Ctrl and the scroll. After that the
// queue keeps the pointer and button, so later frames still have them.
TEST(InputQueue, StateCarriesAcrossFrames) {
    ImGuiIO io;
    InputQueue q;
    q.events = {pointer({40, 50}), button(true), key(341 /* left Ctrl */, true), scroll(-1)};
    applyInput(q, io);
    applyInput(q, io);
    EXPECT_TRUE(io.MouseDown[0]);
    EXPECT_TRUE(io.KeyCtrl);
    EXPECT_EQ(io.MouseWheel, -1);
    // The backend writes its own pointer and buttons every frame; the queue's stand.
    io.MouseDown[0] = false;
    io.MousePos = ImVec2(0, 0);
    // The queue is empty here, yet this call puts the held press and position back.
    applyInput(q, io);
    EXPECT_TRUE(io.MouseDown[0]);
    EXPECT_EQ(io.MousePos.x, 40);
    EXPECT_EQ(io.MousePos.y, 50);
}

// Frames whose input comes through the queue. The input is applied just before each frame so that
// the frame sees it.
class QueuedInputTest : public UiTest {
protected:
    // One poll's worth of events, then frames as the window runs them.
    void poll(std::vector<InputEvent> events) { queue.events.assign(events.begin(), events.end()); }
    void queuedFrame() {
        applyInput(queue, ImGui::GetIO());
        frame();
    }
    InputQueue queue;
};

// One tap takes two frames: the press clears the search and the release does nothing more, so
// state stays 0. Two taps take four frames, and the second press moves state to 1.
TEST_F(QueuedInputTest, QuickEscapeTapsClearTheSearchThenQuit) {
    App& a = open();
    std::strcpy(a.search.data(), "dust");
    a.rebuildView();
    frame();

    poll({key(kEscape, true), key(kEscape, false)});
    queuedFrame();
    EXPECT_EQ(std::string(a.search.data()), "");
    queuedFrame();
    EXPECT_TRUE(queue.events.empty());
    EXPECT_EQ(a.state, 0);

    std::strcpy(a.search.data(), "dust");
    a.rebuildView();
    poll({key(kEscape, true), key(kEscape, false), key(kEscape, true), key(kEscape, false)});
    for (int i = 0; i < 4; ++i) queuedFrame();
    EXPECT_EQ(std::string(a.search.data()), "");
    EXPECT_EQ(a.state, 1);
}

// The move to paper and the press land in separate frames, so the click is taken with the pointer
// already over paper rather than grain.
TEST_F(QueuedInputTest, MoveThenClickSelectsTheCardUnderTheNewPointer) {
    App& a = open();
    const ImVec2 grain = find("grid", {cardOf("grain"), "card"}, false, 30);
    const ImVec2 paper = find("grid", {cardOf("paper"), "card"}, false, 530);
    ASSERT_TRUE(found(grain) && found(paper));
    poll({pointer(grain)});
    queuedFrame();
    queuedFrame();

    poll({pointer(paper), button(true), button(false)});
    for (int i = 0; i < 3; ++i) queuedFrame();
    EXPECT_EQ(a.selected, "paper");
}

}  // namespace
