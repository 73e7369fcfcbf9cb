#pragma once
// Compositing a whole render window in one compute dispatch on the host's GPU queue.

#include <cstdint>
#include <string>
#include <vector>

#include "zve/layer.h"

namespace zvg {

// A render window and the host's image buffers; positions in pixels, frame x and y as the
// CPU path counts them (rows upward from the frame's bottom row).
struct Frame {
    void* src = nullptr;  // float RGBA buffer of the source image
    void* dst = nullptr;  // float RGBA buffer of the destination image
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;   // frame x of the window's first column
    int32_t offsetY = 0;   // frame y of the window's first row
    int32_t srcStart = 0;  // pixel index of the window's first pixel in src
    int32_t srcPitch = 0;  // pixels per src row
    int32_t dstStart = 0;
    int32_t dstPitch = 0;
};

// queue: the host's command queue. Encodes and commits without waiting for the GPU.
// On failure returns false with the reason in err.
bool renderMetal(void* queue, const std::vector<zve::PreparedLayer>& layers, const Frame& frame,
                 std::string& err);

}  // namespace zvg
