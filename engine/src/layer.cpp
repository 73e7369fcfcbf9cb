#include "zve/layer.h"

#include <algorithm>
#include <cmath>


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

}  // namespace

PreparedLayer prepareLayer(const Texture& t, const LayerParams& p, int32_t W, int32_t H) {
    PreparedLayer l;
    l.texture = &t;
    l.params = p;
    buildTone(l, p);
    buildMap(l, t, p, W, H);
    return l;
}

}  // namespace zve
