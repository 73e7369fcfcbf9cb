#pragma once
// The bilinear taps for the AVX-512 build: the texel bytes of each tap are fetched into words,
// then the tone values and weights of sixteen pixels are formed at once. Each pixel's arithmetic
// is the plain formula's, operation for operation, so the bits match the one-pixel sampler.

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "chunk_scratch.h"
#include "zve/layer.h"

// The AVX-512 build's instruction set; what it inlines must name the same one. Clang takes no
// vector-width preference in the attribute; its vectoriser already uses 512 bits when the target has them.
#if defined(__clang__)
#define ZVE_AVX512 "avx512f,avx512vl,avx512bw,avx512dq"
#else
#define ZVE_AVX512 "avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=512"
#endif

namespace zve::detail {

// Lane arithmetic in plain operators: GCC 12's shift and min intrinsics warn about their own
// undefined pass-through operand.
using Lanes = int32_t __attribute__((vector_size(64)));
using ULanes = uint32_t __attribute__((vector_size(64)));

[[gnu::target(ZVE_AVX512), gnu::always_inline]] inline __mmask16 liveLanes(const LayerScratch& s, int32_t i,
                                                                           int32_t n) {
    const __mmask16 inRange = n - i >= 16 ? __mmask16(0xffff) : __mmask16((1u << (n - i)) - 1);
    const __m512i flags = _mm512_maskz_loadu_epi32(inRange, s.live + i);
    return _mm512_test_epi32_mask(flags, flags);
}

[[gnu::target(ZVE_AVX512), gnu::always_inline]] inline Lanes loadLanes(const int32_t* p, __mmask16 live) {
    return reinterpret_cast<Lanes>(_mm512_maskz_loadu_epi32(live, p));
}

// The pixels the layer draws on, listed sixteen at a time; returns how many.
// A call of its own: the row loop it serves is not compiled for AVX-512 until inlined.
[[gnu::target(ZVE_AVX512)]] inline int32_t listLiveAvx512(int32_t n, LayerScratch& s) {
    const Lanes lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    int32_t count = 0;
    for (int32_t i = 0; i < n; i += 16) {
        const __mmask16 live = liveLanes(s, i, n);
        _mm512_mask_compressstoreu_epi32(s.list + count, live, reinterpret_cast<__m512i>(lane + i));
        count += __builtin_popcount(live);
    }
    return count;
}

// Gathers address the texture with 32-bit byte offsets and read four bytes a texel.
inline bool gatherable(const Texture& t) {
    return t.pixels.size() >= 4 && t.pixels.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max());
}

// Sixteen texels a gather. The four bytes read end inside the texture: the last texel is read
// from one byte earlier and shifted down.
[[gnu::target(ZVE_AVX512), gnu::always_inline]] inline void gatherTexels(const Texture& t, int32_t n,
                                                                         LayerScratch& s) {
    const int32_t lastWord = static_cast<int32_t>(t.pixels.size()) - 4;
    const int32_t rowBytes = t.width * 3;
    for (int32_t i = 0; i < n; i += 16) {
        const __mmask16 live = liveLanes(s, i, n);
        if (live == 0) continue;
        const Lanes top = loadLanes(s.row0 + i, live) * rowBytes;
        const Lanes bottom = loadLanes(s.row1 + i, live) * rowBytes;
        const Lanes col0 = loadLanes(s.col0 + i, live), col1 = loadLanes(s.col1 + i, live);
        const Lanes taps[4] = {top + col0, top + col1, bottom + col0, bottom + col1};
        for (int tap = 0; tap < 4; ++tap) {
            const Lanes at = taps[tap] < lastWord ? taps[tap] : lastWord;
            const auto shift = reinterpret_cast<ULanes>((taps[tap] - at) * 8);
            const __m512i word =
                _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), live, reinterpret_cast<__m512i>(at), t.pixels.data(), 1);
            _mm512_storeu_si512(s.texel[tap] + i, reinterpret_cast<__m512i>(reinterpret_cast<ULanes>(word) >> shift));
        }
    }
}

// A texel's three bytes in the low bits of a word; four are read where the texture goes on.
[[gnu::always_inline]] inline uint32_t texelWord(const uint8_t* p, const uint8_t* end) {
    if (end - p >= 4) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    }
    return p[0] | p[1] << 8 | p[2] << 16;
}

[[gnu::always_inline]] inline void readTexels(const Texture& t, int32_t count, LayerScratch& s) {
    const uint8_t* base = t.pixels.data();
    const uint8_t* end = base + t.pixels.size();
    const size_t rowBytes = static_cast<size_t>(t.width) * 3;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = s.list[k];
        const uint8_t* top = base + static_cast<size_t>(s.row0[i]) * rowBytes;
        const uint8_t* bottom = base + static_cast<size_t>(s.row1[i]) * rowBytes;
        s.texel[0][i] = texelWord(top + s.col0[i], end);
        s.texel[1][i] = texelWord(top + s.col1[i], end);
        s.texel[2][i] = texelWord(bottom + s.col0[i], end);
        s.texel[3][i] = texelWord(bottom + s.col1[i], end);
    }
}

struct TapValues {
    __m512 c[3];
};

[[gnu::target(ZVE_AVX512), gnu::always_inline]] inline TapValues toneTap(const float* lut, const uint32_t* words,
                                                                         __mmask16 live) {
    const auto texel = reinterpret_cast<ULanes>(_mm512_maskz_loadu_epi32(live, words));
    TapValues v;
    for (int ch = 0; ch < 3; ++ch) {
        const auto index = reinterpret_cast<__m512i>((texel >> (8 * ch)) & 0xffu);
        v.c[ch] = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), live, index, lut, 4);
    }
    return v;
}

[[gnu::target(ZVE_AVX512), gnu::always_inline]] inline __m512 lerp(__m512 a, __m512 b, __m512 f) {
    return _mm512_add_ps(a, _mm512_mul_ps(_mm512_sub_ps(b, a), f));
}

// Only pixels the layer draws on are read and written. An upright layer reads along texture
// rows that are cached, where a gather fetches sixteen texels fastest; a turned layer's reads
// miss often, and read one at a time a miss holds up only its own pixel.
// A call of its own: the row loop it serves is not compiled for AVX-512 until inlined.
[[gnu::target(ZVE_AVX512)]] inline void sampleChunkAvx512(const PreparedLayer& l, int32_t n, int32_t count,
                                                          LayerScratch& s) {
    const bool upright = l.uy == 0.0 && l.vx == 0.0;
    if (upright && gatherable(*l.texture)) gatherTexels(*l.texture, n, s);
    else readTexels(*l.texture, count, s);
    for (int32_t i = 0; i < n; i += 16) {
        const __mmask16 live = liveLanes(s, i, n);
        if (live == 0) continue;
        const __m512 fu = _mm512_maskz_loadu_ps(live, s.fu + i);
        const __m512 fv = _mm512_maskz_loadu_ps(live, s.fv + i);
        const TapValues a = toneTap(l.lut, s.texel[0] + i, live);
        const TapValues b = toneTap(l.lut, s.texel[1] + i, live);
        const TapValues c = toneTap(l.lut, s.texel[2] + i, live);
        const TapValues d = toneTap(l.lut, s.texel[3] + i, live);
        for (int ch = 0; ch < 3; ++ch) {
            const __m512 t = lerp(a.c[ch], b.c[ch], fu);
            const __m512 btm = lerp(c.c[ch], d.c[ch], fu);
            _mm512_mask_storeu_ps(s.s[ch] + i, live, lerp(t, btm, fv));
        }
    }
}

}  // namespace zve::detail
