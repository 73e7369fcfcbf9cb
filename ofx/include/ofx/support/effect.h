#pragma once
// The effect instance with its clips, images and parameters, and the arguments of its actions.

#include <ofx/support/params.h>

#include <map>
#include <memory>
#include <string>

namespace OFX {

// An image fetched from a clip; the destructor hands it back to the host.
class Image {
public:
    explicit Image(OfxPropertySetHandle props);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    const PropertySet& getPropertySet() const { return props_; }
    // Host memory, or the GPU buffer handle when the render runs on a GPU.
    void* getPixelData() const { return data_; }
    const OfxRectI& getBounds() const { return bounds_; }
    const OfxRectI& getRegionOfDefinition() const { return rod_; }
    int getRowBytes() const { return rowBytes_; }
    BitDepthEnum getPixelDepth() const { return depth_; }
    PixelComponentEnum getPixelComponents() const { return components_; }
    int getPixelComponentCount() const;
    OfxPointD getRenderScale() const { return renderScale_; }
    // Address of pixel (x, y) in host memory; null outside the bounds or for an unknown pixel format.
    void* getPixelAddress(int x, int y) const;

private:
    PropertySet props_;
    void* data_;
    OfxRectI bounds_;
    OfxRectI rod_;
    int rowBytes_;
    BitDepthEnum depth_;
    PixelComponentEnum components_;
    OfxPointD renderScale_;
};

class Clip {
public:
    Clip(const std::string& name, OfxImageClipHandle handle, OfxPropertySetHandle props);
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    const std::string& name() const { return name_; }
    OfxImageClipHandle getHandle() const { return handle_; }
    const PropertySet& getPropertySet() const { return props_; }
    bool isConnected() const;
    BitDepthEnum getPixelDepth() const;
    PixelComponentEnum getPixelComponents() const;
    OfxRectD getRegionOfDefinition(double time) const;
    // The caller owns the image; null when the host has none at that time.
    Image* fetchImage(double time);
    Image* fetchImage(double time, const OfxRectD& region);

private:
    std::string name_;
    OfxImageClipHandle handle_;
    PropertySet props_;
};

struct RenderArguments {
    double time = 0;
    OfxPointD renderScale{1, 1};
    OfxRectI renderWindow{0, 0, 0, 0};
    FieldEnum fieldToRender = eFieldNone;
    bool sequentialRenderStatus = false;
    bool interactiveRenderStatus = false;
    bool renderQualityDraft = false;
    bool isEnabledOpenCLRender = false;
    bool isEnabledCudaRender = false;
    bool isEnabledMetalRender = false;
    void* pOpenCLCmdQ = nullptr;
    void* pCudaStream = nullptr;
    void* pMetalCmdQ = nullptr;
};

struct IsIdentityArguments {
    double time = 0;
    OfxPointD renderScale{1, 1};
    OfxRectI renderWindow{0, 0, 0, 0};
    FieldEnum fieldToRender = eFieldNone;
};

struct InstanceChangedArgs {
    InstanceChangeReason reason = eChangeUserEdit;
    double time = 0;
    OfxPointD renderScale{1, 1};
};

// Fetches parameters by script name; each is fetched from the host once and owned by the set.
class ParamSet {
public:
    ParamSet() = default;
    ParamSet(const ParamSet&) = delete;
    ParamSet& operator=(const ParamSet&) = delete;

    IntParam* fetchIntParam(const std::string& name);
    DoubleParam* fetchDoubleParam(const std::string& name);
    BooleanParam* fetchBooleanParam(const std::string& name);
    ChoiceParam* fetchChoiceParam(const std::string& name);
    StrChoiceParam* fetchStrChoiceParam(const std::string& name);
    StringParam* fetchStringParam(const std::string& name);
    RGBParam* fetchRGBParam(const std::string& name);
    PushButtonParam* fetchPushButtonParam(const std::string& name);
    GroupParam* fetchGroupParam(const std::string& name);
    PageParam* fetchPageParam(const std::string& name);

protected:
    ~ParamSet();
    void setParamSetHandle(OfxParamSetHandle handle) { paramSet_ = handle; }

private:
    template <class T>
    T* fetch(const char* type, const std::string& name);

    OfxParamSetHandle paramSet_ = nullptr;
    std::map<std::string, std::unique_ptr<Param>> params_;
};

class ImageEffect : public ParamSet {
public:
    explicit ImageEffect(OfxImageEffectHandle handle);
    virtual ~ImageEffect();

    virtual void render(const RenderArguments& args) = 0;
    // True: the host passes identityClip at identityTime through instead of rendering.
    virtual bool isIdentity(const IsIdentityArguments& args, Clip*& identityClip, double& identityTime);
    virtual void changedParam(const InstanceChangedArgs& args, const std::string& paramName);
    virtual void changedClip(const InstanceChangedArgs& args, const std::string& clipName);

    OfxImageEffectHandle getHandle() const { return handle_; }
    const PropertySet& getPropertySet() const { return props_; }
    ContextEnum getContext() const { return context_; }

    // The clip is owned by the effect.
    Clip* fetchClip(const std::string& name);
    // True when the host wants the current render to stop.
    bool abort() const;

    // Return the host's status. Without message suite v2 the persistent ones throw Exception::Suite.
    OfxStatus sendMessage(Message::MessageTypeEnum type, const std::string& id, const std::string& message);
    OfxStatus setPersistentMessage(Message::MessageTypeEnum type, const std::string& id, const std::string& message);
    OfxStatus clearPersistentMessage();

private:
    OfxImageEffectHandle handle_;
    PropertySet props_;
    ContextEnum context_;
    std::map<std::string, std::unique_ptr<Clip>> clips_;
};

// What the host said of itself at load.
struct ImageEffectHostDescription {
    std::string hostName;
    std::string hostLabel;
    bool supportsStrChoice = false;
    bool supportsMessageSuiteV2 = false;
    bool supportsMultiThread = false;
    bool supportsOpenCLRender = false;
    bool supportsCudaRender = false;
    bool supportsMetalRender = false;
};

const ImageEffectHostDescription* getImageEffectHostDescription();

}  // namespace OFX
