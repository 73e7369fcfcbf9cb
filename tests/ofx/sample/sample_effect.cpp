// A small effect built only for tests: out = source x gain over the render window, with switches that
// make it fail in the ways the support layer must turn into statuses.
#define CL_TARGET_OPENCL_VERSION 120
#include <ofx/support.h>

#include <CL/cl.h>

#include <memory>
#include <new>
#include <stdexcept>

namespace {

// Values of the "behaviour" choice.
enum Behaviour { kNormal, kThrowRuntime, kThrowBadAlloc, kThrowInt, kForceOpenCL, kForceCuda, kGpuFail, kThreadStamp };

// Multiplies RGB by gain over the render window. Optionally it writes the rendering thread's index
// into alpha or fails the GPU path on purpose.
class Processor : public OFX::ImageProcessor {
public:
    Processor(OFX::ImageEffect& effect, OFX::Image& src, float gain, bool stamp, bool gpuFail)
        : OFX::ImageProcessor(effect), src_(src), gain_(gain), stamp_(stamp), gpuFail_(gpuFail) {}

    // Handles one band of rows on a worker thread. abort is checked before each row, so a stop
    // takes effect within one row. A null address from either image skips that pixel.
    void multiThreadProcessImages(OfxRectI band) override {
        for (int y = band.y1; y < band.y2; ++y) {
            if (effect_.abort()) return;
            for (int x = band.x1; x < band.x2; ++x) {
                auto* s = static_cast<const float*>(src_.getPixelAddress(x, y));
                auto* d = static_cast<float*>(dstImg_->getPixelAddress(x, y));
                if (!s || !d) continue;
                for (int c = 0; c < 3; ++c) d[c] = s[c] * gain_;
                // With stamp set, alpha holds the index of the thread that wrote the pixel instead
                // of the source alpha.
                d[3] = stamp_ ? float(OFX::MultiThread::getThreadIndex()) : s[3];
            }
        }
    }

    // The GPU stand-in copies the window; the host reads the buffer back after finishing the queue.
    void processImagesMetal() override {
        // Fails before enqueueing anything, so the forced failure reaches the caller as a GPU
        // render status.
        if (gpuFail_) OFX::throwSuiteStatusException(kOfxStatGPURenderFailed);
        const OfxRectI& w = renderWindow_;
        const OfxRectI& sb = src_.getBounds();
        const OfxRectI& db = dstImg_->getBounds();
        // Each pixel is 16 bytes, because render accepts only 4-channel float images: x is in
        // bytes and y in rows, both relative to each image's own bounds. For example, window x1 =
        // 10 with bounds x1 = 0 gives byte 160.
        const size_t srcOrigin[3] = {size_t(w.x1 - sb.x1) * 16, size_t(w.y1 - sb.y1), 0};
        const size_t dstOrigin[3] = {size_t(w.x1 - db.x1) * 16, size_t(w.y1 - db.y1), 0};
        const size_t region[3] = {size_t(w.x2 - w.x1) * 16, size_t(w.y2 - w.y1), 1};
        // Copies the window as a rectangle, with each image's row pitch taken from getRowBytes.
        // The zero slice pitches fit the single-slice region, and no events are waited on or
        // returned.
        const cl_int err = clEnqueueCopyBufferRect(
            static_cast<cl_command_queue>(pMetalCmdQ_), static_cast<cl_mem>(src_.getPixelData()),
            static_cast<cl_mem>(dstImg_->getPixelData()), srcOrigin, dstOrigin, region, size_t(src_.getRowBytes()), 0,
            size_t(dstImg_->getRowBytes()), 0, 0, nullptr, nullptr);
        // Any enqueue error is reported with the same GPU render status as the forced failure.
        if (err != CL_SUCCESS) OFX::throwSuiteStatusException(kOfxStatGPURenderFailed);
    }

private:
    OFX::Image& src_;
    float gain_;
    bool stamp_;
    bool gpuFail_;
};

class SampleEffect : public OFX::ImageEffect {
public:
    // Fetches every clip and parameter handle once. The names must match those defined in
    // SampleFactory::describeInContext.
    explicit SampleEffect(OfxImageEffectHandle handle)
        : OFX::ImageEffect(handle),
          source_(fetchClip("Source")),
          output_(fetchClip("Output")),
          gain_(fetchDoubleParam("gain")),
          count_(fetchIntParam("count")),
          behaviour_(fetchChoiceParam("behaviour")),
          pick_(fetchStrChoiceParam("pick")),
          note_(fetchStringParam("note")),
          log_(fetchStringParam("log")) {}

    // Images are held in unique_ptr so that they are released even when a check or behaviour
    // throws. Format checks come before the behaviour switch, so a wrong format always ends as
    // unsupported. The three throw cases raise a standard exception, bad_alloc and a non-standard
    // int.
    void render(const OFX::RenderArguments& args) override {
        std::unique_ptr<OFX::Image> dst(output_->fetchImage(args.time));
        std::unique_ptr<OFX::Image> src(source_->fetchImage(args.time));
        // A missing image from either clip fails the render with kOfxStatFailed.
        if (!dst || !src) OFX::throwSuiteStatusException(kOfxStatFailed);
        for (const OFX::Image* image : {dst.get(), src.get()})
            if (image->getPixelDepth() != OFX::eBitDepthFloat || image->getPixelComponents() != OFX::ePixelComponentRGBA)
                OFX::throwSuiteStatusException(kOfxStatErrUnsupported);
        const int behaviour = behaviour_->getValueAtTime(args.time);
        if (behaviour == kThrowRuntime) throw std::runtime_error("sample failure");
        if (behaviour == kThrowBadAlloc) throw std::bad_alloc();
        if (behaviour == kThrowInt) throw 42;
        // The host's arguments are copied so the OpenCL and CUDA flags can be forced: each is on
        // only for its own behaviour and off otherwise, whatever the host sent.
        OFX::RenderArguments gpuArgs = args;
        gpuArgs.isEnabledOpenCLRender = behaviour == kForceOpenCL;
        gpuArgs.isEnabledCudaRender = behaviour == kForceCuda;
        Processor p(*this, *src, float(gain_->getValueAtTime(args.time)), behaviour == kThreadStamp,
                    behaviour == kGpuFail);
        // The destination, window and GPU arguments are all set before process is called.
        p.setDstImg(dst.get());
        p.setRenderWindow(args.renderWindow);
        p.setGPURenderArgs(gpuArgs);
        p.process();
    }

    // Reports a pass-through only when gain is exactly 1.0, handing back the source clip at the
    // same time; any other gain needs a render.
    bool isIdentity(const OFX::IsIdentityArguments& args, OFX::Clip*& clip, double& time) override {
        if (gain_->getValueAtTime(args.time) != 1.0) return false;
        clip = source_;
        time = args.time;
        return true;
    }

    // Appends "name:reason;" to log for every change, such as "count:user;", then runs the action
    // named by the button or parameter. Changes to log itself are skipped so that its own writes
    // are not logged.
    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override {
        if (name == "log") return;
        // args.reason indexes this table, so 0, 1 and 2 read as user, plugin and time.
        static const char* const kReasons[] = {"user", "plugin", "time"};
        log_->setValue(log_->getValue() + name + ":" + kReasons[args.reason] + ";");
        if (name == "count") countChanged(args);
        else if (name == "hello") sendMessage(OFX::Message::eMessageMessage, "", "hello 100% %s");
        else if (name == "warn") setPersistentMessage(OFX::Message::eMessageWarning, "", "careful");
        else if (name == "clear") clearPersistentMessage();
        else if (name == "clearKeys") gain_->deleteAllKeys();
        else if (name == "echo") echo(args.time);
        else if (name == "keys") log_->setValue(keyReport(args.time));
        else if (name == "misuse") getPropertySet().propSetInt(kOfxPropLabel, 1);
    }

private:
    // What each key call gives for gain: the count, the indices at and after the time, and the status
    // that getting the first key's time, deleting the key at the time and deleting all keys end with.
    std::string keyReport(double time) {
        // The three statuses are taken in order, so the key-time status sees the keys as they
        // were, and deleting all keys follows the single delete at the given time.
        return "keys=" + std::to_string(gain_->getNumKeys()) + " index=" + std::to_string(gain_->getKeyIndex(time, 0)) +
               " next=" + std::to_string(gain_->getKeyIndex(time, 1)) +
               " time:" + statusOf([&] { gain_->getKeyTime(0); }) +
               " delete:" + statusOf([&] { gain_->deleteKeyAtTime(time); }) +
               " deleteAll:" + statusOf([&] { gain_->deleteAllKeys(); });
    }

    // Runs call and returns "0" if it completes, or the status of a thrown suite exception as
    // text; any other exception passes through.
    template <class Call>
    static std::string statusOf(Call call) {
        try {
            call();
            return "0";
        } catch (const OFX::Exception::Suite& e) {
            return std::to_string(e.status());
        }
    }

    // Reads every value type into the log, then writes new values of every type.
    void echo(double time) {
        // Everything is read into log before anything is written, so log shows the values from
        // before this call.
        double r, g, b;
        fetchRGBParam("tint")->getValue(r, g, b);
        log_->setValue("count=" + std::to_string(count_->getValue()) + " gain@t=" +
                       std::to_string(gain_->getValueAtTime(time)) + " keys=" + std::to_string(gain_->getNumKeys()) +
                       " behaviour=" + std::to_string(behaviour_->getValue()) + " pick=" + pick_->getValue() +
                       " note=" + note_->getValue() + " hidden=" + std::to_string(fetchBooleanParam("hidden")->getValue()) +
                       " tint=" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
        count_->setValue(7);
        pick_->setValue("alpha");
        note_->setValue("written");
        fetchBooleanParam("hidden")->setValue(false);
        fetchRGBParam("tint")->setValue(0.25, 0.5, 0.75);
        // Sets a key of 4.0 at time 20, which adds to the count that keyReport reports.
        gain_->setValueAtTime(20.0, 4.0);
    }

    // Runtime edits of labels, secrecy, options and values, all driven by the user's count.
    void countChanged(const OFX::InstanceChangedArgs& args) {
        // Only user edits act. A count written by echo is not a user edit, so it leaves labels,
        // options and gain alone.
        if (args.reason != OFX::eChangeUserEdit) return;
        const int n = count_->getValue();
        const std::string num = std::to_string(n);
        note_->setLabels("count " + num, "c" + num, "the count is " + num);
        // An even count hides the boolean and an odd one shows it.
        fetchBooleanParam("hidden")->setIsSecret(n % 2 == 0);
        // A count of 0 clears the options; any other count appends a new one, for example opt3
        // labelled Option 3.
        if (n == 0) pick_->resetOptions();
        else pick_->appendOption("opt" + num, "Option " + num);
        // Gain follows the count, so setting the count to 1 makes gain 1.0 and isIdentity then
        // reports a pass-through.
        gain_->setValue(double(n));
    }

    // Handles fetched in the constructor and used for the rest of the instance's life.
    OFX::Clip* source_;
    OFX::Clip* output_;
    OFX::DoubleParam* gain_;
    OFX::IntParam* count_;
    OFX::ChoiceParam* behaviour_;
    OFX::StrChoiceParam* pick_;
    OFX::StringParam* note_;
    OFX::StringParam* log_;
};

class SampleFactory : public OFX::PluginFactoryHelper<SampleFactory> {
public:
    // Registers the plugin under its identifier with version 1.3.
    SampleFactory() : OFX::PluginFactoryHelper<SampleFactory>("com.halvenby.zvsample", 1, 3) {}

    // Declares float as the only bit depth and Metal render support, with no tiles, no
    // multi-resolution and no temporal access, which matches what render and Processor handle.
    void describe(OFX::ImageEffectDescriptor& d) override {
        d.setLabels("Sample", "Smp", "Sample effect");
        d.setPluginGrouping("zorvel tests");
        d.setPluginDescription("Gain over the render window");
        d.addSupportedContext(OFX::eContextFilter);
        d.addSupportedContext(OFX::eContextGeneral);
        d.addSupportedBitDepth(OFX::eBitDepthFloat);
        d.setSingleInstance(false);
        d.setHostFrameThreading(false);
        d.setSupportsMultiResolution(false);
        d.setSupportsTiles(false);
        d.setTemporalClipAccess(false);
        d.setRenderTwiceAlways(false);
        d.setSupportsMultipleClipPARs(false);
        d.setSupportsMetalRender(true);
    }

    // The context argument is ignored, so every context gets the same clips and parameters.
    void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum) override {
        OFX::ClipDescriptor* src = d.defineClip("Source");
        src->addSupportedComponent(OFX::ePixelComponentRGBA);
        src->setTemporalClipAccess(false);
        src->setSupportsTiles(false);
        src->setIsMask(false);
        d.defineClip("Output")->addSupportedComponent(OFX::ePixelComponentRGBA);

        OFX::PageParamDescriptor* page = d.definePageParam("Main");
        OFX::GroupParamDescriptor* group = d.defineGroupParam("extras");
        group->setLabels("Extras", "Ext", "Extra settings");
        group->setOpen(false);

        OFX::DoubleParamDescriptor* gain = d.defineDoubleParam("gain");
        gain->setLabels("Gain", "Gain", "Gain factor");
        gain->setDefault(1.0);
        gain->setRange(0, 10);
        gain->setDisplayRange(0, 4);
        gain->setIncrement(0.04);
        gain->setHint("Multiplies the colour.");
        page->addChild(*gain);

        OFX::IntParamDescriptor* count = d.defineIntParam("count");
        count->setDefault(3);
        count->setRange(0, 100);
        count->setDisplayRange(0, 10);
        count->setAnimates(false);
        page->addChild(*count);

        OFX::ChoiceParamDescriptor* behaviour = d.defineChoiceParam("behaviour");
        // The option order must stay in step with the Behaviour enum, because render compares the
        // choice index with its values.
        for (const char* option : {"normal", "runtime", "bad_alloc", "int", "opencl", "cuda", "gpu fail", "stamp"})
            behaviour->appendOption(option);
        behaviour->setDefault(kNormal);
        behaviour->setAnimates(false);
        page->addChild(*behaviour);

        OFX::StrChoiceParamDescriptor* pick = d.defineStrChoiceParam("pick");
        pick->appendOption("alpha", "Alpha");
        pick->appendOption("beta", "Beta");
        pick->setDefault("beta");
        // pick, note and tint are children of the collapsed extras group and are also added to the
        // page.
        pick->setParent(*group);
        page->addChild(*pick);

        OFX::StringParamDescriptor* note = d.defineStringParam("note");
        note->setDefault("hello");
        note->setEvaluateOnChange(false);
        note->setParent(*group);
        page->addChild(*note);

        // log is secret and not animated. It is never added to the page, so it serves only as the
        // effect's record of changes.
        OFX::StringParamDescriptor* log = d.defineStringParam("log");
        log->setIsSecret(true);
        log->setAnimates(false);

        OFX::BooleanParamDescriptor* hidden = d.defineBooleanParam("hidden");
        hidden->setDefault(true);
        hidden->setIsSecret(true);
        page->addChild(*hidden);

        OFX::RGBParamDescriptor* tint = d.defineRGBParam("tint");
        tint->setDefault(1.0, 0.75, 0.45);
        tint->setParent(*group);
        page->addChild(*tint);

        // These button names are the ones changedParam matches to pick its action.
        for (const char* button : {"hello", "warn", "clear", "clearKeys", "echo", "misuse", "keys"})
            page->addChild(*d.definePushButtonParam(button));
    }

    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
        return new SampleEffect(handle);
    }
};

}  // namespace

// A single function-local static factory serves every call; each call appends its address to ids.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
    static SampleFactory factory;
    ids.push_back(&factory);
}
