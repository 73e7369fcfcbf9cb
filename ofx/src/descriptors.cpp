/*
 * Implements the description side: the standard names for bit depths, components and render
 * safety, the clip and effect properties, and the definition of clips and parameters through the
 * host. Each define call asks the host to create the object, wraps the returned property set in a
 * descriptor owned by a map keyed by name, and returns a raw pointer that stays valid while the
 * owning descriptor lives. Multi-valued properties such as supported contexts, depths and
 * components grow by appending at their current dimension, so they keep the order of the calls.
 * The GPU support properties go through setSupported, which accepts hosts that do not know them
 * and logs that at most once per effect descriptor.
 */
#include "host_suites.h"
#include "shared_props.h"

#include <ofx/support/descriptors.h>

namespace OFX {

using Private::check;

namespace {

// Writes one past the last value: with RGBA and Alpha already set the dimension is 2, so the new
// value goes to index 2. A repeated value is appended again.
void append(const PropertySet& props, const char* name, const std::string& value) {
    props.propSetString(name, value, props.propGetDimension(name));
}

// The property suite answers kOfxStatErrUnknown for a property the host doesn't know; some hosts
// answer kOfxStatErrUnsupported, which the standard's own support library takes the same way.
bool unknownToHost(OfxStatus status) { return status == kOfxStatErrUnknown || status == kOfxStatErrUnsupported; }

// Only the four standard depths have names; any other enumerator throws kOfxStatErrValue and
// nothing is written.
const char* depthName(BitDepthEnum depth) {
    switch (depth) {
        case eBitDepthUByte: return kOfxBitDepthByte;
        case eBitDepthUShort: return kOfxBitDepthShort;
        case eBitDepthHalf: return kOfxBitDepthHalf;
        case eBitDepthFloat: return kOfxBitDepthFloat;
        default: throwSuiteStatusException(kOfxStatErrValue, "bit depth without a standard name");
    }
}

const char* componentName(PixelComponentEnum component) {
    switch (component) {
        case ePixelComponentRGBA: return kOfxImageComponentRGBA;
        case ePixelComponentRGB: return kOfxImageComponentRGB;
        case ePixelComponentAlpha: return kOfxImageComponentAlpha;
        default: throwSuiteStatusException(kOfxStatErrValue, "components without a standard name");
    }
}

// A value outside the three enumerators leaves the switch and reaches the throw below.
const char* safetyName(RenderSafetyEnum safety) {
    switch (safety) {
        case eRenderUnsafe: return kOfxImageEffectRenderUnsafe;
        case eRenderInstanceSafe: return kOfxImageEffectRenderInstanceSafe;
        case eRenderFullySafe: return kOfxImageEffectRenderFullySafe;
    }
    throwSuiteStatusException(kOfxStatErrValue, "unknown render safety");
}

}  // namespace

ClipDescriptor::ClipDescriptor(const std::string& name, OfxPropertySetHandle props) : name_(name), props_(props) {}

void ClipDescriptor::setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel) {
    Private::setLabels(props_, label, shortLabel, longLabel);
}

// Each call appends one component, in call order.
void ClipDescriptor::addSupportedComponent(PixelComponentEnum component) {
    append(props_, kOfxImageEffectPropSupportedComponents, componentName(component));
}

void ClipDescriptor::setTemporalClipAccess(bool enabled) {
    Private::setFlag(props_, kOfxImageEffectPropTemporalClipAccess, enabled);
}

void ClipDescriptor::setSupportsTiles(bool enabled) {
    Private::setFlag(props_, kOfxImageEffectPropSupportsTiles, enabled);
}

void ClipDescriptor::setOptional(bool optional) { Private::setFlag(props_, kOfxImageClipPropOptional, optional); }

void ClipDescriptor::setIsMask(bool isMask) { Private::setFlag(props_, kOfxImageClipPropIsMask, isMask); }

ParamSetDescriptor::~ParamSetDescriptor() = default;

// Needs the parameter set handle from describe in context; without it the call throws before
// asking the host.
template <class T>
T* ParamSetDescriptor::define(const char* type, const std::string& name) {
    if (!paramSet_) throwSuiteStatusException(kOfxStatErrBadHandle, "parameters defined outside describe in context");
    OfxPropertySetHandle props = nullptr;
    // A refusal from the host throws here, before the map is touched.
    check(Private::parameterSuite().paramDefine(paramSet_, type, name.c_str(), &props), "paramDefine " + name);
    auto param = std::make_unique<T>(name, props);
    T* raw = param.get();
    // The map owns the descriptor; the returned raw pointer lives as long as this parameter set
    // descriptor.
    params_[name] = std::move(param);
    return raw;
}

// Each of these wrappers pairs one descriptor type with its standard parameter type name.
IntParamDescriptor* ParamSetDescriptor::defineIntParam(const std::string& name) {
    return define<IntParamDescriptor>(kOfxParamTypeInteger, name);
}
DoubleParamDescriptor* ParamSetDescriptor::defineDoubleParam(const std::string& name) {
    return define<DoubleParamDescriptor>(kOfxParamTypeDouble, name);
}
BooleanParamDescriptor* ParamSetDescriptor::defineBooleanParam(const std::string& name) {
    return define<BooleanParamDescriptor>(kOfxParamTypeBoolean, name);
}
ChoiceParamDescriptor* ParamSetDescriptor::defineChoiceParam(const std::string& name) {
    return define<ChoiceParamDescriptor>(kOfxParamTypeChoice, name);
}
StrChoiceParamDescriptor* ParamSetDescriptor::defineStrChoiceParam(const std::string& name) {
    return define<StrChoiceParamDescriptor>(kOfxParamTypeStrChoice, name);
}
StringParamDescriptor* ParamSetDescriptor::defineStringParam(const std::string& name) {
    return define<StringParamDescriptor>(kOfxParamTypeString, name);
}
RGBParamDescriptor* ParamSetDescriptor::defineRGBParam(const std::string& name) {
    return define<RGBParamDescriptor>(kOfxParamTypeRGB, name);
}
PushButtonParamDescriptor* ParamSetDescriptor::definePushButtonParam(const std::string& name) {
    return define<PushButtonParamDescriptor>(kOfxParamTypePushButton, name);
}
GroupParamDescriptor* ParamSetDescriptor::defineGroupParam(const std::string& name) {
    return define<GroupParamDescriptor>(kOfxParamTypeGroup, name);
}
PageParamDescriptor* ParamSetDescriptor::definePageParam(const std::string& name) {
    return define<PageParamDescriptor>(kOfxParamTypePage, name);
}

// The property set is required and its failure throws, while the parameter set is only fetched
// when the host gives one.
ImageEffectDescriptor::ImageEffectDescriptor(OfxImageEffectHandle handle) : handle_(handle) {
    const OfxImageEffectSuiteV1& effect = Private::effectSuite();
    OfxPropertySetHandle props = nullptr;
    check(effect.getPropertySet(handle, &props), "getPropertySet");
    props_ = PropertySet(props);
    OfxParamSetHandle params = nullptr;
    // A failed getParamSet is no error here; no handle is stored, and define later refuses with
    // kOfxStatErrBadHandle.
    if (effect.getParamSet(handle, &params) == kOfxStatOK) setParamSetHandle(params);
}

ImageEffectDescriptor::~ImageEffectDescriptor() = default;

void ImageEffectDescriptor::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }

void ImageEffectDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                      const std::string& longLabel) {
    Private::setLabels(props_, label, shortLabel, longLabel);
}

void ImageEffectDescriptor::setPluginGrouping(const std::string& grouping) {
    props_.propSetString(kOfxImageEffectPluginPropGrouping, grouping);
}

void ImageEffectDescriptor::setPluginDescription(const std::string& description) {
    props_.propSetString(kOfxPropPluginDescription, description);
}

// Appends, so every context the effect supports needs its own call.
void ImageEffectDescriptor::addSupportedContext(ContextEnum context) {
    append(props_, kOfxImageEffectPropSupportedContexts, Private::contextName(context));
}

void ImageEffectDescriptor::addSupportedBitDepth(BitDepthEnum depth) {
    append(props_, kOfxImageEffectPropSupportedPixelDepths, depthName(depth));
}

void ImageEffectDescriptor::setSingleInstance(bool enabled) {
    Private::setFlag(props_, kOfxImageEffectPluginPropSingleInstance, enabled);
}
void ImageEffectDescriptor::setHostFrameThreading(bool enabled) {
    Private::setFlag(props_, kOfxImageEffectPluginPropHostFrameThreading, enabled);
}
void ImageEffectDescriptor::setSupportsMultiResolution(bool enabled) {
    Private::setFlag(props_, kOfxImageEffectPropSupportsMultiResolution, enabled);
}
void ImageEffectDescriptor::setSupportsTiles(bool enabled) {
    Private::setFlag(props_, kOfxImageEffectPropSupportsTiles, enabled);
}
void ImageEffectDescriptor::setTemporalClipAccess(bool enabled) {
    Private::setFlag(props_, kOfxImageEffectPropTemporalClipAccess, enabled);
}
void ImageEffectDescriptor::setRenderTwiceAlways(bool enabled) {
    Private::setFlag(props_, kOfxImageEffectPluginPropFieldRenderTwiceAlways, enabled);
}
void ImageEffectDescriptor::setSupportsMultipleClipPARs(bool enabled) {
    Private::setFlag(props_, kOfxImageEffectPropSupportsMultipleClipPARs, enabled);
}
void ImageEffectDescriptor::setSupportsMultipleClipDepths(bool enabled) {
    Private::setFlag(props_, kOfxImageEffectPropSupportsMultipleClipDepths, enabled);
}

void ImageEffectDescriptor::setRenderThreadSafety(RenderSafetyEnum safety) {
    // Stored as the standard string name, never as the enum value.
    props_.propSetString(kOfxImageEffectPluginRenderThreadSafety, safetyName(safety));
}

// Only for the GPU support properties. A host older than the GPU extensions doesn't know them: it has
// no such GPU support, renders on the CPU, and the description goes on. Any other refusal is a fault.
void ImageEffectDescriptor::setSupported(const char* name, bool enabled) {
    try {
        // The GPU support properties are strings, so the flag is written as "true" or "false", the
        // form fillHostDescription compares against.
        props_.propSetString(name, enabled ? "true" : "false");
    } catch (const Exception::Suite& e) {
        // Only the unknown or unsupported answers are tolerated; every other status is rethrown.
        if (!unknownToHost(e.status())) throw;
        // One log line per descriptor: a host that knows none of the four GPU properties produces
        // a single line, naming the first one set.
        if (gpuPropertiesUnknownNoted_) return;
        gpuPropertiesUnknownNoted_ = true;
        Private::log(std::string("host does not know the GPU render properties (") + name + ": OFX status " +
                     std::to_string(e.status()) + "); rendering on the CPU");
    }
}

void ImageEffectDescriptor::setSupportsOpenCLRender(bool enabled) {
    setSupported(kOfxImageEffectPropOpenCLRenderSupported, enabled);
}
void ImageEffectDescriptor::setSupportsCudaRender(bool enabled) {
    setSupported(kOfxImageEffectPropCudaRenderSupported, enabled);
}
void ImageEffectDescriptor::setSupportsCudaStream(bool enabled) {
    setSupported(kOfxImageEffectPropCudaStreamSupported, enabled);
}
void ImageEffectDescriptor::setSupportsMetalRender(bool enabled) {
    setSupported(kOfxImageEffectPropMetalRenderSupported, enabled);
}

// Follows the same pattern as parameter definition: the host's refusal throws, the map owns the
// clip, and a raw pointer is returned.
ClipDescriptor* ImageEffectDescriptor::defineClip(const std::string& name) {
    OfxPropertySetHandle props = nullptr;
    check(Private::effectSuite().clipDefine(handle_, name.c_str(), &props), "clipDefine " + name);
    auto clip = std::make_unique<ClipDescriptor>(name, props);
    ClipDescriptor* raw = clip.get();
    clips_[name] = std::move(clip);
    return raw;
}

}  // namespace OFX
