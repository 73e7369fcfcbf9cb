#pragma once
// What a compute pipeline is specialised for: the device, the pixels per thread and each layer's
// mode word, which the kernel source receives as constants (ZV_SPAN, ZV_COUNT, ZV_MODE0 to
// ZV_MODE7), the way Metal function constants specialise a function. The compiler then drops the
// blend switch and the texel wrap a layer does not use. Only settings no user animates go into the
// key: a value that changes from frame to frame would build a pipeline in the middle of playback.

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "zvg/compute.h"
#include "zvg/gpu_layer.h"

namespace zvg {

struct PipelineKey {
    ComputeDevice device;
    uint32_t span = 1;            // pixels per thread, pixelsPerThread of the device
    std::vector<uint32_t> modes;  // one per layer, in compositing order
    auto operator<=>(const PipelineKey&) const = default;
};

// Bits 0 to 3 the blend mode (15 for one out of range), bit 4 set when the layer tiles. The
// kernel's ZV_BLEND and ZV_TILE read them back.
uint32_t layerMode(const GpuLayer& layer);

// The kernel source with the key's constants defined in front of it.
std::string specialisedSource(const std::string& source, const PipelineKey& key);

}  // namespace zvg
