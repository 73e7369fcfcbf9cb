/*
 * Builds the default property sets the host hands out: its own host description, effect, clip and
 * parameter descriptors, and instance sets copied from a description. Each fill function chains
 * its adds and seals the set last. The host and effect descriptor sets first drop the GPU names
 * when the current Host was made with gpuProperties false, and unknownToHost and unknownStatus
 * make the same choice for lookups of missing names. fillHostProps reads the current Host's
 * options, so a Host must exist when it runs.
 */
#include "host_state.h"

#include <ofx/names.h>

#include <algorithm>
#include <cfloat>
#include <climits>

namespace zvhost {

namespace {

// The ten GPU names an older host does not know: support flags, enabled flags, and queues or
// streams for OpenCL, Cuda and Metal. Only names listed here are dropped or answered with
// unknownGpuPropertyStatus.
const char* const kGpuProperties[] = {
    kOfxImageEffectPropOpenCLRenderSupported, kOfxImageEffectPropOpenCLEnabled,  kOfxImageEffectPropOpenCLCommandQueue,
    kOfxImageEffectPropCudaRenderSupported,   kOfxImageEffectPropCudaEnabled,    kOfxImageEffectPropCudaStreamSupported,
    kOfxImageEffectPropCudaStream,            kOfxImageEffectPropMetalRenderSupported,
    kOfxImageEffectPropMetalEnabled,          kOfxImageEffectPropMetalCommandQueue,
};

}  // namespace

// False with no current Host or when GPU properties are on, so such a host never treats these
// names as unknown; otherwise a linear search of the list above.
bool unknownToHost(const std::string& name) {
    const Host::State* s = current();
    if (!s || s->options.gpuProperties) return false;
    return std::find(std::begin(kGpuProperties), std::end(kGpuProperties), name) != std::end(kGpuProperties);
}

// Status for a name a set lacks. With gpuProperties false and unknownGpuPropertyStatus set to
// kOfxStatErrValue, asking for kOfxImageEffectPropCudaEnabled gives kOfxStatErrValue, while a null
// name or any non-GPU name still gives kOfxStatErrUnknown.
OfxStatus unknownStatus(const char* name) {
    return name && unknownToHost(name) ? current()->options.unknownGpuPropertyStatus : kOfxStatErrUnknown;
}

// Erases each GPU name the host does not know; erasing a name the set never had does nothing, so
// this works on sets holding only some of them.
void dropUnknown(PropSet& set) {
    for (const char* name : kGpuProperties)
        if (unknownToHost(name)) set.props.erase(name);
}

// Fills the host description; every entry here is added with false as the last argument. Metal
// render support reads true only when Host::gpuAvailable() says so, while OpenCL, Cuda and Cuda
// stream support always read false.
void fillHostProps(PropSet& s) {
    s.addString(kOfxPropType, {kOfxTypeImageEffectHost}, 1, false)
        .addString(kOfxPropName, {"zorvel.testhost"}, 1, false)
        .addString(kOfxPropLabel, {"zorvel test host"}, 1, false)
        .addInt(kOfxPropVersion, {1, 0}, 0, false)
        .addString(kOfxPropVersionLabel, {"1.0"}, 1, false)
        .addInt(kOfxPropAPIVersion, {1, 5}, 0, false)
        .addInt(kOfxImageEffectHostPropIsBackground, {0}, 1, false)
        .addInt("OfxImageEffectPropSupportsOverlays", {0}, 1, false)
        .addInt(kOfxImageEffectPropSupportsMultiResolution, {1}, 1, false)
        .addInt(kOfxImageEffectPropSupportsTiles, {1}, 1, false)
        .addInt(kOfxImageEffectPropTemporalClipAccess, {0}, 1, false)
        .addString(kOfxImageEffectPropSupportedComponents, {kOfxImageComponentRGBA}, 0, false)
        .addString(kOfxImageEffectPropSupportedContexts,
                   {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}, 0, false)
        .addString(kOfxImageEffectPropSupportedPixelDepths, {kOfxBitDepthFloat}, 0, false)
        .addInt(kOfxImageEffectPropSupportsMultipleClipDepths, {0}, 1, false)
        .addInt(kOfxImageEffectPropSupportsMultipleClipPARs, {0}, 1, false)
        .addInt("OfxImageEffectPropSetableFrameRate", {0}, 1, false)
        .addInt("OfxImageEffectPropSetableFielding", {0}, 1, false)
        .addInt(kOfxImageEffectPropRenderQualityDraft, {0}, 1, false)
        .addString("OfxImageEffectHostPropNativeOrigin", {"kOfxImageEffectHostPropNativeOriginBottomLeft"}, 1, false)
        .addInt("OfxParamHostPropSupportsCustomInteract", {0}, 1, false)
        .addInt("OfxParamHostPropSupportsStringAnimation", {0}, 1, false)
        .addInt("OfxParamHostPropSupportsBooleanAnimation", {1}, 1, false)
        .addInt("OfxParamHostPropSupportsChoiceAnimation", {1}, 1, false)
        .addInt("OfxParamHostPropSupportsCustomAnimation", {0}, 1, false)
        .addInt(kOfxParamHostPropSupportsStrChoice, {current()->options.strChoiceStatus == kOfxStatOK}, 1, false)
        .addInt(kOfxParamHostPropSupportsStrChoiceAnimation, {0}, 1, false)
        .addInt(kOfxParamHostPropMaxParameters, {-1}, 1, false)
        .addInt(kOfxParamHostPropMaxPages, {0}, 1, false)
        .addInt("OfxParamHostPropPageRowColumnCount", {0, 0}, 2, false)
        .addString(kOfxImageEffectPropOpenCLRenderSupported, {"false"}, 1, false)
        .addString(kOfxImageEffectPropCudaRenderSupported, {"false"}, 1, false)
        .addString(kOfxImageEffectPropCudaStreamSupported, {"false"}, 1, false)
        .addString(kOfxImageEffectPropMetalRenderSupported, {Host::gpuAvailable() ? "true" : "false"}, 1, false);
    // Runs after every add, so on an older host the four GPU support entries added just above are
    // removed again rather than left in the set.
    dropUnknown(s);
    s.seal();
}

// Fills a fresh effect descriptor with the values a plug-in may overwrite in describe. Supported
// contexts, pixel depths and the version start with no values at all, and only the type and the
// bundle path are added with false. Every GPU render flag starts at "false" and is removed for an
// older host.
void fillEffectDescriptorProps(PropSet& s, const std::string& bundlePath) {
    s.addString(kOfxPropType, {kOfxTypeImageEffect}, 1, false)
        .addString(kOfxPropLabel, {""})
        .addString(kOfxPropShortLabel, {""})
        .addString(kOfxPropLongLabel, {""})
        .addInt(kOfxPropVersion, {}, 0)
        .addString(kOfxPropVersionLabel, {""})
        .addString(kOfxPropPluginDescription, {""})
        .addString(kOfxImageEffectPluginPropGrouping, {""})
        .addString(kOfxImageEffectPropSupportedContexts, {}, 0)
        .addString(kOfxImageEffectPropSupportedPixelDepths, {}, 0)
        .addInt(kOfxImageEffectPluginPropSingleInstance, {0})
        .addInt(kOfxImageEffectPluginPropHostFrameThreading, {1})
        .addInt(kOfxImageEffectPropSupportsMultiResolution, {1})
        .addInt(kOfxImageEffectPropSupportsTiles, {1})
        .addInt(kOfxImageEffectPropTemporalClipAccess, {0})
        .addInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, {1})
        .addInt(kOfxImageEffectPropSupportsMultipleClipDepths, {0})
        .addInt(kOfxImageEffectPropSupportsMultipleClipPARs, {0})
        .addString(kOfxImageEffectPluginRenderThreadSafety, {kOfxImageEffectRenderInstanceSafe})
        .addString("OfxImageEffectPropClipPreferencesSlaveParam", {}, 0)
        .addString(kOfxImageEffectPropOpenCLRenderSupported, {"false"})
        .addString(kOfxImageEffectPropCudaRenderSupported, {"false"})
        .addString(kOfxImageEffectPropCudaStreamSupported, {"false"})
        .addString(kOfxImageEffectPropMetalRenderSupported, {"false"})
        .addString(kOfxPluginPropFilePath, {bundlePath}, 1, false);
    dropUnknown(s);
    s.seal();
}

// Fills a clip descriptor for clipDefine: the name also seeds the three labels, supported
// components starts empty, and the set holds no GPU names, so no drop is needed.
void fillClipDescriptorProps(PropSet& s, const std::string& name) {
    s.addString(kOfxPropType, {kOfxTypeClip}, 1, false)
        .addString(kOfxPropName, {name}, 1, false)
        .addString(kOfxPropLabel, {name})
        .addString(kOfxPropShortLabel, {name})
        .addString(kOfxPropLongLabel, {name})
        .addString(kOfxImageEffectPropSupportedComponents, {}, 0)
        .addInt(kOfxImageEffectPropTemporalClipAccess, {0})
        .addInt(kOfxImageEffectPropSupportsTiles, {1})
        .addInt(kOfxImageClipPropOptional, {0})
        .addInt(kOfxImageClipPropIsMask, {0})
        .addString("OfxImageClipPropFieldExtraction", {"OfxFieldDoubled"});
    s.seal();
}

namespace {

struct KindName {
    const char* type;
    Kind kind;
};

// Maps each standard parameter type string to its Kind; paramKind searches it in this order.
constexpr KindName kKinds[] = {
    {kOfxParamTypeInteger, Kind::Int},         {kOfxParamTypeDouble, Kind::Double},
    {kOfxParamTypeBoolean, Kind::Bool},        {kOfxParamTypeChoice, Kind::Choice},
    {kOfxParamTypeStrChoice, Kind::StrChoice}, {kOfxParamTypeString, Kind::String},
    {kOfxParamTypeRGB, Kind::Rgb},             {kOfxParamTypePushButton, Kind::PushButton},
    {kOfxParamTypeGroup, Kind::Group},         {kOfxParamTypePage, Kind::Page},
};

}  // namespace

// Linear scan over the table; for an unknown type it returns false and leaves kind as the caller
// had it, so callers must check the result before reading kind.
bool paramKind(const std::string& type, Kind& kind) {
    for (const KindName& k : kKinds)
        if (type == k.type) {
            kind = k.kind;
            return true;
        }
    return false;
}

// param.kind, not the type string, chooses the branches below, so it must be set before the call;
// the type string is stored as given and the name also seeds the labels and script name.
void fillParamDescriptorProps(Param& param, const std::string& type) {
    PropSet& s = param.props;
    s.addString(kOfxPropType, {kOfxTypeParameter}, 1, false)
        .addString(kOfxPropName, {param.name}, 1, false)
        .addString(kOfxParamPropType, {type}, 1, false)
        .addString(kOfxPropLabel, {param.name})
        .addString(kOfxPropShortLabel, {param.name})
        .addString(kOfxPropLongLabel, {param.name})
        .addString(kOfxParamPropScriptName, {param.name})
        .addString(kOfxParamPropHint, {""})
        .addString(kOfxParamPropParent, {""})
        .addInt(kOfxParamPropSecret, {0})
        .addInt(kOfxParamPropEnabled, {1})
        .addPointer(kOfxParamPropDataPtr, nullptr);
    const Kind k = param.kind;
    // Buttons, groups and pages hold no value, so they get only their own extra entry and are
    // sealed here without animation, default or range properties.
    if (k == Kind::PushButton || k == Kind::Page || k == Kind::Group) {
        if (k == Kind::Group) s.addInt(kOfxParamPropGroupOpen, {1});
        if (k == Kind::Page) s.addString(kOfxParamPropPageChild, {}, 0);
        s.seal();
        return;
    }
    // Every value-holding kind gets these animation and evaluation flags; IsAnimating and
    // auto-keying are added with false, as state the host reports.
    s.addInt(kOfxParamPropAnimates, {1})
        .addInt(kOfxParamPropIsAnimating, {0}, 1, false)
        .addInt("OfxParamPropIsAutoKeying", {0}, 1, false)
        .addInt(kOfxParamPropEvaluateOnChange, {1})
        .addInt(kOfxParamPropCanUndo, {1})
        .addInt(kOfxParamPropPersistant, {1})
        .addString("OfxParamPropCacheInvalidation", {"OfxParamInvalidateValueChange"});
    switch (k) {
        case Kind::Int:
            // The integer range spans the whole int type, so any value is within bounds until the
            // plug-in narrows it.
            s.addInt(kOfxParamPropDefault, {0})
                .addInt(kOfxParamPropMin, {INT_MIN})
                .addInt(kOfxParamPropMax, {INT_MAX})
                .addInt(kOfxParamPropDisplayMin, {INT_MIN})
                .addInt(kOfxParamPropDisplayMax, {INT_MAX});
            break;
        case Kind::Double:
            // -DBL_MAX is the lowest double; DBL_MIN is the smallest positive one and as a minimum
            // would forbid zero and negatives.
            s.addDouble(kOfxParamPropDefault, {0})
                .addDouble(kOfxParamPropMin, {-DBL_MAX})
                .addDouble(kOfxParamPropMax, {DBL_MAX})
                .addDouble(kOfxParamPropDisplayMin, {-DBL_MAX})
                .addDouble(kOfxParamPropDisplayMax, {DBL_MAX})
                .addDouble(kOfxParamPropIncrement, {1})
                .addInt(kOfxParamPropDigits, {2})
                .addString(kOfxParamPropDoubleType, {kOfxParamDoubleTypePlain});
            break;
        case Kind::Bool: s.addInt(kOfxParamPropDefault, {0}); break;
        // A choice starts with no options; its default 0 indexes the list the plug-in appends to.
        case Kind::Choice: s.addInt(kOfxParamPropDefault, {0}).addString(kOfxParamPropChoiceOption, {}, 0); break;
        case Kind::StrChoice:
            // A string choice keeps option labels and enum values side by side, both starting
            // empty, with an empty string as default.
            s.addString(kOfxParamPropDefault, {""})
                .addString(kOfxParamPropChoiceOption, {}, 0)
                .addString(kOfxParamPropChoiceEnum, {}, 0);
            break;
        case Kind::String:
            s.addString(kOfxParamPropDefault, {""})
                .addString(kOfxParamPropStringMode, {kOfxParamStringIsSingleLine})
                .addInt("OfxParamPropStringFilePathExists", {1});
            break;
        case Kind::Rgb:
            // RGB entries are three-dimensional, one value per channel, with the range 0 to 1 on
            // each.
            s.addDouble(kOfxParamPropDefault, {0, 0, 0}, 3)
                .addDouble(kOfxParamPropMin, {0, 0, 0}, 3)
                .addDouble(kOfxParamPropMax, {1, 1, 1}, 3)
                .addDouble(kOfxParamPropDisplayMin, {0, 0, 0}, 3)
                .addDouble(kOfxParamPropDisplayMax, {1, 1, 1}, 3);
            break;
        default: break;
    }
    s.seal();
}

// Instances take their descriptor's values over the standard's defaults, so a reset still returns to
// the standard's default; what only the description may set becomes read-only.
void makeInstanceProps(PropSet& s, const PropSet& described, const std::string& type) {
    // Starts from a full copy of the description, so every value the plug-in set while describing
    // carries over to the instance.
    s.props = described.props;
    // Only the type changes, to the one the caller passes, and only when the description had a
    // type entry.
    if (auto it = s.props.find(kOfxPropType); it != s.props.end()) it->second.s = {type};
    s.readOnly({kOfxParamPropScriptName, kOfxParamPropParent, kOfxParamPropAnimates, kOfxParamPropDefault,
                kOfxImageEffectPropSupportedContexts, kOfxImageEffectPropSupportedPixelDepths,
                kOfxImageEffectPropSupportedComponents, kOfxImageClipPropOptional, kOfxImageClipPropIsMask});
}

}  // namespace zvhost
