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

// Every position the map gives inside the frame stays below this many texels, far beyond any
// texture: the CPU then turns it into an int32 texel index and the GPU its Q32 form into an
// int64 without overflow.
constexpr double kReach = 536870912.0;  // 2^29

// Whether a·X + b·Y + c stays within reach over the frame; affine, so the corners decide.
bool withinReach(double a, double b, double c, int32_t W, int32_t H) {
    for (const double X : {0.0, static_cast<double>(W)}) {
        for (const double Y : {0.0, static_cast<double>(H)}) {
            if (!(std::fabs((a * X + b * Y) + c) < kReach)) return false;
        }
    }
    return true;
}

// A tiled layer repeats every texture size, so whole periods of a far origin can go; an origin
// with no value left to reduce starts the pattern at the texture's edge.
double tiledOrigin(double origin, int32_t period) {
    return std::isfinite(origin) ? std::fmod(origin, static_cast<double>(period)) : 0.0;
}

// Host values are not bound to the declared ranges. A map that still reaches too far after that
// (an undefined rotation or position, a span wider than the reach) draws nothing: untiled, it
// sends the whole frame to a point left of the texture.
void keepInReach(PreparedLayer& l, const Texture& t, int32_t W, int32_t H) {
    if (l.params.tile && !withinReach(l.ux, l.uy, l.u0, W, H)) l.u0 = tiledOrigin(l.u0, t.width);
    if (l.params.tile && !withinReach(l.vx, l.vy, l.v0, W, H)) l.v0 = tiledOrigin(l.v0, t.height);
    if (withinReach(l.ux, l.uy, l.u0, W, H) && withinReach(l.vx, l.vy, l.v0, W, H)) return;
    l.params.tile = false;
    l.ux = l.uy = l.vx = l.vy = 0.0;
    l.u0 = l.v0 = -1.0;
}

}  // namespace

PreparedLayer prepareLayer(const Texture& t, const LayerParams& p, int32_t W, int32_t H) {
    PreparedLayer l;
    l.texture = &t;
    l.params = p;
    buildTone(l, p);
    buildMap(l, t, p, W, H);
    keepInReach(l, t, W, H);
    return l;
}

}  // namespace zve
