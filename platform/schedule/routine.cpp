/*
 * Passes control along a chain of nested coroutine steps and records what the innermost one waits
 * for. The steps share the ChainState in the outermost promise. Awaiting a step makes it the leaf,
 * and its normal end makes its parent the leaf again.
 */
#include "platform/schedule/routine.h"

#include <exception>
#include <string>

#include "platform/base/log.h"

namespace echo {

coro::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& self = h.promise();
    ChainState& chain = *self.root;
    // No parent means the outermost step: the noop handle returns control to whoever resumed the
    // chain.
    if (!self.parent) {
        chain.finished = true;
        chain.leaf = {};
        return coro::noop_coroutine();
    }
    if (chain.failed) {
        // A failed step ends the chain: the outer steps are not resumed, the runner frees them.
        return coro::noop_coroutine();
    }
    // The nested step ended: hand control straight back to the step that awaited it.
    chain.leaf = self.parent;
    return self.parent;
}

void Routine::promise_type::unhandled_exception() noexcept {
    // Set before final suspension, where FinalAwaiter reads it and leaves the parent suspended.
    root->failed = true;
    try {
        throw;
    } catch (const std::exception& e) {
        LogError(std::string("routine failed: ") + e.what());
    } catch (...) {
        LogError("routine failed: unknown exception");
    }
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool Routine::Done() const {
    return !handle_ || handle_.done();
}

bool Routine::NestedAwaiter::await_ready() const noexcept {
    return !inner || inner.done();
}

coro::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle outer) noexcept {
    promise_type& innerPromise = inner.promise();
    ChainState& chain = *outer.promise().root;
    // Sharing the root puts the inner step's waits where the runner looks; if A awaits B and B
    // awaits C, C's root is A's chain and its parent is B.
    innerPromise.root = &chain;
    innerPromise.parent = outer;
    chain.leaf = inner;
    chain.wait = RoutineWait::None;
    return inner;
}

namespace {
// Makes h the leaf, so the next resume enters it directly; callers then add their own data, as
// Seconds(0.25) stores 0.25.
Routine::ChainState& BeginWait(Routine::Handle h, RoutineWait wait) {
    Routine::ChainState& chain = *h.promise().root;
    chain.leaf = h;
    chain.wait = wait;
    chain.fresh = true;
    return chain;
}
}  // namespace

void Seconds::await_suspend(Routine::Handle h) const noexcept {
    BeginWait(h, RoutineWait::Seconds).seconds = seconds;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    BeginWait(h, RoutineWait::NextFrame);
}

void EndOfFrame::await_suspend(Routine::Handle h) const noexcept {
    BeginWait(h, RoutineWait::EndOfFrame);
}

// Not const like the other waits, because it moves the condition out of the awaiter.
void Until::await_suspend(Routine::Handle h) noexcept {
    BeginWait(h, RoutineWait::Until).condition = std::move(condition);
}

}  // namespace echo
