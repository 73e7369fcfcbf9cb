#include "render_row_builds.h"

#include "compose_chunk.h"

namespace zve {

namespace detail {

void renderRowBaseline(const std::vector<PreparedLayer>& layers, const float* src, float* dst, int32_t y,
                       int32_t x0, int32_t x1) {
    composeRow<false>(layers, src, dst, y, x0, x1);
}

// Vector and scalar instructions round alike and nothing is contracted, so both builds give the same bits.
[[gnu::target("avx2")]] void renderRowAvx2(const std::vector<PreparedLayer>& layers, const float* src, float* dst,
                                           int32_t y, int32_t x0, int32_t x1) {
    composeRow<false>(layers, src, dst, y, x0, x1);
}

// 512-bit vectors halve the vector work of a chunk where the cores run them at full width.
[[gnu::target(ZVE_AVX512)]] void renderRowAvx512(
    const std::vector<PreparedLayer>& layers, const float* src, float* dst, int32_t y, int32_t x0, int32_t x1) {
    composeRow<true>(layers, src, dst, y, x0, x1);
}

bool cpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

bool cpuHasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
}

}  // namespace detail

void renderRow(const std::vector<PreparedLayer>& layers, const float* src, float* dst, int32_t y, int32_t x0,
               int32_t x1) {
    static const detail::RenderRowFn build = detail::cpuHasAvx512() ? detail::renderRowAvx512
                                             : detail::cpuHasAvx2()   ? detail::renderRowAvx2
                                                                      : detail::renderRowBaseline;
    build(layers, src, dst, y, x0, x1);
}

}  // namespace zve
