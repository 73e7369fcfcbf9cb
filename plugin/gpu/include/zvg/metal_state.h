#pragma once
// The caches behind renderMetal, and the render over a given cache and kernel source, which
// renderMetal calls with the process-wide cache and the built-in kernel.

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "zve/layer.h"
#include "zvg/compute.h"
#include "zvg/pipeline_key.h"
#include "zvg/render_metal.h"

namespace zvg {

constexpr size_t kMaxGpuLayers = 8;
constexpr size_t kMaxGpuTextures = 12;
// Each distinct stack of layer settings compiles a pipeline of its own; these are enough for the
// stacks a session goes back and forth between.
constexpr size_t kMaxGpuPipelines = 16;

// One compiled pipeline; owns it.
struct MetalPipeline {
    PipelineKey key;
    ComputePipeline pipeline;
};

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
    std::list<MetalPipeline> pipelines;  // most recently used first
    std::set<ComputeDevice> failedBuilds;  // a build failed there: the device is not tried again
    std::list<MetalTex> textures;  // most recently used first
};

bool renderMetalWith(MetalState& state, const std::string& kernelSource, void* queue,
                     const std::vector<zve::PreparedLayer>& layers, const Frame& frame, std::string& err);

}  // namespace zvg
