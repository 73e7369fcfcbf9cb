#pragma once
// A strict OFX host for tests: loads a bundle, drives its actions and records every misuse.
// One Host may be alive at a time in a process.

#include <ofx/abi.h>

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zvhost {

struct PropSet;
struct Param;
struct Effect;

// Read access to a property set for assertions. Missing properties read as empty / 0.
class PropView {
public:
    explicit PropView(const PropSet* set) : set_(set) {}
    bool has(const std::string& name) const;
    int dimension(const std::string& name) const;
    std::string str(const std::string& name, int index = 0) const;
    std::vector<std::string> strings(const std::string& name) const;
    int integer(const std::string& name, int index = 0) const;
    double dbl(const std::string& name, int index = 0) const;
    void* pointer(const std::string& name, int index = 0) const;

private:
    const PropSet* set_;
};

struct Rgb {
    double r = 0, g = 0, b = 0;
};
// int for Integer, Boolean and Choice; double for Double; string for String and StrChoice; Rgb for RGB.
using ParamValue = std::variant<int, double, std::string, Rgb>;

// A float RGBA image in host memory, rows from the bottom; rowBytes may exceed width * 16.
struct HostImage {
    OfxRectI bounds{0, 0, 0, 0};
    int rowBytes = 0;
    std::string depth = "OfxBitDepthFloat";
    std::string components = "OfxImageComponentRGBA";
    // false: handed out without a data pointer, as an image that lives only in GPU memory.
    bool addressable = true;
    std::vector<unsigned char> bytes;

    static HostImage make(const OfxRectI& bounds, int paddingBytes = 0);
    float* pixel(int x, int y);
    const float* pixel(int x, int y) const;
};

struct Message {
    std::string type;
    std::string id;
    std::string text;
};

struct Options {
    bool messageSuiteV2 = true;
    bool multiThreadSuite = true;
    unsigned int cpus = 8;
    // Plug-in edits inside an action are reported afterwards with reason "OfxChangePluginEdited".
    bool reportPluginEdits = true;
    // false: a host older than the GPU extensions. Its property sets lack the GPU support, enabled and
    // queue properties, it answers kOfxStatErrUnknown for them (not counted as misuse) and renders on
    // the CPU only.
    bool gpuProperties = true;
    // What such a host answers for them: the property suite names kOfxStatErrUnknown, but a host may
    // answer any status.
    OfxStatus unknownGpuPropertyStatus = kOfxStatErrUnknown;
    // Not kOfxStatOK: a host without string-choice parameters, which says 0 in
    // kOfxParamHostPropSupportsStrChoice and answers this status to paramDefine of one.
    OfxStatus strChoiceStatus = kOfxStatOK;
    // false: a host without keyframe support, which answers every key call (number of keys, key time,
    // key index, delete key, delete all keys) with kOfxStatErrMissingHostFeature.
    bool keyframes = true;
};

// OpenCL and Cuda set only the enabled flag and a stand-in queue over images in host memory: they
// exist to see a plug-in refuse a GPU API it never declared.
enum class Gpu { None, Metal, OpenCL, Cuda };

struct RenderResult {
    OfxStatus status = kOfxStatOK;
    // The GPU render failed with kOfxStatGPURenderFailed and the frame was rendered again on the CPU.
    bool fellBackToCpu = false;
    OfxStatus gpuStatus = kOfxStatOK;
};

struct IdentityResult {
    OfxStatus status = kOfxStatReplyDefault;
    std::string clip;
    double time = 0;
};

class Host {
public:
    explicit Host(Options options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Path of <name>.ofx.bundle; loads Contents/Linux-x86-64/<name>.ofx and runs the load action.
    bool load(const std::string& bundlePath, std::string& error);
    const OfxPlugin& plugin() const;
    PropView hostProperties() const;

    OfxStatus describe();
    PropView effectDescriptor() const;
    OfxStatus describeInContext(const std::string& context);
    // After describeInContext of that context.
    PropView clipDescriptor(const std::string& context, const std::string& clip) const;
    PropView paramDescriptor(const std::string& context, const std::string& param) const;
    // Parameter names in definition order.
    std::vector<std::string> paramNames(const std::string& context) const;

    // Builds the instance from the context's description; the Source image must be set before rendering.
    OfxStatus createInstance(const std::string& context);
    OfxStatus destroyInstance();
    PropView instanceProperties() const;
    PropView clipProperties(const std::string& clip) const;

    PropView paramProperties(const std::string& name) const;
    ParamValue value(const std::string& name) const;
    ParamValue valueAt(const std::string& name, double time) const;
    std::vector<double> keyTimes(const std::string& name) const;
    // The host's own edits, without telling the plug-in.
    void setValue(const std::string& name, const ParamValue& value);
    void setKey(const std::string& name, double time, const ParamValue& value);
    // As the user: sets the value (a key at the current time when the parameter has keys), then
    // begin / instance changed / end with reason "OfxChangeUserEdited". Returns the instance-changed status.
    OfxStatus setValueAsUser(const std::string& name, const ParamValue& value);
    OfxStatus pressButton(const std::string& name);
    void setTime(double time);

    // Images: the source is handed out as given; the output keeps what the host put there before the render.
    void setSourceImage(const HostImage& image);
    void removeSourceImage();
    void setOutputImage(const HostImage& image);
    const HostImage& outputImage() const;
    HostImage& sourceImage();

    RenderResult render(double time, const OfxRectI& window, Gpu gpu = Gpu::None, bool cpuFallback = true);
    IdentityResult isIdentity(double time, const OfxRectI& window);
    void setAbort(bool abort);
    // The abort question answers no `answers` times, then yes until the next call.
    void setAbortAfter(long answers);
    // How often the abort question was asked since setAbortAfter.
    long abortQuestions() const;

    OfxStatus unload();

    // Every misuse the plug-in made of the host, in order.
    std::vector<std::string> errors() const;
    void clearErrors();
    std::vector<Message> messages() const;
    // The current persistent message; empty type when none is set.
    Message persistentMessage() const;
    // Thread counts of every multiThread call, in order.
    std::vector<unsigned int> threadRuns() const;
    // True when an OpenCL device is there for Gpu::Metal renders.
    static bool gpuAvailable();

    struct State;

private:
    std::unique_ptr<State> s_;
};

}  // namespace zvhost
