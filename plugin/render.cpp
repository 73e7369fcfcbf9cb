#include "zorvel.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "log.h"
#include "processor.h"
#include "texture_cache.h"

namespace {

float percent(const OFX::DoubleParam* p, double t) { return float(p->getValueAtTime(t) / 100.0); }

enum Backend { kCpu = 0, kOpenCL = 1, kMetal = 2, kCuda = 3 };

std::atomic<int> lastMode{-1};

Backend backendOf(const OFX::RenderArguments& args) {
    if (args.isEnabledOpenCLRender) return kOpenCL;
    if (args.isEnabledMetalRender) return kMetal;
    if (args.isEnabledCudaRender) return kCuda;
    return kCpu;
}

void noteBackend(Backend b) {
    static const char* const names[] = {"CPU", "OpenCL", "Metal", "CUDA"};
    if (lastMode.exchange(b) != b) logf("rendering with %s", names[b]);
}

std::unique_ptr<OFX::Image> imageAt(OFX::Clip* clip, double t) {
    std::unique_ptr<OFX::Image> image(clip->fetchImage(t));
    if (!image) OFX::throwSuiteStatusException(kOfxStatFailed, "no image on " + clip->name());
    return image;
}

void requireFloatRgba(const OFX::Image& image) {
    if (image.getPixelDepth() != OFX::eBitDepthFloat || image.getPixelComponents() != OFX::ePixelComponentRGBA)
        OFX::throwSuiteStatusException(kOfxStatErrUnsupported, "pixel format");
}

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

void Zorvel::render(const OFX::RenderArguments& args) {
    const double t = args.time;
    const std::unique_ptr<OFX::Image> dst = imageAt(output, t);
    const std::unique_ptr<OFX::Image> src = imageAt(source, t);
    requireFloatRgba(*dst);
    requireFloatRgba(*src);
    const OfxRectI frame = src->getBounds();
    const int32_t W = frame.x2 - frame.x1;
    const int32_t H = frame.y2 - frame.y1;

    // The references keep each texture alive for this render even if the cache drops it meanwhile.
    std::vector<std::shared_ptr<const zve::Texture>> textures;
    std::vector<zve::PreparedLayer> prepared;
    bool lacking = false;
    for (int i = 0; i < kLayers && W > 0 && H > 0; ++i) {
        if (!effective(i, t)) continue;
        const Layer& l = layers[size_t(i)];
        std::shared_ptr<const zve::Texture> texture = getTexture(l.textureId->getValue(), l.quality->getValueAtTime(t));
        if (!texture) {
            lacking = true;
            continue;
        }
        prepared.push_back(zve::prepareLayer(*texture, readParams(l, t), W, H));
        textures.push_back(std::move(texture));
    }

    // Only a render finds out that a file does not decode; the warning then names it, once for
    // each such find.
    const uint64_t undecodable = undecodableCount();
    if (lacking && undecodableShown.exchange(undecodable) != undecodable) refreshMissingWarning();

    Processor p(*this);
    p.setDstImg(dst.get());
    p.setRenderWindow(args.renderWindow);
    p.src = src.get();
    p.srcBounds = frame;
    p.layers = &prepared;
    p.setGPURenderArgs(args);
    noteBackend(backendOf(args));
    p.process();
}
