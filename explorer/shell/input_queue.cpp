/*
 * Moves the window's queued input into Dear ImGui's io, a frame at a time. take applies one event
 * and, through Changed, refuses a second change to the same key or button, a button change after a
 * pointer move, or a move after a button change. A tap therefore lands as a press in one frame and
 * a release in the next. Key state is written straight to io.KeysDown. Button and pointer state
 * are kept in the queue and copied into io after the queue has been drained.
 */
#include "input_queue.h"

#include <bitset>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

// Records what changed during one applyInput call. A new one is made each call, so the refused
// event goes first next frame.
struct Changed {
    std::bitset<sizeof(ImGuiIO::KeysDown) / sizeof(bool)> keys;
    unsigned buttons = 0;
    bool moved = false;
};

// False when the event has to wait for the next frame.
bool take(const InputEvent& e, InputQueue& queue, ImGuiIO& io, Changed& changed) {
    switch (e.kind) {
    case InputEvent::Key:
        // Out-of-range codes and events that repeat the current state are consumed without
        // counting as a change.
        if (e.code < 0 || e.code >= IM_ARRAYSIZE(io.KeysDown) || io.KeysDown[e.code] == e.down) return true;
        if (changed.keys[e.code]) return false;
        changed.keys[e.code] = true;
        io.KeysDown[e.code] = e.down;
        return true;
    case InputEvent::Button: {
        if (e.code < 0 || e.code >= ImGuiMouseButton_COUNT || queue.buttons[e.code] == e.down) return true;
        const unsigned bit = 1u << e.code;
        if ((changed.buttons & bit) != 0 || changed.moved) return false;
        changed.buttons |= bit;
        queue.buttons[e.code] = e.down;
        return true;
    }
    case InputEvent::Pointer:
        if (queue.pointerKnown && queue.pointer.x == e.at.x && queue.pointer.y == e.at.y) return true;
        if (changed.buttons != 0) return false;
        changed.moved = true;
        queue.pointerKnown = true;
        queue.pointer = e.at;
        return true;
    // Scroll offsets and characters add up within a frame, so they never hold the queue back.
    case InputEvent::Scroll:
        io.MouseWheelH += e.at.x;
        io.MouseWheel += e.at.y;
        return true;
    case InputEvent::Char:
        io.AddInputCharacter(static_cast<unsigned>(e.code));
        return true;
    }
    return true;
}

}  // namespace

void applyInput(InputQueue& queue, ImGuiIO& io) {
    Changed changed;
    while (!queue.events.empty() && take(queue.events.front(), queue, io, changed)) queue.events.pop_front();

    // The copy comes after draining because the backend's NewFrame has just overwritten io with
    // the live button and pointer state.
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) io.MouseDown[b] = queue.buttons[b];
    if (queue.pointerKnown) io.MousePos = queue.pointer;
    io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL];
    io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT];
    io.KeyAlt = io.KeysDown[GLFW_KEY_LEFT_ALT] || io.KeysDown[GLFW_KEY_RIGHT_ALT];
    io.KeySuper = io.KeysDown[GLFW_KEY_LEFT_SUPER] || io.KeysDown[GLFW_KEY_RIGHT_SUPER];
}
