#pragma once
// Service counters in the Prometheus text format: requests by route and status, upload rejections
// by reason, request latency histograms by route, stored ghosts and open connections.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace ghostd {

/// The routes the service tells apart in its counters and access log.
enum class Route { GhostList, GhostFile, Upload, RandomGhost, Leaderboard, Record, Health, Metrics, Other, Count };

/// The route's label text, e.g. "ghost_list".
std::string_view RouteName(Route route);

/// Lock-free request counters plus a small locked table of rejection reasons.
class Metrics {
public:
    Metrics();

    /// Counts one answered request and its latency.
    void RecordRequest(Route route, int status, double seconds);
    /// Counts one refused upload under its reason code (e.g. "bad_json", "rate_limited").
    void RecordRejection(std::string_view reason);
    /// Counts one stored run that failed its check against the level, under the check's reason.
    void RecordUnverified(std::string_view reason);
    /// The number of unverified runs counted for reason so far.
    uint64_t Unverified(std::string_view reason) const;
    /// The number of requests counted for route and status so far.
    uint64_t Requests(Route route, int status) const;
    /// The number of rejections counted for reason so far.
    uint64_t Rejections(std::string_view reason) const;
    /// All counters as Prometheus text (version 0.0.4).
    std::string Render(int64_t storedGhosts, int openConnections) const;

private:
    static constexpr int kMinStatus = 100, kMaxStatus = 599;
    static constexpr int kStatusSlots = kMaxStatus - kMinStatus + 1;
    static constexpr std::array<double, 14> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                        0.1,    0.25,  0.5,    1,     2.5,  5,     10};
    static constexpr size_t kRoutes = static_cast<size_t>(Route::Count);

    struct RouteCounters {
        std::array<std::atomic<uint64_t>, kStatusSlots> byStatus{};
        std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets{};  // last is +Inf
        std::atomic<uint64_t> count{0};
        std::atomic<uint64_t> sumMicros{0};
    };
    std::array<RouteCounters, kRoutes> routes_;
    mutable std::mutex rejectionMutex_;
    std::map<std::string, uint64_t, std::less<>> rejections_;
    std::map<std::string, uint64_t, std::less<>> unverified_;
};

}  // namespace ghostd
