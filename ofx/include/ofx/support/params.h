/*
 * Declares the parameter wrappers an effect instance fetches to read and change its parameters.
 * Each Param holds its name, the host's parameter handle and its property set; ParamSet::fetch
 * builds them after checking the host's type name. ValueParam adds keyframe queries, and each
 * typed subclass pairs getters that return a value with overloads that fill a reference by calling
 * the returning form. Push buttons, groups and pages carry no value. The wrappers are owned by the
 * parameter set and handed out as raw pointers that stay valid while the effect lives.
 */
#pragma once
// Parameter instances. Plain getValue/setValue are for instance-changed actions; renders read at a time.
// Values that the host returns as strings are copied at once.

#include <ofx/support/core.h>

#include <string>

namespace OFX {

class Param {
public:
    // Called by ParamSet::fetch once the host's type string matches the wrapper type, so each
    // typed getter is used on the matching kind of parameter.
    Param(const std::string& name, OfxParamHandle handle, OfxPropertySetHandle props);
    virtual ~Param() = default;
    // Not copyable: the owning ParamSet keeps one wrapper per name and hands out raw pointers to
    // it.
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    const std::string& getName() const { return name_; }
    OfxParamHandle getHandle() const { return handle_; }
    const PropertySet& getPropertySet() const { return props_; }

    void setLabel(const std::string& label);
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    std::string getLabel() const;
    void setHint(const std::string& hint);
    void setIsSecret(bool secret);
    bool getIsSecret() const;
    void setEnabled(bool enabled);
    bool getEnabled() const;

protected:
    std::string name_;
    OfxParamHandle handle_;
    PropertySet props_;
};

// Parameters with a value, which may have keyframes; on a host without keyframe support they have none.
class ValueParam : public Param {
public:
    using Param::Param;
    // Counts the parameter's keyframes; it is 0 on a host without keyframe support.
    unsigned int getNumKeys() const;
    double getKeyTime(unsigned int nthKey) const;
    // direction 0: a key at the time, > 0: the next one, < 0: the previous one; -1 when there is none.
    int getKeyIndex(double time, int direction) const;
    void deleteKeyAtTime(double time);
    void deleteAllKeys();
    bool getIsAnimating() const;
};

class IntParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    int getValue() const;
    // Same query as the returning form, for filling an existing variable.
    void getValue(int& value) const { value = getValue(); }
    int getValueAtTime(double time) const;
    void getValueAtTime(double time, int& value) const { value = getValueAtTime(time); }
    void setValue(int value);
    void setValueAtTime(double time, int value);
};

class DoubleParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    double getValue() const;
    void getValue(double& value) const { value = getValue(); }
    double getValueAtTime(double time) const;
    void getValueAtTime(double time, double& value) const { value = getValueAtTime(time); }
    void setValue(double value);
    void setValueAtTime(double time, double value);
};

class BooleanParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    bool getValue() const;
    void getValue(bool& value) const { value = getValue(); }
    bool getValueAtTime(double time) const;
    void getValueAtTime(double time, bool& value) const { value = getValueAtTime(time); }
    void setValue(bool value);
    void setValueAtTime(double time, bool value);
};

class ChoiceParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    // The index of the chosen option, in the order the options were appended.
    int getValue() const;
    void getValue(int& value) const { value = getValue(); }
    int getValueAtTime(double time) const;
    void getValueAtTime(double time, int& value) const { value = getValueAtTime(time); }
    void setValue(int value);
    void setValueAtTime(double time, int value);
    int getNOptions() const;
    // Returns the label stored at the given option index, as a copied string.
    std::string getOption(int index) const;
    // Changes the option list after description; indices already chosen keep pointing at the same
    // position.
    void appendOption(const std::string& label);
    void resetOptions();
};

class StrChoiceParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    // Returns the chosen option's string value, not its label.
    std::string getValue() const;
    void getValue(std::string& value) const { value = getValue(); }
    std::string getValueAtTime(double time) const;
    void getValueAtTime(double time, std::string& value) const { value = getValueAtTime(time); }
    // Expects an option's string value, the same kind getValue returns.
    void setValue(const std::string& value);
    void setValueAtTime(double time, const std::string& value);
    int getNOptions() const;
    // The option's string value and its label.
    void getOption(int index, std::string& value, std::string& label) const;
    void appendOption(const std::string& value, const std::string& label);
    void resetOptions();
};

class StringParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    std::string getValue() const;
    void getValue(std::string& value) const { value = getValue(); }
    std::string getValueAtTime(double time) const;
    void getValueAtTime(double time, std::string& value) const { value = getValueAtTime(time); }
    void setValue(const std::string& value);
    void setValueAtTime(double time, const std::string& value);
};

class RGBParam : public ValueParam {
public:
    using ValueParam::ValueParam;
    // Three out arguments rather than a returned value, one per colour component.
    void getValue(double& r, double& g, double& b) const;
    void getValueAtTime(double time, double& r, double& g, double& b) const;
    void setValue(double r, double g, double b);
    void setValueAtTime(double time, double r, double g, double b);
};

class PushButtonParam : public Param {
public:
    using Param::Param;
};

class GroupParam : public Param {
public:
    using Param::Param;
    // Tells whether the group is shown open.
    bool getIsOpen() const;
};

class PageParam : public Param {
public:
    using Param::Param;
};

}  // namespace OFX
