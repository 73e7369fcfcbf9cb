#pragma once
// A small Metal-shaped compute layer: device from a queue, pipelines compiled from source,
// buffers made from bytes, and an encoder that binds by index, dispatches threadgroups and
// commits without waiting. compute_opencl.cpp implements it on OpenCL.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zvg {

// Resources belong to a context in OpenCL, so the pair is what a Metal device stands for.
struct ComputeDevice {
    const void* context = nullptr;
    const void* device = nullptr;
    auto operator<=>(const ComputeDevice&) const = default;
};

struct ComputePipeline {
    void* state = nullptr;
    uint32_t executionWidth = 1;
    uint32_t maxThreadsPerGroup = 1;
};

struct ComputeEncoder {
    void* queue = nullptr;
    void* context = nullptr;
    void* kernel = nullptr;
    std::vector<void*> scratch;  // buffers made for setBytes, released at commit
    bool failed = false;
};

struct GroupSize {
    size_t x = 1, y = 1, z = 1;
};

bool queueDevice(void* queue, ComputeDevice& device);

// Pixels each thread of the compositing kernel takes along its row: 1 on a GPU. A CPU device runs
// a group's threads one after another, and a run of pixels gives its compiler a loop to vectorise.
uint32_t pixelsPerThread(const ComputeDevice& device);

// Compiles with IEEE arithmetic (no fast or relaxed math). On failure err holds the
// compiler's message, or names the call that failed.
bool newPipeline(const ComputeDevice& device, const std::string& source, const char* function,
                 ComputePipeline& pipeline, std::string& err);
void releasePipeline(ComputePipeline& pipeline);

// A read-only buffer holding a copy of the bytes; null on failure or for 0 bytes.
void* newBuffer(const ComputeDevice& device, const void* bytes, size_t length);
void releaseBuffer(void* buffer);
// Size in bytes of a buffer the host handed in; 0 when it is not a buffer.
size_t bufferLength(void* buffer);

bool beginEncoding(void* queue, const ComputeDevice& device, ComputeEncoder& encoder);
void setPipeline(ComputeEncoder& encoder, const ComputePipeline& pipeline);
void setBuffer(ComputeEncoder& encoder, void* buffer, uint32_t index);
void setBytes(ComputeEncoder& encoder, const void* bytes, size_t length, uint32_t index);
void dispatchThreadgroups(ComputeEncoder& encoder, GroupSize groups, GroupSize threads);
// Submits the encoded work without waiting; false when any step of the encoding failed.
bool commit(ComputeEncoder& encoder);

}  // namespace zvg
