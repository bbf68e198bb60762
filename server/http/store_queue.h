#pragma once
// Store calls that may wait on the database (an uncached ghost file, a random pick) run here, on
// threads of their own, so an event loop never waits for a disk or a database server. The queue
// is bounded: when it is full a request is refused at once rather than piling up. It also keeps
// the database's health as the routes see it: a call that has waited too long, or a failed last
// call, marks it degraded.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "platform/work/work_pool.h"

namespace ghostd {

/// Watches the outcome and age of database calls; thread-safe.
class DatabaseWatch {
public:
    using Clock = std::chrono::steady_clock;

    /// Notes a call starting now; the token goes to Finish.
    uint64_t Begin();
    /// Notes the end of the call, and whether it succeeded.
    void Finish(uint64_t token, bool ok);
    /// Forgets a call that never ran.
    void Forget(uint64_t token);
    /// True when a call has been running longer than stallSeconds or the last finished one failed.
    bool Degraded(double stallSeconds) const;

private:
    mutable std::mutex mutex_;
    // Mirrors of the state below, so that a health check on a quiet database takes no lock.
    std::atomic<size_t> runningCount_{0};
    std::atomic<bool> lastFailedFlag_{false};
    std::map<uint64_t, Clock::time_point> running_;
    uint64_t next_ = 0;
    bool lastFailed_ = false;
};

/// A fixed set of threads running queued calls in order, with room for a bounded number of them;
/// thread-safe.
class StoreQueue {
public:
    /// threads >= 1 run the calls; at most capacity calls wait at once besides the running ones.
    StoreQueue(int threads, size_t capacity);
    /// Runs what is queued, then joins the threads.
    ~StoreQueue();
    StoreQueue(const StoreQueue&) = delete;
    StoreQueue& operator=(const StoreQueue&) = delete;

    /// Queues work; false (work dropped) when the queue is full or stopping.
    bool Submit(std::function<void()> work);

private:
    const size_t limit_;               // running and waiting calls at most
    std::atomic<size_t> admitted_{0};  // running and waiting calls now
    echo::WorkPool pool_;
};

}  // namespace ghostd
