/*
 * Writes parameter definitions into the property set that the host gave for each descriptor. Each
 * setter passes its value straight to the host through PropertySet or the shared helpers, and
 * nothing is kept locally, so later calls for the same property overwrite earlier ones. Flags go
 * through Private::setFlag, and the choice option lists go through helpers shared with the
 * instance-side parameter classes.
 */
#include "shared_props.h"
#include "host_suites.h"

#include <ofx/support/param_descriptors.h>

namespace OFX {

ParamDescriptor::ParamDescriptor(const std::string& name, OfxPropertySetHandle props) : name_(name), props_(props) {}

void ParamDescriptor::setLabel(const std::string& label) { props_.propSetString(kOfxPropLabel, label); }

void ParamDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                const std::string& longLabel) {
    Private::setLabels(props_, label, shortLabel, longLabel);
}

void ParamDescriptor::setHint(const std::string& hint) { props_.propSetString(kOfxParamPropHint, hint); }

void ParamDescriptor::setScriptName(const std::string& name) { props_.propSetString(kOfxParamPropScriptName, name); }

// The parent is linked by the group's name string, not by a handle.
void ParamDescriptor::setParent(const GroupParamDescriptor& group) {
    props_.propSetString(kOfxParamPropParent, group.getName());
}

void ParamDescriptor::setIsSecret(bool secret) { Private::setFlag(props_, kOfxParamPropSecret, secret); }

void ParamDescriptor::setEnabled(bool enabled) { Private::setFlag(props_, kOfxParamPropEnabled, enabled); }

void ValueParamDescriptor::setAnimates(bool animates) { Private::setFlag(props_, kOfxParamPropAnimates, animates); }

void ValueParamDescriptor::setEvaluateOnChange(bool evaluate) {
    Private::setFlag(props_, kOfxParamPropEvaluateOnChange, evaluate);
}

void ValueParamDescriptor::setCanUndo(bool canUndo) { Private::setFlag(props_, kOfxParamPropCanUndo, canUndo); }

void ValueParamDescriptor::setIsPersistent(bool persistent) {
    Private::setFlag(props_, kOfxParamPropPersistant, persistent);
}

void IntParamDescriptor::setDefault(int value) { props_.propSetInt(kOfxParamPropDefault, value); }

// The minimum and maximum are written as two separate calls; if the second call fails, the minimum
// has already been stored.
void IntParamDescriptor::setRange(int min, int max) {
    props_.propSetInt(kOfxParamPropMin, min);
    props_.propSetInt(kOfxParamPropMax, max);
}

// Only the display limits are written here, separate from the hard limits that setRange writes.
void IntParamDescriptor::setDisplayRange(int min, int max) {
    props_.propSetInt(kOfxParamPropDisplayMin, min);
    props_.propSetInt(kOfxParamPropDisplayMax, max);
}

void DoubleParamDescriptor::setDefault(double value) { props_.propSetDouble(kOfxParamPropDefault, value); }

void DoubleParamDescriptor::setRange(double min, double max) {
    props_.propSetDouble(kOfxParamPropMin, min);
    props_.propSetDouble(kOfxParamPropMax, max);
}

void DoubleParamDescriptor::setDisplayRange(double min, double max) {
    props_.propSetDouble(kOfxParamPropDisplayMin, min);
    props_.propSetDouble(kOfxParamPropDisplayMax, max);
}

void DoubleParamDescriptor::setIncrement(double increment) {
    props_.propSetDouble(kOfxParamPropIncrement, increment);
}

void DoubleParamDescriptor::setDigits(int digits) { props_.propSetInt(kOfxParamPropDigits, digits); }

// The boolean default is stored through setFlag, like the other flags, rather than as a separate
// boolean type.
void BooleanParamDescriptor::setDefault(bool value) { Private::setFlag(props_, kOfxParamPropDefault, value); }

// The default is an index into the appended options, so 0 selects the first option appended.
void ChoiceParamDescriptor::setDefault(int index) { props_.propSetInt(kOfxParamPropDefault, index); }

// Options are numbered in the order they are appended, and those numbers are the indices that
// setDefault and the choice values refer to.
void ChoiceParamDescriptor::appendOption(const std::string& label) { Private::appendChoiceOption(props_, label); }

void ChoiceParamDescriptor::resetOptions() { Private::resetChoiceOptions(props_); }

// The count comes from the shared helper that is also used by the instance-side choice parameters.
int ChoiceParamDescriptor::getNOptions() const { return Private::optionCount(props_); }

// The default is the option value string, not its label or index.
void StrChoiceParamDescriptor::setDefault(const std::string& value) {
    props_.propSetString(kOfxParamPropDefault, value);
}

void StrChoiceParamDescriptor::appendOption(const std::string& value, const std::string& label) {
    Private::appendStrChoiceOption(props_, value, label);
}

void StrChoiceParamDescriptor::resetOptions() { Private::resetStrChoiceOptions(props_); }

int StrChoiceParamDescriptor::getNOptions() const { return Private::optionCount(props_); }

void StringParamDescriptor::setDefault(const std::string& value) { props_.propSetString(kOfxParamPropDefault, value); }

// The colour default is written as one three-element double property in a single call, with r at
// index 0, g at 1 and b at 2.
void RGBParamDescriptor::setDefault(double r, double g, double b) {
    const double rgb[3] = {r, g, b};
    Private::check(Private::propertySuite().propSetDoubleN(props_.handle(), kOfxParamPropDefault, 3, rgb),
                   kOfxParamPropDefault);
}

void GroupParamDescriptor::setOpen(bool open) { Private::setFlag(props_, kOfxParamPropGroupOpen, open); }

// Appends by writing at the index equal to the current dimension: with two children already
// present, the new name goes to index 2. Adding the same child twice lists it twice.
void PageParamDescriptor::addChild(const ParamDescriptor& param) {
    props_.propSetString(kOfxParamPropPageChild, param.getName(), props_.propGetDimension(kOfxParamPropPageChild));
}

}  // namespace OFX
