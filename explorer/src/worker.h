#pragma once
// Detached worker threads and the hand-back of their continuations.

#include <functional>
#include <memory>

#include "app/app.h"

// Runs body on a detached thread counted in shared->workers. When no thread can be had the
// body runs on the calling thread: slower, but its result is not lost.
void startWorker(const std::shared_ptr<App::Shared>& shared, std::function<void()> body);

void queueContinuation(App::Shared& shared, App::Continuation c);
