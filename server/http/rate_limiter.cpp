/*
 * Limits uploads with one token bucket per address, all held in a table behind one mutex. Buckets
 * are not refilled by a timer: Allow and RetryAfterMs first credit the time passed since the last
 * update, then look at the tokens. Only Allow creates buckets and takes tokens.
 */
#include "server/http/rate_limiter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ghostd {

int64_t SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RateLimiter::RateLimiter(int perMinute, MonotonicClock clock, size_t maxAddresses)
    : perMinute_(perMinute),
      clock_(clock ? std::move(clock) : MonotonicClock(SteadyNowMs)),
      maxAddresses_(std::max<size_t>(maxAddresses, 1)) {}

void RateLimiter::Refill(Bucket& bucket, int64_t now) const {
    // The clock is read before the lock is taken, so now can be older than updatedMs; the bucket
    // then gains nothing instead of losing tokens.
    const int64_t elapsed = std::max<int64_t>(0, now - bucket.updatedMs);
    // At 30 per minute this adds 0.0005 tokens per millisecond, one every 2 s, up to 30.
    bucket.tokens = std::min<double>(perMinute_, bucket.tokens + static_cast<double>(elapsed) * (perMinute_ / 60000.0));
    bucket.updatedMs = now;
}

void RateLimiter::Prune(int64_t now) {
    // Full buckets carry no information: forgetting them changes no answer.
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        Refill(it->second, now);
        it = it->second.tokens >= perMinute_ ? buckets_.erase(it) : std::next(it);
    }
}

bool RateLimiter::Allow(const std::string& address) {
    if (perMinute_ <= 0) return true;
    const int64_t now = clock_();
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(address);
    if (it == buckets_.end()) {
        if (buckets_.size() >= maxAddresses_) Prune(now);
        // Still full of distinct busy addresses: refuse rather than grow without bound.
        if (buckets_.size() >= maxAddresses_) return false;
        it = buckets_.emplace(address, Bucket{static_cast<double>(perMinute_), now}).first;
    }
    Bucket& bucket = it->second;
    Refill(bucket, now);
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
}

int64_t RateLimiter::RetryAfterMs(const std::string& address) {
    if (perMinute_ <= 0) return 0;
    const int64_t now = clock_();
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(address);
    if (it == buckets_.end()) return 0;
    Refill(it->second, now);
    if (it->second.tokens >= 1.0) return 0;
    // Rounded up so that the wait is not too short: 0.25 tokens at 30 per minute gives 1500 ms.
    return static_cast<int64_t>(std::ceil((1.0 - it->second.tokens) * 60000.0 / perMinute_));
}

}  // namespace ghostd
