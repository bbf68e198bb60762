#pragma once
// Error lines that a fault repeats for every request (a full disk, a database that is gone) are
// written once per interval for each reason; the lines held back are counted and reported once
// their interval is over (FlushDue, which the store calls every second), with the next line of
// that reason, or by Flush().

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace ghostd {

/// Rate-limits error lines per reason; thread-safe.
class LogThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /// At most one line per reason each interval; clock is the steady clock unless given.
    explicit LogThrottle(std::chrono::steady_clock::duration interval = std::chrono::seconds(10), Clock clock = {});

    /// Logs text at error level unless a line of this reason was written within the interval.
    void Error(std::string_view reason, std::string_view text);
    /// Reports every count of lines held back, now.
    void Flush();
    /// Reports the counts of the reasons whose interval is over, and starts their next interval.
    void FlushDue();

private:
    struct Reason {
        std::chrono::steady_clock::time_point writtenAt;
        int64_t heldBack = 0;
    };
    static void ReportHeldBack(const std::string& reason, Reason& state);

    std::chrono::steady_clock::duration interval_;
    Clock clock_;
    std::mutex mutex_;
    std::map<std::string, Reason, std::less<>> reasons_;
};

/// The process's throttle for the store's and the routes' error lines.
LogThrottle& ErrorLog();

}  // namespace ghostd
