#pragma once
// Textures of random bytes: every channel code occurs, no structure to hide a sampling fault.

#include <cstdint>
#include <random>

#include "zve/texture.h"

namespace zvtest {

inline zve::Texture noiseTexture(int32_t w, int32_t h, std::mt19937& rng) {
    zve::Texture t;
    t.width = w;
    t.height = h;
    t.pixels.resize(static_cast<size_t>(w) * h * 3);
    for (uint8_t& b : t.pixels) b = static_cast<uint8_t>(rng());
    return t;
}

inline zve::Texture noiseTexture(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 rng(seed);
    return noiseTexture(w, h, rng);
}

}  // namespace zvtest
