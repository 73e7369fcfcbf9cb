#pragma once
// Typed property sets and the property suite. Each property has a type, a dimension (0: any count)
// and a flag saying whether the plug-in may write it.

#include <ofx/abi.h>

#include <map>
#include <string>
#include <vector>

namespace zvhost {

enum class PropType { Int, Double, String, Pointer };

struct Prop {
    PropType type = PropType::Int;
    int dim = 1;
    bool writable = true;
    std::vector<int> i;
    std::vector<double> d;
    std::vector<std::string> s;
    std::vector<void*> p;
    int size() const;
};

inline constexpr unsigned kPropSetMagic = 0x7a765053;

struct PropSet {
    unsigned magic = kPropSetMagic;
    std::string what;
    std::map<std::string, Prop> props;
    std::map<std::string, Prop> defaults;

    explicit PropSet(std::string what = "") : what(std::move(what)) {}
    ~PropSet() { magic = 0; }

    PropSet& addInt(const std::string& name, std::vector<int> values, int dim = 1, bool writable = true);
    PropSet& addDouble(const std::string& name, std::vector<double> values, int dim = 1, bool writable = true);
    PropSet& addString(const std::string& name, std::vector<std::string> values, int dim = 1, bool writable = true);
    PropSet& addPointer(const std::string& name, void* value, bool writable = true);
    void readOnly(const std::vector<std::string>& names);
    // The current values become the ones propReset returns to.
    void seal() { defaults = props; }

    // Host-side access, without the plug-in's checks.
    void setInt(const std::string& name, int value, int index = 0);
    void setDouble(const std::string& name, double value, int index = 0);
    void setString(const std::string& name, const std::string& value, int index = 0);
    void setPointer(const std::string& name, void* value, int index = 0);
    const Prop* find(const std::string& name) const;

    OfxPropertySetHandle handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
};

const OfxPropertySuiteV1* propertySuite();

}  // namespace zvhost
