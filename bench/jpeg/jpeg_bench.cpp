// Refusing decompression bombs: 141 bytes whose frame header declares 16000 x 16000 pixels (768 MB
// once decoded, beyond the side limit) or 8192 x 8192 (200 MB, beyond the area limit).
// peak_rss_MiB is the process's peak resident size after every refusal so far, the benchmark library
// included; decoding either would put it at hundreds of megabytes or more.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "crafted_jpeg.h"
#include "zve/texture.h"

namespace {

double peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_RefuseDeclaredSquare(benchmark::State& state) {
    const auto side = static_cast<uint16_t>(state.range(0));
    const std::vector<uint8_t> bomb = zvtest::jpegDeclaring(side, side);
    zve::Texture texture;
    std::string err;
    for (auto _ : state) {
        if (zve::decodeJpeg(bomb.data(), bomb.size(), texture, err)) state.SkipWithError("the bomb decoded");
        benchmark::DoNotOptimize(err);
    }
    state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_RefuseDeclaredSquare)->Arg(16000)->Arg(8192);

}  // namespace

BENCHMARK_MAIN();
