#pragma once
// What the application needs from the window shell: GPU textures and the bold font.

#include <cstdint>
#include <functional>

#include <imgui/imgui.h>

struct Platform {
    // w*h*4 bytes of RGBA8, rows top to bottom; 0 when no texture could be made.
    std::function<ImTextureID(int w, int h, const uint8_t* rgba)> createTexture;
    // Replaces the whole content of a texture made by createTexture; ignores a 0 handle.
    std::function<void(ImTextureID tex, int w, int h, const uint8_t* rgba)> updateTexture;
    ImFont* boldFont = nullptr;
    // Bold at 1.15 times the base size, for the preview's title; null draws it in boldFont.
    ImFont* titleFont = nullptr;
};
