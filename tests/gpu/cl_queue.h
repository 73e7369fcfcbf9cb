#pragma once
// An OpenCL context and queue on the first device, standing in for the host's GPU queue,
// with float buffers to render from and into.

#include <CL/cl.h>

#include <cstddef>
#include <vector>

namespace zvtest {

struct ClQueue {
    ClQueue();
    ~ClQueue();
    ClQueue(const ClQueue&) = delete;
    ClQueue& operator=(const ClQueue&) = delete;

    cl_mem upload(const std::vector<float>& values) const;
    // Waits for the queue, then reads the whole buffer.
    std::vector<float> download(cl_mem buffer, size_t floats) const;

    cl_context context = nullptr;
    cl_device_id device = nullptr;
    cl_command_queue queue = nullptr;
};

// Owns one buffer.
struct ClBuffer {
    explicit ClBuffer(cl_mem m) : mem(m) {}
    ~ClBuffer() {
        if (mem) clReleaseMemObject(mem);
    }
    ClBuffer(const ClBuffer&) = delete;
    ClBuffer& operator=(const ClBuffer&) = delete;
    cl_mem mem;
};

}  // namespace zvtest
