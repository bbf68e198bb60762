#pragma once
// Per-client-address upload limit: a token bucket per address (capacity = the per-minute limit,
// refilled evenly over the minute). The clock is injected so tests step time exactly.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ghostd {

/// Monotonic milliseconds; the server uses the steady clock, tests a counter they advance.
using MonotonicClock = std::function<int64_t()>;

/// The steady clock in milliseconds.
int64_t SteadyNowMs();

/// Counts uploads per address and refuses those beyond perMinute within a rolling minute.
class RateLimiter {
public:
    /// perMinute <= 0 turns the limit off; maxAddresses bounds the memory the table may use.
    RateLimiter(int perMinute, MonotonicClock clock, size_t maxAddresses = 100000);

    /// Takes one token for address; false (and nothing taken) when its bucket is empty.
    bool Allow(const std::string& address);
    /// Milliseconds until address has a token again (0 when it has one now).
    int64_t RetryAfterMs(const std::string& address);

private:
    struct Bucket {
        double tokens = 0;
        int64_t updatedMs = 0;
    };
    void Refill(Bucket& bucket, int64_t now) const;
    void Prune(int64_t now);

    int perMinute_;
    MonotonicClock clock_;
    size_t maxAddresses_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace ghostd
