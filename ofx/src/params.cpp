/*
 * Reads and changes parameter instances at run time through the host's parameter suite and their
 * property sets; each call goes to the host and nothing is cached. Value access goes through four
 * templates that pass the variadic types the standard expects, and every non-OK status throws
 * Exception::Suite naming the call and the parameter. String values are copied into std::string at
 * once. Key queries turn a host's missing keyframe support into the answer given for a parameter
 * with no keys.
 */
#include "host_suites.h"
#include "shared_props.h"

#include <ofx/support/params.h>

namespace OFX {

using Private::check;
using Private::parameterSuite;

namespace {

// Host strings are valid only until the next API call.
std::string copyString(const char* s) { return s ? std::string(s) : std::string(); }

// A host without keyframe support answers every key call with kOfxStatErrMissingHostFeature. It has
// no keys, so each call answers as a host with keys does for a parameter that has none.
OfxStatus withoutKeys(OfxStatus status, OfxStatus noKeys) {
    // Example: withoutKeys(kOfxStatErrMissingHostFeature, kOfxStatErrBadIndex) returns
    // kOfxStatErrBadIndex, and any other status passes through unchanged.
    return status == kOfxStatErrMissingHostFeature ? noKeys : status;
}

}  // namespace

Param::Param(const std::string& name, OfxParamHandle handle, OfxPropertySetHandle props)
    : name_(name), handle_(handle), props_(props) {}

void Param::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }

void Param::setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel) {
    Private::setLabels(props_, label, shortLabel, longLabel);
}

std::string Param::getLabel() const { return props_.propGetString(kOfxPropLabel); }

void Param::setHint(const std::string& hint) { props_.propSetString(kOfxParamPropHint, hint); }

void Param::setIsSecret(bool secret) { Private::setFlag(props_, kOfxParamPropSecret, secret); }

bool Param::getIsSecret() const { return Private::getFlag(props_, kOfxParamPropSecret); }

void Param::setEnabled(bool enabled) { Private::setFlag(props_, kOfxParamPropEnabled, enabled); }

bool Param::getEnabled() const { return Private::getFlag(props_, kOfxParamPropEnabled); }

unsigned int ValueParam::getNumKeys() const {
    unsigned int n = 0;
    const OfxStatus st = parameterSuite().paramGetNumKeys(handle_, &n);
    // A host without keyframe support has no keys, so it reports 0 directly.
    if (st == kOfxStatErrMissingHostFeature) return 0;
    check(st, "paramGetNumKeys " + name_);
    return n;
}

double ValueParam::getKeyTime(unsigned int nthKey) const {
    OfxTime t = 0;
    // On a host without keys, any key index is out of range, so the call throws just as for a bad
    // index.
    check(withoutKeys(parameterSuite().paramGetKeyTime(handle_, nthKey, &t), kOfxStatErrBadIndex),
          "paramGetKeyTime " + name_);
    return t;
}

int ValueParam::getKeyIndex(double time, int direction) const {
    int index = -1;
    const OfxStatus st =
        withoutKeys(parameterSuite().paramGetKeyIndex(handle_, time, direction, &index), kOfxStatFailed);
    // kOfxStatFailed means no key was found in that direction, and it is returned as -1 rather
    // than thrown; a host without keys lands here too.
    if (st == kOfxStatFailed) return -1;
    check(st, "paramGetKeyIndex " + name_);
    return index;
}

void ValueParam::deleteKeyAtTime(double time) {
    // On a host without keys, this throws as it would when there is no key at that time.
    check(withoutKeys(parameterSuite().paramDeleteKey(handle_, time), kOfxStatErrBadIndex), "paramDeleteKey " + name_);
}

void ValueParam::deleteAllKeys() {
    // On a host without keys, deleting all keys succeeds, since there is nothing to delete.
    check(withoutKeys(parameterSuite().paramDeleteAllKeys(handle_), kOfxStatOK), "paramDeleteAllKeys " + name_);
}

bool ValueParam::getIsAnimating() const { return Private::getFlag(props_, kOfxParamPropIsAnimating); }

// The variadic suite calls take exactly the standard's types: int for integers, booleans and choices,
// double for doubles and colours, const char* for strings.
namespace {

template <class T>
T get(OfxParamHandle handle, const std::string& name) {
    // The value is zero-initialised, so a host that does not write it yields 0 or null. T must be
    // exactly the type the host writes through the variadic pointer.
    T v{};
    check(parameterSuite().paramGetValue(handle, &v), "paramGetValue " + name);
    return v;
}

template <class T>
T getAt(OfxParamHandle handle, const std::string& name, double time) {
    T v{};
    check(parameterSuite().paramGetValueAtTime(handle, time, &v), "paramGetValueAtTime " + name);
    return v;
}

template <class T>
void set(OfxParamHandle handle, const std::string& name, T value) {
    // The value goes through varargs, which is why callers convert booleans to int and strings to
    // const char* before calling.
    check(parameterSuite().paramSetValue(handle, value), "paramSetValue " + name);
}

template <class T>
void setAt(OfxParamHandle handle, const std::string& name, double time, T value) {
    check(parameterSuite().paramSetValueAtTime(handle, time, value), "paramSetValueAtTime " + name);
}

}  // namespace

int IntParam::getValue() const { return get<int>(handle_, name_); }
int IntParam::getValueAtTime(double time) const { return getAt<int>(handle_, name_, time); }
void IntParam::setValue(int value) { set<int>(handle_, name_, value); }
void IntParam::setValueAtTime(double time, int value) { setAt<int>(handle_, name_, time, value); }

double DoubleParam::getValue() const { return get<double>(handle_, name_); }
double DoubleParam::getValueAtTime(double time) const { return getAt<double>(handle_, name_, time); }
void DoubleParam::setValue(double value) { set<double>(handle_, name_, value); }
void DoubleParam::setValueAtTime(double time, double value) { setAt<double>(handle_, name_, time, value); }

// The host stores booleans as int, and any nonzero value reads as true.
bool BooleanParam::getValue() const { return get<int>(handle_, name_) != 0; }
bool BooleanParam::getValueAtTime(double time) const { return getAt<int>(handle_, name_, time) != 0; }
// Converted to exactly 1 or 0 so that the variadic argument is an int.
void BooleanParam::setValue(bool value) { set<int>(handle_, name_, value ? 1 : 0); }
void BooleanParam::setValueAtTime(double time, bool value) { setAt<int>(handle_, name_, time, value ? 1 : 0); }

int ChoiceParam::getValue() const { return get<int>(handle_, name_); }
int ChoiceParam::getValueAtTime(double time) const { return getAt<int>(handle_, name_, time); }
void ChoiceParam::setValue(int value) { set<int>(handle_, name_, value); }
void ChoiceParam::setValueAtTime(double time, int value) { setAt<int>(handle_, name_, time, value); }
int ChoiceParam::getNOptions() const { return Private::optionCount(props_); }
std::string ChoiceParam::getOption(int index) const { return props_.propGetString(kOfxParamPropChoiceOption, index); }
void ChoiceParam::appendOption(const std::string& label) { Private::appendChoiceOption(props_, label); }
void ChoiceParam::resetOptions() { Private::resetChoiceOptions(props_); }

// get<char*> receives a pointer owned by the host; copyString copies it at once and turns null
// into an empty string.
std::string StrChoiceParam::getValue() const { return copyString(get<char*>(handle_, name_)); }
std::string StrChoiceParam::getValueAtTime(double time) const {
    return copyString(getAt<char*>(handle_, name_, time));
}
// The c_str pointer only has to stay valid for the duration of the suite call.
void StrChoiceParam::setValue(const std::string& value) { set<const char*>(handle_, name_, value.c_str()); }
void StrChoiceParam::setValueAtTime(double time, const std::string& value) {
    setAt<const char*>(handle_, name_, time, value.c_str());
}
int StrChoiceParam::getNOptions() const { return Private::optionCount(props_); }
// Reads the value list and the label list at the same index, so the two lists line up by position.
void StrChoiceParam::getOption(int index, std::string& value, std::string& label) const {
    value = props_.propGetString(kOfxParamPropChoiceEnum, index);
    label = props_.propGetString(kOfxParamPropChoiceOption, index);
}
void StrChoiceParam::appendOption(const std::string& value, const std::string& label) {
    Private::appendStrChoiceOption(props_, value, label);
}
void StrChoiceParam::resetOptions() { Private::resetStrChoiceOptions(props_); }

std::string StringParam::getValue() const { return copyString(get<char*>(handle_, name_)); }
std::string StringParam::getValueAtTime(double time) const { return copyString(getAt<char*>(handle_, name_, time)); }
void StringParam::setValue(const std::string& value) { set<const char*>(handle_, name_, value.c_str()); }
void StringParam::setValueAtTime(double time, const std::string& value) {
    setAt<const char*>(handle_, name_, time, value.c_str());
}

// All three channels come back in one call, written through three double pointers in r, g, b
// order.
void RGBParam::getValue(double& r, double& g, double& b) const {
    check(parameterSuite().paramGetValue(handle_, &r, &g, &b), "paramGetValue " + name_);
}

void RGBParam::getValueAtTime(double time, double& r, double& g, double& b) const {
    check(parameterSuite().paramGetValueAtTime(handle_, time, &r, &g, &b), "paramGetValueAtTime " + name_);
}

// The three channels are passed as separate double arguments in r, g, b order.
void RGBParam::setValue(double r, double g, double b) {
    check(parameterSuite().paramSetValue(handle_, r, g, b), "paramSetValue " + name_);
}

void RGBParam::setValueAtTime(double time, double r, double g, double b) {
    check(parameterSuite().paramSetValueAtTime(handle_, time, r, g, b), "paramSetValueAtTime " + name_);
}

bool GroupParam::getIsOpen() const { return Private::getFlag(props_, kOfxParamPropGroupOpen); }

}  // namespace OFX
