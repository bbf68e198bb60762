#pragma once
// Clocks the frame loop reads: the wall clock (the level timer's "now") and the length of each frame.
// Tests and headless runs use ManualClock so every frame is a fixed, repeatable step.

#include <chrono>
#include <cstdint>

namespace echo {

/// 100-ns ticks per second, the unit of Clock::NowTicks.
inline constexpr std::int64_t kTicksPerSecond = 10'000'000;

/// Source of wall time and frame time for a World.
class Clock {
public:
    virtual ~Clock() = default;
    /// Wall clock now, local time, in 100-ns ticks since 0001-01-01 00:00.
    virtual std::int64_t NowTicks() = 0;
    /// Called once at the start of each frame: the seconds since the previous frame began.
    virtual double FrameDeltaSeconds() = 0;
};

/// The real clocks: system wall time (local) and a steady clock for frame lengths. The first
/// frame after construction reports 0 s.
class SystemClock final : public Clock {
public:
    SystemClock();
    std::int64_t NowTicks() override;
    double FrameDeltaSeconds() override;

private:
    std::chrono::steady_clock::time_point last_;
    bool first_ = true;
};

/// A clock moved by hand: every frame lasts frameSeconds (0.016 by default) and the wall clock moves
/// forward by the same amount at each frame start.
class ManualClock final : public Clock {
public:
    /// Starts at startTicks (default: 2024-01-01 00:00 local) with fixed frames of frameSeconds.
    explicit ManualClock(double frameSeconds = 0.016, std::int64_t startTicks = kDefaultStartTicks);

    std::int64_t NowTicks() override { return now_; }
    /// Returns the frame length and advances the wall clock by it.
    double FrameDeltaSeconds() override;

    /// Moves the wall clock forward (or back, for negative seconds) without a frame.
    void Advance(double seconds);
    /// Sets the length of the following frames.
    void SetFrameSeconds(double seconds) { frameSeconds_ = seconds; }
    /// The length of each frame in seconds.
    double FrameSeconds() const { return frameSeconds_; }
    /// Sets the wall clock.
    void SetNowTicks(std::int64_t ticks) { now_ = ticks; }

    /// 2024-01-01 00:00 in ticks since 0001-01-01.
    static constexpr std::int64_t kDefaultStartTicks = 638'396'640'000'000'000;

private:
    double frameSeconds_;
    std::int64_t now_;
};

/// Converts seconds to ticks, rounding to the nearest tick.
std::int64_t SecondsToTicks(double seconds);
/// Converts ticks to seconds.
double TicksToSeconds(std::int64_t ticks);

}  // namespace echo
