#pragma once
// The caches behind renderMetal, and the render over a given cache and kernel source, which
// renderMetal calls with the process-wide cache and the built-in kernel.

#include <condition_variable>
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

constexpr size_t kMaxGpuTextures = 12;
// Each stack of blend modes and tiling compiles a pipeline of its own; these are enough for the
// stacks a session goes back and forth between.
constexpr size_t kMaxGpuPipelines = 16;

// One pipeline, from the start of its build; owns it.
struct MetalPipeline {
    PipelineKey key;
    ComputePipeline pipeline;
    bool building = false;  // renders that need it wait for MetalState::built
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

    // Held for every render except while it builds a pipeline: a build takes a compiler's time,
    // and renders of the stacks already built go on meanwhile.
    std::mutex m;
    std::condition_variable built;  // a build ended
    std::list<MetalPipeline> pipelines;  // most recently used first
    std::set<PipelineKey> failedBuilds;  // not tried again
    std::list<MetalTex> textures;  // most recently used first
    // Pixels per thread; 0 for the device's own (zvg::pixelsPerThread). 1 runs a CPU device in
    // the shape of a GPU.
    uint32_t span = 0;
};

bool renderMetalWith(MetalState& state, const std::string& kernelSource, void* queue,
                     const std::vector<zve::PreparedLayer>& layers, const Frame& frame, std::string& err);

}  // namespace zvg
