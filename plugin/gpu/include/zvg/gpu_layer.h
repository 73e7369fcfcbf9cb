#pragma once
// The per-layer record the compute kernel reads (ZvLayer in the kernel source), and the
// packing of a texture into 32-bit texels.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zve/layer.h"
#include "zve/texture.h"

namespace zvg {

// Laid out byte for byte as the kernel's ZvLayer: change both or neither. The kernel takes blend
// and tile from its pipeline's constants instead (zvg::layerMode packs them from here) and reads
// every other field.
struct GpuLayer {
    int64_t ux, uy, u0;  // Q32; ux, uy per half pixel, u0 per pixel
    int64_t vx, vy, v0;
    float opacity;
    float protectShadows;
    float protectHighlights;
    float softness;
    float saturation;
    float tintAmount;
    float tintR;
    float tintG;
    float tintB;
    float toneMul;
    float toneAdd;
    float conMul;
    float conAdd;
    int32_t w;
    int32_t h;
    int32_t blend;
    int32_t tile;
    int32_t useLut;
    float lut[256];
};

static_assert(sizeof(GpuLayer) == 1144);
static_assert(offsetof(GpuLayer, ux) == 0);
static_assert(offsetof(GpuLayer, v0) == 40);
static_assert(offsetof(GpuLayer, opacity) == 48);
static_assert(offsetof(GpuLayer, tintB) == 80);
static_assert(offsetof(GpuLayer, toneMul) == 84);
static_assert(offsetof(GpuLayer, conAdd) == 96);
static_assert(offsetof(GpuLayer, w) == 100);
static_assert(offsetof(GpuLayer, blend) == 108);
static_assert(offsetof(GpuLayer, useLut) == 116);
static_assert(offsetof(GpuLayer, lut) == 120);

GpuLayer toGpu(const zve::PreparedLayer& layer);

// One word per texel, top row first: bytes R, G, B, 255 in memory.
std::vector<uint32_t> toRgba8(const zve::Texture& t);

}  // namespace zvg
