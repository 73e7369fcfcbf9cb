/*
 * Supplies the OpenCL C pieces of the kernel text: a preamble that maps the shared code's ZV_
 * macros onto OpenCL address spaces, barrier, inline attribute and 64-bit integer type, and the
 * head of the zorvel kernel whose parameters and group locals the shared body relies on.
 */
#include "zvg/kernel_source.h"

namespace zvg {

// FP_CONTRACT off: the CPU path is built without contraction, and a fused multiply-add
// would round differently from it.
const char* const kKernelPreamble = R"CL(
#pragma OPENCL FP_CONTRACT OFF
#define ZV_DEVICE __global const
#define ZV_LOCAL __private
#define ZV_SHARED __local const
#define ZV_BARRIER barrier(CLK_LOCAL_MEM_FENCE)
#define ZV_FN static inline __attribute__((always_inline))
typedef long zv_i64;
)CL";

// The head opens the kernel's brace and leaves it open, so kKernelBody's statements land inside it
// and close it. gx picks a span of ZV_SPAN pixels and gy a row; lid and lsize let every thread in
// the group take a share of filling the group arrays, which hold eight layers of 256 tones, 2
// inverses and 4 tint values each.
const char* const kKernelHead = R"CL(
__kernel void zorvel(__global const float* restrict src, __global float* restrict dst,
                     __global const ZvLayer* restrict L, __constant int* restrict g,
                     __global const uint* t0, __global const uint* t1,
                     __global const uint* t2, __global const uint* t3,
                     __global const uint* t4, __global const uint* t5,
                     __global const uint* t6, __global const uint* t7)
{
    const int gx = (int)get_global_id(0);
    const int gy = (int)get_global_id(1);
    const int lid = (int)(get_local_id(1) * get_local_size(0) + get_local_id(0));
    const int lsize = (int)(get_local_size(0) * get_local_size(1));
    __local float tones[8 * 256];
    __local zv_i64 inverses[8 * 2];
    __local float tints[8 * 4];
)CL";

}  // namespace zvg
