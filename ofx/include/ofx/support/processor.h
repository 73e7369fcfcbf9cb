#pragma once
// Work spread over the host's threads, and the image processor that renders a window in groups of rows.

#include <ofx/support/effect.h>

#include <atomic>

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
// A window's rows handed out in groups to whichever render thread asks next, so that threads running
// at different speeds end together: a fixed band per thread makes the frame wait for the slowest core.
struct RowClaims {
    OfxRectI window{0, 0, 0, 0};
    std::atomic<long long> next{0};  // rows from window.y1 handed out so far
};
// Few enough rows that the last groups spread over every thread, enough that asking costs nothing.
constexpr int kRowsPerClaim = 16;
void startClaims(RowClaims& claims, const OfxRectI& window);
// The next kRowsPerClaim rows (fewer at the end) over the whole window width, in order from y1;
// empty (y1 == y2) once every row has been handed out or the claims were stopped.
OfxRectI claimRows(RowClaims& claims);
void stopClaims(RowClaims& claims);

class ImageProcessor : public MultiThread::Processor {
public:
    explicit ImageProcessor(ImageEffect& effect) : effect_(effect) {}
    ~ImageProcessor() override = default;

    void setDstImg(Image* image) { dstImg_ = image; }
    void setRenderWindow(const OfxRectI& window) { renderWindow_ = window; }
    // Copies the three enabled flags, and each queue or stream only when its flag is set.
    void setGPURenderArgs(const RenderArguments& args);

    // Composites groups of rows claimed from the shared counter until none is left.
    void multiThreadFunction(unsigned int threadId, unsigned int nThreads) override;
    virtual void preProcess() {}
    // The OpenCL and CUDA defaults refuse with kOfxStatErrUnsupported, Metal's with kOfxStatErrUnsupported too.
    virtual void processImagesOpenCL();
    virtual void processImagesCUDA();
    virtual void processImagesMetal();
    // Composites the rows of window, a group a thread claimed; several groups run at once.
    virtual void multiThreadProcessImages(OfxRectI window) = 0;
    virtual void postProcess() {}
    // Draws nothing when the window is empty or not inside the destination's bounds; else preProcess,
    // one of OpenCL / CUDA / Metal / CPU threads, postProcess.
    virtual void process();

protected:
    // The host's abort answer; on a yes no thread is handed further rows.
    bool aborted();

    ImageEffect& effect_;
    Image* dstImg_ = nullptr;
    OfxRectI renderWindow_{0, 0, 0, 0};
    bool isEnabledOpenCLRender_ = false;
    bool isEnabledCudaRender_ = false;
    bool isEnabledMetalRender_ = false;
    void* pOpenCLCmdQ_ = nullptr;
    void* pCudaStream_ = nullptr;
    void* pMetalCmdQ_ = nullptr;
    RowClaims claims_;
};

}  // namespace OFX
