/*
 * Implements the instance side: the parameter fetch cache, building an ImageEffect from the host's
 * handle, clip lookup, abort checks, host messages and the host description. Parameters and clips
 * are fetched lazily: the first fetch asks the host and caches a wrapper by name, and later
 * fetches return that same object, so pointers stay valid for the effect's life. Plain messages
 * use the version 1 message suite when present and else version 2, while persistent messages need
 * version 2. The host description is a single static object that fillHostDescription fills from
 * the host property set, reading newer properties so that their absence means the feature is
 * missing.
 */
#include "host_suites.h"
#include "shared_props.h"

#include <ofx/support/effect.h>

namespace OFX {

using Private::check;

ParamSet::~ParamSet() = default;

// A cached wrapper of another type throws instead of being returned: fetching "gain" as an
// IntParam after fetching it as a DoubleParam fails.
template <class T>
T* ParamSet::fetch(const char* type, const std::string& name) {
    auto found = params_.find(name);
    if (found != params_.end()) {
        if (T* param = dynamic_cast<T*>(found->second.get())) return param;
        throwSuiteStatusException(kOfxStatErrValue, "parameter " + name + " fetched as another type");
    }
    OfxParamHandle handle = nullptr;
    OfxPropertySetHandle props = nullptr;
    check(Private::parameterSuite().paramGetHandle(paramSet_, name.c_str(), &handle, &props), "paramGetHandle " + name);
    // Compares the host's type string with the requested one, so a wrapper is never built over a
    // parameter of another kind.
    if (PropertySet(props).propGetString(kOfxParamPropType) != type)
        throwSuiteStatusException(kOfxStatErrValue, "parameter " + name + " is not of type " + type);
    auto param = std::make_unique<T>(name, handle, props);
    T* raw = param.get();
    // The set owns the wrapper; later fetches of the same name return this pointer.
    params_[name] = std::move(param);
    return raw;
}

IntParam* ParamSet::fetchIntParam(const std::string& name) { return fetch<IntParam>(kOfxParamTypeInteger, name); }
DoubleParam* ParamSet::fetchDoubleParam(const std::string& name) {
    return fetch<DoubleParam>(kOfxParamTypeDouble, name);
}
BooleanParam* ParamSet::fetchBooleanParam(const std::string& name) {
    return fetch<BooleanParam>(kOfxParamTypeBoolean, name);
}
ChoiceParam* ParamSet::fetchChoiceParam(const std::string& name) {
    return fetch<ChoiceParam>(kOfxParamTypeChoice, name);
}
StrChoiceParam* ParamSet::fetchStrChoiceParam(const std::string& name) {
    return fetch<StrChoiceParam>(kOfxParamTypeStrChoice, name);
}
StringParam* ParamSet::fetchStringParam(const std::string& name) {
    return fetch<StringParam>(kOfxParamTypeString, name);
}
RGBParam* ParamSet::fetchRGBParam(const std::string& name) { return fetch<RGBParam>(kOfxParamTypeRGB, name); }
PushButtonParam* ParamSet::fetchPushButtonParam(const std::string& name) {
    return fetch<PushButtonParam>(kOfxParamTypePushButton, name);
}
GroupParam* ParamSet::fetchGroupParam(const std::string& name) { return fetch<GroupParam>(kOfxParamTypeGroup, name); }
PageParam* ParamSet::fetchPageParam(const std::string& name) { return fetch<PageParam>(kOfxParamTypePage, name); }

// Unlike the descriptor, an instance requires both the property set and the parameter set, and
// throws when either is refused.
ImageEffect::ImageEffect(OfxImageEffectHandle handle) : handle_(handle) {
    const OfxImageEffectSuiteV1& effect = Private::effectSuite();
    OfxPropertySetHandle props = nullptr;
    check(effect.getPropertySet(handle, &props), "getPropertySet");
    props_ = PropertySet(props);
    // The context is read once here and kept for the instance's life.
    context_ = Private::contextFromName(props_.propGetString(kOfxImageEffectPropContext));
    OfxParamSetHandle params = nullptr;
    check(effect.getParamSet(handle, &params), "getParamSet");
    setParamSetHandle(params);
}

ImageEffect::~ImageEffect() = default;

// The default never reports identity, so the host always calls render.
bool ImageEffect::isIdentity(const IsIdentityArguments&, Clip*&, double&) { return false; }

// Defaults that ignore every change; an effect overrides them to react.
void ImageEffect::changedParam(const InstanceChangedArgs&, const std::string&) {}

void ImageEffect::changedClip(const InstanceChangedArgs&, const std::string&) {}

// Clips have one wrapper type, so the cache needs no type check.
Clip* ImageEffect::fetchClip(const std::string& name) {
    auto found = clips_.find(name);
    if (found != clips_.end()) return found->second.get();
    OfxImageClipHandle handle = nullptr;
    OfxPropertySetHandle props = nullptr;
    check(Private::effectSuite().clipGetHandle(handle_, name.c_str(), &handle, &props), "clipGetHandle " + name);
    auto clip = std::make_unique<Clip>(name, handle, props);
    Clip* raw = clip.get();
    clips_[name] = std::move(clip);
    return raw;
}

// Any nonzero answer from the host counts as an abort.
bool ImageEffect::abort() const { return Private::effectSuite().abort(handle_) != 0; }

namespace {

const char* messageTypeName(Message::MessageTypeEnum type) {
    switch (type) {
        case Message::eMessageFatal: return kOfxMessageFatal;
        case Message::eMessageError: return kOfxMessageError;
        case Message::eMessageMessage: return kOfxMessageMessage;
        case Message::eMessageWarning: return kOfxMessageWarning;
        case Message::eMessageLog: return kOfxMessageLog;
        case Message::eMessageQuestion: return kOfxMessageQuestion;
    }
    // A value outside the enumerators is sent as a plain message.
    return kOfxMessageMessage;
}

const OfxMessageSuiteV2& persistentMessages() {
    const OfxMessageSuiteV2* suite = Private::suites().message2;
    // Throws rather than returning a status, unlike sendMessage.
    if (!suite) throwSuiteStatusException(kOfxStatErrMissingHostFeature, "host offers no persistent messages");
    return *suite;
}

}  // namespace

// Text goes through "%s" so that a '%' in it is never read as a format.
OfxStatus ImageEffect::sendMessage(Message::MessageTypeEnum type, const std::string& id, const std::string& message) {
    const Private::Suites& s = Private::suites();
    // Prefers the version 1 suite and falls back to version 2; with neither it returns a status
    // rather than throwing.
    auto send = s.message ? s.message->message : s.message2 ? s.message2->message : nullptr;
    if (!send) return kOfxStatErrMissingHostFeature;
    return send(handle_, messageTypeName(type), id.c_str(), "%s", message.c_str());
}

OfxStatus ImageEffect::setPersistentMessage(Message::MessageTypeEnum type, const std::string& id,
                                            const std::string& message) {
    return persistentMessages().setPersistentMessage(handle_, messageTypeName(type), id.c_str(), "%s",
                                                     message.c_str());
}

OfxStatus ImageEffect::clearPersistentMessage() { return persistentMessages().clearPersistentMessage(handle_); }

namespace {

// One description per plug-in, built on first use and empty until fillHostDescription runs.
ImageEffectHostDescription& hostDescription() {
    static ImageEffectHostDescription d;
    return d;
}

// Newer properties are optional: a host that does not know one simply lacks the feature.
std::string optionalString(const PropertySet& props, const char* name) {
    // Any suite exception, such as a property the host does not know, gives an empty string.
    try {
        return props.propGetString(name);
    } catch (const Exception::Suite&) {
        return {};
    }
}

// A flag the host does not know reads as false.
bool optionalFlag(const PropertySet& props, const char* name) {
    try {
        return props.propGetInt(name) != 0;
    } catch (const Exception::Suite&) {
        return false;
    }
}

}  // namespace

// Points at the shared static; its fields are empty or false until fillHostDescription has run.
const ImageEffectHostDescription* getImageEffectHostDescription() { return &hostDescription(); }

// Needs suites().host set and fetchSuites already run, since the message and thread fields are
// read from the fetched suites.
void Private::fillHostDescription() {
    const Suites& s = suites();
    const PropertySet host(s.host->host);
    ImageEffectHostDescription& d = hostDescription();
    d.hostName = optionalString(host, kOfxPropName);
    d.hostLabel = optionalString(host, kOfxPropLabel);
    d.supportsStrChoice = optionalFlag(host, kOfxParamHostPropSupportsStrChoice);
    d.supportsMessageSuiteV2 = s.message2 != nullptr;
    d.supportsMultiThread = s.thread != nullptr;
    // Only the exact string "true" counts; "false", any other text or an unknown property all give
    // false.
    d.supportsOpenCLRender = optionalString(host, kOfxImageEffectPropOpenCLRenderSupported) == "true";
    d.supportsCudaRender = optionalString(host, kOfxImageEffectPropCudaRenderSupported) == "true";
    d.supportsMetalRender = optionalString(host, kOfxImageEffectPropMetalRenderSupported) == "true";
}

}  // namespace OFX
