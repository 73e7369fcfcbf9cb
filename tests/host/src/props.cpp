/*
 * Implements the property store behind property set handles and the property suite a plug-in calls
 * through them. Host code builds a PropSet with the add calls, may mark names read-only, and seals
 * it so propReset has defaults to return to. Each suite entry point turns the handle back into a
 * PropSet and checks its magic value, the name and the type through lookup. It then copies values
 * into or out of the typed vector that matches the call. Misuse is recorded with recordError and
 * answered with an OFX status code.
 */
#include "props.h"

#include "host_state.h"

namespace zvhost {

// Counts only the vector that matches type; the add calls fill just that one. The trailing return
// covers a value outside the enum.
int Prop::size() const {
    switch (type) {
        case PropType::Int: return static_cast<int>(i.size());
        case PropType::Double: return static_cast<int>(d.size());
        case PropType::String: return static_cast<int>(s.size());
        case PropType::Pointer: return static_cast<int>(p.size());
    }
    return 0;
}

PropSet& PropSet::addInt(const std::string& name, std::vector<int> values, int dim, bool writable) {
    // operator[] inserts a default entry for a new name. Assigning a whole Prop then drops any
    // values of another type left by an earlier add of the same name.
    Prop& p = props[name];
    p = Prop{PropType::Int, dim, writable, std::move(values), {}, {}, {}};
    return *this;
}

PropSet& PropSet::addDouble(const std::string& name, std::vector<double> values, int dim, bool writable) {
    Prop& p = props[name];
    p = Prop{PropType::Double, dim, writable, {}, std::move(values), {}, {}};
    return *this;
}

PropSet& PropSet::addString(const std::string& name, std::vector<std::string> values, int dim, bool writable) {
    Prop& p = props[name];
    p = Prop{PropType::String, dim, writable, {}, {}, std::move(values), {}};
    return *this;
}

// Pointer properties are always created with dimension 1 and exactly one value.
PropSet& PropSet::addPointer(const std::string& name, void* value, bool writable) {
    Prop& p = props[name];
    p = Prop{PropType::Pointer, 1, writable, {}, {}, {}, {value}};
    return *this;
}

// Names that are not present are skipped without error.
void PropSet::readOnly(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        auto it = props.find(n);
        if (it != props.end()) it->second.writable = false;
    }
}

namespace {

template <class T>
void put(std::vector<T>& v, int index, const T& value) {
    // Writing past the end grows the vector and value-initialises the gap. For example, index 3 on
    // a two-element vector gives size 4, with element 2 defaulted.
    if (index >= static_cast<int>(v.size())) v.resize(static_cast<size_t>(index) + 1);
    v[static_cast<size_t>(index)] = value;
}

}  // namespace

// These host setters skip the type, writability and dimension checks. at throws std::out_of_range
// for an unknown name.
void PropSet::setInt(const std::string& name, int value, int index) { put(props.at(name).i, index, value); }
void PropSet::setDouble(const std::string& name, double value, int index) { put(props.at(name).d, index, value); }
void PropSet::setString(const std::string& name, const std::string& value, int index) {
    put(props.at(name).s, index, value);
}
void PropSet::setPointer(const std::string& name, void* value, int index) { put(props.at(name).p, index, value); }

const Prop* PropSet::find(const std::string& name) const {
    auto it = props.find(name);
    return it == props.end() ? nullptr : &it->second;
}

namespace {

const char* typeName(PropType t) {
    switch (t) {
        case PropType::Int: return "int";
        case PropType::Double: return "double";
        case PropType::String: return "string";
        case PropType::Pointer: return "pointer";
    }
    return "?";
}

// Finds the property for a plug-in call, or records the misuse and gives the status to return.
Prop* lookup(OfxPropertySetHandle handle, const char* name, PropType type, const char* call, OfxStatus& status) {
    // The handle is the PropSet's own address, as PropSet::handle produces it. The test rejects
    // null and any object whose magic differs; the destructor zeroes magic.
    auto* set = reinterpret_cast<PropSet*>(handle);
    if (!set || set->magic != kPropSetMagic) {
        status = kOfxStatErrBadHandle;
        recordError(std::string(call) + ": bad property set handle");
        return nullptr;
    }
    if (!name) {
        status = kOfxStatErrUnknown;
        recordError(std::string(call) + ": null property name on " + set->what);
        return nullptr;
    }
    auto it = set->props.find(name);
    if (it == set->props.end()) {
        // unknownStatus and unknownToHost come from host_state.h. A name that unknownToHost
        // accepts still returns its status, but no error is recorded.
        status = unknownStatus(name);
        if (!unknownToHost(name)) recordError(std::string(call) + ": unknown property " + name + " on " + set->what);
        return nullptr;
    }
    // A type mismatch, such as propGetDouble on an int property, gives kOfxStatErrValue.
    if (it->second.type != type) {
        status = kOfxStatErrValue;
        recordError(std::string(call) + ": " + name + " is a " + typeName(it->second.type) + " property");
        return nullptr;
    }
    status = kOfxStatOK;
    return &it->second;
}

// values<T> picks the typed vector and typeOf<T> gives the PropType that lookup must match.
// Together they let setN and getN serve all four types.
template <class T>
std::vector<T>& values(Prop& p);
template <>
std::vector<int>& values<int>(Prop& p) { return p.i; }
template <>
std::vector<double>& values<double>(Prop& p) { return p.d; }
template <>
std::vector<std::string>& values<std::string>(Prop& p) { return p.s; }
template <>
std::vector<void*>& values<void*>(Prop& p) { return p.p; }

template <class T>
constexpr PropType typeOf() {
    if constexpr (std::is_same_v<T, int>) return PropType::Int;
    else if constexpr (std::is_same_v<T, double>) return PropType::Double;
    else if constexpr (std::is_same_v<T, std::string>) return PropType::String;
    else return PropType::Pointer;
}

// A single set may append to a property of any count; an N set replaces all of its values.
template <class T, class In>
OfxStatus setN(OfxPropertySetHandle h, const char* name, int index, int count, const In* in, bool replace,
               const char* call) {
    OfxStatus st;
    Prop* p = lookup(h, name, typeOf<T>(), call, st);
    if (!p) return st;
    if (!p->writable) {
        recordError(std::string(call) + ": " + name + " is read-only");
        return kOfxStatErrValue;
    }
    std::vector<T>& v = values<T>(*p);
    // With a fixed dimension the span must fit: for dim 3, index 1 with count 2 passes (1+2<=3),
    // but index 2 with count 2 fails. With dimension 0, a replace accepts any non-negative count.
    // A single set may use an index up to the current size, so a two-value property takes index 2
    // but not 3.
    const bool inRange = p->dim > 0 ? index >= 0 && count >= 0 && index + count <= p->dim
                                    : replace ? count >= 0 : index >= 0 && index <= static_cast<int>(v.size());
    if (!inRange || (count > 0 && !in)) {
        recordError(std::string(call) + ": index " + std::to_string(index) + " / count " + std::to_string(count) +
                    " out of range for " + name);
        return kOfxStatErrBadIndex;
    }
    // Strings are checked for null before anything is written, so a rejected N set leaves the
    // property unchanged.
    if constexpr (std::is_same_v<T, std::string>) {
        for (int k = 0; k < count; ++k)
            if (!in[k]) {
                recordError(std::string(call) + ": null string for " + name);
                return kOfxStatErrValue;
            }
    }
    // Only variable-size properties are cleared first. A fixed-dimension property keeps any values
    // past count.
    if (replace && p->dim == 0) v.clear();
    // T(in[k]) builds a std::string from a const char*; the other types are copied as they are.
    for (int k = 0; k < count; ++k) put(v, index + k, T(in[k]));
    return kOfxStatOK;
}

template <class T, class Out>
OfxStatus getN(OfxPropertySetHandle h, const char* name, int index, int count, Out* out, const char* call) {
    OfxStatus st;
    Prop* p = lookup(h, name, typeOf<T>(), call, st);
    if (!p) return st;
    if (!out) {
        recordError(std::string(call) + ": null output for " + name);
        return kOfxStatErrValue;
    }
    std::vector<T>& v = values<T>(*p);
    // Reads are bounded by the number of stored values, not by dim.
    if (index < 0 || count < 0 || index + count > static_cast<int>(v.size())) {
        recordError(std::string(call) + ": index " + std::to_string(index) + " out of range for " + name);
        return kOfxStatErrBadIndex;
    }
    for (int k = 0; k < count; ++k) {
        // Strings come back as pointers into the stored std::string. They stay valid only until
        // that value changes or the set is destroyed.
        if constexpr (std::is_same_v<T, std::string>) out[k] = const_cast<char*>(v[static_cast<size_t>(index + k)].c_str());
        else out[k] = v[static_cast<size_t>(index + k)];
    }
    return kOfxStatOK;
}

// Single sets pass the address of their argument as a one-element array. N sets always start at
// index 0 and replace.
OfxStatus propSetPointer(OfxPropertySetHandle h, const char* n, int i, void* v) {
    return setN<void*>(h, n, i, 1, &v, false, "propSetPointer");
}
OfxStatus propSetString(OfxPropertySetHandle h, const char* n, int i, const char* v) {
    return setN<std::string>(h, n, i, 1, &v, false, "propSetString");
}
OfxStatus propSetDouble(OfxPropertySetHandle h, const char* n, int i, double v) {
    return setN<double>(h, n, i, 1, &v, false, "propSetDouble");
}
OfxStatus propSetInt(OfxPropertySetHandle h, const char* n, int i, int v) {
    return setN<int>(h, n, i, 1, &v, false, "propSetInt");
}
OfxStatus propSetPointerN(OfxPropertySetHandle h, const char* n, int c, void* const* v) {
    return setN<void*>(h, n, 0, c, v, true, "propSetPointerN");
}
OfxStatus propSetStringN(OfxPropertySetHandle h, const char* n, int c, const char* const* v) {
    return setN<std::string>(h, n, 0, c, v, true, "propSetStringN");
}
OfxStatus propSetDoubleN(OfxPropertySetHandle h, const char* n, int c, const double* v) {
    return setN<double>(h, n, 0, c, v, true, "propSetDoubleN");
}
OfxStatus propSetIntN(OfxPropertySetHandle h, const char* n, int c, const int* v) {
    return setN<int>(h, n, 0, c, v, true, "propSetIntN");
}
OfxStatus propGetPointer(OfxPropertySetHandle h, const char* n, int i, void** v) {
    return getN<void*>(h, n, i, 1, v, "propGetPointer");
}
OfxStatus propGetString(OfxPropertySetHandle h, const char* n, int i, char** v) {
    return getN<std::string>(h, n, i, 1, v, "propGetString");
}
OfxStatus propGetDouble(OfxPropertySetHandle h, const char* n, int i, double* v) {
    return getN<double>(h, n, i, 1, v, "propGetDouble");
}
OfxStatus propGetInt(OfxPropertySetHandle h, const char* n, int i, int* v) {
    return getN<int>(h, n, i, 1, v, "propGetInt");
}
OfxStatus propGetPointerN(OfxPropertySetHandle h, const char* n, int c, void** v) {
    return getN<void*>(h, n, 0, c, v, "propGetPointerN");
}
OfxStatus propGetStringN(OfxPropertySetHandle h, const char* n, int c, char** v) {
    return getN<std::string>(h, n, 0, c, v, "propGetStringN");
}
OfxStatus propGetDoubleN(OfxPropertySetHandle h, const char* n, int c, double* v) {
    return getN<double>(h, n, 0, c, v, "propGetDoubleN");
}
OfxStatus propGetIntN(OfxPropertySetHandle h, const char* n, int c, int* v) {
    return getN<int>(h, n, 0, c, v, "propGetIntN");
}

OfxStatus propReset(OfxPropertySetHandle h, const char* name) {
    auto* set = reinterpret_cast<PropSet*>(h);
    if (!set || set->magic != kPropSetMagic) {
        recordError("propReset: bad property set handle");
        return kOfxStatErrBadHandle;
    }
    // A null name is searched as an empty string so that no std::string is built from a null
    // pointer.
    auto it = set->props.find(name ? name : "");
    auto def = set->defaults.find(name ? name : "");
    // A reset needs the name in both maps, so a property added after seal has no default and is
    // reported as unknown.
    if (it == set->props.end() || def == set->defaults.end()) {
        if (!name || !unknownToHost(name))
            recordError(std::string("propReset: unknown property ") + (name ? name : "(null)") + " on " + set->what);
        return unknownStatus(name);
    }
    if (!it->second.writable) {
        recordError(std::string("propReset: ") + name + " is read-only");
        return kOfxStatErrValue;
    }
    // Copies the whole sealed Prop back, so type, dim and writable also return to their sealed
    // values.
    it->second = def->second;
    return kOfxStatOK;
}

OfxStatus propGetDimension(OfxPropertySetHandle h, const char* name, int* count) {
    auto* set = reinterpret_cast<PropSet*>(h);
    if (!set || set->magic != kPropSetMagic) {
        recordError("propGetDimension: bad property set handle");
        return kOfxStatErrBadHandle;
    }
    const Prop* p = set->find(name ? name : "");
    if (!p) {
        if (!name || !unknownToHost(name))
            recordError(std::string("propGetDimension: unknown property ") + (name ? name : "(null)") + " on " +
                        set->what);
        return unknownStatus(name);
    }
    *count = p->size();
    return kOfxStatOK;
}

// Aggregate initialisation binds by position, so these entries must follow the order of
// OfxPropertySuiteV1's members.
const OfxPropertySuiteV1 kSuite = {
    propSetPointer,  propSetString,  propSetDouble,  propSetInt,      propSetPointerN, propSetStringN,
    propSetDoubleN,  propSetIntN,    propGetPointer, propGetString,   propGetDouble,   propGetInt,
    propGetPointerN, propGetStringN, propGetDoubleN, propGetIntN,     propReset,       propGetDimension,
};

}  // namespace

// Every caller receives the address of the same static table.
const OfxPropertySuiteV1* propertySuite() { return &kSuite; }

}  // namespace zvhost
