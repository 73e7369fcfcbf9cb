#include "zvg/render_metal.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "zvg/gpu_layer.h"
#include "zvg/kernel_source.h"
#include "zvg/metal_state.h"

namespace zvg {

namespace {

std::list<MetalPipeline>::iterator findPipeline(MetalState& s, const PipelineKey& key) {
    return std::find_if(s.pipelines.begin(), s.pipelines.end(), [&](const MetalPipeline& e) { return e.key == key; });
}

// Drops the least recently used pipelines past the bound, never one being built or the first.
void trimPipelines(MetalState& s) {
    auto it = s.pipelines.end();
    while (s.pipelines.size() > kMaxGpuPipelines && std::prev(it) != s.pipelines.begin()) {
        --it;
        if (it->building) continue;
        // Work already enqueued keeps a released pipeline until it has run.
        releasePipeline(it->pipeline);
        it = s.pipelines.erase(it);
    }
}

// The key's pipeline, built on first use with the lock released; null when its build failed, now
// or before. A render that needs a pipeline another is building waits for that build alone.
const MetalPipeline* pipelineFor(MetalState& s, std::unique_lock<std::mutex>& lock, const PipelineKey& key,
                                 const std::string& source, std::string& err) {
    for (;;) {
        if (s.failedBuilds.count(key) > 0) return nullptr;
        const auto hit = findPipeline(s, key);
        if (hit == s.pipelines.end()) break;
        if (!hit->building) {
            s.pipelines.splice(s.pipelines.begin(), s.pipelines, hit);
            return &*hit;
        }
        s.built.wait(lock);
    }
    // Nothing erases an entry while it is building, so the iterator outlives the unlocked build.
    s.pipelines.push_front({key, {}, true});
    const auto entry = s.pipelines.begin();
    lock.unlock();
    ComputePipeline pipeline;
    std::string reason;
    const bool ok = newPipeline(key.device, specialisedSource(source, key), "zorvel", pipeline, reason);
    lock.lock();
    s.built.notify_all();
    if (!ok) {
        s.pipelines.erase(entry);
        s.failedBuilds.insert(key);
        err = "Metal build " + (reason.empty() ? std::string("?") : reason);
        return nullptr;
    }
    entry->pipeline = pipeline;
    entry->building = false;
    s.pipelines.splice(s.pipelines.begin(), s.pipelines, entry);
    trimPipelines(s);
    return &*entry;
}

// The texture's buffer on the device, uploaded on a miss; null when it cannot be made.
void* textureBuffer(MetalState& s, const ComputeDevice& device, const zve::Texture& t) {
    auto hit = std::find_if(s.textures.begin(), s.textures.end(),
                            [&](const MetalTex& e) { return e.device == device && e.uid == t.uid; });
    if (hit != s.textures.end()) {
        s.textures.splice(s.textures.begin(), s.textures, hit);
        return hit->buffer;
    }
    const std::vector<uint32_t> words = toRgba8(t);
    void* buffer = newBuffer(device, words.data(), words.size() * sizeof(uint32_t));
    if (!buffer) return nullptr;
    s.textures.push_front({device, t.uid, buffer});
    return buffer;
}

void trimTextures(MetalState& s) {
    while (s.textures.size() > kMaxGpuTextures) {
        releaseBuffer(s.textures.back().buffer);
        s.textures.pop_back();
    }
}

// Whether every pixel the window reads or writes lies inside the host's buffer. On a CPU
// device an index past the end would touch the host's own memory.
bool spanFits(void* buffer, int32_t start, int32_t pitch, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return true;
    const int64_t last = int64_t{start} + int64_t{height - 1} * pitch;
    const int64_t lo = std::min<int64_t>(start, last);
    const int64_t hi = std::max<int64_t>(start, last) + width;
    return lo >= 0 && hi * 16 <= static_cast<int64_t>(bufferLength(buffer));
}

size_t groupsFor(int32_t n, size_t per) {
    return n <= 0 ? 0 : (static_cast<size_t>(n) + per - 1) / per;
}

bool encode(void* queue, const ComputeDevice& device, const MetalPipeline& pipeline, const Frame& frame,
            const std::vector<GpuLayer>& records, int32_t count,
            const std::array<void*, kMaxGpuLayers>& slots) {
    void* recordBuffer = newBuffer(device, records.data(), records.size() * sizeof(GpuLayer));
    ComputeEncoder enc;
    if (!recordBuffer || !beginEncoding(queue, device, enc)) {
        releaseBuffer(recordBuffer);
        return false;
    }
    setPipeline(enc, pipeline.pipeline);
    setBuffer(enc, frame.src, 0);
    setBuffer(enc, frame.dst, 1);
    setBuffer(enc, recordBuffer, 2);
    const int32_t grid[9] = {frame.width,    frame.height,   frame.offsetX,  frame.offsetY, frame.srcStart,
                             frame.srcPitch, frame.dstStart, frame.dstPitch, count};
    setBytes(enc, grid, sizeof grid, 3);
    // Every declared buffer must be bound, used or not.
    for (uint32_t i = 0; i < kMaxGpuLayers; ++i) setBuffer(enc, slots[i] ? slots[i] : recordBuffer, 4 + i);

    const size_t tw = pipeline.pipeline.executionWidth;
    const size_t th = std::max<size_t>(1, pipeline.pipeline.maxThreadsPerGroup / tw);
    const int32_t columns = static_cast<int32_t>(groupsFor(frame.width, pipeline.key.span));
    dispatchThreadgroups(enc, {groupsFor(columns, tw), groupsFor(frame.height, th), 1}, {tw, th, 1});
    const bool ok = commit(enc);
    releaseBuffer(recordBuffer);
    return ok;
}

}  // namespace

MetalState::~MetalState() {
    for (MetalTex& t : textures) releaseBuffer(t.buffer);
    for (MetalPipeline& p : pipelines) releasePipeline(p.pipeline);
}

bool renderMetalWith(MetalState& s, const std::string& kernelSource, void* queue,
                     const std::vector<zve::PreparedLayer>& layers, const Frame& frame, std::string& err) {
    std::unique_lock lock(s.m);
    ComputeDevice device;
    if (!queueDevice(queue, device)) {
        err = "Metal encoder";
        return false;
    }
    if (layers.size() > kMaxGpuLayers) {
        err = "too many layers";
        return false;
    }
    std::vector<GpuLayer> records;
    records.reserve(std::max<size_t>(1, layers.size()));
    PipelineKey key{device, s.span > 0 ? s.span : pixelsPerThread(device), {}};
    for (const zve::PreparedLayer& layer : layers) {
        records.push_back(toGpu(layer));
        key.modes.push_back(layerMode(records.back()));
    }
    const MetalPipeline* pipeline = pipelineFor(s, lock, key, kernelSource, err);
    if (!pipeline) {
        if (err.empty()) err = "Metal kernel unavailable";
        return false;
    }

    std::array<void*, kMaxGpuLayers> slots{};
    for (size_t i = 0; i < layers.size(); ++i) {
        slots[i] = textureBuffer(s, device, *layers[i].texture);
        if (!slots[i]) {
            err = "Metal out of memory";
            return false;
        }
    }
    trimTextures(s);
    // The record buffer is never empty, even with nothing to apply.
    if (records.empty()) records.push_back(GpuLayer{});

    if (!spanFits(frame.src, frame.srcStart, frame.srcPitch, frame.width, frame.height) ||
        !spanFits(frame.dst, frame.dstStart, frame.dstPitch, frame.width, frame.height)) {
        err = "Metal frame outside its buffers";
        return false;
    }
    if (!encode(queue, device, *pipeline, frame, records, static_cast<int32_t>(layers.size()), slots)) {
        err = "Metal encoder";
        return false;
    }
    return true;
}

bool renderMetal(void* queue, const std::vector<zve::PreparedLayer>& layers, const Frame& frame,
                 std::string& err) {
    // Never destroyed: at process exit the OpenCL runtime may already be gone.
    static MetalState& state = *new MetalState;
    static const std::string source = kernelSource();
    return renderMetalWith(state, source, queue, layers, frame, err);
}

}  // namespace zvg
