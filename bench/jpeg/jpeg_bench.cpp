// Decoding outside JPEGs: the time and memory their declared size and their scans can cost.
//
// BM_RefuseDeclaredSquare: 141 bytes whose frame header declares 16000 x 16000 pixels (768 MB once
// decoded, beyond the side limit) or 8192 x 8192 (200 MB, beyond the area limit). peak_rss_MiB is the
// process's peak resident size after every refusal so far, the benchmark library included; decoding
// either would put it at hundreds of megabytes or more.
//
// The others, at the texture limits (4096 x 4096) and the thumbnail ones (1024 x 1024), each labelled
// with what the decode did:
// BM_OrdinaryProgressive: random coefficients, colour sampled 4:2:0, libjpeg's default 10 scans; what
// a crafted file may cost is measured against it: at most twice its time.
// BM_SequentialScans: a 4-component sequential file whose one interleaved scan comes `scans` times;
// past the first it is refused.
// BM_ProgressiveScans/side/kind/scans: a 4-component progressive file of kMaxProgressiveScans scans, one
// more, or 20000, each scan ten to twenty bytes, of the kinds that cost the decoder most (see
// progressiveScans). A kind that repeats a first scan is refused at the repeat.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "api/thumb.h"
#include "crafted_jpeg.h"
#include "jpeg_markers.h"
#include "progressive_noise.h"
#include "zve/texture.h"

namespace {

double peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

const zve::DecodeLimits& limitsFor(int side) { return side > 1024 ? zve::kTextureLimits : kThumbLimits; }

// Decodes or refuses the bytes over and over; labels the run with the outcome.
void decodeEach(benchmark::State& state, const std::vector<uint8_t>& bytes, int side, const std::string& what) {
    zve::Texture texture;
    std::string err;
    bool decoded = false;
    for (auto _ : state) {
        decoded = zve::decodeJpeg(bytes.data(), bytes.size(), texture, err, limitsFor(side));
        benchmark::DoNotOptimize(texture);
    }
    state.counters["file_KiB"] = static_cast<double>(bytes.size()) / 1024.0;
    state.SetLabel(what + (decoded ? "decoded" : "refused: " + err));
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

void BM_OrdinaryProgressive(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    decodeEach(state, zvbench::progressiveNoise(side, 3), side, "");
}
BENCHMARK(BM_OrdinaryProgressive)->Arg(4096)->Arg(1024)->Unit(benchmark::kMillisecond);

zvtest::CraftedJpeg fourComponents(int side, uint8_t sof) {
    const auto s = static_cast<uint16_t>(side);
    return zvtest::CraftedJpeg().quant().frame(s, s, sof, {0, 0, 0, 0});
}

void BM_SequentialScans(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    zvtest::CraftedJpeg j = fourComponents(side, 0xC0).table(0x00).table(0x10);
    for (int64_t i = 0; i < state.range(1); ++i) j.scanOf({1, 2, 3, 4});
    decodeEach(state, j.end(), side, "");
}
BENCHMARK(BM_SequentialScans)->ArgsProduct({{4096, 1024}, {1, 2, 300, 3000}})->Unit(benchmark::kMillisecond);

enum Kind { kDcFirst, kDcRefinement, kAcFirst, kAcRefinement, kMixed };
const char* const kKindNames[] = {"dc_first", "dc_refinement", "ac_first", "ac_refinement", "mixed"};

// After a first DC scan of all four components, the kind's scans: first DC scans again; DC
// refinements of all four; first AC scans of one component over the full band; one of those, then
// refinements of it; mixed: one for each component, then refinements of each in turn. Scan data past a
// scan's header is all zero bits, and the tables choose what those decode to: DC table 0 category 11
// in 16 bits; AC table 0 a -1 in 17 bits, so a first AC scan sets every coefficient through the
// decoder's slow path; AC table 1 a new coefficient in 16 bits, so a refinement of a block whose
// coefficients are all set reads one code and a correction bit for each.
std::vector<uint8_t> progressiveScans(int side, Kind kind, int scans) {
    zvtest::CraftedJpeg j =
        fourComponents(side, 0xC2).table(0x00, 0x0B, 16).table(0x10, 0x01, 16).table(0x11, 0x01, 16);
    j.scanOf({1, 2, 3, 4}, 0, 0);
    int done = 1;
    const int firstAcScans = kind == kAcRefinement ? 1 : kind == kMixed ? 4 : 0;
    for (uint8_t id = 1; id <= firstAcScans; ++id, ++done) j.scanOf({id}, 1, 63, 0x01);
    for (int i = 0; done < scans; ++done, ++i) {
        const auto id = uint8_t(firstAcScans == 0 ? 1 : 1 + i % firstAcScans);
        if (kind == kDcFirst) j.scanOf({1, 2, 3, 4}, 0, 0);
        if (kind == kDcRefinement) j.scanOf({1, 2, 3, 4}, 0, 0, 0x10);
        if (kind == kAcFirst) j.scanOf({1}, 1, 63, 0x01);
        if (kind == kAcRefinement || kind == kMixed) j.scanOf({id}, 1, 63, 0x10, 0x01).zeros(2);
    }
    return j.end();
}

void BM_ProgressiveScans(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const auto kind = static_cast<Kind>(state.range(1));
    decodeEach(state, progressiveScans(side, kind, static_cast<int>(state.range(2))), side,
               std::string(kKindNames[kind]) + ", ");
}
BENCHMARK(BM_ProgressiveScans)
    ->ArgsProduct({{4096, 1024},
                   {kDcFirst, kDcRefinement, kAcFirst, kAcRefinement, kMixed},
                   {zve::detail::kMaxProgressiveScans, zve::detail::kMaxProgressiveScans + 1, 20000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
