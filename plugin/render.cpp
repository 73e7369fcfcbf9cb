/*
 * Renders the effect. It skips the work when no layer can show, turns each effective layer's host
 * values into engine parameters, fetches that layer's texture and hands the prepared layers to
 * Processor for CPU bands or the GPU queue. A layer whose texture cannot be had is left out, and
 * the missing-texture warning is rebuilt when new undecodable files turned up. Both images must be
 * float RGBA, or the render fails.
 */
#include "zorvel.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "layer_values.h"
#include "log.h"
#include "processor.h"
#include "texture_cache.h"

namespace {

// Each value is brought into its range before any conversion, so that no float overflows and the
// CPU and GPU paths see the same settings.
float percent(const Zorvel::Layer& l, DoubleIndex d, double t) { return float(valueAt(l, d, t) / 100.0); }

// These values index the names in noteBackend, so the order must match.
enum Backend { kCpu = 0, kOpenCL = 1, kMetal = 2, kCuda = 3 };

// -1 matches no backend, so the first render always logs.
std::atomic<int> lastMode{-1};

Backend backendOf(const OFX::RenderArguments& args) {
    if (args.isEnabledOpenCLRender) return kOpenCL;
    if (args.isEnabledMetalRender) return kMetal;
    if (args.isEnabledCudaRender) return kCuda;
    return kCpu;
}

void noteBackend(Backend b) {
    static const char* const names[] = {"CPU", "OpenCL", "Metal", "CUDA"};
    // Logs only when the backend differs from the last render's, across all instances.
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

// A layer counts when it is used, active at t, above 0 opacity after clamping, and has a texture
// id. isIdentity and render share this test, so they agree.
bool Zorvel::effective(int i, double t) const {
    const Layer& l = layers[size_t(i)];
    return l.used->getValue() && l.active->getValueAtTime(t) && valueAt(l, kOpacity, t) > 0 &&
           !l.textureId->getValue().empty();
}

bool Zorvel::isIdentity(const OFX::IsIdentityArguments& args, OFX::Clip*& identityClip, double& identityTime) {
    for (int i = 0; i < kLayers; ++i)
        if (effective(i, args.time)) return false;
    // No layer changes the frame, so the host may pass the source through unchanged.
    identityClip = source;
    identityTime = args.time;
    return true;
}

zve::LayerParams Zorvel::readParams(const Layer& l, double t) {
    zve::LayerParams p;
    // Choice indices from a corrupt project must not reach the engine's tables.
    p.blend = blendAt(l, t);
    p.opacity = percent(l, kOpacity, t);
    p.protectShadows = percent(l, kProtectShadows, t);
    p.protectHighlights = percent(l, kProtectHighlights, t);
    p.softness = percent(l, kSoftness, t);
    p.invert = l.invert->getValueAtTime(t);
    p.blackPoint = percent(l, kBlackPoint, t);
    // Keeps the white point at least 0.01 above black: black 50 and white 30 give 0.5 and 0.51.
    p.whitePoint = std::max(percent(l, kWhitePoint, t), p.blackPoint + 0.01f);
    // Gamma and rotation are not percentages and go through in their own units.
    p.gamma = float(valueAt(l, kGamma, t));
    p.contrast = percent(l, kContrast, t);
    p.saturation = percent(l, kSaturation, t);
    double r = 1, g = 1, b = 1;
    l.tint->getValueAtTime(t, r, g, b);
    p.tintR = float(inRange(r, kTintMin, kTintMax, kTintDefault[0]));
    p.tintG = float(inRange(g, kTintMin, kTintMax, kTintDefault[1]));
    p.tintB = float(inRange(b, kTintMin, kTintMax, kTintDefault[2]));
    p.tintAmount = percent(l, kTintAmount, t);
    p.fit = fitAt(l, t);
    p.posX = percent(l, kPosX, t);
    p.posY = percent(l, kPosY, t);
    p.scale = percent(l, kScale, t);
    p.rotation = float(valueAt(l, kRotation, t));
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
    // An empty source frame prepares no layers.
    for (int i = 0; i < kLayers && W > 0 && H > 0; ++i) {
        if (!effective(i, t)) continue;
        const Layer& l = layers[size_t(i)];
        // Textures are looked up by id and by the quality at t, so an animated quality can switch
        // files.
        std::shared_ptr<const zve::Texture> texture = getTexture(l.textureId->getValue(), qualityAt(l, t));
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
    // exchange stores the new count and returns the old one. The warning is rebuilt only when a
    // layer lacked its texture and the count has changed.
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
