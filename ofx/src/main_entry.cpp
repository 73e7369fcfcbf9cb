// The exported entry points and the action dispatcher. They share this file so that linking any
// factory (which refers to the dispatcher) also pulls the exported symbols into the plug-in.

#include "host_suites.h"
#include "shared_props.h"

#include <ofx/support/factory.h>

#include <cstring>
#include <new>
#include <vector>

namespace OFX {

namespace {

// The factories from Plugin::getPluginIDs and, in the same order, the OfxPlugin records given to
// the host, so plugins[n] describes factories[n].
struct Registry {
    PluginFactoryArray factories;
    std::vector<OfxPlugin> plugins;
};

// Each plugin record's setHost callback stores the host in the shared suites, just as OfxSetHost
// does.
void setHost(OfxHost* host) { Private::suites().host = host; }

// Built once, on first use, as a function-local static. The plugins vector is only filled inside
// this initialiser, so the pointers handed out by OfxGetPlugin keep pointing at the same records.
Registry& registry() {
    static Registry r = [] {
        Registry built;
        Plugin::getPluginIDs(built.factories);
        for (PluginFactory* f : built.factories) {
            built.plugins.push_back(OfxPlugin{kOfxImageEffectPluginApi, kOfxImageEffectPluginApiVersion,
                                              f->getID().c_str(), f->getMajorVersion(), f->getMinorVersion(),
                                              setHost, f->getMainEntry()});
        }
        return built;
    }();
    return r;
}

// Linear search comparing each factory's getUID with uid; it returns null when none matches.
PluginFactory* factoryByUid(const char* uid) {
    for (PluginFactory* f : registry().factories)
        if (f->getUID() == uid) return f;
    return nullptr;
}

// Returns fallback only when get throws Exception::Suite, which is how a host rejecting an
// optional property shows up; any other exception still propagates.
template <class T, class Get>
T optional(Get get, T fallback) {
    try {
        return get();
    } catch (const Exception::Suite&) {
        return fallback;
    }
}

OfxPointD renderScale(const PropertySet& in) {
    return optional<OfxPointD>(
        [&] {
            return OfxPointD{in.propGetDouble(kOfxImageEffectPropRenderScale, 0),
                             in.propGetDouble(kOfxImageEffectPropRenderScale, 1)};
        },
        OfxPointD{1, 1});
}

// The render window has no fallback: a failed read throws and fails the action.
OfxRectI renderWindow(const PropertySet& in) {
    int v[4] = {0, 0, 0, 0};
    Private::check(Private::propertySuite().propGetIntN(in.handle(), kOfxImageEffectPropRenderWindow, 4, v),
                   kOfxImageEffectPropRenderWindow);
    return OfxRectI{v[0], v[1], v[2], v[3]};
}

bool optionalFlag(const PropertySet& in, const char* name) {
    return optional<bool>([&] { return in.propGetInt(name) != 0; }, false);
}

void* optionalPointer(const PropertySet& in, const char* name) {
    return optional<void*>([&] { return in.propGetPointer(name); }, nullptr);
}

// A missing field property counts as none, and so does any name other than both, lower or upper.
FieldEnum field(const PropertySet& in) {
    const std::string name = optional<std::string>([&] { return in.propGetString(kOfxImageEffectPropFieldToRender); },
                                                   kOfxImageFieldNone);
    if (name == kOfxImageFieldBoth) return eFieldBoth;
    if (name == kOfxImageFieldLower) return eFieldLower;
    if (name == kOfxImageFieldUpper) return eFieldUpper;
    return eFieldNone;
}

// Time and render window are required; every other value falls back. Each GPU queue or stream
// pointer is read only when its enable flag is set, and otherwise keeps the RenderArguments
// default.
RenderArguments renderArguments(const PropertySet& in) {
    RenderArguments a;
    a.time = in.propGetDouble(kOfxPropTime);
    a.renderScale = renderScale(in);
    a.renderWindow = renderWindow(in);
    a.fieldToRender = field(in);
    a.sequentialRenderStatus = optionalFlag(in, kOfxImageEffectPropSequentialRenderStatus);
    a.interactiveRenderStatus = optionalFlag(in, kOfxImageEffectPropInteractiveRenderStatus);
    a.renderQualityDraft = optionalFlag(in, kOfxImageEffectPropRenderQualityDraft);
    a.isEnabledOpenCLRender = optionalFlag(in, kOfxImageEffectPropOpenCLEnabled);
    a.isEnabledCudaRender = optionalFlag(in, kOfxImageEffectPropCudaEnabled);
    a.isEnabledMetalRender = optionalFlag(in, kOfxImageEffectPropMetalEnabled);
    if (a.isEnabledOpenCLRender) a.pOpenCLCmdQ = optionalPointer(in, kOfxImageEffectPropOpenCLCommandQueue);
    if (a.isEnabledCudaRender) a.pCudaStream = optionalPointer(in, kOfxImageEffectPropCudaStream);
    if (a.isEnabledMetalRender) a.pMetalCmdQ = optionalPointer(in, kOfxImageEffectPropMetalCommandQueue);
    return a;
}

// Time starts as the action's time, so an effect that reports identity without changing it passes
// the same frame. A false answer gives kOfxStatReplyDefault, so the host renders normally. A true
// answer with no clip names the simple source clip.
OfxStatus isIdentity(ImageEffect& effect, const PropertySet& in, const PropertySet& out) {
    IsIdentityArguments a;
    a.time = in.propGetDouble(kOfxPropTime);
    a.renderScale = renderScale(in);
    a.renderWindow = renderWindow(in);
    a.fieldToRender = field(in);
    Clip* clip = nullptr;
    double time = a.time;
    if (!effect.isIdentity(a, clip, time)) return kOfxStatReplyDefault;
    out.propSetString(kOfxPropName, clip ? clip->name() : std::string(kOfxImageEffectSimpleSourceClipName));
    out.propSetDouble(kOfxPropTime, time);
    return kOfxStatOK;
}

OfxStatus instanceChanged(ImageEffect& effect, const PropertySet& in) {
    InstanceChangedArgs a;
    const std::string reason = in.propGetString(kOfxPropChangeReason);
    // Plugin-edited maps to eChangePluginEdit and time to eChangeTime; any other reason counts as
    // a user edit.
    a.reason = reason == kOfxChangePluginEdited ? eChangePluginEdit
               : reason == kOfxChangeTime       ? eChangeTime
                                                : eChangeUserEdit;
    a.time = in.propGetDouble(kOfxPropTime);
    a.renderScale = renderScale(in);
    const std::string type = in.propGetString(kOfxPropType);
    const std::string name = in.propGetString(kOfxPropName);
    // Changes of any other type are acknowledged with kOfxStatOK but not forwarded to the effect.
    if (type == kOfxTypeParameter) effect.changedParam(a, name);
    else if (type == kOfxTypeClip) effect.changedClip(a, name);
    return kOfxStatOK;
}

PropertySet effectProps(OfxImageEffectHandle handle) {
    OfxPropertySetHandle props = nullptr;
    Private::check(Private::effectSuite().getPropertySet(handle, &props), "getPropertySet");
    return PropertySet(props);
}

// The new effect is stored as instance data on the effect's property set, where instanceAction
// looks it up. If storing it throws, the effect is deleted first so it does not leak.
OfxStatus createInstance(PluginFactory& factory, OfxImageEffectHandle handle) {
    const PropertySet props = effectProps(handle);
    const ContextEnum context = Private::contextFromName(props.propGetString(kOfxImageEffectPropContext));
    ImageEffect* effect = factory.createInstance(handle, context);
    try {
        props.propSetPointer(kOfxPropInstanceData, effect);
    } catch (...) {
        delete effect;
        throw;
    }
    return kOfxStatOK;
}

OfxStatus instanceAction(const char* action, OfxImageEffectHandle handle, const PropertySet& in,
                         const PropertySet& out) {
    const PropertySet props = effectProps(handle);
    auto* effect = static_cast<ImageEffect*>(props.propGetPointer(kOfxPropInstanceData));
    // Without instance data, destroy still succeeds because there is nothing to free; every other
    // action reports a bad handle.
    if (!effect) return std::strcmp(action, kOfxActionDestroyInstance) == 0 ? kOfxStatOK : kOfxStatErrBadHandle;
    if (std::strcmp(action, kOfxActionDestroyInstance) == 0) {
        // Clearing the pointer before the delete means a repeated destroy finds null and returns
        // OK instead of deleting twice.
        props.propSetPointer(kOfxPropInstanceData, nullptr);
        delete effect;
        return kOfxStatOK;
    }
    if (std::strcmp(action, kOfxImageEffectActionRender) == 0) {
        effect->render(renderArguments(in));
        return kOfxStatOK;
    }
    if (std::strcmp(action, kOfxImageEffectActionIsIdentity) == 0) return isIdentity(*effect, in, out);
    if (std::strcmp(action, kOfxActionInstanceChanged) == 0) return instanceChanged(*effect, in);
    // kOfxStatReplyDefault tells the host to apply its own default for every action not handled
    // above.
    return kOfxStatReplyDefault;
}

bool is(const char* action, const char* name) { return std::strcmp(action, name) == 0; }

OfxStatus dispatch(PluginFactory& factory, const char* action, const void* handle, OfxPropertySetHandle inArgs,
                   OfxPropertySetHandle outArgs) {
    auto effectHandle = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
    // Load must fetch the suites before anything else, because fillHostDescription and the
    // factory's load rely on them.
    if (is(action, kOfxActionLoad)) {
        Private::fetchSuites();
        Private::fillHostDescription();
        factory.load();
        return kOfxStatOK;
    }
    if (is(action, kOfxActionUnload)) {
        factory.unload();
        return kOfxStatOK;
    }
    if (is(action, kOfxActionDescribe)) {
        ImageEffectDescriptor desc(effectHandle);
        factory.describe(desc);
        return kOfxStatOK;
    }
    if (is(action, kOfxImageEffectActionDescribeInContext)) {
        const std::string context = PropertySet(inArgs).propGetString(kOfxImageEffectPropContext);
        ImageEffectDescriptor desc(effectHandle);
        factory.describeInContext(desc, Private::contextFromName(context));
        return kOfxStatOK;
    }
    if (is(action, kOfxActionCreateInstance)) return createInstance(factory, effectHandle);
    // Any action not matched above that arrives without a handle gets the default reply.
    if (!effectHandle) return kOfxStatReplyDefault;
    return instanceAction(action, effectHandle, PropertySet(inArgs), PropertySet(outArgs));
}

}  // namespace

// No exception may cross into the host: each becomes the action's status.
OfxStatus Private::mainEntryStr(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                                OfxPropertySetHandle outArgs, const char* uid) {
    try {
        // A null action or an unknown uid both give kOfxStatErrUnknown.
        PluginFactory* factory = action ? factoryByUid(uid) : nullptr;
        if (!factory) return kOfxStatErrUnknown;
        return dispatch(*factory, action, handle, inArgs, outArgs);
    } catch (const Exception::Suite& e) {
        // A Suite exception carrying kOfxStatOK would otherwise read as success, so it is reported
        // as kOfxStatFailed.
        return e.status() == kOfxStatOK ? kOfxStatFailed : e.status();
    } catch (const std::bad_alloc&) {
        return kOfxStatErrMemory;
    } catch (...) {
        return kOfxStatFailed;
    }
}

}  // namespace OFX

// Gives the entry points C linkage and default symbol visibility, so the host can look them up
// even when the library hides its other symbols.
#define ZV_OFX_EXPORT extern "C" __attribute__((visibility("default")))

// Stores the host without checking it; the suites are fetched from it later, by the load action.
ZV_OFX_EXPORT OfxStatus OfxSetHost(const OfxHost* host) {
    OFX::Private::suites().host = const_cast<OfxHost*>(host);
    return kOfxStatOK;
}

// Counting builds the registry, so any exception from that building ends up as 0 plug-ins instead
// of crossing into the C caller.
ZV_OFX_EXPORT int OfxGetNumberOfPlugins(void) {
    try {
        return static_cast<int>(OFX::registry().plugins.size());
    } catch (...) {
        return 0;
    }
}

// A negative or too-large index yields null, and so does an exception while building the registry.
ZV_OFX_EXPORT OfxPlugin* OfxGetPlugin(int nth) {
    try {
        std::vector<OfxPlugin>& plugins = OFX::registry().plugins;
        if (nth < 0 || static_cast<size_t>(nth) >= plugins.size()) return nullptr;
        return &plugins[static_cast<size_t>(nth)];
    } catch (...) {
        return nullptr;
    }
}
