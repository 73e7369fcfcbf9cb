#pragma once
// Small encoded images and hand-made textures for the engine tests.

#include <cstdint>
#include <vector>

#include "zve/texture.h"

namespace zvtest {

// comp 1 (grey) or 3 (RGB); pixels rows top to bottom.
std::vector<uint8_t> encodeJpeg(int w, int h, int comp, const std::vector<uint8_t>& pixels);
std::vector<uint8_t> encodePng(int w, int h, int comp, const std::vector<uint8_t>& pixels);

// A texture whose every channel of texel (i, j) is codes[j * w + i].
zve::Texture greyTexture(int32_t w, int32_t h, const std::vector<uint8_t>& codes);

}  // namespace zvtest
