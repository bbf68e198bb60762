#pragma once
// A small fixed pool of background threads for short work items (file checks, writes, parses).
// Main-thread code hands an item over and polls its completion flag once per frame; see
// work_handle.h for the handle that carries the result.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace echo {

/// Runs queued jobs on a fixed number of threads, started at the first Submit and joined by
/// Shutdown (or the destructor). Thread-safe.
class WorkPool {
public:
    /// A pool of threadCount workers (at least one); no thread starts before the first Submit.
    explicit WorkPool(std::size_t threadCount = 2);
    /// Shuts down: runs every job still queued, then joins the workers.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    /// The process-wide pool (two workers) used by RunInBackground; joined at process exit.
    static WorkPool& Shared();

    /// Queues job to run on a worker; false (job not taken) once the pool is shut down. The job
    /// must not throw: wrap it (RunInBackground does).
    bool Submit(std::function<void()> job);
    /// Stops taking jobs, lets the workers finish every queued job, and joins them; idempotent.
    void Shutdown();

    /// Number of worker threads this pool runs once started.
    std::size_t ThreadCount() const { return threadCount_; }
    /// Blocks until no job is queued or running (a simulated-clock run waits here each frame, so
    /// when a job completes does not depend on the machine's speed).
    void WaitIdle();
    /// Number of worker threads running: 0 before the first Submit and after Shutdown.
    std::size_t StartedThreads() const;

private:
    void WorkerLoop();

    const std::size_t threadCount_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::size_t running_ = 0;  // jobs taken from the queue and not yet finished
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace echo
