#include "zve/layer.h"

#include <algorithm>
#include <cmath>

#include "blend_inline.h"

namespace zve {

namespace {

// Deliberately the 15-digit literal: the GPU path uses the same constant.
constexpr double kPi = 3.14159265358979;

void buildTone(PreparedLayer& l, const LayerParams& p) {
    const float lo = p.blackPoint;
    const float range = std::max(0.0001f, p.whitePoint - p.blackPoint);
    const float g = std::max(0.01f, p.gamma);
    const float ig = 1.0f / g;
    const float c = std::min(0.98f, std::max(-1.0f, p.contrast));
    const float k = static_cast<float>(std::tan((static_cast<double>(c) + 1.0) * kPi * 0.25));

    for (int i = 0; i < 256; ++i) {
        float x = static_cast<float>(i) / 255.0f;
        if (p.invert) x = 1.0f - x;
        float t = std::clamp((x - lo) / range, 0.0f, 1.0f);
        t = powf(t, ig);
        l.lut[i] = std::clamp((t - 0.5f) * k + 0.5f, 0.0f, 1.0f);
    }

    const float step = 1.0f / 255.0f;
    l.toneMul = (p.invert ? -step : step) / range;
    l.toneAdd = ((p.invert ? 1.0f : 0.0f) - lo) / range;
    l.conMul = k;
    l.conAdd = k * -0.5f + 0.5f;
}

void buildMap(PreparedLayer& l, const Texture& t, const LayerParams& p, int32_t W, int32_t H) {
    double sx = static_cast<double>(W) / t.width;
    double sy = static_cast<double>(H) / t.height;
    if (p.fit == static_cast<int32_t>(Fit::Fill)) sx = sy = std::max(sx, sy);
    else if (p.fit == static_cast<int32_t>(Fit::Fit)) sx = sy = std::min(sx, sy);

    const double s = std::max(0.001, static_cast<double>(p.scale));
    const double a = static_cast<double>(p.rotation) * kPi / 180.0;
    const double sa = std::sin(a), ca = std::cos(a);
    const double fx = p.flipH ? -1.0 : 1.0;
    const double fy = p.flipV ? -1.0 : 1.0;

    const double cx = W * 0.5 + static_cast<double>(static_cast<float>(W) * p.posX);
    const double cy = H * 0.5 + static_cast<double>(static_cast<float>(H) * p.posY);

    l.ux = fx * ca / (sx * s);
    l.uy = fx * sa / (sx * s);
    l.vx = fy * sa / (sy * s);
    l.vy = -fy * ca / (sy * s);
    l.u0 = (t.width * 0.5 - l.ux * cx) - l.uy * cy;
    l.v0 = (t.height * 0.5 - l.vx * cx) - l.vy * cy;
}

inline float luma(float r, float g, float b) { return (0.2126f * r + 0.7152f * g) + 0.0722f * b; }

inline int32_t wrap(int32_t i, int32_t n) { return ((i % n) + n) % n; }

struct Sample {
    float c[3];
};

// Bilinear over the tone table, texel centres at half-integers.
inline Sample sample(const PreparedLayer& l, double u, double v) {
    const Texture& t = *l.texture;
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
        const float a = l.lut[p00[ch]], b = l.lut[p10[ch]];
        const float c = l.lut[p01[ch]], d = l.lut[p11[ch]];
        const float top = a + (b - a) * fu;
        const float bottom = c + (d - c) * fu;
        s.c[ch] = top + (bottom - top) * fv;
    }
    return s;
}

inline void adjust(const LayerParams& p, Sample& s) {
    if (p.saturation != 1.0f) {
        const float ls = luma(s.c[0], s.c[1], s.c[2]);
        for (float& c : s.c) c = std::clamp(ls + (c - ls) * p.saturation, 0.0f, 1.0f);
    }
    if (p.tintAmount > 0.0f) {
        const float lt = luma(s.c[0], s.c[1], s.c[2]);
        const float tint[3] = {p.tintR, p.tintG, p.tintB};
        for (int ch = 0; ch < 3; ++ch) s.c[ch] = s.c[ch] + (lt * tint[ch] - s.c[ch]) * p.tintAmount;
    }
}

}  // namespace

PreparedLayer prepareLayer(const Texture& t, const LayerParams& p, int32_t W, int32_t H) {
    PreparedLayer l;
    l.texture = &t;
    l.params = p;
    buildTone(l, p);
    buildMap(l, t, p, W, H);
    return l;
}

void renderRow(const std::vector<PreparedLayer>& layers, const float* src, float* dst, int32_t y,
               int32_t x0, int32_t x1) {
    const double Y = y + 0.5;
    for (int32_t x = x0; x < x1; ++x, src += 4, dst += 4) {
        float acc[3] = {src[0], src[1], src[2]};
        const float alpha = src[3];
        if (!layers.empty()) {
            const float l0 = std::clamp(luma(acc[0], acc[1], acc[2]), 0.0f, 1.0f);
            const double X = x + 0.5;
            for (const PreparedLayer& l : layers) {
                const LayerParams& p = l.params;
                const double u = (l.ux * X + l.uy * Y) + l.u0;
                const double v = (l.vx * X + l.vy * Y) + l.v0;
                // Written as "not inside" so a NaN position counts as outside too.
                const bool inside = u >= 0.0 && v >= 0.0 && u < l.texture->width && v < l.texture->height;
                if (!p.tile && !inside) continue;
                const float w =
                    detail::tonalMask(l0, p.protectShadows, p.protectHighlights, p.softness) * p.opacity;
                if (w <= 0.0f) continue;
                Sample s = sample(l, u, v);
                adjust(p, s);
                const auto mode = static_cast<Blend>(p.blend);
                for (int ch = 0; ch < 3; ++ch) acc[ch] = acc[ch] + (detail::blend(mode, acc[ch], s.c[ch]) - acc[ch]) * w;
            }
        }
        dst[0] = acc[0];
        dst[1] = acc[1];
        dst[2] = acc[2];
        dst[3] = alpha;
    }
}

}  // namespace zve
