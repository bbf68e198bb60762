/*
 * Drives coroutines step by step for their owners and takes them apart when they end, are stopped
 * or lose their owner. Start gives a routine an entry and runs it through Resume; the two phase
 * methods later resume the entries whose wait is over. Routine code may call back into the runner
 * at these points, so phaseDepth_ counts the nested work, and stopped entries stay in entries_
 * until Sweep finds the depth at 0. Resume does not sweep: its callers do, once they have finished
 * with the entry.
 */
#include "platform/schedule/routine_runner.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/base/log.h"

namespace echo {

RoutineRunner::~RoutineRunner() {
    Clear();
}

void RoutineRunner::BeginFrame(double gameTime) {
    now_ = gameTime;
    ++frame_;
    frameBegun_ = true;
}

bool RoutineRunner::OwnerRunning(const Entry& entry) const {
    if (!entry.hasOwner) return true;
    auto owner = entry.owner.lock();
    return owner && owner->Running();
}

void RoutineRunner::StampWait(Routine::ChainState& chain) {
    if (!chain.fresh) return;
    chain.fresh = false;
    chain.frame = frame_;
    chain.deadline = now_ + chain.seconds;
}

void RoutineRunner::Kill(Entry& entry) {
    // A second stop, even one made by the routine's own destructors below, returns here, so live_
    // is lowered once per entry.
    if (entry.stopped) return;
    entry.stopped = true;
    --live_;
    if (entry.executing) return;  // Resume frees it when the step returns
    // Move the frame out first: destroying it runs the routine's destructors, which may call back
    // in; holding the depth keeps every entry in place meanwhile.
    ++phaseDepth_;
    { Routine dead = std::move(entry.routine); }
    --phaseDepth_;
}

void RoutineRunner::Resume(Entry& entry) {
    Routine::ChainState& chain = entry.routine.handle_.promise().chain;
    Routine::Handle leaf = chain.leaf ? chain.leaf : entry.routine.handle_;
    // The old wait is dropped before the step runs, so what chain.wait holds afterwards was set by
    // this step.
    chain.wait = RoutineWait::None;
    chain.condition = nullptr;
    entry.executing = true;
    ++phaseDepth_;
    leaf.resume();
    entry.executing = false;
    // A stop made during the step was put off to this point, since a coroutine frame must not be
    // destroyed while it executes. Kill has already lowered live_.
    if (entry.stopped) {
        Routine dead = std::move(entry.routine);  // stopped while it ran
    } else if (chain.finished || chain.failed) {
        Kill(entry);
    } else {
        StampWait(chain);
    }
    --phaseDepth_;
}

RoutineId RoutineRunner::Start(std::weak_ptr<LifeToken> owner, Routine routine) {
    if (!routine.Valid() || routine.Done()) return kNoRoutine;
    auto entry = std::make_unique<Entry>();
    // Worked out before the move below, which leaves the parameter empty. The flag later tells an
    // expired owner from none at all, as lock() gives null for both.
    entry->hasOwner = !SameOwner(owner, std::weak_ptr<LifeToken>{});
    entry->owner = std::move(owner);
    if (!OwnerRunning(*entry)) return kNoRoutine;
    entry->id = nextId_++;
    entry->routine = std::move(routine);
    // Stays valid when a nested Start grows entries_, because the vector holds pointers and moves
    // only those.
    Entry& ref = *entry;
    entries_.push_back(std::move(entry));
    ++live_;
    Resume(ref);
    // Read before Sweep, which may free the entry.
    const RoutineId id = ref.stopped ? kNoRoutine : ref.id;
    Sweep();
    return id;
}

RoutineRunner::Entry* RoutineRunner::Find(RoutineId id) {
    // Ids grow with start order, so the entries are sorted by id.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const std::unique_ptr<Entry>& e, RoutineId v) { return e->id < v; });
    // With ids 3, 5 and 8 held, a search for 6 lands on 8 and yields null. A stopped entry that
    // awaits Sweep is still found, hence the extra test in IsRunning.
    return it != entries_.end() && (*it)->id == id ? it->get() : nullptr;
}

const RoutineRunner::Entry* RoutineRunner::Find(RoutineId id) const {
    return const_cast<RoutineRunner*>(this)->Find(id);
}

void RoutineRunner::Stop(RoutineId id) {
    if (Entry* entry = Find(id)) {
        Kill(*entry);
        Sweep();
    }
}

void RoutineRunner::StopAll(const std::weak_ptr<LifeToken>& owner) {
    ++phaseDepth_;
    // Index loop: a dying routine's destructors may start new ones (appended, not stopped here).
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = *entries_[i];
        // Routines without an owner are passed over, even when the caller gives an empty pointer.
        if (entry.hasOwner && SameOwner(entry.owner, owner)) Kill(entry);
    }
    --phaseDepth_;
    Sweep();
}

void RoutineRunner::Clear() {
    ++phaseDepth_;
    // The size is read again on each turn, unlike in StopAll, so routines started by a dying one's
    // destructors are stopped too.
    for (std::size_t i = 0; i < entries_.size(); ++i) Kill(*entries_[i]);
    --phaseDepth_;
    Sweep();
}

bool RoutineRunner::IsRunning(RoutineId id) const {
    const Entry* entry = Find(id);
    return entry && !entry->stopped;
}

template <class Visit>
void RoutineRunner::ForEachWaiting(Visit&& visit) {
    ++phaseDepth_;
    // Routines started during the phase wait for the next one.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = *entries_[i];
        if (entry.stopped || entry.executing) continue;
        // Tested entry by entry, so a routine resumed earlier in this phase can deactivate an
        // owner and its later routines end without running.
        if (!OwnerRunning(entry)) {
            Kill(entry);
            continue;
        }
        visit(entry);
    }
    --phaseDepth_;
}

void RoutineRunner::ResumeFramePhase(double gameTime) {
    if (!frameBegun_) BeginFrame(gameTime);
    now_ = gameTime;
    ForEachWaiting([this](Entry& entry) {
        Routine::ChainState& chain = entry.routine.handle_.promise().chain;
        bool ready = false;
        switch (chain.wait) {
            case RoutineWait::NextFrame:
                ready = frame_ > chain.frame;
                break;
            case RoutineWait::Seconds:
                ready = now_ >= chain.deadline;
                break;
            case RoutineWait::Until:
                try {
                    ready = chain.condition && chain.condition();
                } catch (const std::exception& e) {
                    LogError(std::string("routine condition failed: ") + e.what());
                    Kill(entry);
                    return;
                } catch (...) {
                    LogError("routine condition failed: unknown exception");
                    Kill(entry);
                    return;
                }
                break;
            // EndOfFrame is left to the other phase. A chain with no wait set is resumed by
            // neither and stays until it is stopped or its owner no longer runs.
            case RoutineWait::EndOfFrame:
            case RoutineWait::None:
                break;
        }
        // The condition may have stopped this routine (or its owner) itself.
        if (ready && !entry.stopped) Resume(entry);
    });
    Sweep();
}

void RoutineRunner::ResumeEndOfFramePhase() {
    ForEachWaiting([this](Entry& entry) {
        if (entry.routine.handle_.promise().chain.wait == RoutineWait::EndOfFrame) Resume(entry);
    });
    // Until this is cleared, repeated frame phases share one frame number and NextFrame waits do
    // not end.
    frameBegun_ = false;
    Sweep();
}

void RoutineRunner::Sweep() {
    if (phaseDepth_ > 0) return;
    // Kill or Resume has already moved the routine out of these entries, so erasing runs none of
    // its destructors while the vector changes.
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->stopped && !e->executing; });
}

}  // namespace echo
