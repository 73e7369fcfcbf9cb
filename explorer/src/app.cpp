/*
 * Builds the App and runs background work. run starts a worker whose Work may return a
 * Continuation, which is queued in Shared and later called by runContinuations. The constructor
 * uploads the request's frame into frameTex and previewTex. It then starts two jobs: clearing
 * stale cache temporaries, and fetching the catalogue, with a saved catalogue as the fallback when
 * the fetch fails.
 */
#include "app/app.h"

#include "worker.h"
#include "zvc/files.h"

App::App(Request req, Platform plat)
    : request(std::move(req)),
      platform(std::move(plat)),
      shared(std::make_shared<Shared>()),
      spanish(zvc::prefersSpanish()),
      selected(request.current),
      blend(request.params.blend),
      fit(request.params.fit),
      opacityPct(request.params.opacity * 100.0f) {
    // A frameW of 0 means the request carried no frame, and both textures stay unset.
    if (request.frameW != 0) {
        const std::vector<uint8_t> rgba = rgbaFromFloat(request.frame, request.frameW, request.frameH);
        frameTex = platform.createTexture(request.frameW, request.frameH, rgba.data());
        previewTex = platform.createTexture(request.frameW, request.frameH, rgba.data());
    }
    run([] {
        removeStaleCacheTemps();
        return Continuation();
    });
    run([this] {
        std::vector<TextureInfo> list;
        const ApiResult result = fetchCatalog(list);
        const bool saved = !result.ok && loadSavedCatalog(list);
        // Hashing the cached textures takes its time: here, not on the UI thread.
        std::set<std::pair<std::string, int32_t>> inCache = cachedOf(list);
        // The list and cache set move into the continuation, so App's fields are written only when
        // it runs, not on the worker.
        return Continuation([this, list = std::move(list), inCache = std::move(inCache), result, saved]() mutable {
            // The app is offline only when the fetch failed and the saved catalogue loaded. An
            // error is shown only when both failed.
            offline = saved;
            if (!saved && !result.ok) catalogError = errorText(result);
            cached.insert(inCache.begin(), inCache.end());
            catalogLoaded(std::move(list));
        });
    });
}

void App::run(Work work) {
    // The lambda holds its own copy of shared, so the Shared object stays alive while the worker
    // runs.
    startWorker(shared, [s = shared, work = std::move(work)] {
        Continuation c = work();
        if (c) queueContinuation(*s, std::move(c));
    });
}

bool App::idle() {
    std::lock_guard<std::mutex> lock(shared->mutex);
    return loaded && pendingThumbs == 0 && !downloading && shared->pending.empty();
}

void App::runContinuations() {
    std::deque<Continuation> taken;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        // Swapping under the lock means the mutex isn't held while continuations run. Any
        // continuation they queue waits for the next call.
        taken.swap(shared->pending);
    }
    for (Continuation& c : taken) c();
}
