/*
 * Declares the descriptor classes a plug-in fills in to set up each parameter while it describes
 * itself in a context. Each descriptor keeps its parameter name and the property set the host
 * returned when the parameter was defined. ValueParamDescriptor gathers the settings shared by
 * types that hold a value, and each typed subclass adds its own default, range or option setters.
 * Push buttons, groups and pages hold no value and derive straight from ParamDescriptor. Groups
 * and pages link other descriptors to them through setParent and addChild.
 */
#pragma once
// Parameter descriptors, used while the host asks the effect to describe itself in a context.

#include <ofx/support/core.h>

#include <string>

namespace OFX {

class GroupParamDescriptor;

class ParamDescriptor {
public:
    // Built by ParamSetDescriptor::define from the property set that paramDefine returned; the
    // parameter set descriptor owns it.
    ParamDescriptor(const std::string& name, OfxPropertySetHandle props);
    virtual ~ParamDescriptor() = default;
    // Not copyable: each object stands for one parameter definition, and the owning map hands out
    // raw pointers to it.
    ParamDescriptor(const ParamDescriptor&) = delete;
    ParamDescriptor& operator=(const ParamDescriptor&) = delete;

    const std::string& getName() const { return name_; }
    const PropertySet& getPropertySet() const { return props_; }

    void setLabel(const std::string& label);
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    void setHint(const std::string& hint);
    void setScriptName(const std::string& name);
    // Takes the group descriptor itself rather than a name, so the group has to be defined before
    // its children.
    void setParent(const GroupParamDescriptor& group);
    void setIsSecret(bool secret);
    void setEnabled(bool enabled);

protected:
    std::string name_;
    PropertySet props_;
};

// Parameters that hold a value.
class ValueParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
    void setAnimates(bool animates);
    void setEvaluateOnChange(bool evaluate);
    void setCanUndo(bool canUndo);
    void setIsPersistent(bool persistent);
};

// The default and both ranges are plain ints, with no check here that the default lies inside the
// range.
class IntParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(int value);
    void setRange(int min, int max);
    void setDisplayRange(int min, int max);
};

class DoubleParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(double value);
    void setRange(double min, double max);
    void setDisplayRange(double min, double max);
    void setIncrement(double increment);
    void setDigits(int digits);
};

class BooleanParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(bool value);
};

// Options are labels; the value is the index of the chosen option.
class ChoiceParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    // The index refers to the options in the order appendOption was called.
    void setDefault(int index);
    void appendOption(const std::string& label);
    void resetOptions();
    // Counts the options appended so far, which is the bound for a default index.
    int getNOptions() const;
};

// Options are (value, label) pairs; the value is the chosen option's string value.
class StrChoiceParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    // Takes an option's string value, not its label.
    void setDefault(const std::string& value);
    void appendOption(const std::string& value, const std::string& label);
    void resetOptions();
    int getNOptions() const;
};

class StringParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(const std::string& value);
};

class RGBParamDescriptor : public ValueParamDescriptor {
public:
    using ValueParamDescriptor::ValueParamDescriptor;
    void setDefault(double r, double g, double b);
};

// Has no value, so it has none of the animation, undo or persistence settings.
class PushButtonParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
};

class GroupParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
    void setOpen(bool open);
};

// Children are passed as descriptors, so each has to be defined before it is added.
class PageParamDescriptor : public ParamDescriptor {
public:
    using ParamDescriptor::ParamDescriptor;
    // Appends to the page's children in call order.
    void addChild(const ParamDescriptor& param);
};

}  // namespace OFX
