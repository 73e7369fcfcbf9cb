#include "zvg/gpu_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zvg {

namespace {

constexpr double kTwo32 = 4294967296.0;
// Keeps every rounded value inside the int64 range.
constexpr double kBound = 4e18;

int64_t q32(double c, double perStep) {
    return std::llround(std::min(kBound, std::max(-kBound, c * perStep * kTwo32)));
}

}  // namespace

GpuLayer toGpu(const zve::PreparedLayer& layer) {
    const zve::LayerParams& p = layer.params;
    GpuLayer g{};
    // Positions step per half pixel so that pixel centres are whole numbers of steps.
    g.ux = q32(layer.ux, 0.5);
    g.uy = q32(layer.uy, 0.5);
    g.u0 = q32(layer.u0, 1.0);
    g.vx = q32(layer.vx, 0.5);
    g.vy = q32(layer.vy, 0.5);
    g.v0 = q32(layer.v0, 1.0);
    g.opacity = p.opacity;
    g.protectShadows = p.protectShadows;
    g.protectHighlights = p.protectHighlights;
    g.softness = p.softness;
    g.saturation = p.saturation;
    g.tintAmount = p.tintAmount;
    g.tintR = p.tintR;
    g.tintG = p.tintG;
    g.tintB = p.tintB;
    g.toneMul = layer.toneMul;
    g.toneAdd = layer.toneAdd;
    g.conMul = layer.conMul;
    g.conAdd = layer.conAdd;
    g.w = layer.texture->width;
    g.h = layer.texture->height;
    g.blend = p.blend;
    g.tile = p.tile ? 1 : 0;
    // Written so that a NaN gamma reads the table too.
    g.useLut = std::max(0.01f, p.gamma) == 1.0f ? 0 : 1;
    std::memcpy(g.lut, layer.lut, sizeof g.lut);
    return g;
}

std::vector<uint32_t> toRgba8(const zve::Texture& t) {
    const size_t n = t.width > 0 && t.height > 0 ? static_cast<size_t>(t.width) * t.height : 0;
    std::vector<uint32_t> words(n);
    const uint8_t* p = t.pixels.data();
    for (size_t i = 0; i < n; ++i, p += 3)
        words[i] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | 0xFF000000u;
    return words;
}

}  // namespace zvg
