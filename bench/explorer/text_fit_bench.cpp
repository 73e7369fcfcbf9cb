// Cutting a catalogue name to a card's width, as every frame does for each card.

#include <benchmark/benchmark.h>

#include <string>

#include "app/app.h"
#include "headless_gui.h"

namespace {

// Inside a frame.
struct Frame : HeadlessGui {
    Frame() { ImGui::NewFrame(); }
    ~Frame() { ImGui::EndFrame(); }
};

// A card's name at three columns of 180: 168 - 84 - 6.
constexpr float kCardNameWidth = 78.0f;

// A name of range(0) bytes with a two-byte character in every 18.
void BM_EllipsizedName(benchmark::State& state) {
    Frame frame;
    std::string name;
    while (name.size() < static_cast<size_t>(state.range(0))) name += "Grano fino a\xC3\xB1" "ejo ";
    name.resize(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ellipsized(name, kCardNameWidth));
}
BENCHMARK(BM_EllipsizedName)->Arg(40)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
