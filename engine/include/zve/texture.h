#pragma once
// Decoded textures, per-layer settings and the enumerations stored in session files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zve {

struct Texture {
    static uint64_t nextUid();

    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // RGB, 3 bytes a pixel, rows top to bottom, no gaps
    uint64_t uid = nextUid();
};

// Numbers are stored in request.json / result.json and the GPU record: never renumber.
enum class Blend : int32_t {
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Overlay = 3,
    SoftLight = 4,
    HardLight = 5,
    Add = 6,
    Subtract = 7,
    Difference = 8,
    Darken = 9,
    Lighten = 10,
    ColorDodge = 11,
    ColorBurn = 12,
};

enum class Fit : int32_t { Fill = 0, Fit = 1, Stretch = 2 };

// Engine units: fractions 0..1, gamma and rotation (degrees, counter-clockwise) unscaled.
struct LayerParams {
    int32_t blend = 2;
    float opacity = 0.8f;
    float protectShadows = 0.0f;
    float protectHighlights = 0.0f;
    float softness = 0.2f;
    bool invert = false;
    float blackPoint = 0.0f;
    float whitePoint = 1.0f;
    float gamma = 1.0f;
    float contrast = 0.0f;
    float saturation = 1.0f;
    float tintR = 1.0f;
    float tintG = 1.0f;
    float tintB = 1.0f;
    float tintAmount = 0.0f;
    int32_t fit = 0;
    float posX = 0.0f;
    float posY = 0.0f;
    float scale = 1.0f;
    float rotation = 0.0f;
    bool flipH = false;
    bool flipV = false;
    bool tile = false;
};

// Bounds on the size a frame header declares, checked before the decoder allocates for it: a few
// bytes can declare gigabytes. Beyond either, decoding fails with "image too large".
struct DecodeLimits {
    int32_t maxSide;
    int64_t maxArea;  // width x height
};

// Textures come in 1080p and 4K.
inline constexpr DecodeLimits kTextureLimits{8192, int64_t{4096} * 4096};

// On failure the texture is left exactly as it was, uid included.
bool decodeJpeg(const uint8_t* data, size_t size, Texture& out, std::string& err,
                const DecodeLimits& limits = kTextureLimits);

}  // namespace zve
