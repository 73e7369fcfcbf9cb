#pragma once
// Window input between frames, handed to Dear ImGui in order, one change per key or button a
// frame: 1.86 samples key and button state once a frame, so a tap inside one frame is lost.

#include <deque>

#include <imgui/imgui.h>

struct InputEvent {
    enum Kind { Key, Char, Button, Pointer, Scroll };
    Kind kind = Key;
    int code = 0;       // GLFW key code, mouse button or character
    bool down = false;  // key or button pressed
    ImVec2 at;          // pointer position, or scroll offsets
};

struct InputQueue {
    std::deque<InputEvent> events;
    // What has been handed over so far; the GLFW backend rewrites these in io every frame.
    bool buttons[ImGuiMouseButton_COUNT] = {};
    bool pointerKnown = false;
    ImVec2 pointer;
};

// Hands events to io in order until one would change a key or button a second time this frame,
// change a button after the pointer moved, or move the pointer after a button changed; that one
// and the rest wait for the next frame. Call between the backend's NewFrame and ImGui::NewFrame.
void applyInput(InputQueue& queue, ImGuiIO& io);
