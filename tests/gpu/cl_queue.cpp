/*
 * Sets up OpenCL for the GPU tests. The constructor takes the first platform and its first device,
 * then a context and an in-order queue; on a failed step it records a test failure and leaves the
 * later handles null. upload and download move floats between host and device, and the destructor
 * drains the queue before releasing.
 */
#include "cl_queue.h"

#include <gtest/gtest.h>

namespace zvtest {

ClQueue::ClQueue() {
    cl_platform_id platform = nullptr;
    cl_uint count = 0;
    if (clGetPlatformIDs(1, &platform, &count) != CL_SUCCESS || count == 0 ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, nullptr) != CL_SUCCESS) {
        ADD_FAILURE() << "no OpenCL device (install pocl-opencl-icd)";
        return;
    }
    cl_int rc = CL_SUCCESS;
    context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &rc);
    // The queue is only made on a context; rc then holds the code of whichever call failed.
    if (context) queue = clCreateCommandQueue(context, device, 0, &rc);
    if (!queue) ADD_FAILURE() << "cannot create an OpenCL queue: " << rc;
}

ClQueue::~ClQueue() {
    if (queue) {
        clFinish(queue);
        clReleaseCommandQueue(queue);
    }
    if (context) clReleaseContext(context);
}

cl_mem ClQueue::upload(const std::vector<float>& values) const {
    cl_int rc = CL_SUCCESS;
    // CL_MEM_COPY_HOST_PTR copies values when the buffer is made, so the vector need not outlive
    // it.
    cl_mem m = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                              values.size() * sizeof(float), const_cast<float*>(values.data()), &rc);
    EXPECT_EQ(rc, CL_SUCCESS);
    return m;
}

std::vector<float> ClQueue::download(cl_mem buffer, size_t floats) const {
    std::vector<float> out(floats);
    EXPECT_EQ(clFinish(queue), CL_SUCCESS);
    EXPECT_EQ(clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, floats * sizeof(float), out.data(), 0, nullptr,
                                  nullptr),
              CL_SUCCESS);
    return out;
}

}  // namespace zvtest
