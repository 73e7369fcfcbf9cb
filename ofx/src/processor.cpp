/*
 * Splits an image processor's work over host threads and wraps the host's thread suite. The
 * MultiThread queries fall back to one CPU, thread index 0 and "not spawned" when the suite is
 * missing or fails. multiThread passes runThread to the suite with a ThreadRun that holds the
 * processor and the first exception thrown. After the suite returns, that exception is rethrown
 * before the status is checked. ImageProcessor::process checks the window against the destination,
 * calls preProcess, then either a GPU path or the CPU path, then postProcess. On the CPU path each
 * thread takes bands of kRowsPerClaim rows from the shared counter in RowClaims until the window
 * is used up, and aborted() ends every thread's loop by moving that counter to the end.
 */
#include "host_suites.h"

#include <ofx/support/processor.h>

#include <algorithm>
#include <exception>
#include <mutex>

namespace OFX {

unsigned int MultiThread::getNumCPUs() {
    const OfxMultiThreadSuiteV1* suite = Private::suites().thread;
    unsigned int n = 1;
    // A count of 0 from the host is treated like a failed query, so the result is always at least
    // 1.
    if (!suite || suite->multiThreadNumCPUs(&n) != kOfxStatOK || n == 0) return 1;
    return n;
}

unsigned int MultiThread::getThreadIndex() {
    const OfxMultiThreadSuiteV1* suite = Private::suites().thread;
    unsigned int index = 0;
    // Without a suite, or on failure, the caller is reported as thread 0.
    if (!suite || suite->multiThreadIndex(&index) != kOfxStatOK) return 0;
    return index;
}

bool MultiThread::isSpawnedThread() {
    const OfxMultiThreadSuiteV1* suite = Private::suites().thread;
    // Without a suite, the caller is never reported as a spawned thread.
    return suite && suite->multiThreadIsSpawnedThread() != 0;
}

namespace {

// One ThreadRun is shared by every thread of a single multiThread call. It lives on the caller's
// stack, which is sound because the host's multiThread call returns only after every thread has
// run.
struct ThreadRun {
    MultiThread::Processor* processor;
    std::mutex mutex;
    std::exception_ptr error;
};

// Nothing may unwind into the host's thread code: the first exception is kept for the caller.
void runThread(unsigned int index, unsigned int count, void* arg) {
    auto* run = static_cast<ThreadRun*>(arg);
    try {
        run->processor->multiThreadFunction(index, count);
    } catch (...) {
        // Several threads may throw at once, so the lock guards the slot. Only the first exception
        // is kept and later ones are dropped.
        std::lock_guard<std::mutex> lock(run->mutex);
        if (!run->error) run->error = std::current_exception();
    }
}

}  // namespace

void MultiThread::Processor::multiThread(unsigned int nThreads) {
    // 0 asks for one thread per CPU.
    if (nThreads == 0) nThreads = getNumCPUs();
    const OfxMultiThreadSuiteV1* suite = Private::suites().thread;
    // With one thread or no suite, the work runs inline as index 0 of 1, the same arguments a
    // one-thread host call would pass.
    if (nThreads == 1 || !suite) {
        multiThreadFunction(0, 1);
        return;
    }
    ThreadRun run{this, {}, nullptr};
    const OfxStatus st = suite->multiThread(runThread, nThreads, &run);
    // A thrown exception takes precedence over the suite's status, so the processor's own error
    // reaches the caller.
    if (run.error) std::rethrow_exception(run.error);
    Private::check(st, "multiThread");
}

// The count is at most nCPUs (taken as 1 if 0) and at most one thread per 4096 pixels, with width
// counted only up to 4096. The 64-bit arithmetic keeps x2 - x1 from overflowing int. For a
// 1920x1080 window on 8 CPUs: 1920*1080/4096 = 506, so the result is 8. For a 100x10 window:
// 1000/4096 = 0, raised to 1.
unsigned int renderThreadCount(const OfxRectI& window, unsigned int nCPUs) {
    const long long width = window.x2 - static_cast<long long>(window.x1);
    const long long height = window.y2 - static_cast<long long>(window.y1);
    if (width <= 0 || height <= 0) return 1;
    // Once the width reaches 4096, byArea equals the height, so there is at most one thread per
    // row.
    const long long byArea = std::min(width, 4096LL) * height / 4096;
    const long long n = std::min<long long>(std::max(nCPUs, 1u), byArea);
    return static_cast<unsigned int>(std::max(n, 1LL));
}

// Must run before the threads start: it resets the counter that every claim advances.
void startClaims(RowClaims& claims, const OfxRectI& window) {
    claims.window = window;
    claims.next.store(0);
}

// fetch_add gives each caller a distinct band of rows, counted from the window's y1. Late calls
// push the counter past the height, and those calls get an empty rectangle (y1 == y2 == window
// y2), which ends the claim loop.
OfxRectI claimRows(RowClaims& claims) {
    const OfxRectI& w = claims.window;
    const long long height = w.y2 - static_cast<long long>(w.y1);
    const long long start = claims.next.fetch_add(kRowsPerClaim);
    if (start >= height) return OfxRectI{w.x1, w.y2, w.x2, w.y2};
    // The last band is cut short at the window's top. With a height of 150 and a band starting at
    // start = 128, the band ends at min(128 + kRowsPerClaim, 150).
    const long long end = std::min(start + kRowsPerClaim, height);
    return OfxRectI{w.x1, static_cast<int>(w.y1 + start), w.x2, static_cast<int>(w.y1 + end)};
}

// Moving the counter to the height makes every thread's next claim empty. Bands already claimed
// still run to the end.
void stopClaims(RowClaims& claims) {
    claims.next.store(claims.window.y2 - static_cast<long long>(claims.window.y1));
}

// A command queue or stream is kept only for an API whose flag is set; the others are stored as
// null.
void ImageProcessor::setGPURenderArgs(const RenderArguments& args) {
    isEnabledOpenCLRender_ = args.isEnabledOpenCLRender;
    isEnabledCudaRender_ = args.isEnabledCudaRender;
    isEnabledMetalRender_ = args.isEnabledMetalRender;
    pOpenCLCmdQ_ = args.isEnabledOpenCLRender ? args.pOpenCLCmdQ : nullptr;
    pCudaStream_ = args.isEnabledCudaRender ? args.pCudaStream : nullptr;
    pMetalCmdQ_ = args.isEnabledMetalRender ? args.pMetalCmdQ : nullptr;
}

// The index and count go unused: work is split by claims, not by thread index, so a thread that
// starts late simply finds fewer bands left.
void ImageProcessor::multiThreadFunction(unsigned int, unsigned int) {
    for (OfxRectI rows = claimRows(claims_); rows.y1 < rows.y2; rows = claimRows(claims_)) multiThreadProcessImages(rows);
}

// When the host reports an abort, no thread takes a new band. Returning true lets the caller stop
// the band it is in.
bool ImageProcessor::aborted() {
    if (!effect_.abort()) return false;
    stopClaims(claims_);
    return true;
}

// Reached when the OpenCL flag is set; it throws kOfxStatErrUnsupported. The CUDA and Metal
// versions below do the same for their flags.
void ImageProcessor::processImagesOpenCL() { throwSuiteStatusException(kOfxStatErrUnsupported, "OpenCL render"); }

void ImageProcessor::processImagesCUDA() { throwSuiteStatusException(kOfxStatErrUnsupported, "CUDA render"); }

void ImageProcessor::processImagesMetal() { throwSuiteStatusException(kOfxStatErrUnsupported, "Metal render"); }

void ImageProcessor::process() {
    const OfxRectI& w = renderWindow_;
    // A missing destination or an empty window returns before preProcess, so postProcess is not
    // called either.
    if (!dstImg_ || w.x1 >= w.x2 || w.y1 >= w.y2) return;
    const OfxRectI& b = dstImg_->getBounds();
    // A window that reaches outside the destination bounds is skipped silently.
    if (w.x1 < b.x1 || w.y1 < b.y1 || w.x2 > b.x2 || w.y2 > b.y2) return;
    preProcess();
    // Only one path runs, checked in the order OpenCL, CUDA, Metal, even when several flags are
    // set.
    if (isEnabledOpenCLRender_) processImagesOpenCL();
    else if (isEnabledCudaRender_) processImagesCUDA();
    else if (isEnabledMetalRender_) processImagesMetal();
    else {
        // The claims must hold the window before multiThread starts any thread.
        startClaims(claims_, w);
        multiThread(renderThreadCount(w, MultiThread::getNumCPUs()));
    }
    postProcess();
}

}  // namespace OFX
