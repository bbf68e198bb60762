/*
 * Tracks the health of database calls and bounds the work handed to a thread pool; the two classes
 * do not call each other. The watch keeps start times by token under a mutex and copies its state
 * into atomics for a lock-free first look. The queue counts a job before the pool sees it and
 * uncounts it once it has run or been turned away.
 */
#include "server/http/store_queue.h"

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

// The last outcome stays as it was, since a call that never ran says nothing about the database.
void DatabaseWatch::Forget(uint64_t token) {
    std::lock_guard lock(mutex_);
    running_.erase(token);
    runningCount_ = running_.size();
}

bool DatabaseWatch::Degraded(double stallSeconds) const {
    if (runningCount_.load(std::memory_order_acquire) == 0 && !lastFailedFlag_.load(std::memory_order_acquire))
        return false;
    std::lock_guard lock(mutex_);
    if (lastFailed_) return true;
    if (running_.empty()) return false;
    // Tokens grow with time, so the first is the oldest call still running.
    const auto age = Clock::now() - running_.begin()->second;
    return std::chrono::duration<double>(age).count() > stallSeconds;
}

StoreQueue::StoreQueue(int threads, size_t capacity)
    : limit_(static_cast<size_t>(std::max(threads, 1)) + std::max<size_t>(capacity, 1)),
      pool_(static_cast<size_t>(std::max(threads, 1))) {}

StoreQueue::~StoreQueue() {
    pool_.Shutdown();
}

bool StoreQueue::Submit(std::function<void()> work) {
    // Adding before comparing stops two threads from both taking the last place. With 4 threads
    // and capacity 256 the limit is 260: the 261st caller reads 260 and backs out.
    if (admitted_.fetch_add(1) >= limit_) {
        admitted_.fetch_sub(1);
        return false;
    }
    const bool taken = pool_.Submit([this, work = std::move(work)] {
        work();
        admitted_.fetch_sub(1);
    });
    if (!taken) admitted_.fetch_sub(1);
    return taken;
}

}  // namespace ghostd
