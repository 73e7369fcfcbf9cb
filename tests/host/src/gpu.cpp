#define CL_TARGET_OPENCL_VERSION 120
#include "gpu.h"

#include <CL/cl.h>

#include <mutex>

namespace zvhost::gpu {

namespace {

struct Device {
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;
};

Device& device() {
    static Device d;
    static std::once_flag once;
    std::call_once(once, [] {
        cl_platform_id platform = nullptr;
        cl_uint n = 0;
        if (clGetPlatformIDs(1, &platform, &n) != CL_SUCCESS || n == 0) return;
        cl_device_id id = nullptr;
        if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &id, &n) != CL_SUCCESS || n == 0) return;
        cl_int err = CL_SUCCESS;
        d.context = clCreateContext(nullptr, 1, &id, nullptr, nullptr, &err);
        if (err != CL_SUCCESS) return;
        d.queue = clCreateCommandQueue(d.context, id, 0, &err);
        if (err != CL_SUCCESS) d.queue = nullptr;
    });
    return d;
}

size_t byteSize(const HostImage& image) { return image.bytes.size(); }

}  // namespace

bool available() { return device().queue != nullptr; }

void* queue() { return device().queue; }

// The buffer wraps the image's own memory: a device that shares host memory, as a CPU device
// does, then renders in place instead of copying 133 MB frames in and out.
void* upload(HostImage& image) {
    Device& d = device();
    if (!d.queue || image.bytes.empty()) return nullptr;
    cl_int err = CL_SUCCESS;
    cl_mem mem = clCreateBuffer(d.context, CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, byteSize(image),
                                image.bytes.data(), &err);
    return err == CL_SUCCESS ? mem : nullptr;
}

// Mapping a buffer made over host memory brings the device's results into that memory.
bool download(void* buffer, HostImage& image) {
    Device& d = device();
    if (!d.queue) return false;
    auto mem = static_cast<cl_mem>(buffer);
    cl_int err = CL_SUCCESS;
    void* mapped = clEnqueueMapBuffer(d.queue, mem, CL_TRUE, CL_MAP_READ, 0, byteSize(image), 0, nullptr,
                                      nullptr, &err);
    if (err != CL_SUCCESS || mapped != image.bytes.data()) return false;
    return clEnqueueUnmapMemObject(d.queue, mem, mapped, 0, nullptr, nullptr) == CL_SUCCESS &&
           clFinish(d.queue) == CL_SUCCESS;
}

void release(void* buffer) {
    if (buffer) clReleaseMemObject(static_cast<cl_mem>(buffer));
}

bool finish() { return device().queue && clFinish(device().queue) == CL_SUCCESS; }

}  // namespace zvhost::gpu
