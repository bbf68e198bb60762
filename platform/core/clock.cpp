/*
 * Supplies wall time in ticks and frame lengths in seconds, either from the system or from fixed
 * manual steps. Frame lengths come from the steady clock, so a change to the system time cannot
 * distort them.
 */
#include "platform/core/clock.h"

#include <cmath>
#include <ctime>

namespace echo {
namespace {

// Ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

}  // namespace

std::int64_t SecondsToTicks(double seconds) {
    // Rounds rather than truncates, so a product just under a whole tick is not cut short; 0.016 s
    // gives 160,000 ticks.
    return static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(kTicksPerSecond)));
}

double TicksToSeconds(std::int64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond);
}

SystemClock::SystemClock() : last_(std::chrono::steady_clock::now()) {}

std::int64_t SystemClock::NowTicks() {
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // A zone one hour ahead of UTC adds 3,600 s, or 36,000,000,000 ticks. Local time can jump when
    // daylight saving changes.
    const std::int64_t offsetTicks = static_cast<std::int64_t>(local.tm_gmtoff) * kTicksPerSecond;
    return kUnixEpochTicks + static_cast<std::int64_t>(sinceEpoch) * 10 + offsetTicks;
}

double SystemClock::FrameDeltaSeconds() {
    const auto now = std::chrono::steady_clock::now();
    const double dt = first_ ? 0.0 : std::chrono::duration<double>(now - last_).count();
    first_ = false;
    // Each call starts a new interval, so a second call within one frame would split its length.
    last_ = now;
    return dt;
}

ManualClock::ManualClock(double frameSeconds, std::int64_t startTicks)
    : frameSeconds_(frameSeconds), now_(startTicks) {}

double ManualClock::FrameDeltaSeconds() {
    now_ += SecondsToTicks(frameSeconds_);
    return frameSeconds_;
}

void ManualClock::Advance(double seconds) {
    now_ += SecondsToTicks(seconds);
}

}  // namespace echo
