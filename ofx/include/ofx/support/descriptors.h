/*
 * Wraps the host's handles for the describe stage. ImageEffectDescriptor sets the effect's
 * properties, defines clips and, through ParamSetDescriptor, defines parameters. Each child
 * descriptor is created on first request and kept in a map keyed by name and owned by its parent.
 * Copying is deleted throughout, because callers hold raw pointers into those maps.
 */
#pragma once
// Effect and clip descriptors handed to the factory's describe and describeInContext.

#include <ofx/support/param_descriptors.h>

#include <map>
#include <memory>
#include <string>

namespace OFX {

class ClipDescriptor {
public:
    ClipDescriptor(const std::string& name, OfxPropertySetHandle props);
    // Non-copyable, since the parent's map owns the object and callers keep pointers to it.
    ClipDescriptor(const ClipDescriptor&) = delete;
    ClipDescriptor& operator=(const ClipDescriptor&) = delete;

    const std::string& getName() const { return name_; }
    const PropertySet& getPropertySet() const { return props_; }

    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    // Appends to the supported components in call order.
    void addSupportedComponent(PixelComponentEnum component);
    void setTemporalClipAccess(bool enabled);
    void setSupportsTiles(bool enabled);
    void setOptional(bool optional);
    void setIsMask(bool isMask);

private:
    std::string name_;
    PropertySet props_;
};

// Defines parameters; the descriptors it returns live as long as this object.
class ParamSetDescriptor {
public:
    ParamSetDescriptor() = default;
    ParamSetDescriptor(const ParamSetDescriptor&) = delete;
    ParamSetDescriptor& operator=(const ParamSetDescriptor&) = delete;

    IntParamDescriptor* defineIntParam(const std::string& name);
    DoubleParamDescriptor* defineDoubleParam(const std::string& name);
    BooleanParamDescriptor* defineBooleanParam(const std::string& name);
    ChoiceParamDescriptor* defineChoiceParam(const std::string& name);
    StrChoiceParamDescriptor* defineStrChoiceParam(const std::string& name);
    StringParamDescriptor* defineStringParam(const std::string& name);
    RGBParamDescriptor* defineRGBParam(const std::string& name);
    PushButtonParamDescriptor* definePushButtonParam(const std::string& name);
    GroupParamDescriptor* defineGroupParam(const std::string& name);
    PageParamDescriptor* definePageParam(const std::string& name);

protected:
    // Protected and non-virtual, so only a derived descriptor such as ImageEffectDescriptor
    // destroys one, and no caller can delete it through a base pointer.
    ~ParamSetDescriptor();
    // Until a derived class calls this, paramSet_ stays null.
    void setParamSetHandle(OfxParamSetHandle handle) { paramSet_ = handle; }

private:
    // The shared body of the define*Param calls, given the parameter type string and the script
    // name.
    template <class T>
    T* define(const char* type, const std::string& name);

    OfxParamSetHandle paramSet_ = nullptr;
    // Keyed by name, with each descriptor owned by its unique_ptr; std::map never moves its nodes,
    // so pointers handed out stay valid after later definitions.
    std::map<std::string, std::unique_ptr<ParamDescriptor>> params_;
};

class ImageEffectDescriptor : public ParamSetDescriptor {
public:
    explicit ImageEffectDescriptor(OfxImageEffectHandle handle);
    ~ImageEffectDescriptor();

    OfxImageEffectHandle getHandle() const { return handle_; }
    const PropertySet& getPropertySet() const { return props_; }

    void setLabel(const std::string& label);
    void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
    void setPluginGrouping(const std::string& grouping);
    void setPluginDescription(const std::string& description);
    // Append in call order.
    void addSupportedContext(ContextEnum context);
    void addSupportedBitDepth(BitDepthEnum depth);

    void setSingleInstance(bool enabled);
    void setHostFrameThreading(bool enabled);
    void setSupportsMultiResolution(bool enabled);
    void setSupportsTiles(bool enabled);
    void setTemporalClipAccess(bool enabled);
    void setRenderTwiceAlways(bool enabled);
    void setSupportsMultipleClipPARs(bool enabled);
    void setSupportsMultipleClipDepths(bool enabled);
    void setRenderThreadSafety(RenderSafetyEnum safety);

    // GPU capabilities, advertised as the strings "true" / "false"; on a host that doesn't know them,
    // nothing but one note per description.
    void setSupportsOpenCLRender(bool enabled);
    void setSupportsCudaRender(bool enabled);
    void setSupportsCudaStream(bool enabled);
    void setSupportsMetalRender(bool enabled);

    ClipDescriptor* defineClip(const std::string& name);

private:
    void setSupported(const char* name, bool enabled);

    OfxImageEffectHandle handle_;
    PropertySet props_;
    // Owned in the same way as params_, so pointers returned by defineClip survive later
    // definitions.
    std::map<std::string, std::unique_ptr<ClipDescriptor>> clips_;
    // Held per object, which is what limits the note about unknown GPU properties to one for each
    // descriptor.
    bool gpuPropertiesUnknownNoted_ = false;
};

}  // namespace OFX
