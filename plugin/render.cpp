#include "zorvel.h"

#include <algorithm>

namespace {

float percent(const OFX::DoubleParam* p, double t) { return float(p->getValueAtTime(t) / 100.0); }

}  // namespace

bool Zorvel::effective(int i, double t) const {
    const Layer& l = layers[size_t(i)];
    return l.used->getValue() && l.active->getValueAtTime(t) && l.opacity->getValueAtTime(t) > 0 &&
           !l.textureId->getValue().empty();
}

bool Zorvel::isIdentity(const OFX::IsIdentityArguments& args, OFX::Clip*& identityClip, double& identityTime) {
    for (int i = 0; i < kLayers; ++i)
        if (effective(i, args.time)) return false;
    identityClip = source;
    identityTime = args.time;
    return true;
}

zve::LayerParams Zorvel::readParams(const Layer& l, double t) {
    zve::LayerParams p;
    // Choice indices from a corrupt project must not reach the engine's tables.
    p.blend = std::clamp(l.blend->getValueAtTime(t), 0, 12);
    p.opacity = percent(l.opacity, t);
    p.protectShadows = percent(l.protectShadows, t);
    p.protectHighlights = percent(l.protectHighlights, t);
    p.softness = percent(l.softness, t);
    p.invert = l.invert->getValueAtTime(t);
    p.blackPoint = percent(l.blackPoint, t);
    p.whitePoint = std::max(percent(l.whitePoint, t), p.blackPoint + 0.01f);
    p.gamma = float(l.gamma->getValueAtTime(t));
    p.contrast = percent(l.contrast, t);
    p.saturation = percent(l.saturation, t);
    double r = 1, g = 1, b = 1;
    l.tint->getValueAtTime(t, r, g, b);
    p.tintR = float(r);
    p.tintG = float(g);
    p.tintB = float(b);
    p.tintAmount = percent(l.tintAmount, t);
    p.fit = std::clamp(l.fit->getValueAtTime(t), 0, 2);
    p.posX = percent(l.posX, t);
    p.posY = percent(l.posY, t);
    p.scale = percent(l.scale, t);
    p.rotation = float(l.rotation->getValueAtTime(t));
    p.flipH = l.flipH->getValueAtTime(t);
    p.flipV = l.flipV->getValueAtTime(t);
    p.tile = l.tile->getValueAtTime(t);
    return p;
}

// Compositing is not built yet: a render ends as a failed action instead of handing back garbage.
void Zorvel::render(const OFX::RenderArguments&) { OFX::throwSuiteStatusException(kOfxStatFailed, "render"); }
