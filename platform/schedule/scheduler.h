#pragma once
// Delayed and repeated calls in game time. The frame loop sets the time at the start of each frame
// and runs the due calls once per frame; owners are held weakly so a destroyed owner's calls drop.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <unordered_map>
#include <vector>

#include "platform/schedule/lifetime.h"

namespace echo {

/// Handle of one scheduled call; 0 never names a call.
using CallId = std::uint64_t;
/// The id that names no call.
inline constexpr CallId kNoCall = 0;

/// Delayed ("in 2 seconds") and repeated ("every 0.5 s, first in 1 s") calls in game time.
///
/// Rules:
/// - Each schedule is independent: scheduling the same function again never cancels an earlier one.
/// - Due calls run in due-time order; calls due at the same time run in the order they were scheduled.
/// - A call scheduled while RunDue is running is never run in that same pass, even when it is
///   already due (so CallLater(fn, 0) from inside a call runs in the next pass, never in a loop).
/// - A repeated call runs at most once per RunDue pass; when a pass comes later than several periods
///   (a long frame), the missed periods are skipped and the next run is the first period boundary
///   after that pass's time. A period <= 0 means "once every pass".
/// - A call whose owner has ended (or expired) is dropped without running. An empty owner pointer
///   means the call has no owner and lives until it runs or is cancelled.
/// - A call that throws is logged as an error; a repeated one keeps its schedule.
class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Sets the current game time in seconds; call at the start of each frame, before game code runs,
    /// so delays requested during the frame count from this frame's time.
    void SetTime(double gameTime) { now_ = gameTime; }
    /// The current game time in seconds (the last SetTime or RunDue time).
    double Time() const { return now_; }

    /// Runs fn once, delaySeconds of game time after the current time (negative counts as 0).
    CallId CallLater(std::weak_ptr<LifeToken> owner, std::function<void()> fn, double delaySeconds);
    /// Runs fn first after firstSeconds, then every periodSeconds of game time, until cancelled or the
    /// owner ends.
    CallId CallEvery(std::weak_ptr<LifeToken> owner, std::function<void()> fn, double firstSeconds,
                     double periodSeconds);
    /// Cancels one call; unknown or finished ids are ignored. Safe from inside a running call
    /// (including the call itself).
    void Cancel(CallId id);
    /// Cancels every call scheduled for this owner.
    void CancelAll(const std::weak_ptr<LifeToken>& owner);
    /// True while the call is scheduled and its owner has not ended.
    bool IsPending(CallId id) const;

    /// Sets the time to gameTime and runs every call due at or before it (see the class rules).
    void RunDue(double gameTime);
    /// Number of scheduled calls whose owner has not ended.
    std::size_t Pending() const;

private:
    struct Call {
        std::weak_ptr<LifeToken> owner;
        bool hasOwner = false;
        std::function<void()> fn;
        double period = 0.0;
        bool repeat = false;
        std::uint64_t seq = 0;  // sequence of the call's live heap slot
    };
    // Heap entry: ordered by due time, then by scheduling sequence; stale entries are skipped lazily.
    struct Slot {
        double due;
        std::uint64_t seq;
        CallId id;
        bool operator>(const Slot& other) const { return due != other.due ? due > other.due : seq > other.seq; }
    };

    CallId Add(std::weak_ptr<LifeToken> owner, std::function<void()> fn, double due, double period, bool repeat);
    static bool OwnerEnded(const Call& call);

    double now_ = 0.0;
    CallId nextId_ = 1;
    std::uint64_t nextSeq_ = 1;
    std::unordered_map<CallId, Call> calls_;
    std::priority_queue<Slot, std::vector<Slot>, std::greater<Slot>> queue_;
};

}  // namespace echo
