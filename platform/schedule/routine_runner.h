#pragma once
// Runs routines for their owners, in the frame loop's two routine phases.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/schedule/lifetime.h"
#include "platform/schedule/routine.h"

namespace echo {

/// Handle of one started routine; 0 never names a routine.
using RoutineId = std::uint64_t;
/// The id that names no routine.
inline constexpr RoutineId kNoRoutine = 0;

/// Owns started routines and resumes them once per phase.
///
/// Per frame the loop calls BeginFrame(gameTime) first, then (after the frame hooks)
/// ResumeFramePhase(gameTime) — routines waiting a frame, seconds or a condition — and later
/// ResumeEndOfFramePhase() — routines waiting for the end of the frame. Rules:
/// - Start runs the routine synchronously until it first waits.
/// - Each routine is resumed at most once per phase; one started during a phase is not resumed in
///   that phase.
/// - A routine whose owner is not Running (deactivated or destroyed) is destroyed, with its whole
///   nested chain, at the next phase (callers that want it to end at once call StopAll(owner)).
///   An empty owner pointer means "no owner": the routine runs until it ends or is stopped.
/// - A routine that throws is logged as an error and destroyed.
/// - Stop/StopAll from inside a running routine (even its own) are safe: the frame is freed as soon
///   as it is no longer executing.
class RoutineRunner {
public:
    RoutineRunner() = default;
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;
    /// Destroys every routine still held.
    ~RoutineRunner();

    /// Starts a new frame: sets the game time (seconds) used for Seconds deadlines and advances the
    /// frame number used by NextFrame. Call before any game code of the frame runs.
    void BeginFrame(double gameTime);
    /// The current game time in seconds.
    double Time() const { return now_; }
    /// Number of frames begun so far.
    std::uint64_t FrameNumber() const { return frame_; }

    /// Takes the routine and runs it until its first wait. Returns kNoRoutine (and destroys it) when
    /// it is empty, ends or fails before waiting, or when the owner is not Running.
    RoutineId Start(std::weak_ptr<LifeToken> owner, Routine routine);
    /// Stops and destroys one routine; unknown ids are ignored.
    void Stop(RoutineId id);
    /// Stops every routine of this owner.
    void StopAll(const std::weak_ptr<LifeToken>& owner);
    /// Stops every routine.
    void Clear();
    /// True while the routine has neither ended nor been stopped.
    bool IsRunning(RoutineId id) const;

    /// Frame phase: sets the time (begins a frame first if BeginFrame was not called since the last
    /// end-of-frame phase) and resumes routines whose frame, seconds or condition wait is over.
    void ResumeFramePhase(double gameTime);
    /// End-of-frame phase: resumes routines waiting for the end of the frame.
    void ResumeEndOfFramePhase();

    /// Number of live routines.
    std::size_t Count() const { return live_; }

private:
    struct Entry {
        RoutineId id = kNoRoutine;
        std::weak_ptr<LifeToken> owner;
        bool hasOwner = false;
        Routine routine;
        bool executing = false;  // inside Resume; destruction waits until it returns
        bool stopped = false;
    };

    bool OwnerRunning(const Entry& entry) const;
    // Resumes the chain's innermost step, then stamps the new wait or ends a finished/failed chain.
    void Resume(Entry& entry);
    void StampWait(Routine::ChainState& chain);
    void Kill(Entry& entry);
    // Calls visit for each routine started before the phase began that is neither stopped nor
    // inside Resume, first ending those whose owner has gone; erasing waits for the next Sweep.
    template <class Visit>
    void ForEachWaiting(Visit&& visit);
    Entry* Find(RoutineId id);
    const Entry* Find(RoutineId id) const;
    void Sweep();

    double now_ = 0.0;
    std::uint64_t frame_ = 0;
    bool frameBegun_ = false;
    RoutineId nextId_ = 1;
    std::size_t live_ = 0;
    int phaseDepth_ = 0;  // > 0 while a phase or Start is resuming; entries are erased only at 0
    std::vector<std::unique_ptr<Entry>> entries_;  // in start order
};

}  // namespace echo
