/*
 * Writes the first error of a reason at once, then counts those that follow within the interval.
 * The counts leave through ReportHeldBack, which is called with mutex_ held because it resets
 * them.
 */
#include "server/store/log_throttle.h"

#include "platform/base/log.h"

namespace ghostd {

LogThrottle::LogThrottle(std::chrono::steady_clock::duration interval, Clock clock)
    : interval_(interval), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

void LogThrottle::ReportHeldBack(const std::string& reason, Reason& state) {
    if (state.heldBack == 0) return;
    echo::LogError("ghostd: " + std::to_string(state.heldBack) + " more error" + (state.heldBack == 1 ? "" : "s") +
                   " of the kind '" + reason + "' not logged");
    state.heldBack = 0;
}

void LogThrottle::Error(std::string_view reason, std::string_view text) {
    // Read before the lock, so another thread may have set a later writtenAt; the negative
    // difference then counts as within the interval.
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    auto it = reasons_.find(reason);
    if (it == reasons_.end()) {
        reasons_.emplace(std::string(reason), Reason{now, 0});
        echo::LogError(text);
        return;
    }
    Reason& state = it->second;
    if (now - state.writtenAt < interval_) {
        ++state.heldBack;
        return;
    }
    ReportHeldBack(it->first, state);
    state.writtenAt = now;
    echo::LogError(text);
}

void LogThrottle::Flush() {
    std::lock_guard lock(mutex_);
    // Leaves writtenAt alone, so an interval still running goes on holding lines back.
    for (auto& [reason, state] : reasons_) ReportHeldBack(reason, state);
}

void LogThrottle::FlushDue() {
    const auto now = clock_();
    std::lock_guard lock(mutex_);
    for (auto& [reason, state] : reasons_) {
        if (state.heldBack != 0 && now - state.writtenAt >= interval_) {
            ReportHeldBack(reason, state);
            // The report opens a new interval, so an error right after it is counted, not written.
            state.writtenAt = now;
        }
    }
}

LogThrottle& ErrorLog() {
    static LogThrottle throttle;
    return throttle;
}

}  // namespace ghostd
