/*
 * Turns the user's choice into a result. choose and select set the selection and propose a blend
 * and fit from the catalogue entry. apply does one of three things: it finishes at once from the
 * cache, queues a download that applies afterwards, or reports being offline. finish writes
 * result.json to the request's folder and sets state to 1.
 */
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "zvc/files.h"
#include "zve/blend.h"

void App::proposal(const TextureInfo& entry, int& blendOut, int& fitOut) const {
    blendOut = request.params.blend;
    fitOut = request.params.fit;
    // The layer's own texture keeps the layer's own settings.
    if (entry.id == request.current) return;
    // Compares the entry's blend name with the names of blends 0 to 12. The last match wins, and
    // no match keeps the request's blend.
    for (int i = 0; i <= 12; ++i) {
        if (entry.blend == zve::blendName(static_cast<zve::Blend>(i))) blendOut = i;
    }
    // A negative fit means the entry proposes none.
    if (entry.fit >= 0) fitOut = entry.fit;
}

void App::choose(const std::string& id) {
    // A second click keeps what the user set for the selected texture.
    if (id == selected) return;
    selected = id;
    if (const TextureInfo* entry = find(id)) proposal(*entry, blend, fit);
}

void App::select(const std::string& id, int q) {
    choose(id);
    // This per-texture quality overrides the request's quality in quality().
    qualities[id] = q;
}

void App::apply() {
    // Without a request folder there is nowhere to write result.json.
    if (!find(selected) || request.dir.empty()) return;
    const int q = quality(selected);
    if (cached.count({selected, q})) {
        finish(selected, q);
    } else if (!offline) {
        enqueue(selected, q, true);
    } else {
        statusIsError = true;
        status = spanish ? "Estás sin conexión y esta textura no está descargada."
                         : "You're offline and this texture isn't downloaded.";
    }
}

void App::finish(const std::string& id, int q) {
    nlohmann::json result = {{"id", id}, {"quality", q}, {"blend", blend}, {"fit", fit}};
    // Opacity is sent only once it has been touched, rounded to a whole percent: 42.6 becomes 43.
    if (opacityTouched) result["opacity"] = std::round(static_cast<double>(opacityPct));
    // The replace handler substitutes invalid UTF-8 instead of throwing.
    const std::string text = result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (zvc::writeFile(zvc::fromUtf8(request.dir) / "result.json", text.data(), text.size())) {
        // main's loop quits after a frame that leaves state at 1.
        state = 1;
        return;
    }
    statusIsError = true;
    status = errorText(ApiResult{false, kDiskCode});
}

const TextureInfo* App::find(const std::string& id) const {
    for (const TextureInfo& e : catalog) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

int App::quality(const std::string& id) const {
    auto it = qualities.find(id);
    return it != qualities.end() ? it->second : request.quality;
}
