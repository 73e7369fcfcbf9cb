/*
 * Composites a row plainly, the reference the optimised builds must match bit for bit. Each pixel
 * centre goes through every layer's affine map and samples the texture bilinearly through its tone
 * table. Saturation and tint are applied next, and the result is mixed into a running colour by
 * opacity times a tonal mask. Every mask reads the source luma; alpha passes through. The float
 * expressions and their order are the reference itself, so regrouping any of them changes what the
 * parity tests demand.
 */
#include "reference_render.h"

#include <algorithm>
#include <cmath>

#include "zve/blend.h"

namespace zvtest {

namespace {

// Rec. 709 weights; the parentheses fix the order of the sums, which bit parity depends on.
float luma(float r, float g, float b) { return (0.2126f * r + 0.7152f * g) + 0.0722f * b; }

// Stays in 0..n-1 for negatives: wrap(-1, 4) = ((-1 % 4) + 4) % 4 = 3.
int32_t wrap(int32_t i, int32_t n) { return ((i % n) + n) % n; }

struct Sample {
    float c[3];
};

Sample sample(const zve::PreparedLayer& l, double u, double v) {
    const zve::Texture& t = *l.texture;
    // The half-texel shift puts texel centres on whole numbers: u 2.5 gives i 2 and fu 0.
    const double us = u - 0.5, vs = v - 0.5;
    const double fuD = std::floor(us), fvD = std::floor(vs);
    const auto i = static_cast<int32_t>(fuD);
    const auto j = static_cast<int32_t>(fvD);
    const auto fu = static_cast<float>(us - fuD);
    const auto fv = static_cast<float>(vs - fvD);

    int32_t c0, c1, r0, r1;
    if (l.params.tile) {
        c0 = wrap(i, t.width);
        c1 = wrap(i + 1, t.width);
        r0 = wrap(j, t.height);
        r1 = wrap(j + 1, t.height);
    } else {
        // Without tiling, edge texels repeat. u 0.25 gives i -1, so both columns clamp to 0.
        c0 = std::clamp(i, 0, t.width - 1);
        c1 = std::clamp(i + 1, 0, t.width - 1);
        r0 = std::clamp(j, 0, t.height - 1);
        r1 = std::clamp(j + 1, 0, t.height - 1);
    }

    const size_t row = static_cast<size_t>(t.width) * 3;
    const uint8_t* p00 = t.pixels.data() + r0 * row + static_cast<size_t>(c0) * 3;
    const uint8_t* p10 = t.pixels.data() + r0 * row + static_cast<size_t>(c1) * 3;
    const uint8_t* p01 = t.pixels.data() + r1 * row + static_cast<size_t>(c0) * 3;
    const uint8_t* p11 = t.pixels.data() + r1 * row + static_cast<size_t>(c1) * 3;

    Sample s;
    for (int ch = 0; ch < 3; ++ch) {
        // The table is applied to each corner before interpolating, so blending mixes tone-mapped
        // values.
        const float a = l.lut[p00[ch]], b = l.lut[p10[ch]];
        const float c = l.lut[p01[ch]], d = l.lut[p11[ch]];
        const float top = a + (b - a) * fu;
        const float bottom = c + (d - c) * fu;
        s.c[ch] = top + (bottom - top) * fv;
    }
    return s;
}

void adjust(const zve::LayerParams& p, Sample& s) {
    if (p.saturation != 1.0f) {
        const float ls = luma(s.c[0], s.c[1], s.c[2]);
        // Pulls each channel toward luma and clamps to 0..1. Tint below is not clamped.
        for (float& c : s.c) c = std::clamp(ls + (c - ls) * p.saturation, 0.0f, 1.0f);
    }
    // A negative or zero amount skips tint entirely.
    if (p.tintAmount > 0.0f) {
        const float lt = luma(s.c[0], s.c[1], s.c[2]);
        const float tint[3] = {p.tintR, p.tintG, p.tintB};
        for (int ch = 0; ch < 3; ++ch) s.c[ch] = s.c[ch] + (lt * tint[ch] - s.c[ch]) * p.tintAmount;
    }
}

}  // namespace

void referenceRenderRow(const std::vector<zve::PreparedLayer>& layers, const float* src, float* dst, int32_t y,
                        int32_t x0, int32_t x1) {
    const double Y = y + 0.5;
    for (int32_t x = x0; x < x1; ++x, src += 4, dst += 4) {
        float acc[3] = {src[0], src[1], src[2]};
        const float alpha = src[3];
        if (!layers.empty()) {
            // Taken once from the source, so later layers' protection ignores what earlier layers
            // drew.
            const float l0 = std::clamp(luma(acc[0], acc[1], acc[2]), 0.0f, 1.0f);
            const double X = x + 0.5;
            for (const zve::PreparedLayer& l : layers) {
                const zve::LayerParams& p = l.params;
                const double u = (l.ux * X + l.uy * Y) + l.u0;
                const double v = (l.vx * X + l.vy * Y) + l.v0;
                const bool inside = u >= 0.0 && v >= 0.0 && u < l.texture->width && v < l.texture->height;
                // Tiled layers draw everywhere; untiled ones skip pixels whose centre falls
                // outside the texture.
                if (!p.tile && !inside) continue;
                const float w = zve::tonalMask(l0, p.protectShadows, p.protectHighlights, p.softness) * p.opacity;
                // Covers zero or negative opacity and fully protected tones.
                if (w <= 0.0f) continue;
                Sample s = sample(l, u, v);
                adjust(p, s);
                const auto mode = static_cast<zve::Blend>(p.blend);
                for (int ch = 0; ch < 3; ++ch) acc[ch] = acc[ch] + (zve::blendChannel(mode, acc[ch], s.c[ch]) - acc[ch]) * w;
            }
        }
        dst[0] = acc[0];
        dst[1] = acc[1];
        dst[2] = acc[2];
        // Alpha is copied as given; only colour is composited.
        dst[3] = alpha;
    }
}

}  // namespace zvtest
