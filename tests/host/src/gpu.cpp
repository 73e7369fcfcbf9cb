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

void* upload(const HostImage& image) {
    Device& d = device();
    if (!d.queue || image.bytes.empty()) return nullptr;
    cl_int err = CL_SUCCESS;
    cl_mem mem = clCreateBuffer(d.context, CL_MEM_READ_WRITE, byteSize(image), nullptr, &err);
    if (err != CL_SUCCESS) return nullptr;
    if (clEnqueueWriteBuffer(d.queue, mem, CL_TRUE, 0, byteSize(image), image.bytes.data(), 0, nullptr, nullptr) !=
        CL_SUCCESS) {
        clReleaseMemObject(mem);
        return nullptr;
    }
    return mem;
}

bool download(void* buffer, HostImage& image) {
    Device& d = device();
    return d.queue && clEnqueueReadBuffer(d.queue, static_cast<cl_mem>(buffer), CL_TRUE, 0, byteSize(image),
                                          image.bytes.data(), 0, nullptr, nullptr) == CL_SUCCESS;
}

void release(void* buffer) {
    if (buffer) clReleaseMemObject(static_cast<cl_mem>(buffer));
}

bool finish() { return device().queue && clFinish(device().queue) == CL_SUCCESS; }

}  // namespace zvhost::gpu
