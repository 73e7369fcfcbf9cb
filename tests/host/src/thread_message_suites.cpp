/*
 * Provides the multithread and message suites to a loaded plug-in and keeps what they produce in
 * the current host state. multiThread runs the plug-in's function on n new threads; each thread
 * sets its thread-local index and spawned flag, and each run's thread count is recorded. Mutex
 * handles are heap-allocated recursive mutexes. Messages are formatted from printf-style
 * arguments. They are either appended to the message list or kept as the single persistent
 * message, in both cases under recordMutex.
 */
#include "host_state.h"

#include <ofx/names.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

namespace zvhost {

namespace {

// These thread-locals start at 0 and false, so outside a multiThread run threadIndex reports 0 and
// isSpawned reports 0.
thread_local unsigned int tIndex = 0;
thread_local bool tSpawned = false;

OfxStatus multiThread(OfxThreadFunctionV1 func, unsigned int n, void* arg) {
    if (!func || n == 0) return kOfxStatErrValue;
    // A nested call from a spawned thread is refused with kOfxStatErrExists instead of spawning
    // more threads.
    if (tSpawned) return kOfxStatErrExists;
    {
        std::lock_guard<std::mutex> lock(current()->recordMutex);
        // threadRuns keeps n for each accepted run and is guarded by the same mutex as the
        // messages.
        current()->threadRuns.push_back(n);
    }
    std::vector<std::thread> threads;
    for (unsigned int k = 0; k < n; ++k)
        threads.emplace_back([=] {
            tIndex = k;
            tSpawned = true;
            func(k, n, arg);
        });
    // Every thread is joined before returning, so the call blocks until each run of func has
    // finished.
    for (std::thread& t : threads) t.join();
    return kOfxStatOK;
}

// The count comes from the host options, not from the hardware.
OfxStatus numCPUs(unsigned int* n) {
    *n = current()->options.cpus;
    return kOfxStatOK;
}

OfxStatus threadIndex(unsigned int* index) {
    *index = tIndex;
    return kOfxStatOK;
}

int isSpawned() { return tSpawned ? 1 : 0; }

// lockCount locks the new mutex that many times on the calling thread. It is recursive, so
// repeated locks by the same thread succeed.
OfxStatus mutexCreate(OfxMutexHandle* m, int lockCount) {
    auto* mutex = new std::recursive_mutex;
    for (int k = 0; k < lockCount; ++k) mutex->lock();
    *m = reinterpret_cast<OfxMutexHandle>(mutex);
    return kOfxStatOK;
}
OfxStatus mutexDestroy(const OfxMutexHandle m) {
    delete reinterpret_cast<std::recursive_mutex*>(m);
    return kOfxStatOK;
}
OfxStatus mutexLock(const OfxMutexHandle m) {
    reinterpret_cast<std::recursive_mutex*>(m)->lock();
    return kOfxStatOK;
}
OfxStatus mutexUnLock(const OfxMutexHandle m) {
    reinterpret_cast<std::recursive_mutex*>(m)->unlock();
    return kOfxStatOK;
}
OfxStatus mutexTryLock(const OfxMutexHandle m) {
    // A failed try_lock maps to kOfxStatFailed.
    return reinterpret_cast<std::recursive_mutex*>(m)->try_lock() ? kOfxStatOK : kOfxStatFailed;
}

const OfxMultiThreadSuiteV1 kThreadSuite = {
    multiThread, numCPUs, threadIndex, isSpawned, mutexCreate, mutexDestroy, mutexLock, mutexUnLock, mutexTryLock,
};

// The first vsnprintf works on a copy and only measures the length, for example 5 for five
// characters; a va_list cannot be reused once consumed. The second call writes into n+1 bytes, and
// the terminator is then trimmed off.
std::string format(const char* fmt, va_list ap) {
    if (!fmt) return {};
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, ap);
    text.resize(static_cast<size_t>(n));
    return text;
}

// A null type never matches.
bool knownType(const char* type) {
    for (const char* t : {kOfxMessageFatal, kOfxMessageError, kOfxMessageWarning, kOfxMessageMessage, kOfxMessageLog,
                          kOfxMessageQuestion})
        if (type && std::string(type) == t) return true;
    return false;
}

void store(Message m, bool persistent) {
    std::lock_guard<std::mutex> lock(current()->recordMutex);
    if (persistent) current()->persistent = std::move(m);
    else current()->messages.push_back(std::move(m));
}

OfxStatus message(void*, const char* type, const char* id, const char* fmt, ...) {
    if (!knownType(type)) {
        recordError(std::string("message: unknown type ") + (type ? type : "(null)"));
        return kOfxStatErrValue;
    }
    va_list ap;
    va_start(ap, fmt);
    store(Message{type, id ? id : "", format(fmt, ap)}, false);
    va_end(ap);
    // Questions are always answered yes.
    return std::string(type) == kOfxMessageQuestion ? kOfxStatReplyYes : kOfxStatOK;
}

bool isInstance(void* handle, const char* call) {
    Host::State* s = current();
    // Only a handle equal to the current instance's address passes.
    if (s->instance && handle == s->instance.get()) return true;
    recordError(std::string(call) + ": handle is not the effect instance");
    return false;
}

OfxStatus setPersistentMessage(void* handle, const char* type, const char* id, const char* fmt, ...) {
    if (!isInstance(handle, "setPersistentMessage")) return kOfxStatErrBadHandle;
    const std::string t = type ? type : "";
    // Persistent messages accept only the error, warning and message types.
    if (t != kOfxMessageError && t != kOfxMessageWarning && t != kOfxMessageMessage) {
        recordError("setPersistentMessage: type " + t);
        return kOfxStatErrValue;
    }
    va_list ap;
    va_start(ap, fmt);
    store(Message{t, id ? id : "", format(fmt, ap)}, true);
    va_end(ap);
    return kOfxStatOK;
}

OfxStatus clearPersistentMessage(void* handle) {
    if (!isInstance(handle, "clearPersistentMessage")) return kOfxStatErrBadHandle;
    std::lock_guard<std::mutex> lock(current()->recordMutex);
    // Clearing replaces the persistent message with a default Message.
    current()->persistent = Message{};
    return kOfxStatOK;
}

// Version 2 starts with version 1's member, so one structure serves both.
const OfxMessageSuiteV2 kMessageSuite = {message, setPersistentMessage, clearPersistentMessage};

}  // namespace

const OfxMultiThreadSuiteV1* multiThreadSuite() { return &kThreadSuite; }
const OfxMessageSuiteV2* messageSuite() { return &kMessageSuite; }

}  // namespace zvhost
