// One frame of the explorer's whole window over catalogues of growing size.

#include <benchmark/benchmark.h>

#include <cstdlib>  // mkdtemp, setenv
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "headless_gui.h"

namespace {

// A home of its own and a server address that refuses at once: the catalogue comes from here.
struct OfflineHome {
    OfflineHome() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zvbench.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
        setenv("HOME", path.c_str(), 1);
        setenv("ZORVEL_API_BASE", "http://127.0.0.1:9", 1);
    }
    ~OfflineHome() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// n entries in five categories, or each in a category of its own.
std::vector<TextureInfo> catalogue(size_t n, bool ownCategories) {
    const char* const categories[] = {"Dust & Scratches", "Film Grain", "Light Leaks", "Paper", "Print"};
    std::vector<TextureInfo> list(n);
    for (size_t i = 0; i < n; ++i) {
        TextureInfo& e = list[i];
        e.id = "tex_" + std::to_string(i);
        e.name = "Texture " + std::to_string(i);
        e.category = ownCategories ? "Category " + std::to_string(i) : categories[i % 5];
        e.blend = "Soft Light";
        e.fit = 0;
        e.qualities[0] = {1920, 1080, 2400000, std::string(64, 'a')};
        e.qualities[1] = {3840, 2160, 9600000, std::string(64, 'b')};
    }
    return list;
}

// range(0) entries, each with its thumbnail, the one in the middle selected and scrolled to; in
// five categories, or with range(1) each in its own.
void BM_Frame(benchmark::State& state) {
    static OfflineHome home;
    HeadlessGui gui;
    Platform platform;
    platform.createTexture = [](int, int, const uint8_t*) { return reinterpret_cast<ImTextureID>(1); };
    platform.updateTexture = [](ImTextureID, int, int, const uint8_t*) {};
    platform.boldFont = gui.fonts.bold;
    platform.titleFont = gui.fonts.title;
    App app(Request{}, platform);
    // The catalogue job fails against the refusing address; its end is the installation of nothing.
    while (app.shared->workers.load() != 0 || !app.loaded) app.runContinuations();

    // Installed as catalogLoaded does, without the thumbnail workers' requests.
    app.catalog = catalogue(static_cast<size_t>(state.range(0)), state.range(1) != 0);
    app.catalogError.clear();
    std::map<std::string, int32_t> counts;
    for (const TextureInfo& e : app.catalog) ++counts[e.category];
    app.categories.assign(counts.begin(), counts.end());
    app.rebuildView();
    for (const TextureInfo& e : app.catalog) {
        App::Thumb& thumb = app.thumbs[e.id];
        thumb.texture.width = 320;
        thumb.texture.height = 180;
        thumb.tex = reinterpret_cast<ImTextureID>(2);
    }
    app.selected = app.catalog[app.catalog.size() / 2].id;
    app.scrollToSelected = true;

    const auto frame = [&app] {
        ImGui::NewFrame();
        app.draw();
        ImGui::Render();
    };
    frame();
    frame();
    for (auto _ : state) frame();
    // What the renderer is handed each frame, which the GPU (or a software GL) then draws.
    state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}
BENCHMARK(BM_Frame)
    ->ArgNames({"entries", "ownCategories"})
    ->Args({36, 0})
    ->Args({3000, 0})
    ->Args({11000, 0})
    ->Args({3000, 1})
    ->Args({11000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
