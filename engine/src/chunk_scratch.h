#pragma once
// Per-layer working arrays of one chunk of a row, shared by the samplers of every build.

#include <cstdint>

namespace zve::detail {

constexpr int32_t kChunk = 64;

struct LayerScratch {
    double u[kChunk], v[kChunk];
    float w[kChunk];
    int32_t live[kChunk];
    int32_t list[kChunk];
    float fu[kChunk], fv[kChunk];
    int32_t col0[kChunk], col1[kChunk];  // byte offsets within a texture row
    int32_t row0[kChunk], row1[kChunk];
    uint32_t texel[4][kChunk];  // the four taps' bytes, for the AVX-512 build
    float s[3][kChunk];
};

}  // namespace zve::detail
