// The work pool of a page without threads (not cross-origin isolated): jobs run on the main
// thread, in a browser task of their own after the frame that queued them, so a frame never runs
// one and the main-thread code still polls each job's completion flag as it does with workers.
#include "platform/work/work_pool.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)

#include <emscripten/emscripten.h>

#include <utility>

namespace echo {

namespace {

void RunQueuedJobs(void* pool) {
    static_cast<WorkPool*>(pool)->WaitIdle();
}

}  // namespace

WorkPool::WorkPool(std::size_t threadCount) : threadCount_(threadCount == 0 ? 1 : threadCount) {}

WorkPool::~WorkPool() {
    Shutdown();
}

WorkPool& WorkPool::Shared() {
    static WorkPool pool(2);
    return pool;
}

bool WorkPool::Submit(std::function<void()> job) {
    if (stopping_) return false;
    if (queue_.empty()) emscripten_async_call(&RunQueuedJobs, this, 0);
    queue_.push_back(std::move(job));
    return true;
}

void WorkPool::Shutdown() {
    WaitIdle();
    stopping_ = true;
}

std::size_t WorkPool::StartedThreads() const {
    return 0;
}

void WorkPool::WorkerLoop() {}

void WorkPool::WaitIdle() {
    // A job may queue another: run until none is left.
    while (!queue_.empty()) {
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        job();
        --running_;
    }
}

}  // namespace echo

#endif
