// Compositing throughput of one 3840-pixel row over a 1920 x 1080 texture.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "large_pages.h"
#include "noise_texture.h"
#include "render_row_builds.h"
#include "zve/layer.h"

namespace {

constexpr int32_t kWidth = 3840;
constexpr int32_t kHeight = 2160;

zve::Texture noiseTexture(uint32_t seed) { return zvtest::noiseTexture(1920, 1080, seed); }

const zve::Texture& texture() {
    static const zve::Texture t = noiseTexture(7);
    return t;
}

std::vector<float> sourceRow() {
    std::vector<float> row(static_cast<size_t>(kWidth) * 4);
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<float>(i % 997) / 997.0f;
    return row;
}

zve::LayerParams adjustedLayer() {
    zve::LayerParams p;
    p.rotation = 30.0f;
    p.tile = true;
    p.saturation = 0.5f;
    p.tintAmount = 0.3f;
    p.gamma = 2.2f;
    return p;
}

// Values as the frame benchmark's source has them, so no branch on the base is predictable.
std::vector<float> noiseRow() {
    std::vector<float> row(static_cast<size_t>(kWidth) * 4);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> value(-0.25f, 1.35f);
    for (float& v : row) v = value(rng);
    return row;
}

void runRows(benchmark::State& state, const std::vector<zve::PreparedLayer>& layers,
             const std::vector<float>& src = sourceRow()) {
    std::vector<float> dst(src.size());
    // Threads start on bands of their own, as the plug-in's render threads do.
    int32_t y = static_cast<int32_t>(state.thread_index() * kHeight / state.threads());
    for (auto _ : state) {
        zve::renderRow(layers, src.data(), dst.data(), y, 0, kWidth);
        benchmark::DoNotOptimize(dst.data());
        y = (y + 1) % kHeight;
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
}

void BM_RowCopy(benchmark::State& state) {
    const std::vector<float> src = sourceRow();
    std::vector<float> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(float));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
}

void BM_NoLayers(benchmark::State& state) { runRows(state, {}); }

void BM_DefaultScreen(benchmark::State& state) {
    runRows(state, {zve::prepareLayer(texture(), zve::LayerParams{}, kWidth, kHeight)});
}

void BM_AdjustedLayers(benchmark::State& state) {
    const std::vector<zve::PreparedLayer> layers(static_cast<size_t>(state.range(0)),
                                                 zve::prepareLayer(texture(), adjustedLayer(), kWidth, kHeight));
    runRows(state, layers);
}

// The frame benchmark's stack: eight textures, the first layer as it comes, the others turned
// by 15 degrees more each, tiled at 40 %, desaturated and tinted.
std::vector<zve::PreparedLayer> frameStack(int count) {
    static const std::vector<zve::Texture> textures = [] {
        std::vector<zve::Texture> all;
        for (uint32_t i = 1; i <= 8; ++i) all.push_back(noiseTexture(i));
        // As the plug-in's decoded textures are held.
        for (zve::Texture& t : all) zve::detail::preferLargePages(t.pixels);
        return all;
    }();
    std::vector<zve::PreparedLayer> layers;
    for (int i = 1; i <= count; ++i) {
        zve::LayerParams p;
        if (i > 1) {
            p.blend = i % 13;
            p.rotation = 15.0f * static_cast<float>(i);
            p.tile = true;
            p.scale = 0.4f;
            p.saturation = 0.6f;
            p.tintAmount = 0.5f;
        }
        layers.push_back(zve::prepareLayer(textures[static_cast<size_t>(i - 1)], p, kWidth, kHeight));
    }
    return layers;
}

void BM_FrameStack(benchmark::State& state) { runRows(state, frameStack(static_cast<int>(state.range(0))), noiseRow()); }

// The frame stack on one thread in the plug-in's order: groups of 16 rows, 128-pixel strips of
// every row of a group in turn. Rows go on down the frame, so texture lines come from memory.
// Run with the build the CPU picks, or with one build named, so builds compare on one machine.
void BM_FrameStrips(benchmark::State& state, zve::detail::RenderRowFn build, bool runs) {
    if (!runs) return state.SkipWithError("this CPU cannot run the build");
    constexpr int32_t kGroup = 16, kStrip = 128;
    const std::vector<zve::PreparedLayer> layers = frameStack(static_cast<int>(state.range(0)));
    const std::vector<float> src = noiseRow();
    std::vector<float> dst(src.size() * kGroup);
    int32_t y = 0;
    for (auto _ : state) {
        for (int32_t x = 0; x < kWidth; x += kStrip) {
            for (int32_t k = 0; k < kGroup; ++k) {
                build(layers, src.data() + 4 * x, dst.data() + (static_cast<size_t>(k) * kWidth + x) * 4, y + k, x,
                      x + kStrip);
            }
        }
        benchmark::DoNotOptimize(dst.data());
        y = (y + kGroup) % kHeight;
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kGroup);
}

BENCHMARK(BM_RowCopy);
BENCHMARK(BM_NoLayers);
BENCHMARK(BM_DefaultScreen);
BENCHMARK(BM_AdjustedLayers)->Arg(1)->Arg(8);
BENCHMARK(BM_FrameStack)->Arg(1)->Arg(8);
BENCHMARK(BM_FrameStack)->Arg(8)->Threads(8)->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameStrips, picked, zve::renderRow, true)->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_FrameStrips, baseline, zve::detail::renderRowBaseline, true)->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_FrameStrips, avx2, zve::detail::renderRowAvx2, zve::detail::cpuHasAvx2())->Arg(1)->Arg(8);
BENCHMARK_CAPTURE(BM_FrameStrips, avx512, zve::detail::renderRowAvx512, zve::detail::cpuHasAvx512())->Arg(1)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
