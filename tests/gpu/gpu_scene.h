#pragma once
// A render window over a frame as a host hands it to the GPU path: the source frame in a
// buffer with padded rows, the destination window at an offset in a larger padded buffer
// filled with a sentinel.

#include <cstdint>
#include <string>
#include <vector>

#include "cl_queue.h"
#include "noise_texture.h"
#include "zve/texture.h"
#include "zvg/render_metal.h"

namespace zvtest {

constexpr float kSentinel = -1234.5f;

struct Scene {
    int32_t frameW = 64, frameH = 48;
    int32_t x = 0, y = 0, w = 64, h = 48;  // the window, in frame pixels
    int32_t srcPitch = 64;                 // at least frameW
    int32_t dstX = 0, dstY = 0;            // the window's first pixel in the destination
    int32_t dstPitch = 64;                 // at least dstX + w
};

// A frame whose window sits at an offset, rows padded on both sides, and a width that is not
// a multiple of any group width.
inline const Scene kOffsetScene{70, 50, 5, 3, 37, 29, 75, 2, 1, 45};


// Random RGBA in -0.25 to 1.35 (source pictures may lie outside 0 to 1), rows padded to the pitch.
std::vector<float> sourceFrame(const Scene& s, uint32_t seed);

struct GpuRun {
    bool ok = false;
    std::string err;
    std::vector<float> dst;  // the whole destination buffer
};

// Renders the scene through render (renderMetal or a variant) on the queue.
template <class Render>
GpuRun runGpu(const ClQueue& cl, const Scene& s, const std::vector<float>& src, Render render);

// The frame description a host would give for the scene.
zvg::Frame frameOf(const Scene& s, void* src, void* dst);
size_t dstFloats(const Scene& s);

// The window cut out of a destination buffer, w × h pixels, tightly packed.
std::vector<float> windowOf(const Scene& s, const std::vector<float>& dst);
// How many floats outside the window differ from the sentinel.
size_t writesOutsideWindow(const Scene& s, const std::vector<float>& dst);

template <class Render>
GpuRun runGpu(const ClQueue& cl, const Scene& s, const std::vector<float>& src, Render render) {
    ClBuffer srcBuf(cl.upload(src));
    ClBuffer dstBuf(cl.upload(std::vector<float>(dstFloats(s), kSentinel)));
    GpuRun run;
    run.ok = render(cl.queue, frameOf(s, srcBuf.mem, dstBuf.mem), run.err);
    run.dst = cl.download(dstBuf.mem, dstFloats(s));
    return run;
}

}  // namespace zvtest
