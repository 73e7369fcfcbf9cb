// A 3840x2160 float RGBA frame through the bundle in the test host, against a multi-threaded copy
// of the same frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "render_fixture.h"
#include "render_row_builds.h"

namespace {

using zvplug::P;

constexpr OfxRectI kFrame{0, 0, 3840, 2160};

struct Bench {
    zvtest::TempHome home;
    std::unique_ptr<zvhost::Host> host;
    bool ready = false;

    Bench() {
        zvplug::freshHome(home);
        for (int i = 1; i <= 8; ++i) zvrender::cacheJpeg(home, "bench_" + std::to_string(i), 0, 1920, 1080, uint32_t(i));
        zvhost::Options options;
        options.cpus = std::max(1u, std::thread::hardware_concurrency());
        host = std::make_unique<zvhost::Host>(options);
        std::string error;
        ready = host->load(ZORVEL_BUNDLE_PATH, error) && host->describe() == kOfxStatOK &&
                host->describeInContext(zvplug::kFilter) == kOfxStatOK &&
                host->createInstance(zvplug::kFilter) == kOfxStatOK;
        host->setSourceImage(zvrender::noiseFrame(kFrame, 0, 1));
        host->setOutputImage(zvhost::HostImage::make(kFrame));
    }

    // Layer 1 as a fresh layer shows it; the other seven are turned, tiled, desaturated and tinted.
    void useLayers(int count) {
        for (int i = 1; i <= 8; ++i) {
            host->setValue(P(i, "used"), i <= count ? 1 : 0);
            host->setValue(P(i, "textureId"), i <= count ? "bench_" + std::to_string(i) : std::string());
            if (i == 1) continue;
            host->setValue(P(i, "blend"), i % 13);
            host->setValue(P(i, "rotation"), 15.0 * i);
            host->setValue(P(i, "tile"), 1);
            host->setValue(P(i, "scale"), 40.0);
            host->setValue(P(i, "saturation"), 60.0);
            host->setValue(P(i, "tintAmount"), 50.0);
        }
    }
};

Bench& bench() {
    static Bench b;
    return b;
}

void renderFrame(benchmark::State& state, zvhost::Gpu gpu) {
    Bench& b = bench();
    if (!b.ready) return state.SkipWithError("the bundle did not load");
    if (gpu == zvhost::Gpu::Metal && !zvhost::Host::gpuAvailable()) return state.SkipWithError("no OpenCL device");
    b.useLayers(int(state.range(0)));
    // Warm the texture cache and, on the GPU, the compiled kernel.
    if (b.host->render(0, kFrame, gpu, false).status != kOfxStatOK) return state.SkipWithError("render failed");
    for (auto _ : state) {
        const zvhost::RenderResult r = b.host->render(0, kFrame, gpu, false);
        if (r.status != kOfxStatOK) return state.SkipWithError("render failed");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kFrame.x2) * kFrame.y2);
}

// Labelled with the instruction-set build the bundle composites with on this CPU; the engine benchmark's
// frame strips compare the builds.
void cpuFrame(benchmark::State& state) {
    state.SetLabel(zve::detail::cpuHasAvx512() ? "avx512" : zve::detail::cpuHasAvx2() ? "avx2" : "baseline");
    renderFrame(state, zvhost::Gpu::None);
}
void gpuFrame(benchmark::State& state) { renderFrame(state, zvhost::Gpu::Metal); }

// The floor: every core copying its share of the rows, as the CPU render's bands do.
void copyFrame(benchmark::State& state) {
    Bench& b = bench();
    const zvhost::HostImage& src = b.host->sourceImage();
    zvhost::HostImage dst = zvhost::HostImage::make(kFrame);
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    const size_t bytes = src.bytes.size();
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (unsigned k = 0; k < n; ++k)
            threads.emplace_back([&, k] {
                const size_t begin = bytes * k / n, end = bytes * (k + 1) / n;
                std::memcpy(dst.bytes.data() + begin, src.bytes.data() + begin, end - begin);
            });
        for (std::thread& t : threads) t.join();
        benchmark::DoNotOptimize(dst.bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kFrame.x2) * kFrame.y2);
}

BENCHMARK(copyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(cpuFrame)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(gpuFrame)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // PoCL keeps compiled kernels under the home folder unless told otherwise.
    setenv("POCL_CACHE_DIR", ZV_POCL_CACHE, 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
