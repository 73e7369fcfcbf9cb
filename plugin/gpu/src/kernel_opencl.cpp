#include "zvg/kernel_source.h"

namespace zvg {

// FP_CONTRACT off: the CPU path is built without contraction, and a fused multiply-add
// would round differently from it.
const char* const kKernelPreamble = R"CL(
#pragma OPENCL FP_CONTRACT OFF
#define ZV_DEVICE __global const
#define ZV_LOCAL __private
#define ZV_FN static inline __attribute__((always_inline))
typedef long zv_i64;
)CL";

const char* const kKernelHead = R"CL(
__kernel void zorvel(__global const float* src, __global float* dst, __global const ZvLayer* L,
                     __constant int* g,
                     __global const uint* t0, __global const uint* t1,
                     __global const uint* t2, __global const uint* t3,
                     __global const uint* t4, __global const uint* t5,
                     __global const uint* t6, __global const uint* t7)
{
    const int gx = (int)get_global_id(0);
    const int gy = (int)get_global_id(1);
)CL";

}  // namespace zvg
