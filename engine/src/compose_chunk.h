#pragma once
// One chunk of a row composited layer by layer with the channels held apart, so that every
// per-pixel step except the texel reads runs as a vector loop. The arithmetic of each pixel is
// the plain formula's, operation for operation; only the order across pixels and layers differs.
// Everything here is forced inline so that each instruction-set build of the row loop
// carries its own copy.

#include <cstdint>
#include <cstring>
#include <vector>

#include "blend_inline.h"
#include "chunk_scratch.h"
#include "sample_avx512.h"
#include "zve/layer.h"

#define ZVE_INLINE [[gnu::always_inline]] inline

namespace zve::detail {

struct ChunkPixels {
    float rgb[3][kChunk];
    float alpha[kChunk];
    float luma[kChunk];  // of the source, clamped: every layer's protection reads it
};

// What one layer needs for a row, formed once per chunk (a handful of operations).
struct LayerRow {
    const PreparedLayer* layer;
    double uyY, vyY;  // the products uy * Y and vy * Y every pixel of the row forms
    double width, height, invWidth, invHeight;
    float weight;  // the weight when no protection band makes it depend on the luma
    bool banded;
};

ZVE_INLINE LayerRow layerRow(const PreparedLayer& l, double Y) {
    const LayerParams& p = l.params;
    LayerRow lr;
    lr.layer = &l;
    lr.uyY = l.uy * Y;
    lr.vyY = l.vy * Y;
    lr.width = l.texture->width;
    lr.height = l.texture->height;
    lr.invWidth = 1.0 / lr.width;
    lr.invHeight = 1.0 / lr.height;
    lr.banded = p.protectShadows > 0.0f || p.protectHighlights > 0.0f;
    // Without a band the mask is 1 whatever the luma.
    lr.weight = tonalMask(0.0f, p.protectShadows, p.protectHighlights, p.softness) * p.opacity;
    return lr;
}

ZVE_INLINE void loadChunk(const float* src, int32_t n, ChunkPixels& px) {
    for (int32_t i = 0; i < n; ++i) {
        for (int ch = 0; ch < 3; ++ch) px.rgb[ch][i] = src[4 * i + ch];
        px.alpha[i] = src[4 * i + 3];
    }
    for (int32_t i = 0; i < n; ++i) {
        px.luma[i] = std::clamp(luma(px.rgb[0][i], px.rgb[1][i], px.rgb[2][i]), 0.0f, 1.0f);
    }
}

ZVE_INLINE void storeChunk(const ChunkPixels& px, int32_t n, float* dst) {
    for (int32_t i = 0; i < n; ++i) {
        for (int ch = 0; ch < 3; ++ch) dst[4 * i + ch] = px.rgb[ch][i];
        dst[4 * i + 3] = px.alpha[i];
    }
}

// edge(e0, e1, l) of each luma, the choice between a hard and a soft edge made once.
ZVE_INLINE void edgeChunk(float e0, float e1, const float* luma, int32_t n, float* out) {
    if (e1 <= e0) {
        for (int32_t i = 0; i < n; ++i) out[i] = luma[i] >= e1 ? 1.0f : 0.0f;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const float t = std::clamp((luma[i] - e0) / (e1 - e0), 0.0f, 1.0f);
        out[i] = t * t * (3.0f - 2.0f * t);
    }
}

// tonalMask(luma) * opacity, step by step over the chunk; the luma is already clamped.
ZVE_INLINE void bandWeights(const LayerParams& p, const float* luma, int32_t n, float* w) {
    const float k = 0.5f * std::clamp(p.softness, 0.0f, 1.0f);
    if (p.protectShadows > 0.0f) edgeChunk(p.protectShadows - k, p.protectShadows, luma, n, w);
    else std::fill_n(w, n, 1.0f);
    if (p.protectHighlights > 0.0f) {
        const float u = 1.0f - p.protectHighlights;
        float high[kChunk];
        edgeChunk(u, u + k, luma, n, high);
        for (int32_t i = 0; i < n; ++i) w[i] = w[i] * (1.0f - high[i]);
    }
    for (int32_t i = 0; i < n; ++i) w[i] = w[i] * p.opacity;
}

// Texture positions, weights and which pixels the layer draws on; returns how many.
template <bool Avx512>
ZVE_INLINE int32_t coverChunk(const LayerRow& lr, const ChunkPixels& px, int32_t x, int32_t n, LayerScratch& s) {
    const PreparedLayer& l = *lr.layer;
    const LayerParams& p = l.params;
    for (int32_t i = 0; i < n; ++i) {
        const double X = static_cast<double>(x + i) + 0.5;
        s.u[i] = (l.ux * X + lr.uyY) + l.u0;
        s.v[i] = (l.vx * X + lr.vyY) + l.v0;
    }
    if (lr.banded) bandWeights(p, px.luma, n, s.w);
    else std::fill_n(s.w, n, lr.weight);
    for (int32_t i = 0; i < n; ++i) {
        // Written as "not inside" so a NaN position counts as outside too.
        const bool inside = (s.u[i] >= 0.0) & (s.v[i] >= 0.0) & (s.u[i] < lr.width) & (s.v[i] < lr.height);
        s.live[i] = ((p.tile | inside) & !(s.w[i] <= 0.0f)) ? -1 : 0;
    }
    if constexpr (Avx512) {
        return listLiveAvx512(n, s);
    } else {
        int32_t count = 0;
        for (int32_t i = 0; i < n; ++i) {
            s.list[count] = i;
            count += s.live[i] & 1;
        }
        return count;
    }
}

// ((i mod n) + n) mod n exactly, without an integer division: the quotient may be off by one
// either way, which the two corrections undo.
ZVE_INLINE int32_t wrapIndex(int32_t i, double n, double invN) {
    const double d = static_cast<double>(i);
    const double r = d - std::floor(d * invN) * n;
    return static_cast<int32_t>(r < 0.0 ? r + n : (r >= n ? r - n : r));
}

// Bilinear footprint of every pixel: fractions and the clamped or wrapped texel indices.
template <bool Tile>
ZVE_INLINE void footprintChunk(const LayerRow& lr, int32_t n, LayerScratch& s) {
    const int32_t w = lr.layer->texture->width, h = lr.layer->texture->height;
    for (int32_t i = 0; i < n; ++i) {
        const double us = s.u[i] - 0.5, vs = s.v[i] - 0.5;
        const double fuD = std::floor(us), fvD = std::floor(vs);
        const auto ci = static_cast<int32_t>(fuD);
        const auto rj = static_cast<int32_t>(fvD);
        s.fu[i] = static_cast<float>(us - fuD);
        s.fv[i] = static_cast<float>(vs - fvD);
        int32_t c0, c1, r0, r1;
        if constexpr (Tile) {
            c0 = wrapIndex(ci, lr.width, lr.invWidth);
            r0 = wrapIndex(rj, lr.height, lr.invHeight);
            c1 = c0 + 1 == w ? 0 : c0 + 1;
            r1 = r0 + 1 == h ? 0 : r0 + 1;
        } else {
            // The neighbour is clamp(i + 1), formed without overflowing i + 1.
            c0 = std::clamp(ci, 0, w - 1);
            r0 = std::clamp(rj, 0, h - 1);
            c1 = std::min(c0 + (ci >= 0 ? 1 : 0), w - 1);
            r1 = std::min(r0 + (rj >= 0 ? 1 : 0), h - 1);
        }
        s.col0[i] = c0 * 3;
        s.col1[i] = c1 * 3;
        s.row0[i] = r0;
        s.row1[i] = r1;
    }
}

ZVE_INLINE void sampleChunk(const PreparedLayer& l, int32_t count, LayerScratch& s) {
    const uint8_t* base = l.texture->pixels.data();
    const size_t rowBytes = static_cast<size_t>(l.texture->width) * 3;
    const float* lut = l.lut;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = s.list[k];
        const uint8_t* top = base + static_cast<size_t>(s.row0[i]) * rowBytes;
        const uint8_t* bottom = base + static_cast<size_t>(s.row1[i]) * rowBytes;
        const uint8_t* p00 = top + s.col0[i];
        const uint8_t* p10 = top + s.col1[i];
        const uint8_t* p01 = bottom + s.col0[i];
        const uint8_t* p11 = bottom + s.col1[i];
        const float fu = s.fu[i], fv = s.fv[i];
        for (int ch = 0; ch < 3; ++ch) {
            const float a = lut[p00[ch]], b = lut[p10[ch]];
            const float c = lut[p01[ch]], d = lut[p11[ch]];
            const float t = a + (b - a) * fu;
            const float btm = c + (d - c) * fu;
            s.s[ch][i] = t + (btm - t) * fv;
        }
    }
}

ZVE_INLINE void adjustChunk(const LayerParams& p, int32_t n, LayerScratch& s) {
    if (p.saturation != 1.0f) {
        for (int32_t i = 0; i < n; ++i) {
            const float ls = luma(s.s[0][i], s.s[1][i], s.s[2][i]);
            for (int ch = 0; ch < 3; ++ch) s.s[ch][i] = std::clamp(ls + (s.s[ch][i] - ls) * p.saturation, 0.0f, 1.0f);
        }
    }
    if (p.tintAmount > 0.0f) {
        const float tint[3] = {p.tintR, p.tintG, p.tintB};
        for (int32_t i = 0; i < n; ++i) {
            const float lt = luma(s.s[0][i], s.s[1][i], s.s[2][i]);
            for (int ch = 0; ch < 3; ++ch) s.s[ch][i] = s.s[ch][i] + (lt * tint[ch] - s.s[ch][i]) * p.tintAmount;
        }
    }
}

template <Blend Mode>
ZVE_INLINE void blendChunk(int32_t n, const LayerScratch& s, ChunkPixels& px) {
    for (int ch = 0; ch < 3; ++ch) {
        float* acc = px.rgb[ch];
        for (int32_t i = 0; i < n; ++i) {
            const float a = acc[i];
            const float mixed = a + (blend(Mode, a, s.s[ch][i]) - a) * s.w[i];
            acc[i] = s.live[i] ? mixed : a;
        }
    }
}

ZVE_INLINE void blendChunk(Blend mode, int32_t n, const LayerScratch& s, ChunkPixels& px) {
    switch (mode) {
    case Blend::Normal: return blendChunk<Blend::Normal>(n, s, px);
    case Blend::Multiply: return blendChunk<Blend::Multiply>(n, s, px);
    case Blend::Screen: return blendChunk<Blend::Screen>(n, s, px);
    case Blend::Overlay: return blendChunk<Blend::Overlay>(n, s, px);
    case Blend::SoftLight: return blendChunk<Blend::SoftLight>(n, s, px);
    case Blend::HardLight: return blendChunk<Blend::HardLight>(n, s, px);
    case Blend::Add: return blendChunk<Blend::Add>(n, s, px);
    case Blend::Subtract: return blendChunk<Blend::Subtract>(n, s, px);
    case Blend::Difference: return blendChunk<Blend::Difference>(n, s, px);
    case Blend::Darken: return blendChunk<Blend::Darken>(n, s, px);
    case Blend::Lighten: return blendChunk<Blend::Lighten>(n, s, px);
    case Blend::ColorDodge: return blendChunk<Blend::ColorDodge>(n, s, px);
    case Blend::ColorBurn: return blendChunk<Blend::ColorBurn>(n, s, px);
    }
    // An unknown mode blends with the base itself, as the plain formula does.
    blendChunk<static_cast<Blend>(-1)>(n, s, px);
}

// Avx512: the sampler that forms sixteen pixels at once, for the AVX-512 build.
template <bool Avx512>
ZVE_INLINE void layerChunk(const LayerRow& lr, int32_t x, int32_t n, ChunkPixels& px, LayerScratch& s) {
    if (!lr.banded && lr.weight <= 0.0f) return;
    const int32_t count = coverChunk<Avx512>(lr, px, x, n, s);
    if (count == 0) return;
    const LayerParams& p = lr.layer->params;
    if (p.tile) footprintChunk<true>(lr, n, s);
    else footprintChunk<false>(lr, n, s);
    if (count < n) {
        for (float* channel : s.s) std::fill_n(channel, n, 0.0f);
    }
    if constexpr (Avx512) {
        sampleChunkAvx512(*lr.layer, n, count, s);
    } else {
        sampleChunk(*lr.layer, count, s);
    }
    adjustChunk(p, n, s);
    blendChunk(static_cast<Blend>(p.blend), n, s, px);
}

// Layers run over a chunk one after the other; the source luma stays that of the source.
template <bool Avx512>
ZVE_INLINE void composeRow(const std::vector<PreparedLayer>& layers, const float* src, float* dst, int32_t y,
                           int32_t x0, int32_t x1) {
    if (x1 <= x0) return;
    if (layers.empty()) {
        if (src != dst) std::memmove(dst, src, static_cast<size_t>(x1 - x0) * 4 * sizeof(float));
        return;
    }
    const double Y = y + 0.5;
    ChunkPixels px;
    LayerScratch s;
    const int32_t total = x1 - x0;
    for (int32_t done = 0; done < total; done += kChunk) {
        const int32_t n = std::min(kChunk, total - done);
        loadChunk(src + 4 * static_cast<size_t>(done), n, px);
        for (const PreparedLayer& l : layers) layerChunk<Avx512>(layerRow(l, Y), x0 + done, n, px, s);
        storeChunk(px, n, dst + 4 * static_cast<size_t>(done));
    }
}

}  // namespace zve::detail
