#pragma once
// Plug-in registration: factories, the registration hook the plug-in defines, and the action dispatcher.

#include <ofx/support/descriptors.h>
#include <ofx/support/effect.h>

#include <string>
#include <vector>

namespace OFX {

class PluginFactory {
public:
    virtual void load() {}
    virtual void unload() {}
    virtual void describe(ImageEffectDescriptor& desc) = 0;
    virtual void describeInContext(ImageEffectDescriptor& desc, ContextEnum context) = 0;
    // The support layer owns the returned instance and deletes it on the host's destroy-instance action.
    virtual ImageEffect* createInstance(OfxImageEffectHandle handle, ContextEnum context) = 0;
    virtual const std::string& getID() const = 0;
    virtual const std::string& getUID() const = 0;
    virtual unsigned int getMajorVersion() const = 0;
    virtual unsigned int getMinorVersion() const = 0;
    virtual OfxPluginEntryPoint* getMainEntry() const = 0;

protected:
    ~PluginFactory() = default;
};

using PluginFactoryArray = std::vector<PluginFactory*>;

namespace Plugin {
// Defined by the plug-in; called once, before the host first learns of the plug-ins.
void getPluginIDs(PluginFactoryArray& ids);
}  // namespace Plugin

namespace Private {
// Turns one host action for the factory with unique id uid into calls on the factory or the instance.
OfxStatus mainEntryStr(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                       OfxPropertySetHandle outArgs, const char* uid);
}  // namespace Private

// Each factory type gets a main entry of its own that knows which factory it serves.
template <class FACTORY>
class PluginFactoryHelper : public PluginFactory {
public:
    PluginFactoryHelper(const std::string& id, unsigned int major, unsigned int minor)
        : id_(id), major_(major), minor_(minor) {
        uid_ = id + "." + std::to_string(major) + "." + std::to_string(minor);
        sUid() = uid_;
    }

    const std::string& getID() const override { return id_; }
    const std::string& getUID() const override { return uid_; }
    unsigned int getMajorVersion() const override { return major_; }
    unsigned int getMinorVersion() const override { return minor_; }
    OfxPluginEntryPoint* getMainEntry() const override { return &mainEntry; }

protected:
    ~PluginFactoryHelper() = default;

private:
    static std::string& sUid() {
        static std::string uid;
        return uid;
    }
    static OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                               OfxPropertySetHandle outArgs) {
        return Private::mainEntryStr(action, handle, inArgs, outArgs, sUid().c_str());
    }

    std::string id_;
    std::string uid_;
    unsigned int major_;
    unsigned int minor_;
};

}  // namespace OFX
