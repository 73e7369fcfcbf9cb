/*
 * Keeps each layer's title, quality options and the missing-texture warning in line with which
 * texture files are on disk, and resets or lists layers. inCache is the shared test: a file must
 * exist and must not be known as undecodable. updateTitle calls syncQualityOptions first, so 4K is
 * offered only when it is chosen, no texture is set or the 4K file is cached.
 * refreshMissingWarning runs both from the UI and from renders.
 */
#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#include "lang.h"
#include "layer_values.h"
#include "log.h"
#include "pretty_name.h"
#include "texture_cache.h"
#include "zorvel.h"
#include "zvc/cache.h"
#include "zve/blend.h"

// An empty path from texturePath counts as not cached, and an error from exists reads as absent.
bool inCache(const std::string& id, int quality) {
    const std::filesystem::path path = zvc::texturePath(id, quality);
    if (path.empty()) return false;
    std::error_code ec;
    // A file that the renders could not decode is as good as none: the user is told to fetch it again.
    return std::filesystem::exists(path, ec) && !knownUndecodable(id, quality);
}

void Zorvel::refreshPickOptions() {
    const auto textures = cachedTextures();
    for (Layer& l : layers) {
        l.pick->resetOptions();
        for (const auto& [id, name] : textures) l.pick->appendOption(id, name);
    }
}

void Zorvel::refreshAll(double t) {
    for (int i = 0; i < kLayers; ++i) updateTitle(i, t);
    refreshMissingWarning();
}

void Zorvel::updateTitle(int i, double t) {
    Layer& l = layers[size_t(i)];
    const std::string id = l.textureId->getValue();
    syncQualityOptions(l, id);

    std::string title = tr("Layer ", "Capa ") + std::to_string(i + 1);
    if (!id.empty()) {
        const int blend = blendAt(l, t);
        const int quality = qualityOf(l);
        const double opacity = valueAt(l, kOpacity, t);
        const bool cached = inCache(id, quality);
        title += " · ";
        if (!cached) title += "⚠ ";
        title += prettyName(id);
        if (!cached) title += tr(" (missing)", " (falta)");
        // Opacity is rounded half up to a whole percent: 79.5 shows as 80%.
        title += std::string(" · ") + zve::blendName(zve::Blend(blend)) + " " +
                 std::to_string(int(opacity + 0.5)) + "%";
    }
    if (!l.active->getValueAtTime(t)) title += tr(" · off", " · apagada");
    l.group->setLabels(title, title, title);
}

void Zorvel::refreshMissingWarning() {
    // Also called from renders, which find the files that do not decode.
    static std::atomic<bool> once{false};
    // Recording the count here lets render tell later whether new undecodable files turned up
    // since the warning was last built.
    undecodableShown = undecodableCount();
    std::string list;
    for (Layer& l : layers) {
        const std::string id = l.textureId->getValue();
        const int quality = qualityOf(l);
        // Only used, active layers with an id whose chosen quality is absent are listed; active is
        // read as its current value, not its value at a time.
        if (!l.used->getValue() || !l.active->getValue() || id.empty() || inCache(id, quality)) continue;
        if (!list.empty()) list += ", ";
        // Quality index 1 is 4K, and 0 is 1080p.
        list += prettyName(id) + (quality == 1 ? " 4K" : " 1080p");
    }
    try {
        if (list.empty()) {
            clearPersistentMessage();
        } else {
            setPersistentMessage(OFX::Message::eMessageWarning, "",
                                 tr("Missing texture: ", "Falta la textura: ") + list + ". " +
                                     tr("Download it with Choose texture…", "Descárgala con Elegir textura…"));
        }
    } catch (const OFX::Exception::Suite&) {
        // The titles carry the missing mark anyway.
        if (!once.exchange(true))
            logf("persistent messages not supported by host; missing textures shown in layer titles only");
    }
}

void Zorvel::syncQualityOptions(Layer& l, const std::string& id) {
    const int quality = qualityOf(l);
    // Two options when 4K is chosen, no texture is set, or the 4K file is cached; otherwise only
    // 1080p. For example, quality 0 with only the 1080p file on disk gives 1.
    const int wanted = (quality == 1 || id.empty() || inCache(id, 1)) ? 2 : 1;
    // Returning when the count already matches leaves the host's options untouched on every title
    // refresh.
    if (l.quality->getNOptions() == wanted) return;
    l.quality->resetOptions();
    l.quality->appendOption("1080p");
    if (wanted == 2) l.quality->appendOption("4K");
}

void Zorvel::useAvailableQuality(Layer& l) {
    const std::string id = l.textureId->getValue();
    const int quality = qualityOf(l);
    const int other = quality == 0 ? 1 : 0;
    // Switches only when the chosen quality is missing and the other one is on disk.
    if (id.empty() || inCache(id, quality) || !inCache(id, other)) return;
    // Options are synced first so that index 1 exists before it is set.
    syncQualityOptions(l, id);
    l.quality->setValue(other);
}

void Zorvel::resetLayer(Layer& l) {
    const auto doubles = l.doubles();
    // Keys are removed before the values are set, so the layer ends up unanimated.
    for (OFX::DoubleParam* d : doubles) d->deleteAllKeys();
    l.tint->deleteAllKeys();

    l.textureId->setValue("");
    l.pick->setValue("");
    l.quality->setValue(0);
    l.active->setValue(true);
    l.blend->setValue(kBlendDefault);
    for (int d = kOpacity; d <= kSoftness; ++d) doubles[size_t(d)]->setValue(kDoubles[size_t(d)].def);
    l.invert->setValue(false);
    for (int d = kBlackPoint; d <= kSaturation; ++d) doubles[size_t(d)]->setValue(kDoubles[size_t(d)].def);
    l.tint->setValue(kTintDefault[0], kTintDefault[1], kTintDefault[2]);
    l.tintAmount->setValue(kDoubles[kTintAmount].def);
    l.fit->setValue(0);
    for (int d = kPosX; d <= kRotation; ++d) doubles[size_t(d)]->setValue(kDoubles[size_t(d)].def);
    l.flipH->setValue(false);
    l.flipV->setValue(false);
    l.tile->setValue(false);
    l.used->setValue(false);
}

std::vector<std::pair<std::string, int>> Zorvel::missingTextures() {
    std::vector<std::pair<std::string, int>> out;
    for (Layer& l : layers) {
        const std::string id = l.textureId->getValue();
        const int quality = qualityOf(l);
        // Unlike the warning, this ignores active, so a used layer that is switched off still
        // counts.
        if (l.used->getValue() && !id.empty() && !inCache(id, quality)) out.emplace_back(id, quality);
    }
    return out;
}
