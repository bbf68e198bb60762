/*
 * Keeps timed calls in two structures: calls_ holds what to run, and the queue_ heap holds small
 * slots that say when. A slot counts only while its id is in calls_ with the same seq, so
 * cancelling just erases the map entry and leaves the slot to be skipped later. Add fills both,
 * and RunDue pops the due slots, runs their functions and queues repeats again under a new seq.
 */
#include "platform/schedule/scheduler.h"

#include <cmath>
#include <exception>
#include <string>

#include "platform/base/log.h"

namespace echo {

bool Scheduler::OwnerEnded(const Call& call) {
    // An owner is judged by Alive here, not by Running as in RoutineRunner.
    if (!call.hasOwner) return false;
    auto owner = call.owner.lock();
    return !owner || !owner->Alive();
}

CallId Scheduler::Add(std::weak_ptr<LifeToken> owner, std::function<void()> fn, double due, double period,
                      bool repeat) {
    const CallId id = nextId_++;
    Call call;
    // An empty weak_ptr means "no owner"; an expired one is a dead owner.
    call.hasOwner = !SameOwner(owner, std::weak_ptr<LifeToken>{});
    call.owner = std::move(owner);
    call.fn = std::move(fn);
    call.period = period;
    call.repeat = repeat;
    call.seq = nextSeq_++;
    queue_.push(Slot{due, call.seq, id});
    calls_.emplace(id, std::move(call));
    return id;
}

CallId Scheduler::CallLater(std::weak_ptr<LifeToken> owner, std::function<void()> fn, double delaySeconds) {
    if (!fn) return kNoCall;
    if (!(delaySeconds > 0.0)) delaySeconds = 0.0;  // also catches NaN
    return Add(std::move(owner), std::move(fn), now_ + delaySeconds, 0.0, false);
}

CallId Scheduler::CallEvery(std::weak_ptr<LifeToken> owner, std::function<void()> fn, double firstSeconds,
                            double periodSeconds) {
    if (!fn) return kNoCall;
    if (!(firstSeconds > 0.0)) firstSeconds = 0.0;
    // A negative or NaN period becomes 0, which RunDue treats as once per pass.
    if (!(periodSeconds > 0.0)) periodSeconds = 0.0;
    return Add(std::move(owner), std::move(fn), now_ + firstSeconds, periodSeconds, true);
}

void Scheduler::Cancel(CallId id) {
    calls_.erase(id);
}

void Scheduler::CancelAll(const std::weak_ptr<LifeToken>& owner) {
    for (auto it = calls_.begin(); it != calls_.end();) {
        // Calls without an owner are kept, even when the caller passes an empty pointer.
        if (it->second.hasOwner && SameOwner(it->second.owner, owner)) {
            it = calls_.erase(it);
        } else {
            ++it;
        }
    }
}

bool Scheduler::IsPending(CallId id) const {
    auto it = calls_.find(id);
    // A call whose owner has ended may stay in the map until its slot comes due, so being found is
    // not enough.
    return it != calls_.end() && !OwnerEnded(it->second);
}

std::size_t Scheduler::Pending() const {
    std::size_t count = 0;
    for (const auto& [id, call] : calls_) {
        if (!OwnerEnded(call)) ++count;
    }
    return count;
}

void Scheduler::RunDue(double gameTime) {
    // Set before the loop, so delays asked for by the running calls count from this pass's time.
    now_ = gameTime;
    // Slots made from here on (new calls, rescheduled repeats) wait for the next pass.
    const std::uint64_t passStart = nextSeq_;
    std::vector<Slot> later;
    while (!queue_.empty() && queue_.top().due <= gameTime) {
        const Slot slot = queue_.top();
        queue_.pop();
        auto it = calls_.find(slot.id);
        if (it == calls_.end() || it->second.seq != slot.seq) continue;  // cancelled or stale
        // If passStart is 40, a call added by a running function gets seq 40 or more. Should it be
        // due already, it is put aside, since pushing it straight back would make this loop pop it
        // again without end.
        if (slot.seq >= passStart) {
            later.push_back(slot);
            continue;
        }
        if (OwnerEnded(it->second)) {
            calls_.erase(it);
            continue;
        }
        // Copy the function: the call may cancel itself (erasing the map entry) while it runs.
        std::function<void()> fn = it->second.fn;
        const bool repeat = it->second.repeat;
        // A single call leaves the map before it runs, so inside its own function IsPending is
        // already false. A repeated one stays, which lets it cancel itself.
        if (!repeat) calls_.erase(it);
        try {
            fn();
        } catch (const std::exception& e) {
            LogError(std::string("delayed call failed: ") + e.what());
        } catch (...) {
            LogError("delayed call failed: unknown exception");
        }
        if (!repeat) continue;
        // Looked up afresh because the function may have added or erased calls, which can
        // invalidate the old iterator.
        it = calls_.find(slot.id);
        if (it == calls_.end() || it->second.seq != slot.seq) continue;  // cancelled while running
        Call& call = it->second;
        // Counted from the due time rather than from now, so late frames do not make the schedule
        // drift.
        double next = slot.due + call.period;
        if (call.period <= 0.0) {
            next = gameTime;
        } else if (next <= gameTime) {
            // A long frame passed several periods: skip them and keep to the period grid.
            next = slot.due + call.period * (std::floor((gameTime - slot.due) / call.period) + 1.0);
            if (next <= gameTime) next += call.period;
        }
        // The new number ties the call to its new slot and ranks it behind calls already scheduled
        // for the same due time.
        call.seq = nextSeq_++;
        later.push_back(Slot{next, call.seq, slot.id});
    }
    for (const Slot& slot : later) queue_.push(slot);
    // Cancelled calls leave stale slots behind; rebuild when they outnumber the live ones.
    if (queue_.size() > 2 * calls_.size() + 64) {
        std::vector<Slot> live;
        live.reserve(calls_.size());
        while (!queue_.empty()) {
            const Slot slot = queue_.top();
            queue_.pop();
            auto it = calls_.find(slot.id);
            if (it != calls_.end() && it->second.seq == slot.seq) live.push_back(slot);
        }
        for (const Slot& slot : live) queue_.push(slot);
    }
}

}  // namespace echo
