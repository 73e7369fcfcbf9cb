#pragma once
// The compute kernel as text, compiled at run time. The preamble and the head are written
// for one platform API; the record, its functions and the body are shared.

#include <cstddef>
#include <string>

namespace zvg {

// Layers one dispatch composites: the kernel binds t0 to t7 and reads ZV_MODE0 to ZV_MODE7.
constexpr size_t kMaxGpuLayers = 8;

extern const char* const kKernelPreamble;  // address spaces, ZV_FN, zv_i64
extern const char* const kKernelRecord;    // ZvLayer and the zv_ functions
extern const char* const kKernelHead;      // the entry point "zorvel" and its bindings
extern const char* const kKernelBody;

std::string kernelSource();

}  // namespace zvg
