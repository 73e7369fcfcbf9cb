#pragma once
// A layer in render-ready form, and compositing a row of float RGBA pixels.

#include <cstdint>
#include <vector>

#include "zve/texture.h"

namespace zve {

struct PreparedLayer {
    const Texture* texture = nullptr;  // not owned
    LayerParams params;
    float lut[256] = {};
    float toneMul = 0.0f;
    float toneAdd = 0.0f;
    float conMul = 0.0f;
    float conAdd = 0.0f;
    double ux = 0, uy = 0, u0 = 0;
    double vx = 0, vy = 0, v0 = 0;
};

// W, H: frame size in pixels (at least 1); the texture must be decoded.
PreparedLayer prepareLayer(const Texture& t, const LayerParams& p, int32_t W, int32_t H);

// src and dst point at pixel x0 of frame row y (rows count upward from the bottom);
// writes exactly x1 - x0 RGBA pixels.
void renderRow(const std::vector<PreparedLayer>& layers, const float* src, float* dst,
               int32_t y, int32_t x0, int32_t x1);

}  // namespace zve
