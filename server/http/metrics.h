#pragma once
// Service counters in the Prometheus text format: requests by route and status, upload rejections
// by reason, request latency histograms by route, stored ghosts and open connections.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ghostd {

/// What the transport holds right now, for the metrics page.
struct TransportGauges {
    int openConnections = 0;
    int handshakes = 0;      // TLS handshakes in progress
    size_t bodyBytes = 0;    // of the body pool
    size_t headerBytes = 0;  // of the header pool
};

/// Lock-free request counters plus a small locked table of rejection reasons.
class Metrics {
public:
    /// Counters for the routes named (e.g. "ghost_list"; a name given twice counts once) and
    /// "other" for requests no route takes.
    explicit Metrics(const std::vector<std::string_view>& routeNames = {});

    /// The slot of a route name for RecordRequest; "other" for a name not given.
    size_t Slot(std::string_view routeName) const;
    /// The label of a slot, e.g. "ghost_list".
    std::string_view SlotName(size_t slot) const;
    /// Counts one answered request and its latency.
    void RecordRequest(size_t route, int status, double seconds);
    /// Counts one refused upload under its reason code (e.g. "bad_json", "rate_limited").
    void RecordRejection(std::string_view reason);
    /// Counts one stored run that failed its check against the level, under the check's reason.
    void RecordUnverified(std::string_view reason);
    /// The number of unverified runs counted for reason so far.
    uint64_t Unverified(std::string_view reason) const;
    /// The number of requests counted for route and status so far.
    uint64_t Requests(std::string_view routeName, int status) const;
    /// The number of rejections counted for reason so far.
    uint64_t Rejections(std::string_view reason) const;
    /// All counters as Prometheus text (version 0.0.4).
    std::string Render(int64_t storedGhosts, const TransportGauges& transport) const;

private:
    static constexpr int kMinStatus = 100, kMaxStatus = 599;
    static constexpr int kStatusSlots = kMaxStatus - kMinStatus + 1;
    static constexpr std::array<double, 14> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                        0.1,    0.25,  0.5,    1,     2.5,  5,     10};

    struct RouteCounters {
        std::array<std::atomic<uint64_t>, kStatusSlots> byStatus{};
        std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets{};  // last is +Inf
        std::atomic<uint64_t> count{0};
        std::atomic<uint64_t> sumMicros{0};
    };
    std::vector<std::string> names_;  // "other" last
    std::unique_ptr<RouteCounters[]> routes_;
    mutable std::mutex rejectionMutex_;
    std::map<std::string, uint64_t, std::less<>> rejections_;
    std::map<std::string, uint64_t, std::less<>> unverified_;
};

}  // namespace ghostd
