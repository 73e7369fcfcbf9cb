/*
 * Wraps host clip and image handles for an image effect. A Clip reads its pixel format and region
 * from the host on each call, and fetchImage asks the host for an image and wraps its property set
 * in a new Image. The Image constructor reads the data pointer, bounds, row stride, depth and
 * components once, and getPixelAddress computes addresses from those cached values. The destructor
 * hands the image back to the host, so the caller owns each Image returned by fetchImage and must
 * delete it to release the host's image.
 */
#include "host_suites.h"
#include "shared_props.h"

#include <ofx/support/effect.h>

#include <cstddef>

namespace OFX {

namespace {

// Reads a four-int rectangle property in x1, y1, x2, y2 order. A failing call throws
// Exception::Suite through check, with the property name as the call text.
OfxRectI rectProp(const PropertySet& props, const char* name) {
    int v[4] = {0, 0, 0, 0};
    Private::check(Private::propertySuite().propGetIntN(props.handle(), name, 4, v), name);
    return OfxRectI{v[0], v[1], v[2], v[3]};
}

// An unknown depth gives 0, and getPixelAddress then treats the image as having no addressable
// pixels.
int bytesPerComponent(BitDepthEnum depth) {
    switch (depth) {
        case eBitDepthUByte: return 1;
        case eBitDepthUShort:
        case eBitDepthHalf: return 2;
        case eBitDepthFloat: return 4;
        default: return 0;
    }
}

}  // namespace

Image::Image(OfxPropertySetHandle props) : props_(props) {
    // A partly built object gets no destructor call, so the catch below releases the image itself
    // before rethrowing; otherwise the host image would never be given back.
    try {
        data_ = props_.propGetPointer(kOfxImagePropData);
        bounds_ = rectProp(props_, kOfxImagePropBounds);
        rowBytes_ = props_.propGetInt(kOfxImagePropRowBytes);
        depth_ = Private::depthFromName(props_.propGetString(kOfxImageEffectPropPixelDepth));
        components_ = Private::componentsFromName(props_.propGetString(kOfxImageEffectPropComponents));
        // The region of definition is optional here: when the host rejects the read, it falls back
        // to the image bounds.
        try {
            rod_ = rectProp(props_, kOfxImagePropRegionOfDefinition);
        } catch (const Exception::Suite&) {
            rod_ = bounds_;
        }
        // A missing render scale falls back to 1,1, meaning full resolution.
        try {
            renderScale_ = {props_.propGetDouble(kOfxImageEffectPropRenderScale, 0),
                            props_.propGetDouble(kOfxImageEffectPropRenderScale, 1)};
        } catch (const Exception::Suite&) {
            renderScale_ = {1, 1};
        }
    } catch (...) {
        Private::effectSuite().clipReleaseImage(props);
        throw;
    }
}

Image::~Image() {
    // The release is skipped when the effect suite pointer is unset, for example when suites were
    // never fetched.
    if (Private::suites().effect) Private::suites().effect->clipReleaseImage(props_.handle());
}

int Image::getPixelComponentCount() const {
    switch (components_) {
        case ePixelComponentRGBA: return 4;
        case ePixelComponentRGB: return 3;
        case ePixelComponentAlpha: return 1;
        default: return 0;
    }
}

// Returns null outside the half-open bounds [x1,x2) by [y1,y2). Example: bounds 0,0,100,50, RGBA
// float (16 bytes per pixel), rowBytes 1600: pixel (2,3) is at data + 3*1600 + 2*16 = data + 4832.
// The offsets are widened to ptrdiff_t before multiplying so they do not overflow int.
void* Image::getPixelAddress(int x, int y) const {
    if (!data_ || x < bounds_.x1 || x >= bounds_.x2 || y < bounds_.y1 || y >= bounds_.y2) return nullptr;
    const int pixelBytes = bytesPerComponent(depth_) * getPixelComponentCount();
    if (pixelBytes == 0) return nullptr;
    return static_cast<char*>(data_) + static_cast<std::ptrdiff_t>(y - bounds_.y1) * rowBytes_ +
           static_cast<std::ptrdiff_t>(x - bounds_.x1) * pixelBytes;
}

Clip::Clip(const std::string& name, OfxImageClipHandle handle, OfxPropertySetHandle props)
    : name_(name), handle_(handle), props_(props) {}

bool Clip::isConnected() const { return Private::getFlag(props_, kOfxImageClipPropConnected); }

BitDepthEnum Clip::getPixelDepth() const {
    return Private::depthFromName(props_.propGetString(kOfxImageEffectPropPixelDepth));
}

PixelComponentEnum Clip::getPixelComponents() const {
    return Private::componentsFromName(props_.propGetString(kOfxImageEffectPropComponents));
}

// Queries the host on every call rather than caching; a failure throws with the clip name in the
// call text.
OfxRectD Clip::getRegionOfDefinition(double time) const {
    OfxRectD rod{0, 0, 0, 0};
    Private::check(Private::effectSuite().clipGetRegionOfDefinition(handle_, time, &rod),
                   "clipGetRegionOfDefinition " + name_);
    return rod;
}

namespace {

// kOfxStatFailed means the host has no image for that time, so it becomes null instead of an
// exception. Every other non-OK status throws, and a null property set also yields null.
Image* fetch(OfxImageClipHandle clip, const std::string& name, double time, const OfxRectD* region) {
    OfxPropertySetHandle props = nullptr;
    const OfxStatus st = Private::effectSuite().clipGetImage(clip, time, region, &props);
    if (st == kOfxStatFailed) return nullptr;
    Private::check(st, "clipGetImage " + name);
    return props ? new Image(props) : nullptr;
}

}  // namespace

// A null region asks the host for the whole image.
Image* Clip::fetchImage(double time) { return fetch(handle_, name_, time, nullptr); }

Image* Clip::fetchImage(double time, const OfxRectD& region) { return fetch(handle_, name_, time, &region); }

}  // namespace OFX
