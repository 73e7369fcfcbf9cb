#pragma once
// Work spread over the host's threads, and the image processor that renders a window in row bands.

#include <ofx/support/effect.h>

namespace OFX {

namespace MultiThread {

// The host's CPU count; 1 when it offers no multithread suite.
unsigned int getNumCPUs();
// 0 outside threads that the host spawned.
unsigned int getThreadIndex();
bool isSpawnedThread();

class Processor {
public:
    Processor() = default;
    virtual ~Processor() = default;
    virtual void multiThreadFunction(unsigned int threadId, unsigned int nThreads) = 0;
    // Runs multiThreadFunction on nThreads host threads (0: one per CPU); on the calling thread when 1.
    // An exception in a thread is rethrown here once all threads have ended.
    virtual void multiThread(unsigned int nThreads = 0);
};

}  // namespace MultiThread

// min(nCPUs, min(width, 4096) * height / 4096), at least 1.
unsigned int renderThreadCount(const OfxRectI& window, unsigned int nCPUs);
// Rows of band k of n over the whole window width; empty (y1 == y2) when the band starts past the window.
OfxRectI renderBand(const OfxRectI& window, unsigned int k, unsigned int n);

class ImageProcessor : public MultiThread::Processor {
public:
    explicit ImageProcessor(ImageEffect& effect) : effect_(effect) {}
    ~ImageProcessor() override = default;

    void setDstImg(Image* image) { dstImg_ = image; }
    void setRenderWindow(const OfxRectI& window) { renderWindow_ = window; }
    // Copies the three enabled flags, and each queue or stream only when its flag is set.
    void setGPURenderArgs(const RenderArguments& args);

    void multiThreadFunction(unsigned int threadId, unsigned int nThreads) override;
    virtual void preProcess() {}
    // The OpenCL and CUDA defaults refuse with kOfxStatErrUnsupported, Metal's with kOfxStatErrUnsupported too.
    virtual void processImagesOpenCL();
    virtual void processImagesCUDA();
    virtual void processImagesMetal();
    virtual void multiThreadProcessImages(OfxRectI window) = 0;
    virtual void postProcess() {}
    // Draws nothing when the window is empty or not inside the destination's bounds; else preProcess,
    // one of OpenCL / CUDA / Metal / CPU bands, postProcess.
    virtual void process();

protected:
    ImageEffect& effect_;
    Image* dstImg_ = nullptr;
    OfxRectI renderWindow_{0, 0, 0, 0};
    bool isEnabledOpenCLRender_ = false;
    bool isEnabledCudaRender_ = false;
    bool isEnabledMetalRender_ = false;
    void* pOpenCLCmdQ_ = nullptr;
    void* pCudaStream_ = nullptr;
    void* pMetalCmdQ_ = nullptr;
};

}  // namespace OFX
