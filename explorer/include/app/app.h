#pragma once
// The explorer's application state. Only the main thread touches an App; workers hand their
// results back as continuations, which runContinuations() runs at the start of a frame.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <imgui/imgui.h>

#include "api/catalog.h"
#include "app/platform.h"
#include "app/request.h"
#include "zve/texture.h"

class App {
public:
    using Continuation = std::function<void()>;
    // Runs on a worker thread; what it returns runs on the main thread. Empty: nothing to do.
    using Work = std::function<Continuation()>;

    struct Shared {
        std::mutex mutex;  // guards pending alone
        std::deque<Continuation> pending;
        std::atomic<uint64_t> progressDone{0};
        std::atomic<uint64_t> progressTotal{0};
        std::atomic<bool> cancel{false};
        std::atomic<int32_t> workers{0};  // worker threads still running
    };

    struct Thumb {
        zve::Texture texture;
        ImTextureID tex = nullptr;
    };

    struct Job {
        std::string id;
        int32_t quality = 0;
        bool applyAfter = false;
    };

    App(Request request, Platform platform);
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    void run(Work work);
    bool idle();
    void runContinuations();

    // One UI frame, between ImGui::NewFrame and ImGui::Render.
    void draw();
    void drawHeader();
    void keyboard();
    void drawCategories(ImVec2 size);
    void drawGrid(ImVec2 size);
    // The card of catalog[place].
    void drawCard(int32_t place, ImVec2 size);
    void drawPreview(ImVec2 size);
    void drawFooter();

    void catalogLoaded(std::vector<TextureInfo> list);
    void rebuildView();
    void updatePreview();

    void enqueue(const std::string& id, int quality, bool applyAfter);
    void nextDownload();
    void loadThumbs();

    std::string errorText(const ApiResult& result) const;

    void proposal(const TextureInfo& entry, int& blend, int& fit) const;
    void choose(const std::string& id);
    void select(const std::string& id, int quality);
    void apply();
    void finish(const std::string& id, int quality);
    const TextureInfo* find(const std::string& id) const;
    int quality(const std::string& id) const;

    uint8_t state = 0;  // 1: end the process after this frame
    Request request;
    Platform platform;
    std::shared_ptr<Shared> shared;
    bool spanish = false;
    std::vector<TextureInfo> catalog;
    std::vector<int32_t> view;
    std::vector<std::pair<std::string, int32_t>> categories;
    std::map<std::string, Thumb> thumbs;
    std::set<std::pair<std::string, int32_t>> cached;  // checked whole on a worker (cachedOf)
    std::map<std::string, int32_t> qualities;
    bool loaded = false;
    bool offline = false;
    std::string catalogError;
    int32_t pendingThumbs = 0;
    std::array<char, 128> search{};
    std::string category = "*";
    bool downloadedOnly = false;
    std::string selected;
    std::string hovered;
    bool scrollToSelected = true;
    bool focusSearch = false;
    bool searchCaretToEnd = false;  // the box focused for type-ahead continues after its text
    int32_t columns = 1;
    int32_t blend = 2;
    int32_t fit = 0;
    float opacityPct = 80.0f;
    bool opacityTouched = false;
    ImTextureID frameTex = nullptr;
    ImTextureID previewTex = nullptr;
    std::string previewKey;
    float split = 0.5f;
    std::deque<Job> jobs;
    bool downloading = false;
    int32_t missingQueued = 0;
    std::string status;
    bool statusIsError = false;
};

// The cache file of (entry, quality) carries the catalogue's digest for that quality, and its body
// has the catalogue's size and hashes to that digest. Reads and hashes the whole file: worker
// threads only.
bool isCached(const TextureInfo& entry, int quality);
// The (id, quality) pairs of the list that isCached holds for; worker threads only.
std::set<std::pair<std::string, int32_t>> cachedOf(const std::vector<TextureInfo>& list);

// Dear ImGui draws a text in one batch of 16-bit indices, which 16384 glyphs overflow; every text
// from outside is drawn at most this many bytes long, and so with at most as many glyphs.
constexpr size_t kMaxDrawnBytes = 1000;
// The text, or its first kMaxDrawnBytes bytes cut back to a whole UTF-8 character and followed
// by "…".
std::string capped(const std::string& text);
// The text, or as much of it as fits maxWidth in the current font followed by "…"; cut at whole
// UTF-8 characters. "…" alone when nothing fits.
std::string ellipsized(const std::string& text, float maxWidth);
// Draws text, capped, with the current font, cut at a whole UTF-8 character and ended with "…"
// when it is wider than maxWidth.
void ellipsis(ImDrawList* drawList, ImVec2 pos, float maxWidth, ImU32 colour, const std::string& text);
// "12 KB" up to 102399 bytes, "0.1 MB" from there on.
std::string megabytes(uint64_t bytes);
// The footer's status line: the running download, else the last message, else the offline
// note, else the current choice.
std::string statusLine(const App& app, bool& isError);
// A common ratio's name ("16:9") within 3 %, else "<w>x<h>".
std::string aspect(int width, int height);

// Removes temporaries of interrupted cache writes older than an hour from the cache folder.
void removeStaleCacheTemps();
