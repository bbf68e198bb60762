#pragma once
// Background work items with one completion flag each.
//
//   WorkHandle<bool> check = RunInBackground<bool>([path] { return std::filesystem::exists(path);
//   }); co_await Until([&] { return check.Done(); });   // polled once per frame on the main thread
//   if (check.Ok() && check.Result()) ...
//
// The item owns its inputs (capture them by value). The worker stores the result, then sets the
// flag with release ordering; Done() reads it with acquire ordering, so the result is complete
// whenever Done() is true. Callers see no lock. An item that throws is logged as an error and still
// completes: Ok() is false, Error() holds the message and Result() is a value-initialised T.

#include <atomic>
#include <cassert>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/base/log.h"
#include "platform/work/work_pool.h"

namespace echo {

/// What a worker and the main thread share for one item; owned jointly by the handle and the job.
template <class T>
struct WorkState {
    T result{};
    std::string error;  // set when the item threw
    bool ok = false;
    std::atomic<bool> done{false};  // stored with release after everything above is written
};

/// The main thread's side of one work item; move-only. Dropping it before the item ends is fine:
/// the item still runs and frees the shared state.
template <class T>
class WorkHandle {
public:
    /// An empty handle (Valid() false, Done() false).
    WorkHandle() = default;
    explicit WorkHandle(std::shared_ptr<WorkState<T>> state) : state_(std::move(state)) {}
    WorkHandle(WorkHandle&&) noexcept = default;
    WorkHandle& operator=(WorkHandle&&) noexcept = default;
    WorkHandle(const WorkHandle&) = delete;
    WorkHandle& operator=(const WorkHandle&) = delete;

    /// True when this handle refers to an item.
    bool Valid() const { return static_cast<bool>(state_); }
    /// True once the item finished (or failed); acquire read of the item's flag.
    bool Done() const { return state_ && state_->done.load(std::memory_order_acquire); }
    /// True when the item finished without throwing; only after Done().
    bool Ok() const {
        assert(Done());
        return state_->ok;
    }
    /// The exception's message when the item threw, else empty; only after Done().
    const std::string& Error() const {
        assert(Done());
        return state_->error;
    }
    /// The item's result (value-initialised when it threw); only after Done().
    T& Result() {
        assert(Done());
        return state_->result;
    }
    const T& Result() const {
        assert(Done());
        return state_->result;
    }

private:
    std::shared_ptr<WorkState<T>> state_;
};

/// Runs fn on a worker of pool and returns its handle. When the pool is shut down the item does not
/// run: the handle is done at once with Ok() false and an error text (logged).
template <class T>
WorkHandle<T> RunInBackground(WorkPool& pool, std::function<T()> fn) {
    static_assert(std::is_default_constructible_v<T>, "a work result must be default-constructible");
    auto state = std::make_shared<WorkState<T>>();
    bool taken = pool.Submit([state, fn = std::move(fn)]() mutable {
        try {
            state->result = fn();
            state->ok = true;
        } catch (const std::exception& e) {
            state->error = e.what();
            LogError(std::string("Background work failed: ") + state->error);
        } catch (...) {
            state->error = "unknown exception";
            LogError("Background work failed: unknown exception");
        }
        fn = nullptr;  // free the item's inputs before publishing, on the worker
        state->done.store(true, std::memory_order_release);
    });
    if (!taken) {
        state->error = "the background workers are shut down";
        LogError("Background work not run: " + state->error);
        state->done.store(true, std::memory_order_release);
    }
    return WorkHandle<T>(std::move(state));
}

/// Runs fn on a worker of the process-wide pool (WorkPool::Shared()).
template <class T>
WorkHandle<T> RunInBackground(std::function<T()> fn) {
    return RunInBackground<T>(WorkPool::Shared(), std::move(fn));
}

}  // namespace echo
