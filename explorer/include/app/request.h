#pragma once
// The session request handed over by the plug-in: request.json and frame.rgb.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "zve/texture.h"

struct Request {
    std::string dir;  // empty: no session
    int32_t layer = 0;
    std::string current;
    int32_t quality = 0;
    zve::LayerParams params;
    std::vector<std::pair<std::string, int32_t>> missing;
    int64_t hwnd = 0;
    int32_t frameW = 0;  // 0: no frame
    int32_t frameH = 0;
    std::vector<float> frame;  // RGBA floats, bottom row first
};

// False when request.json is unreadable, not an object or holds a value of the wrong type;
// a frame that doesn't match its announced size is dropped without failing.
bool readRequest(const std::filesystem::path& dir, Request& out);

// Float RGBA rows stored bottom row first -> RGBA8 rows top row first, alpha 255.
std::vector<uint8_t> rgbaFromFloat(const std::vector<float>& px, int w, int h);
