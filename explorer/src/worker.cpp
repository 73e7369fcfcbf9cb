/*
 * Starts counted detached workers and queues their continuations under shared.mutex.
 */
#include "worker.h"

#include <system_error>
#include <thread>

void startWorker(const std::shared_ptr<App::Shared>& shared, std::function<void()> body) {
    // Counted before the thread exists and uncounted only after body returns, whether it ran
    // threaded or inline.
    shared->workers.fetch_add(1);
    auto task = [shared, body = std::move(body)] {
        body();
        shared->workers.fetch_sub(1);
    };
    try {
        std::thread(task).detach();
    } catch (const std::system_error&) {
        task();
    }
}

void queueContinuation(App::Shared& shared, App::Continuation c) {
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.pending.push_back(std::move(c));
}
