/*
 * Runs an OFX image effect plug-in from a bundle as a test host. load opens the binary, gives the
 * plug-in the host struct and runs the load action. Then describe, describeInContext,
 * createInstance and render build and drive effect objects kept in the one Host::State that
 * gCurrent points at, and each step throws logic_error if the one before it has not run. Every
 * action goes through call, which records the running action's name so suites can check what is
 * allowed, and which flags unreleased images once the outermost action returns. Tests read results
 * through PropView, and misuse piles up in errors under recordMutex until it is read or cleared.
 */
#include "gpu.h"
#include "host_state.h"

#include <ofx/names.h>

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace zvhost {

namespace {

// The state of the one live Host. Suite functions reach it through current() because the C
// callbacks carry no host pointer. The constructor sets it and the destructor clears it.
Host::State* gCurrent = nullptr;

// Answers the plug-in's fetchSuite. The property set handle must be this host's own, and each
// suite is matched by name and version. The multithread suite and version 2 of the message suite
// are offered only when the Options enable them. Any other name or version answers null, and so
// does a null name, which is compared as an empty string.
const void* fetchSuite(OfxPropertySetHandle host, const char* name, int version) {
    Host::State* s = current();
    if (host != s->hostProps.handle()) {
        recordError("fetchSuite: first argument is not the host's property set");
        return nullptr;
    }
    const std::string n = name ? name : "";
    if (version == 1 && n == kOfxPropertySuite) return propertySuite();
    if (version == 1 && n == kOfxParameterSuite) return parameterSuite();
    if (version == 1 && n == kOfxImageEffectSuite) return effectSuite();
    if (version == 1 && n == kOfxMemorySuite) return memorySuite();
    if (version == 1 && n == kOfxMultiThreadSuite && s->options.multiThreadSuite) return multiThreadSuite();
    if (n == kOfxMessageSuite && (version == 1 || (version == 2 && s->options.messageSuiteV2))) return messageSuite();
    return nullptr;
}

// Seeds an instance parameter's value from its kOfxParamPropDefault: the first int, up to three
// doubles and the first string. Whatever the default lacks stays at Value's zero or empty member,
// and a missing default gives a Value with all members at their defaults.
Value defaultValue(const Param& p) {
    Value v;
    const Prop* d = p.props.find(kOfxParamPropDefault);
    if (!d) return v;
    if (!d->i.empty()) v.i = d->i[0];
    // At most three doubles are copied because Value holds three components. For example, a
    // two-dimensional default {0.5, 2} fills d[0] and d[1] and leaves d[2] at 0.
    for (size_t c = 0; c < d->d.size() && c < 3; ++c) v.d[c] = d->d[c];
    if (!d->s.empty()) v.s = d->s[0];
    return v;
}

// A null set gives null, so a PropView made over an absent object answers every query as empty.
const Prop* findProp(const PropSet* set, const std::string& name) { return set ? set->find(name) : nullptr; }

}  // namespace

// Null whenever no Host exists.
Host::State* current() { return gCurrent; }

// Drops the error when no host exists. Otherwise it appends under recordMutex, so calls from
// several threads can record at the same time.
void recordError(const std::string& error) {
    if (!gCurrent) return;
    std::lock_guard<std::mutex> lock(gCurrent->recordMutex);
    gCurrent->errors.push_back(error);
}

// Allocates a zero-filled RGBA float image with 16 bytes per pixel and paddingBytes added to each
// row. For bounds (0,0)-(10,4) and padding 8, rowBytes is 10*16+8 = 168 and the buffer is 168*4 =
// 672 bytes.
HostImage HostImage::make(const OfxRectI& bounds, int paddingBytes) {
    HostImage image;
    image.bounds = bounds;
    const int width = bounds.x2 - bounds.x1;
    const int height = bounds.y2 - bounds.y1;
    image.rowBytes = width * 16 + paddingBytes;
    image.bytes.assign(static_cast<size_t>(image.rowBytes) * static_cast<size_t>(height), 0);
    return image;
}

// Addresses pixel (x, y) in image coordinates by offsetting from bounds.x1 and bounds.y1. Nothing
// checks the range, so callers keep x and y inside bounds. With bounds.x1 = -2, bounds.y1 = 0 and
// rowBytes 168, pixel(0,1) starts at byte 168 + 2*16 = 200.
float* HostImage::pixel(int x, int y) {
    return reinterpret_cast<float*>(bytes.data() + static_cast<ptrdiff_t>(y - bounds.y1) * rowBytes +
                                    static_cast<ptrdiff_t>(x - bounds.x1) * 16);
}

// Reuses the non-const addressing. The cast only computes a pointer and writes nothing.
const float* HostImage::pixel(int x, int y) const { return const_cast<HostImage*>(this)->pixel(x, y); }

bool PropView::has(const std::string& name) const { return findProp(set_, name) != nullptr; }

// Answers 0 both for an empty property and for a missing one, so use has to tell the two apart.
int PropView::dimension(const std::string& name) const {
    const Prop* p = findProp(set_, name);
    return p ? p->size() : 0;
}

// Like integer, dbl and pointer, this answers its type's zero value (empty string, 0, 0.0 or null)
// when the set or property is missing or the index is past the values of that type.
std::string PropView::str(const std::string& name, int index) const {
    const Prop* p = findProp(set_, name);
    return p && index < static_cast<int>(p->s.size()) ? p->s[static_cast<size_t>(index)] : std::string();
}

std::vector<std::string> PropView::strings(const std::string& name) const {
    const Prop* p = findProp(set_, name);
    return p ? p->s : std::vector<std::string>{};
}

int PropView::integer(const std::string& name, int index) const {
    const Prop* p = findProp(set_, name);
    return p && index < static_cast<int>(p->i.size()) ? p->i[static_cast<size_t>(index)] : 0;
}

double PropView::dbl(const std::string& name, int index) const {
    const Prop* p = findProp(set_, name);
    return p && index < static_cast<int>(p->d.size()) ? p->d[static_cast<size_t>(index)] : 0.0;
}

void* PropView::pointer(const std::string& name, int index) const {
    const Prop* p = findProp(set_, name);
    return p && index < static_cast<int>(p->p.size()) ? p->p[static_cast<size_t>(index)] : nullptr;
}

// Only one Host may exist because suites find it through the global gCurrent. A second Host throws
// before touching gCurrent. The OfxHost handed to the plug-in pairs the host property set handle
// with fetchSuite, and fetchSuite later checks that same handle.
Host::Host(Options options) : s_(std::make_unique<State>()) {
    if (gCurrent) throw std::logic_error("only one zvhost::Host may exist at a time");
    gCurrent = s_.get();
    s_->options = options;
    fillHostProps(s_->hostProps);
    s_->ofxHost = OfxHost{s_->hostProps.handle(), fetchSuite};
}

// destroyInstance runs before unload because it still dispatches through the plug-in's main entry,
// and unload clears that.
Host::~Host() {
    if (s_->instance) destroyInstance();
    if (s_->plugin) unload();
    // The library stays loaded: its static objects may outlive this host, and a later host reuses it.
    gCurrent = nullptr;
}

namespace {

// Runs one plug-in action with the given handle and argument sets. It saves and restores s.action,
// so an action run from inside another one reports its own name and the outer name comes back
// afterwards.
OfxStatus call(Host::State& s, const char* action, void* handle, PropSet* in, PropSet* out) {
    const std::string outer = s.action;
    s.action = action;
    const OfxStatus st =
        s.plugin->mainEntry(action, handle, in ? in->handle() : nullptr, out ? out->handle() : nullptr);
    s.action = outer;
    // outer is empty only when the top-level action returns. Images fetched in a nested action may
    // still be in use by the outer one, so they are checked only here. Leftovers are counted in an
    // error and dropped so the next action starts with none.
    if (outer.empty()) {
        std::lock_guard<std::mutex> lock(s.imagesMutex);
        if (!s.images.empty()) {
            recordError(std::to_string(s.images.size()) + " images not released after " + action);
            s.images.clear();
        }
    }
    return st;
}

}  // namespace

// Finds the binary inside the bundle: for /x/Blur.ofx.bundle it opens
// /x/Blur.ofx.bundle/Contents/Linux-x86-64/Blur.ofx.
bool Host::load(const std::string& bundlePath, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path bundle(bundlePath);
    std::string name = bundle.filename().string();
    const std::string suffix = ".ofx.bundle";
    // The name must end in .ofx.bundle and have something before that suffix. A name that is just
    // the suffix is refused.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        error = "not a bundle: " + bundlePath;
        return false;
    }
    name.resize(name.size() - suffix.size());
    const fs::path binary = bundle / "Contents" / "Linux-x86-64" / (name + ".ofx");
    // RTLD_NOW resolves every symbol at once, so a missing dependency fails here with dlerror's
    // text. RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    s_->library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!s_->library) {
        error = std::string("dlopen failed: ") + dlerror();
        return false;
    }
    using Count = int (*)();
    using Get = OfxPlugin* (*)(int);
    using SetHost = OfxStatus (*)(const OfxHost*);
    auto count = reinterpret_cast<Count>(dlsym(s_->library, "OfxGetNumberOfPlugins"));
    auto get = reinterpret_cast<Get>(dlsym(s_->library, "OfxGetPlugin"));
    if (!count || !get) {
        error = "the binary does not export OfxGetNumberOfPlugins and OfxGetPlugin";
        return false;
    }
    // OfxSetHost is optional. Only a binary that exports it is asked, and if it refuses, the load
    // stops.
    if (auto setHost = reinterpret_cast<SetHost>(dlsym(s_->library, "OfxSetHost")))
        if (setHost(&s_->ofxHost) != kOfxStatOK) {
            error = "OfxSetHost refused the host";
            return false;
        }
    // Only the first plug-in in the binary is used. It must be an image effect of the expected API
    // and version, with both mainEntry and setHost set.
    OfxPlugin* plugin = count() > 0 ? get(0) : nullptr;
    if (!plugin || !plugin->pluginApi || std::string(plugin->pluginApi) != kOfxImageEffectPluginApi ||
        plugin->apiVersion != kOfxImageEffectPluginApiVersion || !plugin->mainEntry || !plugin->setHost) {
        error = "no image effect plug-in of API version 1";
        return false;
    }
    // The plug-in is stored before its load action because call dispatches through s_->plugin.
    s_->bundlePath = bundlePath;
    s_->plugin = plugin;
    plugin->setHost(&s_->ofxHost);
    const OfxStatus st = call(*s_, kOfxActionLoad, nullptr, nullptr, nullptr);
    // kOfxStatReplyDefault counts as success. On failure the plug-in is forgotten so that the
    // destructor does not send unload for a load that never succeeded.
    if (st != kOfxStatOK && st != kOfxStatReplyDefault) {
        error = "load action failed with status " + std::to_string(st);
        s_->plugin = nullptr;
        return false;
    }
    return true;
}

// Dereferences without a check, so it is valid only after a successful load.
const OfxPlugin& Host::plugin() const { return *s_->plugin; }

PropView Host::hostProperties() const { return PropView(&s_->hostProps); }

// Builds a fresh descriptor on each call, replacing any earlier one. After a successful describe
// it records an error for each required property (supported contexts, supported pixel depths) that
// the plug-in left empty.
OfxStatus Host::describe() {
    s_->descriptor = std::make_unique<Effect>(Role::Descriptor, "", "effect descriptor");
    fillEffectDescriptorProps(s_->descriptor->props, s_->bundlePath);
    const OfxStatus st = call(*s_, kOfxActionDescribe, s_->descriptor.get(), nullptr, nullptr);
    for (const char* required : {kOfxImageEffectPropSupportedContexts, kOfxImageEffectPropSupportedPixelDepths})
        if (st == kOfxStatOK && s_->descriptor->props.find(required)->size() == 0)
            recordError(std::string("describe: ") + required + " not set");
    return st;
}

PropView Host::effectDescriptor() const { return PropView(s_->descriptor ? &s_->descriptor->props : nullptr); }

// Each context gets its own descriptor. Its property values are replaced by a copy of those set in
// describe. It is stored before the action so that the parameter set handle the plug-in receives
// can be resolved by paramSetGetPropertySet. describing is true only while the action runs, which
// is the one window in which paramDefine accepts new parameters. Describing the same context again
// replaces the earlier descriptor.
OfxStatus Host::describeInContext(const std::string& context) {
    if (!s_->descriptor) throw std::logic_error("describe before describeInContext");
    auto e = std::make_unique<Effect>(Role::ContextDescriptor, context, "effect descriptor in " + context);
    fillEffectDescriptorProps(e->props, s_->bundlePath);
    e->props.props = s_->descriptor->props.props;
    PropSet in("describe in context arguments");
    in.addString(kOfxImageEffectPropContext, {context}, 1, false);
    e->params.describing = true;
    Effect* raw = e.get();
    s_->contexts[context] = std::move(e);
    const OfxStatus st = call(*s_, kOfxImageEffectActionDescribeInContext, raw, &in, nullptr);
    raw->params.describing = false;
    // Every clip the plug-in defined must list supported components. An empty list is recorded
    // whatever status the action returned.
    for (const auto& c : raw->clips)
        if (c->props.find(kOfxImageEffectPropSupportedComponents)->size() == 0)
            recordError("describeInContext: clip " + c->name + " has no supported components");
    return st;
}

// Answers an empty view when the context was never described or the clip name is absent.
// paramDescriptor behaves the same way.
PropView Host::clipDescriptor(const std::string& context, const std::string& clip) const {
    auto it = s_->contexts.find(context);
    Clip* c = it == s_->contexts.end() ? nullptr : it->second->clip(clip);
    return PropView(c ? &c->props : nullptr);
}

PropView Host::paramDescriptor(const std::string& context, const std::string& param) const {
    auto it = s_->contexts.find(context);
    Param* p = it == s_->contexts.end() ? nullptr : it->second->params.find(param);
    return PropView(p ? &p->props : nullptr);
}

// Returns names in the order the plug-in defined them, or an empty list for a context that was
// never described.
std::vector<std::string> Host::paramNames(const std::string& context) const {
    std::vector<std::string> names;
    auto it = s_->contexts.find(context);
    if (it != s_->contexts.end())
        for (const auto& p : it->second->params.params) names.push_back(p->name);
    return names;
}

namespace {

// Fixed properties that every instance clip reports: RGBA float, opaque premultiplication state,
// square pixels, 25 fps over frames 0 to 100, and connected.
void addInstanceClipProps(PropSet& p) {
    p.addString(kOfxImageEffectPropPixelDepth, {kOfxBitDepthFloat}, 1, false)
        .addString(kOfxImageEffectPropComponents, {kOfxImageComponentRGBA}, 1, false)
        .addString(kOfxImageClipPropUnmappedPixelDepth, {kOfxBitDepthFloat}, 1, false)
        .addString(kOfxImageClipPropUnmappedComponents, {kOfxImageComponentRGBA}, 1, false)
        .addString(kOfxImageEffectPropPreMultiplication, {kOfxImageOpaque}, 1, false)
        .addDouble(kOfxImagePropPixelAspectRatio, {1}, 1, false)
        .addDouble(kOfxImageEffectPropFrameRate, {25}, 1, false)
        .addDouble(kOfxImageEffectPropFrameRange, {0, 100}, 2, false)
        .addInt(kOfxImageClipPropConnected, {1}, 1, false)
        .addInt("OfxImageClipPropContinuousSamples", {0}, 1, false)
        .addString("OfxImageClipPropFieldOrder", {kOfxImageFieldNone}, 1, false);
}

}  // namespace

// Builds the instance from the context descriptor. Each described clip and parameter becomes an
// instance object whose properties start from the standard defaults and are then built by
// makeInstanceProps from the described ones. Each parameter starts at its default with no keys.
// The instance is stored before the create action because the plug-in fetches its clips and
// parameters through it.
OfxStatus Host::createInstance(const std::string& context) {
    auto it = s_->contexts.find(context);
    if (it == s_->contexts.end()) throw std::logic_error("describeInContext before createInstance");
    const Effect& desc = *it->second;
    auto e = std::make_unique<Effect>(Role::Instance, context, "effect instance");
    fillEffectDescriptorProps(e->props, s_->bundlePath);
    makeInstanceProps(e->props, desc.props, kOfxTypeImageEffectInstance);
    e->props.addString(kOfxImageEffectPropContext, {context}, 1, false)
        .addPointer(kOfxPropInstanceData, nullptr)
        .addDouble(kOfxImageEffectPropProjectSize, {1920, 1080}, 2, false)
        .addDouble(kOfxImageEffectPropFrameRate, {25}, 1, false)
        .addInt(kOfxPropIsInteractive, {1}, 1, false);
    for (const auto& dc : desc.clips) {
        auto c = std::make_unique<Clip>(dc->name);
        fillClipDescriptorProps(c->props, dc->name);
        makeInstanceProps(c->props, dc->props, kOfxTypeClip);
        addInstanceClipProps(c->props);
        e->clips.push_back(std::move(c));
    }
    for (const auto& dp : desc.params.params) {
        auto p = std::make_unique<Param>(dp->name, dp->kind);
        fillParamDescriptorProps(*p, dp->props.find(kOfxParamPropType)->s[0]);
        makeInstanceProps(p->props, dp->props, kOfxTypeParameterInstance);
        // The default is read from the instance parameter's own properties after makeInstanceProps
        // has built them from the descriptor.
        p->value = defaultValue(*p);
        e->params.params.push_back(std::move(p));
    }
    s_->instance = std::move(e);
    const OfxStatus st = call(*s_, kOfxActionCreateInstance, s_->instance.get(), nullptr, nullptr);
    // Edits the plug-in makes to its parameters during create are not reported later as changes.
    s_->pluginEdits.clear();
    // A failed create drops the instance, and no destroy action is sent for it.
    if (st != kOfxStatOK && st != kOfxStatReplyDefault) s_->instance.reset();
    return st;
}

// Answers kOfxStatErrBadHandle when there is no instance. Otherwise the instance is discarded
// whatever status destroy returns.
OfxStatus Host::destroyInstance() {
    if (!s_->instance) return kOfxStatErrBadHandle;
    const OfxStatus st = call(*s_, kOfxActionDestroyInstance, s_->instance.get(), nullptr, nullptr);
    s_->instance.reset();
    return st;
}

PropView Host::instanceProperties() const { return PropView(s_->instance ? &s_->instance->props : nullptr); }

PropView Host::clipProperties(const std::string& clip) const {
    Clip* c = s_->instance ? s_->instance->clip(clip) : nullptr;
    return PropView(c ? &c->props : nullptr);
}

namespace {

// Throws invalid_argument when there is no instance or no parameter of that name, because a test
// asking for an unknown parameter is a fault in the test, not in the plug-in.
Param& instanceParam(Host::State& s, const std::string& name) {
    Param* p = s.instance ? s.instance->params.find(name) : nullptr;
    if (!p) throw std::invalid_argument("no parameter " + name + " on the instance");
    return *p;
}

PropSet changeReason(const char* reason) {
    PropSet in("instance changed arguments");
    in.addString(kOfxPropChangeReason, {reason}, 1, false);
    return in;
}

// Sends one begin, instance changed, end bracket for a single parameter at the host's current time
// and full render scale. Begin and end share the argument set that carries only the reason. Their
// statuses are ignored, and only the instance changed status is returned.
OfxStatus changeBlock(Host::State& s, const std::string& name, const char* reason) {
    PropSet begin = changeReason(reason);
    call(s, kOfxActionBeginInstanceChanged, s.instance.get(), &begin, nullptr);
    PropSet in = changeReason(reason);
    in.addString(kOfxPropType, {kOfxTypeParameter}, 1, false)
        .addString(kOfxPropName, {name}, 1, false)
        .addDouble(kOfxPropTime, {s.time}, 1, false)
        .addDouble(kOfxImageEffectPropRenderScale, {1, 1}, 2, false);
    const OfxStatus st = call(s, kOfxActionInstanceChanged, s.instance.get(), &in, nullptr);
    call(s, kOfxActionEndInstanceChanged, s.instance.get(), &begin, nullptr);
    return st;
}

// The plug-in's own edits come back as blocks of their own, as a host reports them after the action.
OfxStatus userChange(Host::State& s, const std::string& name) {
    s.pluginEdits.clear();
    const OfxStatus st = changeBlock(s, name, kOfxChangeUserEdited);
    for (int round = 0; s.options.reportPluginEdits && !s.pluginEdits.empty(); ++round) {
        if (round == 100) {
            recordError("plug-in edits keep causing edits after 100 rounds");
            break;
        }
        // This round's list is moved out first, because the blocks below push the next round's
        // edits into s.pluginEdits. Clearing after the move leaves the vector in a known empty
        // state.
        const std::vector<std::string> edits = std::move(s.pluginEdits);
        s.pluginEdits.clear();
        for (const std::string& edit : edits) changeBlock(s, edit, kOfxChangePluginEdited);
    }
    s.pluginEdits.clear();
    return st;
}

}  // namespace

PropView Host::paramProperties(const std::string& name) const { return PropView(&instanceParam(*s_, name).props); }

ParamValue Host::value(const std::string& name) const { return valueAt(name, s_->time); }

// Keyed numeric parameters interpolate between keys, and other kinds hold the earlier key. An
// unkeyed parameter answers its plain value.
ParamValue Host::valueAt(const std::string& name, double time) const {
    const Param& p = instanceParam(*s_, name);
    return toParamValue(p, zvhost::valueAt(p, time));
}

std::vector<double> Host::keyTimes(const std::string& name) const {
    std::vector<double> times;
    for (const auto& [t, v] : instanceParam(*s_, name).keys) times.push_back(t);
    return times;
}

// Without keys, the plain value changes. Once the parameter has keys, the value is written as a
// key at the host's current time, which adds a key if none is there. No instance changed action is
// sent; setValueAsUser sends one.
void Host::setValue(const std::string& name, const ParamValue& value) {
    Param& p = instanceParam(*s_, name);
    const Value v = fromParamValue(p, value);
    if (p.keys.empty()) p.value = v;
    else p.keys[s_->time] = v;
}

// Marks the parameter animating whatever its kOfxParamPropAnimates says. A key at an existing time
// is replaced.
void Host::setKey(const std::string& name, double time, const ParamValue& value) {
    Param& p = instanceParam(*s_, name);
    p.keys[time] = fromParamValue(p, value);
    p.props.setInt(kOfxParamPropIsAnimating, 1);
}

OfxStatus Host::setValueAsUser(const std::string& name, const ParamValue& value) {
    setValue(name, value);
    return userChange(*s_, name);
}

// The lookup only makes an unknown button name throw, and its result is unused.
OfxStatus Host::pressButton(const std::string& name) {
    instanceParam(*s_, name);
    return userChange(*s_, name);
}

// Sets the time used by paramGetValue, plain sets, change blocks and paramDeleteAllKeys.
void Host::setTime(double time) { s_->time = time; }

// Copies the image. removeSourceImage only clears the flag and keeps this copy.
void Host::setSourceImage(const HostImage& image) {
    s_->source = image;
    s_->hasSource = true;
}

void Host::removeSourceImage() { s_->hasSource = false; }

void Host::setOutputImage(const HostImage& image) { s_->output = image; }

const HostImage& Host::outputImage() const { return s_->output; }

// Returns the host's own copy, so a test can change the source in place between renders.
HostImage& Host::sourceImage() { return s_->source; }

namespace {

// Builds the arguments for one render of window w at full scale, non-sequential and interactive.
// At most one of the OpenCL, CUDA and Metal flags is on, and a queue pointer is set only for the
// chosen mode. The Metal queue property carries gpu::queue(). dropUnknown then removes what a host
// without the GPU properties does not know, before the set is used. A render that answers
// kOfxStatReplyDefault is recorded as an error.
OfxStatus renderOnce(Host::State& s, double time, const OfxRectI& w, Gpu mode) {
    const bool metal = mode == Gpu::Metal, openCL = mode == Gpu::OpenCL, cuda = mode == Gpu::Cuda;
    // Never dereferenced: the plug-in must refuse these APIs before it touches the queue.
    static int standInQueue = 0;
    PropSet in("render arguments");
    in.addDouble(kOfxPropTime, {time}, 1, false)
        .addString(kOfxImageEffectPropFieldToRender, {kOfxImageFieldNone}, 1, false)
        .addInt(kOfxImageEffectPropRenderWindow, {w.x1, w.y1, w.x2, w.y2}, 4, false)
        .addDouble(kOfxImageEffectPropRenderScale, {1, 1}, 2, false)
        .addInt(kOfxImageEffectPropSequentialRenderStatus, {0}, 1, false)
        .addInt(kOfxImageEffectPropInteractiveRenderStatus, {1}, 1, false)
        .addInt(kOfxImageEffectPropRenderQualityDraft, {0}, 1, false)
        .addString("OfxImageEffectPropNoSpatialAwareness", {"false"}, 1, false)
        .addInt(kOfxImageEffectPropOpenCLEnabled, {openCL ? 1 : 0}, 1, false)
        .addPointer(kOfxImageEffectPropOpenCLCommandQueue, openCL ? &standInQueue : nullptr, false)
        .addInt(kOfxImageEffectPropCudaEnabled, {cuda ? 1 : 0}, 1, false)
        .addPointer(kOfxImageEffectPropCudaStream, cuda ? &standInQueue : nullptr, false)
        .addInt(kOfxImageEffectPropMetalEnabled, {metal ? 1 : 0}, 1, false)
        .addPointer(kOfxImageEffectPropMetalCommandQueue, metal ? gpu::queue() : nullptr, false);
    dropUnknown(in);
    const OfxStatus st = call(s, kOfxImageEffectActionRender, s.instance.get(), &in, nullptr);
    if (st == kOfxStatReplyDefault) recordError("render answered kOfxStatReplyDefault");
    return st;
}

// Wraps the source (when one is set) and the output in device buffers over their host memory for
// the length of the render. While gpuRender is set, images given to the plug-in carry these
// buffers. upload answers null for an empty image, and release ignores null.
OfxStatus renderMetal(Host::State& s, double time, const OfxRectI& window) {
    s.gpuSource = s.hasSource ? gpu::upload(s.source) : nullptr;
    s.gpuOutput = gpu::upload(s.output);
    s.gpuRender = true;
    OfxStatus st = renderOnce(s, time, window, Gpu::Metal);
    s.gpuRender = false;
    // The plug-in only enqueues: the host waits for the queue before it reads the output back.
    const bool finished = gpu::finish();
    // Only a plug-in OK is turned into kOfxStatErrFatal, when the queue cannot finish or the
    // output cannot be read back. Any other status passes through unchanged.
    if (st == kOfxStatOK && (!finished || !gpu::download(s.gpuOutput, s.output))) st = kOfxStatErrFatal;
    gpu::release(s.gpuSource);
    gpu::release(s.gpuOutput);
    s.gpuSource = s.gpuOutput = nullptr;
    return st;
}

}  // namespace

// Modes other than Metal, None included, run a single render with no fallback. Metal needs the
// OpenCL device; without it nothing is rendered and both statuses are
// kOfxStatErrMissingHostFeature. Only kOfxStatGPURenderFailed together with cpuFallback leads to a
// second render on the CPU. Its status becomes r.status, while gpuStatus keeps the GPU answer.
RenderResult Host::render(double time, const OfxRectI& window, Gpu gpuMode, bool cpuFallback) {
    if (!s_->instance) throw std::logic_error("createInstance before render");
    if (gpuMode != Gpu::None && !s_->options.gpuProperties)
        throw std::logic_error("a host without the GPU properties renders on the CPU only");
    RenderResult r;
    if (gpuMode != Gpu::Metal) {
        r.status = renderOnce(*s_, time, window, gpuMode);
        return r;
    }
    if (!gpu::available()) {
        r.status = r.gpuStatus = kOfxStatErrMissingHostFeature;
        return r;
    }
    r.status = r.gpuStatus = renderMetal(*s_, time, window);
    if (r.gpuStatus == kOfxStatGPURenderFailed && cpuFallback) {
        r.fellBackToCpu = true;
        r.status = renderOnce(*s_, time, window, Gpu::None);
    }
    return r;
}

IdentityResult Host::isIdentity(double time, const OfxRectI& w) {
    if (!s_->instance) throw std::logic_error("createInstance before isIdentity");
    PropSet in("is identity arguments");
    in.addDouble(kOfxPropTime, {time}, 1, false)
        .addString(kOfxImageEffectPropFieldToRender, {kOfxImageFieldNone}, 1, false)
        .addInt(kOfxImageEffectPropRenderWindow, {w.x1, w.y1, w.x2, w.y2}, 4, false)
        .addDouble(kOfxImageEffectPropRenderScale, {1, 1}, 2, false);
    PropSet out("is identity results");
    // out starts with an empty clip name and the asked time, so whatever the plug-in does not set
    // reads back as these initial values.
    out.addString(kOfxPropName, {""}).addDouble(kOfxPropTime, {time});
    IdentityResult r;
    r.status = call(*s_, kOfxImageEffectActionIsIdentity, s_->instance.get(), &in, &out);
    r.clip = out.find(kOfxPropName)->s[0];
    r.time = out.find(kOfxPropTime)->d[0];
    return r;
}

void Host::setAbort(bool abort) { s_->abort = abort; }

// Resets abortAsked to 0 so the count of n starts from this call. abortQuestions reads the same
// counter.
void Host::setAbortAfter(long answers) {
    s_->abortAsked = 0;
    s_->abortAfter = answers;
}

long Host::abortQuestions() const { return s_->abortAsked; }

// Clears the plug-in whatever the status, so the destructor cannot send unload a second time.
OfxStatus Host::unload() {
    if (!s_->plugin) return kOfxStatErrBadHandle;
    const OfxStatus st = call(*s_, kOfxActionUnload, nullptr, nullptr, nullptr);
    s_->plugin = nullptr;
    return st;
}

// Returns a copy under recordMutex, so a test can read while other threads still record. messages,
// persistentMessage and threadRuns do the same.
std::vector<std::string> Host::errors() const {
    std::lock_guard<std::mutex> lock(s_->recordMutex);
    return s_->errors;
}

void Host::clearErrors() {
    std::lock_guard<std::mutex> lock(s_->recordMutex);
    s_->errors.clear();
}

std::vector<Message> Host::messages() const {
    std::lock_guard<std::mutex> lock(s_->recordMutex);
    return s_->messages;
}

Message Host::persistentMessage() const {
    std::lock_guard<std::mutex> lock(s_->recordMutex);
    return s_->persistent;
}

std::vector<unsigned int> Host::threadRuns() const {
    std::lock_guard<std::mutex> lock(s_->recordMutex);
    return s_->threadRuns;
}

bool Host::gpuAvailable() { return gpu::available(); }

}  // namespace zvhost
