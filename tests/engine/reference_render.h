#pragma once
// The per-pixel compositor written plainly, one pixel and one layer at a time: the yardstick
// the optimised zve::renderRow must match bit for bit.

#include <cstdint>
#include <vector>

#include "zve/layer.h"

namespace zvtest {

void referenceRenderRow(const std::vector<zve::PreparedLayer>& layers, const float* src, float* dst, int32_t y,
                        int32_t x0, int32_t x1);

}  // namespace zvtest
