// The compute layer on OpenCL: a queue is a cl_command_queue, buffers are cl_mem.

#include <CL/cl.h>

#include <algorithm>

#include "zvg/compute.h"

namespace zvg {

namespace {

// The handles are stored as const void*; these casts restore the OpenCL types.
cl_context contextOf(const ComputeDevice& d) {
    return static_cast<cl_context>(const_cast<void*>(d.context));
}

cl_device_id deviceOf(const ComputeDevice& d) {
    return static_cast<cl_device_id>(const_cast<void*>(d.device));
}

// True only when the query succeeds and the device sets the flag.
bool correctlyRoundedDivideSqrt(cl_device_id device) {
    cl_device_fp_config config = 0;
    return clGetDeviceInfo(device, CL_DEVICE_SINGLE_FP_CONFIG, sizeof config, &config, nullptr) ==
               CL_SUCCESS &&
           (config & CL_FP_CORRECTLY_ROUNDED_DIVIDE_SQRT) != 0;
}

// Asks for the size first, then the text. Trailing NULs, newlines and spaces are trimmed, so a
// blank log comes back empty and the caller falls back to clError. Any failed query also returns
// empty.
std::string buildLog(cl_program program, cl_device_id device) {
    size_t size = 0;
    if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size) != CL_SUCCESS)
        return {};
    std::string log(size, '\0');
    if (size > 0 &&
        clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr) != CL_SUCCESS)
        return {};
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n' || log.back() == ' ')) log.pop_back();
    return log;
}

// clError("clBuildProgram", -11) gives "clBuildProgram failed (-11)".
std::string clError(const char* what, cl_int rc) {
    return std::string(what) + " failed (" + std::to_string(rc) + ")";
}

// Groups are as wide as the kernel's preferred multiple, the width PoCL vectorises over, and hold
// at most kGroupThreads: PoCL runs a group's work-items one after another on one core, and a
// group of a few hundred pixels keeps its rows and texture reads in cache, where a column of
// thousands of rows (PoCL allows 4096 threads) keeps missing it.
constexpr size_t kGroupThreads = 256;

// The group shape, kept within the kernel's and the device's limits.
bool groupLimits(cl_kernel kernel, cl_device_id device, ComputePipeline& p) {
    size_t total = 0, multiple = 0, items[3] = {};
    // Any failed query, or a zero limit, fails the whole pipeline.
    if (clGetKernelWorkGroupInfo(kernel, device, CL_KERNEL_WORK_GROUP_SIZE, sizeof total, &total, nullptr) !=
            CL_SUCCESS ||
        clGetKernelWorkGroupInfo(kernel, device, CL_KERNEL_PREFERRED_WORK_GROUP_SIZE_MULTIPLE,
                                 sizeof multiple, &multiple, nullptr) != CL_SUCCESS ||
        clGetDeviceInfo(device, CL_DEVICE_MAX_WORK_ITEM_SIZES, sizeof items, items, nullptr) != CL_SUCCESS ||
        total == 0 || items[0] == 0 || items[1] == 0)
        return false;
    // The preferred multiple is clamped between 1 and min(total, items[0]). With a multiple of 8
    // and limits of 4096, the width is 8.
    const size_t width = std::clamp<size_t>(multiple, 1, std::min(total, items[0]));
    p.executionWidth = static_cast<uint32_t>(width);
    // With a width of 8 and limits of 4096, threads is min(4096, 256, 32768) = 256. A kernel limit
    // of 128 gives 128. The max keeps at least one full width.
    const size_t threads = std::min({total, kGroupThreads, width * items[1]});
    p.maxThreadsPerGroup = static_cast<uint32_t>(std::max(width, threads));
    return true;
}

}  // namespace

bool queueDevice(void* queue, ComputeDevice& device) {
    if (!queue) return false;
    auto q = static_cast<cl_command_queue>(queue);
    cl_context context = nullptr;
    cl_device_id id = nullptr;
    // Both queries must succeed and return non-null handles; on failure the device is left
    // untouched.
    if (clGetCommandQueueInfo(q, CL_QUEUE_CONTEXT, sizeof context, &context, nullptr) != CL_SUCCESS ||
        clGetCommandQueueInfo(q, CL_QUEUE_DEVICE, sizeof id, &id, nullptr) != CL_SUCCESS || !context || !id)
        return false;
    device = {context, id};
    return true;
}

uint32_t pixelsPerThread(const ComputeDevice& device) {
    cl_device_type type = 0;
    // A failed type query counts as a non-CPU device, which gives 1.
    const bool cpu = clGetDeviceInfo(deviceOf(device), CL_DEVICE_TYPE, sizeof type, &type, nullptr) == CL_SUCCESS &&
                     (type & CL_DEVICE_TYPE_CPU) != 0;
    // Two vectors of 8 lanes: runs of 8 and of 32 measured slower.
    return cpu ? 16 : 1;
}

bool newPipeline(const ComputeDevice& device, const std::string& source, const char* function,
                 ComputePipeline& pipeline, std::string& err) {
    const cl_device_id id = deviceOf(device);
    const char* text = source.c_str();
    const size_t length = source.size();
    cl_int rc = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(contextOf(device), 1, &text, &length, &rc);
    if (!program) {
        err = clError("clCreateProgramWithSource", rc);
        return false;
    }
    // IEEE results: correctly rounded division and square root, no relaxed-math options.
    const char* options = correctlyRoundedDivideSqrt(id) ? "-cl-fp32-correctly-rounded-divide-sqrt" : "";
    rc = clBuildProgram(program, 1, &id, options, nullptr, nullptr);
    if (rc != CL_SUCCESS) {
        // The compiler's log is preferred; the status code is used only when the log is empty.
        err = buildLog(program, id);
        if (err.empty()) err = clError("clBuildProgram", rc);
        clReleaseProgram(program);
        return false;
    }
    cl_kernel kernel = clCreateKernel(program, function, &rc);
    clReleaseProgram(program);  // the kernel keeps it alive
    if (!kernel) {
        err = clError("clCreateKernel", rc) + ": " + function;
        return false;
    }
    // The caller's pipeline is written only on full success; any failure leaves it as it was.
    ComputePipeline made;
    made.state = kernel;
    if (!groupLimits(kernel, id, made)) {
        clReleaseKernel(kernel);
        err = "work-group limits unavailable";
        return false;
    }
    pipeline = made;
    return true;
}

// Clearing state makes a second call do nothing.
void releasePipeline(ComputePipeline& pipeline) {
    if (pipeline.state) clReleaseKernel(static_cast<cl_kernel>(pipeline.state));
    pipeline.state = nullptr;
}

void* newBuffer(const ComputeDevice& device, const void* bytes, size_t length) {
    if (length == 0) return nullptr;
    cl_int rc = CL_SUCCESS;
    // CL_MEM_COPY_HOST_PTR copies the bytes when the buffer is made, so the caller's memory is not
    // needed afterwards. Kernels may only read the buffer.
    cl_mem buffer = clCreateBuffer(contextOf(device), CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, length,
                                   const_cast<void*>(bytes), &rc);
    return rc == CL_SUCCESS ? buffer : nullptr;
}

void releaseBuffer(void* buffer) {
    // Work already enqueued keeps the memory until it has finished.
    if (buffer) clReleaseMemObject(static_cast<cl_mem>(buffer));
}

size_t bufferLength(void* buffer) {
    size_t size = 0;
    // A null handle or a failed query gives 0.
    if (!buffer || clGetMemObjectInfo(static_cast<cl_mem>(buffer), CL_MEM_SIZE, sizeof size, &size,
                                      nullptr) != CL_SUCCESS)
        return 0;
    return size;
}

bool beginEncoding(void* queue, const ComputeDevice& device, ComputeEncoder& encoder) {
    if (!queue || !device.context) return false;
    // Resetting the encoder clears failed, scratch and kernel; only the queue and context are
    // kept.
    encoder = {};
    encoder.queue = queue;
    encoder.context = const_cast<void*>(device.context);
    return true;
}

void setPipeline(ComputeEncoder& encoder, const ComputePipeline& pipeline) {
    encoder.kernel = pipeline.state;
    // A null pipeline marks the encoder failed. Every later step then does nothing, and commit
    // returns false.
    if (!encoder.kernel) encoder.failed = true;
}

void setBuffer(ComputeEncoder& encoder, void* buffer, uint32_t index) {
    if (encoder.failed) return;
    auto mem = static_cast<cl_mem>(buffer);
    // A null buffer or a failed argument bind marks the encoder failed.
    if (!mem || clSetKernelArg(static_cast<cl_kernel>(encoder.kernel), index, sizeof mem, &mem) != CL_SUCCESS)
        encoder.failed = true;
}

void setBytes(ComputeEncoder& encoder, const void* bytes, size_t length, uint32_t index) {
    if (encoder.failed) return;
    ComputeDevice device;
    device.context = encoder.context;
    // The bytes go into a buffer of their own, kept in scratch until commit.
    void* buffer = newBuffer(device, bytes, length);
    if (!buffer) {
        encoder.failed = true;
        return;
    }
    encoder.scratch.push_back(buffer);
    setBuffer(encoder, buffer, index);
}

void dispatchThreadgroups(ComputeEncoder& encoder, GroupSize groups, GroupSize threads) {
    if (encoder.failed) return;
    const size_t local[3] = {threads.x, threads.y, threads.z};
    // Each dimension's global size is groups times threads: groups {30,10,1} with threads {8,32,1}
    // give {240,320,1}. Passing local fixes the group size to exactly threads.
    const size_t global[3] = {groups.x * threads.x, groups.y * threads.y, groups.z * threads.z};
    // An empty dispatch is skipped without marking the encoder failed.
    if (global[0] == 0 || global[1] == 0 || global[2] == 0) return;  // nothing to run
    if (clEnqueueNDRangeKernel(static_cast<cl_command_queue>(encoder.queue),
                               static_cast<cl_kernel>(encoder.kernel), 3, nullptr, global, local, 0, nullptr,
                               nullptr) != CL_SUCCESS)
        encoder.failed = true;
}

bool commit(ComputeEncoder& encoder) {
    // clFlush submits the work without waiting for it to finish.
    if (!encoder.failed && clFlush(static_cast<cl_command_queue>(encoder.queue)) != CL_SUCCESS)
        encoder.failed = true;
    // Scratch buffers are released even after a failure. Enqueued work keeps their memory until it
    // has run.
    for (void* buffer : encoder.scratch) releaseBuffer(buffer);
    encoder.scratch.clear();
    return !encoder.failed;
}

}  // namespace zvg
