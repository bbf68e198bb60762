#include "platform/work/work_pool.h"

#include <utility>

// Without threads (a page that is not cross-origin isolated) work_pool_web.cpp stands in.
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)

namespace echo {

WorkPool::WorkPool(std::size_t threadCount) : threadCount_(threadCount == 0 ? 1 : threadCount) {}

WorkPool::~WorkPool() {
    Shutdown();
}

WorkPool& WorkPool::Shared() {
    // A function-local static: built at first use, destroyed (and joined) at process exit.
    static WorkPool pool(2);
    return pool;
}

bool WorkPool::Submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return false;
        // Reached only while not stopping, so Shutdown can never be followed by a restart.
        if (threads_.empty()) {
            threads_.reserve(threadCount_);
            for (std::size_t i = 0; i < threadCount_; ++i) threads_.emplace_back([this] { WorkerLoop(); });
        }
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void WorkPool::Shutdown() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Joining happens outside the lock because workers need the mutex to drain the queue. A
        // repeated call finds no threads to join.
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (std::thread& t : threads) {
        if (t.joinable()) t.join();
    }
}

std::size_t WorkPool::StartedThreads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_.size();
}

void WorkPool::WorkerLoop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Queued jobs still run after Shutdown began, so every published flag gets set.
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            // Counted under the same lock as the pop, so WaitIdle cannot see an empty queue while
            // a job is in hand.
            ++running_;
        }
        job();
        // Destroys the job's captures before it stops counting as running.
        job = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
        }
        idle_.notify_all();
    }
}

void WorkPool::WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

}  // namespace echo

#endif
