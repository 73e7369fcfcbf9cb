/*
 * Implements the OFX parameter suite over the host's Param objects. Handles from the plug-in are
 * checked by their magic number, and values travel through C varargs in the layout each Kind
 * fixes. Every value read and edit goes through valueAt, so keyed and unkeyed parameters behave
 * alike. Misuse is recorded with recordError before the error status returns. Edits made while an
 * action runs are noted in the host state for later reporting, and the keyframe calls depend on
 * Options.keyframes. The file also converts between the internal Value and the tests' ParamValue.
 */
#include "host_state.h"

#include <ofx/names.h>

#include <cmath>
#include <cstdarg>
#include <stdexcept>

namespace zvhost {

// A linear search that returns the first match. paramDefine refuses duplicate names, so within a
// set there is only one.
Param* ParamSet::find(const std::string& name) const {
    for (const auto& p : params)
        if (p->name == name) return p.get();
    return nullptr;
}

namespace {

// Kinds that interpolate between keys. Bool, Choice and the string kinds hold the earlier key
// instead.
bool numeric(Kind k) { return k == Kind::Int || k == Kind::Double || k == Kind::Rgb; }
bool hasValue(Kind k) { return k != Kind::PushButton && k != Kind::Group && k != Kind::Page; }

// Blends linearly at fraction f of the way from key a to key b. Keys are distinct map entries, so
// tb differs from ta. For Int keys 2 at t=0 and 5 at t=1, t=0.5 gives lround(3.5) = 4. All three
// doubles are blended for every kind, and the string comes from a.
Value interpolate(Kind kind, const Value& a, double ta, const Value& b, double tb, double t) {
    const double f = (t - ta) / (tb - ta);
    Value v = a;
    if (kind == Kind::Int) v.i = static_cast<int>(std::lround(a.i + (b.i - a.i) * f));
    for (int c = 0; c < 3; ++c) v.d[c] = a.d[c] + (b.d[c] - a.d[c]) * f;
    return v;
}

Param* toParam(OfxParamHandle h, const char* call) { return checked<Param>(h, kParamMagic, call, "parameter"); }

ParamSet* toParamSet(OfxParamSetHandle h, const char* call) {
    return checked<ParamSet>(h, kParamSetMagic, call, "parameter set");
}

// Host-owned strings handed out stay valid until this thread's next call.
thread_local std::string tReturned;

// Writes through the output pointers the plug-in passed: one int* for Int, Bool and Choice, one
// double* for Double, three double* for Rgb, and one char** for strings. Kinds without a value
// answer Unsupported.
OfxStatus readValue(const Param& p, const Value& v, va_list ap) {
    switch (p.kind) {
        case Kind::Int:
        case Kind::Bool:
        case Kind::Choice: *va_arg(ap, int*) = v.i; break;
        case Kind::Double: *va_arg(ap, double*) = v.d[0]; break;
        case Kind::Rgb:
            for (int c = 0; c < 3; ++c) *va_arg(ap, double*) = v.d[c];
            break;
        case Kind::String:
        case Kind::StrChoice:
            // The copy makes the returned pointer independent of later changes to the parameter.
            tReturned = v.s;
            *va_arg(ap, char**) = tReturned.data();
            break;
        default: return kOfxStatErrUnsupported;
    }
    return kOfxStatOK;
}

// Reads new components from the varargs into v, which starts as the parameter's value at the
// target time, then checks ranges. A Choice with three options refuses -1 and 3, and a Bool
// accepts only 0 or 1. A null string is refused and recorded.
OfxStatus takeValue(const Param& p, Value& v, va_list ap, const char* call) {
    switch (p.kind) {
        case Kind::Int:
        case Kind::Bool:
        case Kind::Choice: v.i = va_arg(ap, int); break;
        case Kind::Double: v.d[0] = va_arg(ap, double); break;
        case Kind::Rgb:
            for (int c = 0; c < 3; ++c) v.d[c] = va_arg(ap, double);
            break;
        case Kind::String:
        case Kind::StrChoice: {
            const char* s = va_arg(ap, const char*);
            if (!s) {
                recordError(std::string(call) + ": null string for " + p.name);
                return kOfxStatErrValue;
            }
            v.s = s;
            break;
        }
        default: return kOfxStatErrUnsupported;
    }
    if (p.kind == Kind::Choice) {
        const int n = p.props.find(kOfxParamPropChoiceOption)->size();
        if (v.i < 0 || v.i >= n) {
            recordError(std::string(call) + ": option " + std::to_string(v.i) + " out of range for " + p.name);
            return kOfxStatErrValue;
        }
    }
    if (p.kind == Kind::Bool && v.i != 0 && v.i != 1) {
        recordError(std::string(call) + ": boolean " + p.name + " set to " + std::to_string(v.i));
        return kOfxStatErrValue;
    }
    return kOfxStatOK;
}

// Values are set only in instance changed and similar actions, never while rendering.
bool mayEdit(const Param& p, const char* call) {
    const std::string& action = current()->action;
    // Only render and is-identity refuse edits. Outside any action the action name is empty, so
    // edits pass.
    if (action == kOfxImageEffectActionRender || action == kOfxImageEffectActionIsIdentity) {
        recordError(std::string(call) + ": " + p.name + " set during " + action);
        return false;
    }
    return true;
}

// Edits made outside an action are not noted. Duplicates are kept, so a parameter set twice in one
// action gets two plug-in edited blocks.
void noteEdit(const Param& p) {
    Host::State* s = current();
    if (!s->action.empty()) s->pluginEdits.push_back(p.name);
}

// Checks in order: the handle, the describing window, a known type, the host's own answer for
// string choices, then a non-empty unused name. The new parameter's property set handle is
// returned only when props is given.
OfxStatus paramDefine(OfxParamSetHandle set, const char* type, const char* name, OfxPropertySetHandle* props) {
    ParamSet* ps = toParamSet(set, "paramDefine");
    if (!ps) return kOfxStatErrBadHandle;
    if (!ps->describing) {
        recordError("paramDefine: outside describe in context");
        return kOfxStatErrUnsupported;
    }
    Kind kind;
    if (!type || !paramKind(type, kind)) {
        recordError(std::string("paramDefine: unknown type ") + (type ? type : "(null)"));
        return kOfxStatErrUnknown;
    }
    // The host's own answer, not a misuse.
    if (kind == Kind::StrChoice && current()->options.strChoiceStatus != kOfxStatOK)
        return current()->options.strChoiceStatus;
    if (!name || !*name || ps->find(name)) {
        recordError(std::string("paramDefine: ") + (name ? name : "(null)") + " exists or is empty");
        return kOfxStatErrExists;
    }
    auto p = std::make_unique<Param>(name, kind);
    fillParamDescriptorProps(*p, type);
    if (props) *props = p->props.handle();
    ps->params.push_back(std::move(p));
    return kOfxStatOK;
}

// props is optional. A null param answers kOfxStatErrValue without recording an error.
OfxStatus paramGetHandle(OfxParamSetHandle set, const char* name, OfxParamHandle* param, OfxPropertySetHandle* props) {
    ParamSet* ps = toParamSet(set, "paramGetHandle");
    if (!ps) return kOfxStatErrBadHandle;
    Param* p = name ? ps->find(name) : nullptr;
    if (!p) {
        recordError(std::string("paramGetHandle: unknown parameter ") + (name ? name : "(null)"));
        return kOfxStatErrUnknown;
    }
    if (!param) return kOfxStatErrValue;
    *param = reinterpret_cast<OfxParamHandle>(p);
    if (props) *props = p->props.handle();
    return kOfxStatOK;
}

// Finds the effect that owns the set by comparing its address with the instance's set and each
// context descriptor's set. The descriptor from describe is not searched, so its set answers
// kOfxStatErrBadHandle.
OfxStatus paramSetGetPropertySet(OfxParamSetHandle set, OfxPropertySetHandle* props) {
    ParamSet* ps = toParamSet(set, "paramSetGetPropertySet");
    if (!ps) return kOfxStatErrBadHandle;
    Host::State* s = current();
    Effect* owner = s->instance && &s->instance->params == ps ? s->instance.get() : nullptr;
    for (auto& [name, e] : s->contexts)
        if (&e->params == ps) owner = e.get();
    if (!owner) return kOfxStatErrBadHandle;
    *props = owner->props.handle();
    return kOfxStatOK;
}

OfxStatus paramGetPropertySet(OfxParamHandle h, OfxPropertySetHandle* props) {
    Param* p = toParam(h, "paramGetPropertySet");
    if (!p) return kOfxStatErrBadHandle;
    *props = p->props.handle();
    return kOfxStatOK;
}

OfxStatus getValue(OfxParamHandle h, double time, va_list ap, const char* call) {
    Param* p = toParam(h, call);
    if (!p) return kOfxStatErrBadHandle;
    if (!hasValue(p->kind)) {
        recordError(std::string(call) + ": " + p->name + " has no value");
        return kOfxStatErrUnsupported;
    }
    return readValue(*p, valueAt(*p, time), ap);
}

OfxStatus paramGetValue(OfxParamHandle h, ...) {
    va_list ap;
    va_start(ap, h);
    // Reads at the host's current time, as set by Host::setTime.
    const OfxStatus st = getValue(h, current()->time, ap, "paramGetValue");
    va_end(ap);
    return st;
}

OfxStatus paramGetValueAtTime(OfxParamHandle h, OfxTime time, ...) {
    va_list ap;
    va_start(ap, time);
    const OfxStatus st = getValue(h, time, ap, "paramGetValueAtTime");
    va_end(ap);
    return st;
}

OfxStatus paramGetDerivative(OfxParamHandle, OfxTime, ...) { return kOfxStatErrUnsupported; }
OfxStatus paramGetIntegral(OfxParamHandle, OfxTime, OfxTime, ...) { return kOfxStatErrUnsupported; }

// Checks in order: the parameter has a value, no render is running, the new value is valid, and
// for a timed set the parameter animates. Starting from the value at the target time keeps the
// members the kind doesn't use. A plain set on a keyed parameter writes a key at the current time:
// with keys at 0 and 10 and time 5, it adds a key at 5.
OfxStatus setValue(OfxParamHandle h, bool atTime, double time, va_list ap, const char* call) {
    Param* p = toParam(h, call);
    if (!p) return kOfxStatErrBadHandle;
    if (!hasValue(p->kind)) {
        recordError(std::string(call) + ": " + p->name + " has no value");
        return kOfxStatErrUnsupported;
    }
    if (!mayEdit(*p, call)) return kOfxStatErrUnsupported;
    Value v = valueAt(*p, atTime ? time : current()->time);
    const OfxStatus st = takeValue(*p, v, ap, call);
    if (st != kOfxStatOK) return st;
    if (atTime && p->props.find(kOfxParamPropAnimates)->i[0] == 0) {
        recordError(std::string(call) + ": " + p->name + " does not animate");
        return kOfxStatErrUnsupported;
    }
    if (atTime || !p->keys.empty()) p->keys[atTime ? time : current()->time] = v;
    else p->value = v;
    // IsAnimating follows whether any key exists after the edit.
    p->props.setInt(kOfxParamPropIsAnimating, p->keys.empty() ? 0 : 1);
    noteEdit(*p);
    return kOfxStatOK;
}

OfxStatus paramSetValue(OfxParamHandle h, ...) {
    va_list ap;
    va_start(ap, h);
    const OfxStatus st = setValue(h, false, 0, ap, "paramSetValue");
    va_end(ap);
    return st;
}

OfxStatus paramSetValueAtTime(OfxParamHandle h, OfxTime time, ...) {
    va_list ap;
    va_start(ap, time);
    const OfxStatus st = setValue(h, true, time, ap, "paramSetValueAtTime");
    va_end(ap);
    return st;
}

// Without keyframe support every key call answers kOfxStatErrMissingHostFeature.
bool keyframes() { return current()->options.keyframes; }

OfxStatus paramGetNumKeys(OfxParamHandle h, unsigned int* n) {
    Param* p = toParam(h, "paramGetNumKeys");
    if (!p) return kOfxStatErrBadHandle;
    if (!keyframes()) return kOfxStatErrMissingHostFeature;
    *n = static_cast<unsigned int>(p->keys.size());
    return kOfxStatOK;
}

OfxStatus paramGetKeyTime(OfxParamHandle h, unsigned int nth, OfxTime* time) {
    Param* p = toParam(h, "paramGetKeyTime");
    if (!p) return kOfxStatErrBadHandle;
    if (!keyframes()) return kOfxStatErrMissingHostFeature;
    // nth counts keys in time order from 0.
    if (nth >= p->keys.size()) return kOfxStatErrBadIndex;
    *time = std::next(p->keys.begin(), nth)->first;
    return kOfxStatOK;
}

// Walks keys in time order. Direction 0 finds a key exactly at time, a positive direction the
// first key after it, and a negative one the last key before it. With keys at 0, 5 and 10 and time
// 5, these give 1, 2 and 0. No match leaves -1 and answers kOfxStatFailed.
OfxStatus paramGetKeyIndex(OfxParamHandle h, OfxTime time, int direction, int* index) {
    Param* p = toParam(h, "paramGetKeyIndex");
    if (!p) return kOfxStatErrBadHandle;
    if (!keyframes()) return kOfxStatErrMissingHostFeature;
    *index = -1;
    int k = 0;
    for (const auto& [t, v] : p->keys) {
        const bool match = direction == 0 ? t == time : direction > 0 ? t > time : t < time;
        if (match) {
            *index = k;
            if (direction >= 0) break;
        }
        ++k;
    }
    return *index < 0 ? kOfxStatFailed : kOfxStatOK;
}

OfxStatus paramDeleteKey(OfxParamHandle h, OfxTime time) {
    Param* p = toParam(h, "paramDeleteKey");
    if (!p) return kOfxStatErrBadHandle;
    if (!keyframes()) return kOfxStatErrMissingHostFeature;
    // erase removes only a key at exactly this time and answers 0 when there is none.
    if (p->keys.erase(time) == 0) return kOfxStatErrBadIndex;
    noteEdit(*p);
    return kOfxStatOK;
}

// The value held at the current time stays the parameter's value.
OfxStatus paramDeleteAllKeys(OfxParamHandle h) {
    Param* p = toParam(h, "paramDeleteAllKeys");
    if (!p) return kOfxStatErrBadHandle;
    if (!keyframes()) return kOfxStatErrMissingHostFeature;
    if (!p->keys.empty()) {
        // Evaluated before the keys are cleared, while interpolation can still use them.
        p->value = valueAt(*p, current()->time);
        p->keys.clear();
        p->props.setInt(kOfxParamPropIsAnimating, 0);
        noteEdit(*p);
    }
    return kOfxStatOK;
}

// Copying is unsupported. Edit begin and end accept any call and do nothing.
OfxStatus paramCopy(OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*) { return kOfxStatErrUnsupported; }
OfxStatus paramEditBegin(OfxParamSetHandle, const char*) { return kOfxStatOK; }
OfxStatus paramEditEnd(OfxParamSetHandle) { return kOfxStatOK; }

// The order must follow OfxParameterSuiteV1's members, because aggregate initialisation fills them
// by position.
const OfxParameterSuiteV1 kSuite = {
    paramDefine,      paramGetHandle,      paramSetGetPropertySet, paramGetPropertySet, paramGetValue,
    paramGetValueAtTime, paramGetDerivative, paramGetIntegral,     paramSetValue,       paramSetValueAtTime,
    paramGetNumKeys,  paramGetKeyTime,     paramGetKeyIndex,       paramDeleteKey,      paramDeleteAllKeys,
    paramCopy,        paramEditBegin,      paramEditEnd,
};

}  // namespace

const OfxParameterSuiteV1* parameterSuite() { return &kSuite; }

Value valueAt(const Param& p, double time) {
    if (p.keys.empty()) return p.value;
    auto after = p.keys.lower_bound(time);
    if (after == p.keys.begin()) return after->second;
    if (after == p.keys.end()) return std::prev(after)->second;
    if (after->first == time) return after->second;
    auto before = std::prev(after);
    if (!numeric(p.kind)) return before->second;
    return interpolate(p.kind, before->second, before->first, after->second, after->first, time);
}

// Chooses the alternative from the kind. Int, Bool, Choice and kinds without a value come back as
// int.
ParamValue toParamValue(const Param& p, const Value& v) {
    switch (p.kind) {
        case Kind::Double: return v.d[0];
        case Kind::Rgb: return Rgb{v.d[0], v.d[1], v.d[2]};
        case Kind::String:
        case Kind::StrChoice: return v.s;
        default: return v.i;
    }
}

// A test that passes the wrong kind of value is a fault in the test: it throws.
Value fromParamValue(const Param& p, const ParamValue& pv) {
    Value v;
    const bool ok = std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // An int fits only Int, Bool and Choice. A double passed for an Int parameter is
            // refused, not converted.
            if constexpr (std::is_same_v<T, int>) {
                v.i = x;
                return p.kind == Kind::Int || p.kind == Kind::Bool || p.kind == Kind::Choice;
            } else if constexpr (std::is_same_v<T, double>) {
                v.d[0] = x;
                return p.kind == Kind::Double;
            } else if constexpr (std::is_same_v<T, std::string>) {
                v.s = x;
                return p.kind == Kind::String || p.kind == Kind::StrChoice;
            } else {
                v.d[0] = x.r;
                v.d[1] = x.g;
                v.d[2] = x.b;
                return p.kind == Kind::Rgb;
            }
        },
        pv);
    if (!ok) throw std::invalid_argument("value of the wrong kind for " + p.name);
    return v;
}

}  // namespace zvhost
