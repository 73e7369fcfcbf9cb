/*
 * Fetches a thumbnail for every catalogue entry on four detached workers and installs each one
 * through a queued continuation. loadThumbs copies the catalogue into a shared ThumbWork and sets
 * pendingThumbs to its length. Workers claim entries by index, and their continuations decrement
 * the count and turn decoded RGB pixels into an RGBA platform texture.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "api/thumb.h"
#include "app/app.h"
#include "worker.h"

namespace {

constexpr int kThumbWorkers = 4;

// Shared by the workers of one loadThumbs call; the list is their own copy of the catalogue.
struct ThumbWork {
    std::atomic<uint64_t> next{0};
    std::vector<TextureInfo> list;
    App* app = nullptr;  // only handed to continuations
    std::shared_ptr<App::Shared> shared;
};

void installThumb(App& app, const std::string& id, zve::Texture&& texture) {
    App::Thumb& thumb = app.thumbs[id];
    thumb.texture = std::move(texture);
    const zve::Texture& t = thumb.texture;
    // Source pixels take 3 bytes and each becomes 4, with alpha 255: a 2x2 thumbnail reads 12
    // bytes and writes 16.
    const size_t n = size_t(t.width) * size_t(t.height);
    std::vector<uint8_t> rgba(n * 4);
    for (size_t i = 0; i < n; ++i) {
        rgba[4 * i + 0] = t.pixels[3 * i + 0];
        rgba[4 * i + 1] = t.pixels[3 * i + 1];
        rgba[4 * i + 2] = t.pixels[3 * i + 2];
        rgba[4 * i + 3] = 255;
    }
    thumb.tex = app.platform.createTexture(t.width, t.height, rgba.data());
}

void thumbWorker(ThumbWork& work) {
    for (;;) {
        // fetch_add gives each index to exactly one worker; once indices pass the list's size,
        // every worker returns.
        const uint64_t i = work.next.fetch_add(1);
        if (i >= work.list.size()) return;
        const TextureInfo& entry = work.list[i];
        auto texture = std::make_shared<zve::Texture>();
        ThumbFetch fetched = fetchThumb(entry, *texture);
        // Only a None result is retried, once, after a one-second pause.
        if (fetched == ThumbFetch::None) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            fetched = fetchThumb(entry, *texture);
        }
        const bool ok = fetched == ThumbFetch::Decoded;
        App* app = work.app;
        // The texture sits in a shared_ptr so the continuation owns it after this worker has moved
        // on.
        queueContinuation(*work.shared, [app, id = entry.id, texture, ok] {
            --app->pendingThumbs;
            if (ok) installThumb(*app, id, std::move(*texture));
        });
    }
}

}  // namespace

void App::loadThumbs() {
    auto work = std::make_shared<ThumbWork>();
    work->list = catalog;
    work->app = this;
    work->shared = shared;
    pendingThumbs = static_cast<int32_t>(work->list.size());
    for (int i = 0; i < kThumbWorkers; ++i) {
        startWorker(shared, [work] { thumbWorker(*work); });
    }
}
