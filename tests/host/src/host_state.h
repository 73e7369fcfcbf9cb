#pragma once
// The host's objects behind the handles it gives the plug-in, and its shared state.

#include "props.h"

#include <testhost/host.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zvhost {

enum class Kind { Int, Double, Bool, Choice, StrChoice, String, Rgb, PushButton, Group, Page };

struct Value {
    int i = 0;
    double d[3] = {0, 0, 0};
    std::string s;
};

inline constexpr unsigned kParamMagic = 0x7a765061;
inline constexpr unsigned kParamSetMagic = 0x7a765073;
inline constexpr unsigned kClipMagic = 0x7a76436c;
inline constexpr unsigned kEffectMagic = 0x7a764566;

struct Param {
    unsigned magic = kParamMagic;
    std::string name;
    Kind kind;
    PropSet props;
    Value value;
    std::map<double, Value> keys;
    Param(std::string name, Kind kind) : name(std::move(name)), kind(kind), props("parameter " + this->name) {}
    ~Param() { magic = 0; }
};

struct ParamSet {
    unsigned magic = kParamSetMagic;
    bool describing = false;
    std::vector<std::unique_ptr<Param>> params;
    Param* find(const std::string& name) const;
    ~ParamSet() { magic = 0; }
};

struct Clip {
    unsigned magic = kClipMagic;
    std::string name;
    PropSet props;
    explicit Clip(std::string name) : name(std::move(name)), props("clip " + this->name) {}
    ~Clip() { magic = 0; }
};

enum class Role { Descriptor, ContextDescriptor, Instance };

struct Effect {
    unsigned magic = kEffectMagic;
    Role role;
    std::string context;
    PropSet props;
    ParamSet params;
    std::vector<std::unique_ptr<Clip>> clips;
    Effect(Role role, std::string context, std::string what) : role(role), context(std::move(context)), props(what) {}
    ~Effect() { magic = 0; }
    Clip* clip(const std::string& name) const;
};

struct Image {
    PropSet props{"image"};
    Clip* clip = nullptr;
};

struct Host::State {
    Options options;
    void* library = nullptr;
    OfxPlugin* plugin = nullptr;
    std::string bundlePath;
    OfxHost ofxHost{};
    PropSet hostProps{"host"};
    std::unique_ptr<Effect> descriptor;
    std::map<std::string, std::unique_ptr<Effect>> contexts;
    std::unique_ptr<Effect> instance;

    HostImage source;
    bool hasSource = false;
    HostImage output;
    double time = 0;
    std::atomic<bool> abort{false};
    // With abortAfter at n >= 0, the abort question answers no n times, then yes.
    std::atomic<long> abortAfter{-1};
    std::atomic<long> abortAsked{0};

    // Set while an action runs; plug-in edits made meanwhile are reported afterwards.
    std::string action;
    std::vector<std::string> pluginEdits;

    // Images handed out in the current action; GPU buffers stand in for host memory while gpuRender.
    std::mutex imagesMutex;
    std::map<PropSet*, std::unique_ptr<Image>> images;
    bool gpuRender = false;
    void* gpuSource = nullptr;
    void* gpuOutput = nullptr;

    mutable std::mutex recordMutex;
    std::vector<std::string> errors;
    std::vector<Message> messages;
    Message persistent;
    std::vector<unsigned int> threadRuns;
};

Host::State* current();
void recordError(const std::string& error);

// The object behind a handle the plug-in passed, or null with the misuse recorded.
template <class T>
T* checked(const void* handle, unsigned magic, const char* call, const char* what) {
    auto* object = static_cast<T*>(const_cast<void*>(handle));
    if (object && object->magic == magic) return object;
    recordError(std::string(call) + ": bad " + what + " handle");
    return nullptr;
}

// Suites of the host.
const OfxParameterSuiteV1* parameterSuite();
const OfxImageEffectSuiteV1* effectSuite();
const OfxMemorySuiteV1* memorySuite();
const OfxMultiThreadSuiteV1* multiThreadSuite();
const OfxMessageSuiteV2* messageSuite();

// True for a property the current host does not know (Options::gpuProperties); asking for one
// answers unknownStatus without counting as misuse.
bool unknownToHost(const std::string& name);
// The status for a property the set lacks: kOfxStatErrUnknown, or the host's own for one it doesn't know.
OfxStatus unknownStatus(const char* name);
// Removes from the set, before it is sealed, what the current host does not know.
void dropUnknown(PropSet& set);

// Property sets of each kind of object, with the standard's defaults.
void fillHostProps(PropSet& set);
void fillEffectDescriptorProps(PropSet& set, const std::string& bundlePath);
void fillClipDescriptorProps(PropSet& set, const std::string& name);
// Returns false for a parameter type the host does not know.
bool paramKind(const std::string& type, Kind& kind);
void fillParamDescriptorProps(Param& param, const std::string& type);
void makeInstanceProps(PropSet& set, const PropSet& described, const std::string& type);

// Values: a key's value at a time, interpolated for numbers, held for the others.
Value valueAt(const Param& param, double time);
ParamValue toParamValue(const Param& param, const Value& value);
Value fromParamValue(const Param& param, const ParamValue& value);

}  // namespace zvhost
