#pragma once
// The compositor built for each instruction set; zve::renderRow picks one at run time.
// Declared apart so the tests can hold every build to the same bits.

#include <cstdint>
#include <vector>

#include "zve/layer.h"

namespace zve::detail {

using RenderRowFn = void (*)(const std::vector<PreparedLayer>&, const float*, float*, int32_t, int32_t, int32_t);

void renderRowBaseline(const std::vector<PreparedLayer>& layers, const float* src, float* dst, int32_t y,
                       int32_t x0, int32_t x1);
void renderRowAvx2(const std::vector<PreparedLayer>& layers, const float* src, float* dst, int32_t y, int32_t x0,
                   int32_t x1);
void renderRowAvx512(const std::vector<PreparedLayer>& layers, const float* src, float* dst, int32_t y, int32_t x0,
                     int32_t x1);
bool cpuHasAvx2();
bool cpuHasAvx512();

}  // namespace zve::detail
