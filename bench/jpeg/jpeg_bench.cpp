// Refusing a decompression bomb: 141 bytes whose frame header declares 16000 x 16000 pixels,
// 768 MB once decoded. peak_rss_MiB is the process's peak resident size after every refusal,
// the benchmark library included; a decode would put it near 1.5 GB.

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

void BM_RefuseDeclared16000Square(benchmark::State& state) {
    const std::vector<uint8_t> bomb = zvtest::jpegDeclaring(16000, 16000);
    zve::Texture texture;
    std::string err;
    for (auto _ : state) {
        if (zve::decodeJpeg(bomb.data(), bomb.size(), texture, err)) state.SkipWithError("the bomb decoded");
        benchmark::DoNotOptimize(err);
    }
    state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_RefuseDeclared16000Square);

}  // namespace

BENCHMARK_MAIN();
