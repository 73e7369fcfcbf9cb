/*
 * Holds the kernel text shared by the Metal and OpenCL builds, plus kernelSource, which joins it
 * with the preamble and the head. The record part defines ZvLayer, the mode-word macros and the
 * per-pixel helpers. The body runs inside the head's open kernel. Each group's threads fill
 * per-layer tone tables, side inverses and tints, then meet at a barrier. Each thread then
 * composites up to ZV_COUNT layers over each source pixel of its span, layer k reading tones +
 * 256·k, inverses + 2·k and tints + 4·k. Texture positions are 32.32 fixed point, sampled
 * bilinearly, and alpha is copied from src unchanged.
 */
#include "zvg/kernel_source.h"

namespace zvg {

// Written in the subset that Metal Shading Language and OpenCL C share. Channels go through
// separate calls rather than arrays or loops: on some GPUs those spill to slow memory.
const char* const kKernelRecord = R"CL(
// A layer's mode word, a constant of each pipeline: its blend mode and whether it tiles, which
// no user animates. The host packs it (zvg::layerMode). Every value that can animate is read from
// the record, so that a change of it never needs a new pipeline.
#define ZV_BLEND(m) ((m) & 15)
#define ZV_TILE(m) (((m) >> 4) & 1)

// The host's zvg::GpuLayer, byte for byte. blend and tile are read from the mode word instead.
typedef struct {
    zv_i64 ux; zv_i64 uy; zv_i64 u0;
    zv_i64 vx; zv_i64 vy; zv_i64 v0;
    float opacity; float protectShadows; float protectHighlights; float softness;
    float saturation; float tintAmount; float tintR; float tintG; float tintB;
    float toneMul; float toneAdd; float conMul; float conAdd;
    int w; int h; int blend; int tile; int useLut;
    float lut[256];
} ZvLayer;

ZV_FN float zv_c01(float x) { return fmin(fmax(x, 0.0f), 1.0f); }

ZV_FN float zv_luma(float r, float g, float b) { return (0.2126f * r + 0.7152f * g) + 0.0722f * b; }

ZV_FN float zv_edge(float e0, float e1, float x)
{
    if (e1 <= e0) return x >= e1 ? 1.0f : 0.0f;
    float t = zv_c01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Both bands are computed, and each kept or dropped by the layer's values rather than by a branch,
// as the pixel's result is in zv_layer.
ZV_FN float zv_mask(float luma, float shadows, float highlights, float softness)
{
    float l = zv_c01(luma);
    float k = 0.5f * zv_c01(softness);
    float s = zv_edge(shadows - k, shadows, l);
    float u = 1.0f - highlights;
    float h = 1.0f - zv_edge(u, u + k, l);
    float m = shadows > 0.0f ? s : 1.0f;
    return highlights > 0.0f ? m * h : m;
}

ZV_FN float zv_blend(int mode, float a, float b)
{
    float x = zv_c01(a);
    switch (mode) {
    case 0: return b;
    case 1: return a * b;
    case 2: return (a + b) - a * b;
    case 3: return x <= 0.5f ? 2.0f * x * b : 1.0f - 2.0f * (1.0f - x) * (1.0f - b);
    case 4: {
        if (b <= 0.5f) return x - (1.0f - 2.0f * b) * x * (1.0f - x);
        float d = x <= 0.25f ? ((16.0f * x - 12.0f) * x + 4.0f) * x : sqrt(x);
        return x + (2.0f * b - 1.0f) * (d - x);
    }
    case 5: return b <= 0.5f ? 2.0f * x * b : 1.0f - 2.0f * (1.0f - x) * (1.0f - b);
    case 6: return a + b;
    case 7: return fmax(a - b, 0.0f);
    case 8: return fabs(a - b);
    case 9: return fmin(a, b);
    case 10: return fmax(a, b);
    case 11:
        if (x <= 0.0f) return 0.0f;
        if (b >= 1.0f) return 1.0f;
        return fmin(1.0f, x / (1.0f - b));
    case 12:
        if (x >= 1.0f) return 1.0f;
        if (b <= 0.0f) return 0.0f;
        return 1.0f - fmin(1.0f, (1.0f - x) / b);
    default: return a;
    }
}

// The table only when gamma is not 1 (zvg::toGpu sets useLut), otherwise the two clamped lines.
ZV_FN float zv_tone(ZV_DEVICE ZvLayer* L, uint code)
{
    if (L->useLut) return L->lut[code];
    return zv_c01(zv_c01((float)code * L->toneMul + L->toneAdd) * L->conMul + L->conAdd);
}

ZV_FN float zv_tap(ZV_SHARED float* tone, uint p00, uint p10, uint p01, uint p11, uint shift,
                   float ax, float ay)
{
    float a = tone[(p00 >> shift) & 0xFFu];
    float b = tone[(p10 >> shift) & 0xFFu];
    float d = tone[(p01 >> shift) & 0xFFu];
    float e = tone[(p11 >> shift) & 0xFFu];
    float top = a + (b - a) * ax;
    float bottom = d + (e - d) * ax;
    return top + (bottom - top) * ay;
}

// 2^32 / n rounded down, for zv_wrap; 0 for an empty side, which nothing reads.
ZV_FN zv_i64 zv_inverse(int n) { return n > 0 ? ((zv_i64)1 << 32) / n : 0; }

// ((i % n) + n) % n without a division: integer division has no vector form on CPUs and is slow
// on GPUs. With inv = zv_inverse(n) the quotient is off by at most one either way.
ZV_FN int zv_wrap(int i, int n, zv_i64 inv, int tile)
{
    if (tile) {
        const int q = (int)(((zv_i64)i * inv) >> 32);
        const int m = (int)((zv_i64)i - (zv_i64)q * n);
        return m < 0 ? m + n : (m >= n ? m - n : m);
    }
    return i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
}

// zv_wrap(i + 1, ...) given w = zv_wrap(i, ...), without a second quotient.
ZV_FN int zv_wrapNext(int i, int w, int n, int tile)
{
    if (tile) return w + 1 == n ? 0 : w + 1;
    return zv_wrap(i + 1, n, 0, 0);
}

// mode is a constant of the pipeline, so each layer stack compiles without the blend switch.
// inv: zv_inverse of the texture's width and height.
ZV_FN void zv_layer(ZV_DEVICE ZvLayer* L, int mode, ZV_DEVICE uint* t, ZV_SHARED float* tone,
                    ZV_SHARED zv_i64* inv, ZV_SHARED float* tint, int px, int py, float l0,
                    ZV_LOCAL float* r, ZV_LOCAL float* g, ZV_LOCAL float* b)
{
    const int tile = ZV_TILE(mode);
    const zv_i64 one = (zv_i64)1 << 32;
    zv_i64 hx = 2 * (zv_i64)px + 1;
    zv_i64 hy = 2 * (zv_i64)py + 1;
    zv_i64 u = L->ux * hx + L->uy * hy + L->u0;
    zv_i64 v = L->vx * hx + L->vy * hy + L->v0;
    const int outside = !tile && (u < 0 || v < 0 || u >= (zv_i64)L->w * one || v >= (zv_i64)L->h * one);
    float weight = L->opacity * zv_mask(l0, L->protectShadows, L->protectHighlights, L->softness);
    // Computed either way and then kept or dropped, with no branch: a vectorising compiler
    // keeps pixels in lanes. The clamped texel reads of a pixel outside stay in the texture.
    const int skip = outside || weight <= 0.0f;

    zv_i64 fu = u - (one >> 1);
    zv_i64 fv = v - (one >> 1);
    int ix = (int)(fu >> 32);
    int iy = (int)(fv >> 32);
    float ax = (float)(uint)(fu & 0xFFFFFFFF) * 2.3283064365386963e-10f;
    float ay = (float)(uint)(fv & 0xFFFFFFFF) * 2.3283064365386963e-10f;

    int x0 = zv_wrap(ix, L->w, inv[0], tile);
    int x1 = zv_wrapNext(ix, x0, L->w, tile);
    int r0 = zv_wrap(iy, L->h, inv[1], tile);
    int r1 = zv_wrapNext(iy, r0, L->h, tile);
    uint p00 = t[r0 * L->w + x0];
    uint p10 = t[r0 * L->w + x1];
    uint p01 = t[r1 * L->w + x0];
    uint p11 = t[r1 * L->w + x1];

    float cr = zv_tap(tone, p00, p10, p01, p11, 0u, ax, ay);
    float cg = zv_tap(tone, p00, p10, p01, p11, 8u, ax, ay);
    float cb = zv_tap(tone, p00, p10, p01, p11, 16u, ax, ay);

    // Saturation when it is not 1: computed either way, kept or dropped.
    const int saturate = L->saturation != 1.0f;
    float ls = zv_luma(cr, cg, cb);
    cr = saturate ? zv_c01(ls + (cr - ls) * L->saturation) : cr;
    cg = saturate ? zv_c01(ls + (cg - ls) * L->saturation) : cg;
    cb = saturate ? zv_c01(ls + (cb - ls) * L->saturation) : cb;
    // Tint: amount and colour, all 0 when it is off (see the kernel body).
    float lt = zv_luma(cr, cg, cb);
    cr = cr + (lt * tint[1] - cr) * tint[0];
    cg = cg + (lt * tint[2] - cg) * tint[0];
    cb = cb + (lt * tint[3] - cb) * tint[0];

    const float nr = *r + (zv_blend(ZV_BLEND(mode), *r, cr) - *r) * weight;
    const float ng = *g + (zv_blend(ZV_BLEND(mode), *g, cg) - *g) * weight;
    const float nb = *b + (zv_blend(ZV_BLEND(mode), *b, cb) - *b) * weight;
    *r = skip ? *r : nr;
    *g = skip ? *g : ng;
    *b = skip ? *b : nb;
}
)CL";

// Follows the head, which defines gx, gy, lid and lsize, binds src, dst, L, g and t0 to t7, and
// declares the group's tones, inverses and tints.
const char* const kKernelBody = R"CL(
    // Each layer's 256 tone values once per group instead of twelve times per pixel, the
    // inverses of its sides and its tint: every thread fills a share, so the bounds check waits
    // until all have passed the barrier.
    const int n = ZV_COUNT;
    for (int k = lid; k < n; k += lsize) {
        inverses[2 * k] = zv_inverse(L[k].w);
        inverses[2 * k + 1] = zv_inverse(L[k].h);
        // The tint: the layer's amount and colour when the amount is above 0, else all 0, which
        // adds exactly 0 to each channel (a channel there is never -0, and NaN only when all three
        // are). Chosen here once: the same choice made per pixel keeps PoCL from vectorising the
        // pixel loop.
        const int tinted = L[k].tintAmount > 0.0f;
        tints[4 * k] = tinted ? L[k].tintAmount : 0.0f;
        tints[4 * k + 1] = tinted ? L[k].tintR : 0.0f;
        tints[4 * k + 2] = tinted ? L[k].tintG : 0.0f;
        tints[4 * k + 3] = tinted ? L[k].tintB : 0.0f;
    }
    for (int k = 0; k < n; ++k)
        for (int c = lid; c < 256; c += lsize) tones[k * 256 + c] = zv_tone(&L[k], (uint)c);
    ZV_BARRIER;

    if (gy >= g[1]) return;
    // ZV_SPAN pixels of a row per thread (1 on a GPU): a loop the compiler can vectorise.
    const int x0 = gx * ZV_SPAN;
    const int end = min(ZV_SPAN, g[0] - x0);
    for (int j = 0; j < end; ++j) {
        const int x = x0 + j;
        const int px = g[2] + x;
        const int py = g[3] + gy;
        const int si = (g[4] + gy * g[5] + x) * 4;
        const int di = (g[6] + gy * g[7] + x) * 4;

        float red = src[si];
        float green = src[si + 1];
        float blue = src[si + 2];
        const float l0 = zv_luma(red, green, blue);
        if (n > 0) zv_layer(&L[0], ZV_MODE0, t0, tones, inverses, tints, px, py, l0, &red, &green, &blue);
        if (n > 1) zv_layer(&L[1], ZV_MODE1, t1, tones + 256, inverses + 2, tints + 4, px, py, l0, &red, &green, &blue);
        if (n > 2) zv_layer(&L[2], ZV_MODE2, t2, tones + 512, inverses + 4, tints + 8, px, py, l0, &red, &green, &blue);
        if (n > 3) zv_layer(&L[3], ZV_MODE3, t3, tones + 768, inverses + 6, tints + 12, px, py, l0, &red, &green, &blue);
        if (n > 4) zv_layer(&L[4], ZV_MODE4, t4, tones + 1024, inverses + 8, tints + 16, px, py, l0, &red, &green, &blue);
        if (n > 5) zv_layer(&L[5], ZV_MODE5, t5, tones + 1280, inverses + 10, tints + 20, px, py, l0, &red, &green, &blue);
        if (n > 6) zv_layer(&L[6], ZV_MODE6, t6, tones + 1536, inverses + 12, tints + 24, px, py, l0, &red, &green, &blue);
        if (n > 7) zv_layer(&L[7], ZV_MODE7, t7, tones + 1792, inverses + 14, tints + 28, px, py, l0, &red, &green, &blue);

        dst[di] = red;
        dst[di + 1] = green;
        dst[di + 2] = blue;
        dst[di + 3] = src[si + 3];
    }
}
)CL";

// The order matters: the preamble's macros and zv_i64 come first, and the record then defines
// ZvLayer and the zv_ helpers that the head's parameters and the body use. The head leaves the
// kernel open for the body. The text still lacks ZV_SPAN, ZV_COUNT and ZV_MODE0 to ZV_MODE7, which
// specialisedSource prepends for each pipeline key; renderMetal builds this string once and reuses
// it.
std::string kernelSource() {
    // Wrapping the first piece in std::string makes each + append text, since adding two const
    // char* pointers would not compile.
    return std::string(kKernelPreamble) + kKernelRecord + kKernelHead + kKernelBody;
}

}  // namespace zvg
