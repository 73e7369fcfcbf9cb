/*
 * Builds the effect instance and routes the host's change notifications. The constructor fetches
 * the clips, the refresh parameter and every layer's parameters, then fills the pick options and
 * refreshes titles at time 0; a failure there is logged and rethrown. Each Layer record keeps
 * pointers to its host parameters and shows or hides them together by its used flag. changedParam
 * handles the add button and the per-layer names "layerN" plus one separator character and a
 * suffix, and calls the title, quality and warning refreshers that match the suffix.
 */
#include "zorvel.h"

#include <exception>

#include "lang.h"
#include "log.h"

namespace {

void setShown(const Zorvel::Layer& layer, bool shown) {
    for (OFX::Param* p : layer.params) p->setIsSecret(!shown);
}

}  // namespace

std::array<OFX::DoubleParam*, kDoubleCount> Zorvel::Layer::doubles() const {
    return {opacity, protectShadows, protectHighlights, softness, blackPoint, whitePoint, gamma,
            contrast, saturation, tintAmount, posX, posY, scale, rotation};
}

// Both handlers log and rethrow, so the host still sees the failure; the second one covers
// exceptions not derived from std::exception.
Zorvel::Zorvel(OfxImageEffectHandle handle) : OFX::ImageEffect(handle) {
    try {
        init();
    } catch (const std::exception& e) {
        logf("instance creation failed: %s", e.what());
        throw;
    } catch (...) {
        logf("instance creation failed: unknown exception");
        throw;
    }
}

// Every name comes from P(i, suffix); changedParam relies on such names being "layer", the digit
// i+1, one separator character and the suffix.
void Zorvel::fetchLayer(int i) {
    Layer& l = layers[size_t(i)];
    l.group = fetchGroupParam(groupName(i));
    l.tonalGroup = fetchGroupParam(P(i, "tonal"));
    l.adjustGroup = fetchGroupParam(P(i, "adjust"));
    l.transformGroup = fetchGroupParam(P(i, "transform"));
    l.used = fetchBooleanParam(P(i, "used"));
    l.textureId = fetchStringParam(P(i, "textureId"));
    l.pick = fetchStrChoiceParam(P(i, "pick"));
    l.choose = fetchPushButtonParam(P(i, "choose"));
    l.quality = fetchChoiceParam(P(i, "quality"));
    l.active = fetchBooleanParam(P(i, "active"));
    l.blend = fetchChoiceParam(P(i, "blend"));
    l.opacity = fetchDoubleParam(P(i, "opacity"));
    l.protectShadows = fetchDoubleParam(P(i, "protectShadows"));
    l.protectHighlights = fetchDoubleParam(P(i, "protectHighlights"));
    l.softness = fetchDoubleParam(P(i, "softness"));
    l.invert = fetchBooleanParam(P(i, "invert"));
    l.blackPoint = fetchDoubleParam(P(i, "blackPoint"));
    l.whitePoint = fetchDoubleParam(P(i, "whitePoint"));
    l.gamma = fetchDoubleParam(P(i, "gamma"));
    l.contrast = fetchDoubleParam(P(i, "contrast"));
    l.saturation = fetchDoubleParam(P(i, "saturation"));
    l.tint = fetchRGBParam(P(i, "tint"));
    l.tintAmount = fetchDoubleParam(P(i, "tintAmount"));
    l.fit = fetchChoiceParam(P(i, "fit"));
    l.posX = fetchDoubleParam(P(i, "posX"));
    l.posY = fetchDoubleParam(P(i, "posY"));
    l.scale = fetchDoubleParam(P(i, "scale"));
    l.rotation = fetchDoubleParam(P(i, "rotation"));
    l.flipH = fetchBooleanParam(P(i, "flipH"));
    l.flipV = fetchBooleanParam(P(i, "flipV"));
    l.tile = fetchBooleanParam(P(i, "tile"));
    l.remove = fetchPushButtonParam(P(i, "remove"));
    l.params = {l.group,    l.pick,           l.choose,      l.quality,    l.active,    l.blend,
                l.opacity,  l.tonalGroup,     l.protectShadows, l.protectHighlights, l.softness,
                l.adjustGroup, l.invert,      l.blackPoint,  l.whitePoint, l.gamma,     l.contrast,
                l.saturation, l.tint,         l.tintAmount,  l.transformGroup, l.fit,   l.posX,
                l.posY,     l.scale,          l.rotation,    l.flipH,      l.flipV,     l.tile,
                l.remove};
    // Uses the stored used flag, so an instance opened on saved settings shows only the layers
    // that were in use.
    setShown(l, l.used->getValue());
}

// The clips and all layer parameters have to be fetched first, because refreshPickOptions and
// refreshAll read them.
void Zorvel::init() {
    output = fetchClip("Output");
    source = fetchClip("Source");
    refresh = fetchIntParam("refresh");
    for (int i = 0; i < kLayers; ++i) fetchLayer(i);
    refreshPickOptions();
    refreshAll(0);
    logf("instance created, context=%s", getContext() == OFX::eContextFilter ? "filter" : "general");
}

// Takes the lowest free index: with layers 1 and 2 in use, layer 3 (index 2) is marked used, shown
// and given its title.
void Zorvel::addLayer(double t) {
    for (int i = 0; i < kLayers; ++i) {
        Layer& l = layers[size_t(i)];
        if (l.used->getValue()) continue;
        l.used->setValue(true);
        setShown(l, true);
        updateTitle(i, t);
        return;
    }
    sendMessage(OFX::Message::eMessageMessage, "", tr("All 8 layers are in use.", "Las 8 capas están en uso."));
}

void Zorvel::changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (name == "addLayer") {
        addLayer(args.time);
        return;
    }
    // Needs at least eight characters, the prefix "layer" and a digit 1 to 8; for "layer3_pick", i
    // is 2 and the suffix is "pick". The sixth character is not checked.
    if (name.size() < 8 || name.compare(0, 5, "layer") != 0 || name[5] < '1' || name[5] > '8') return;
    const int i = name[5] - '1';
    Layer& l = layers[size_t(i)];
    const std::string suffix = name.substr(7);
    // Changes the plug-in makes itself come back as plug-in edits; reacting to them would loop.
    const bool byUser = args.reason == OFX::eChangeUserEdit;

    // Only a user's pick copies the choice into textureId; the plug-in's own changes to pick are
    // ignored.
    if (suffix == "pick") {
        if (!byUser) return;
        l.textureId->setValue(l.pick->getValue());
        useAvailableQuality(l);
        updateTitle(i, args.time);
        refreshMissingWarning();
    } else if (suffix == "blend" || suffix == "opacity") {
        updateTitle(i, args.time);
    } else if (suffix == "quality" || suffix == "active") {
        // A quality value set by useAvailableQuality comes back as a plug-in edit and so doesn't
        // call it again.
        if (suffix == "quality" && byUser) useAvailableQuality(l);
        updateTitle(i, args.time);
        refreshMissingWarning();
    } else if (suffix == "remove") {
        resetLayer(l);
        setShown(l, false);
        updateTitle(i, args.time);
        refreshMissingWarning();
    } else if (suffix == "choose") {
        // Blocks here until the explorer session has ended.
        talkToExplorer(i, args.time);
    }
}
