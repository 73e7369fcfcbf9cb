#pragma once
// RGBA8 textures for the UI on the current OpenGL context.

#include <cstdint>

#include <imgui/imgui.h>

// A linear-filtered texture without mipmaps; 0 when none can be made.
ImTextureID createTexture(int w, int h, const uint8_t* rgba);
// Replaces the whole content; the caller passes the size the texture was made with.
void updateTexture(ImTextureID tex, int w, int h, const uint8_t* rgba);
