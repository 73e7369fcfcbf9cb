#pragma once
// The caches behind renderMetal, and the render over a given cache and kernel source, which
// renderMetal calls with the process-wide cache and the built-in kernel.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zve/layer.h"
#include "zvg/compute.h"
#include "zvg/render_metal.h"

namespace zvg {

constexpr size_t kMaxGpuLayers = 8;
constexpr size_t kMaxGpuTextures = 12;

// One uploaded texture; owns its buffer.
struct MetalTex {
    ComputeDevice device;
    uint64_t uid = 0;
    void* buffer = nullptr;
};

struct MetalState {
    MetalState() = default;
    MetalState(const MetalState&) = delete;
    MetalState& operator=(const MetalState&) = delete;
    ~MetalState();

    std::mutex m;  // held for the whole of every render
    // No pipeline: the build failed on that device and is not tried again.
    std::map<ComputeDevice, std::optional<ComputePipeline>> pipelines;
    std::list<MetalTex> textures;  // most recently used first
};

bool renderMetalWith(MetalState& state, const std::string& kernelSource, void* queue,
                     const std::vector<zve::PreparedLayer>& layers, const Frame& frame, std::string& err);

}  // namespace zvg
