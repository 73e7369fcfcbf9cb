/*
 * Builds the inputs and checks of the GPU render tests from a Scene: a seeded random source frame,
 * the Frame a host would pass, the destination's size, and two reads of a destination buffer.
 * These reads are the window alone and a count of stray writes around it.
 */
#include "gpu_scene.h"

#include <random>

namespace zvtest {

std::vector<float> sourceFrame(const Scene& s, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-0.25f, 1.35f);
    std::vector<float> src(static_cast<size_t>(s.srcPitch) * s.frameH * 4);
    for (float& v : src) v = value(rng);
    return src;
}

zvg::Frame frameOf(const Scene& s, void* src, void* dst) {
    zvg::Frame f;
    f.src = src;
    f.dst = dst;
    f.width = s.w;
    f.height = s.h;
    f.offsetX = s.x;
    f.offsetY = s.y;
    f.srcPitch = s.srcPitch;
    // Starts count pixels, not floats: for kOffsetScene the source starts at 5 + 3 × 75 = 230 and
    // the destination at 2 + 1 × 45 = 47.
    f.srcStart = s.x + s.y * s.srcPitch;
    f.dstPitch = s.dstPitch;
    f.dstStart = s.dstX + s.dstY * s.dstPitch;
    return f;
}

size_t dstFloats(const Scene& s) {
    // One row more than the window reaches, so writes just past its last row land in the buffer
    // and are counted: for kOffsetScene 45 × (1 + 29 + 1) × 4 = 5580 floats.
    return static_cast<size_t>(s.dstPitch) * (s.dstY + s.h + 1) * 4;
}

std::vector<float> windowOf(const Scene& s, const std::vector<float>& dst) {
    std::vector<float> out;
    out.reserve(static_cast<size_t>(s.w) * s.h * 4);
    for (int32_t r = 0; r < s.h; ++r) {
        const size_t first = (static_cast<size_t>(s.dstY + r) * s.dstPitch + s.dstX) * 4;
        out.insert(out.end(), dst.begin() + first, dst.begin() + first + static_cast<size_t>(s.w) * 4);
    }
    return out;
}

size_t writesOutsideWindow(const Scene& s, const std::vector<float>& dst) {
    size_t count = 0;
    for (size_t i = 0; i < dst.size(); ++i) {
        const auto pixel = static_cast<int32_t>(i / 4);
        // Float index to pixel, then to row and column relative to the window; padding columns and
        // rows before dstY come out negative or past w and h.
        const int32_t row = pixel / s.dstPitch - s.dstY, col = pixel % s.dstPitch - s.dstX;
        const bool inside = row >= 0 && row < s.h && col >= 0 && col < s.w;
        // Exact comparison with the sentinel, so a NaN or any altered bit counts as a stray write.
        if (!inside && dst[i] != kSentinel) ++count;
    }
    return count;
}

}  // namespace zvtest
