// Checking one cached texture against its catalogue entry, as the catalogue job does for every
// cached file before the catalogue shows: header, size, then the SHA-256 of the whole body.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "zvc/cache.h"
#include "zvc/files.h"

namespace {

// A 4K cache file of range(0) MiB of random body (the cap is 64 MiB with the header) in a home folder of its own.
void BM_IsCached(benchmark::State& state) {
    std::string home = (std::filesystem::temp_directory_path() / "zvbench.XXXXXX").string();
    if (!mkdtemp(home.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("HOME", home.c_str(), 1);
    std::vector<uint8_t> body(static_cast<size_t>(state.range(0)) << 20);
    std::mt19937 rng(1);
    for (uint8_t& b : body) b = static_cast<uint8_t>(rng());
    TextureInfo entry;
    entry.id = "bench_tex";
    entry.qualities[1].size = static_cast<int64_t>(body.size());
    entry.qualities[1].sha256 = zvc::sha256Hex(body.data(), body.size());
    std::vector<uint8_t> file(zvc::kMagic, zvc::kMagic + sizeof zvc::kMagic);
    const std::string& hex = entry.qualities[1].sha256;
    for (size_t i = 0; i < hex.size(); i += 2) file.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    file.insert(file.end(), body.begin(), body.end());
    if (!zvc::writeFile(zvc::texturePath(entry.id, 1), file.data(), file.size())) state.SkipWithError("no cache file");

    for (auto _ : state) benchmark::DoNotOptimize(isCached(entry, 1));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}
BENCHMARK(BM_IsCached)->Arg(2)->Arg(12)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
