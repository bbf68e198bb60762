#include "server/http/store_queue.h"

#include <pthread.h>

#include <algorithm>

namespace ghostd {

uint64_t DatabaseWatch::Begin() {
    std::lock_guard lock(mutex_);
    const uint64_t token = ++next_;
    running_.emplace(token, Clock::now());
    runningCount_ = running_.size();
    return token;
}

void DatabaseWatch::Finish(uint64_t token, bool ok) {
    std::lock_guard lock(mutex_);
    running_.erase(token);
    runningCount_ = running_.size();
    lastFailed_ = !ok;
    lastFailedFlag_ = lastFailed_;
}

void DatabaseWatch::Forget(uint64_t token) {
    std::lock_guard lock(mutex_);
    running_.erase(token);
    runningCount_ = running_.size();
}

bool DatabaseWatch::Degraded(double stallSeconds) const {
    if (runningCount_.load(std::memory_order_acquire) == 0 &&
        !lastFailedFlag_.load(std::memory_order_acquire))
        return false;
    std::lock_guard lock(mutex_);
    if (lastFailed_)
        return true;
    if (running_.empty())
        return false;
    // Tokens grow with time, so the first is the oldest call still running.
    const auto age = Clock::now() - running_.begin()->second;
    return std::chrono::duration<double>(age).count() > stallSeconds;
}

StoreQueue::StoreQueue(int threads, size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {
    for (int i = 0; i < std::max(threads, 1); ++i) {
        threads_.emplace_back([this] {
            pthread_setname_np(pthread_self(), "ghostd-store");
            Loop();
        });
    }
}

StoreQueue::~StoreQueue() {
    Stop();
    for (std::thread& thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
}

bool StoreQueue::Submit(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= capacity_)
            return false;
        queue_.push_back(std::move(work));
    }
    ready_.notify_one();
    return true;
}

void StoreQueue::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
}

void StoreQueue::Loop() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}

}  // namespace ghostd
