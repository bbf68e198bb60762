/*
 * Counts answered requests, refused uploads and unverified runs in memory and prints them as
 * Prometheus text. The constructor fixes the list of route labels, and a label's index in that
 * list is also the index of its counter block, so a name can be turned into a slot once and
 * requests then recorded by number without a lock. The two tables of reasons grow as new reasons
 * arrive, so one mutex guards both. Rendering reads the same atomics while requests go on being
 * recorded, so a page is not a snapshot of a single instant.
 */
#include "server/http/metrics.h"

#include <algorithm>
#include <cstdio>

namespace ghostd {

Metrics::Metrics(const std::vector<std::string_view>& routeNames) {
    for (std::string_view name : routeNames) {
        // A label given twice would own two slots, of which Slot finds only the first. "other" is
        // left out here because it must come last: {a, other, a, b} becomes {a, b, other}.
        if (name != "other" && std::find(names_.begin(), names_.end(), name) == names_.end()) names_.emplace_back(name);
    }
    names_.emplace_back("other");
    // Sized once, after the last name is in, and zeroed by make_unique. The atomics can be neither
    // copied nor moved, so this array cannot grow later; names_ stays fixed too, which is why it
    // is read without a lock.
    routes_ = std::make_unique<RouteCounters[]>(names_.size());
}

size_t Metrics::Slot(std::string_view routeName) const {
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == routeName) return i;
    }
    // The constructor puts "other" last even for an empty list, so there is at least one name and
    // the subtraction cannot wrap.
    return names_.size() - 1;
}

std::string_view Metrics::SlotName(size_t slot) const {
    // A slot out of range reads as "other", the same fold RecordRequest uses. The view points into
    // names_, so it must not outlive this object.
    return names_[std::min(slot, names_.size() - 1)];
}

void Metrics::RecordRequest(size_t route, int status, double seconds) {
    RouteCounters& r = routes_[std::min(route, names_.size() - 1)];
    // A status outside 100 to 599 is counted at the nearer end: 404 goes to index 304, 42 to index
    // 0 and 700 to index 499.
    const int slot = std::clamp(status, kMinStatus, kMaxStatus) - kMinStatus;
    r.byStatus[static_cast<size_t>(slot)].fetch_add(1, std::memory_order_relaxed);
    // Stops at the first bound that is not below the time, since an "le" bound includes its own
    // value. 0.003 s passes 0.0005, 0.001 and 0.0025 and lands in index 3 (0.005); 12 s passes all
    // 14 bounds and lands in index 14, the +Inf bucket.
    size_t bucket = 0;
    while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
    // Each request adds to one bucket only; Render does the adding up, which keeps this path to a
    // few atomic additions.
    r.buckets[bucket].fetch_add(1, std::memory_order_relaxed);
    r.count.fetch_add(1, std::memory_order_relaxed);
    // Whole microseconds let the sum be an integer atomic: 0.25 s adds 250000. A negative time
    // adds nothing, as converting it to an unsigned number would be undefined.
    r.sumMicros.fetch_add(static_cast<uint64_t>(std::max(0.0, seconds) * 1e6), std::memory_order_relaxed);
}

void Metrics::RecordRejection(std::string_view reason) {
    std::lock_guard lock(rejectionMutex_);
    auto it = rejections_.find(reason);
    // The map's std::less<> lets find take the view directly, so a string is built only the first
    // time a reason is seen.
    if (it == rejections_.end()) it = rejections_.emplace(std::string(reason), 0).first;
    ++it->second;
}

uint64_t Metrics::Requests(std::string_view routeName, int status) const {
    // RecordRequest folds odd codes into 100 and 599, but a query for such a code reads 0 instead
    // of the count at the end. An unknown route name reads the counters of "other".
    if (status < kMinStatus || status > kMaxStatus) return 0;
    return routes_[Slot(routeName)].byStatus[static_cast<size_t>(status - kMinStatus)].load();
}

void Metrics::RecordUnverified(std::string_view reason) {
    std::lock_guard lock(rejectionMutex_);
    auto it = unverified_.find(reason);
    if (it == unverified_.end()) it = unverified_.emplace(std::string(reason), 0).first;
    ++it->second;
}

uint64_t Metrics::Unverified(std::string_view reason) const {
    std::lock_guard lock(rejectionMutex_);
    auto it = unverified_.find(reason);
    // Looks up without inserting, so asking about a reason does not add a zero line to the
    // rendered page.
    return it == unverified_.end() ? 0 : it->second;
}

uint64_t Metrics::Rejections(std::string_view reason) const {
    std::lock_guard lock(rejectionMutex_);
    auto it = rejections_.find(reason);
    return it == rejections_.end() ? 0 : it->second;
}

std::string Metrics::Render(int64_t storedGhosts, const TransportGauges& transport) const {
    std::string out;
    // Holds one line at a time. Route and reason labels must be short enough for the whole line,
    // newline included, to fit in 255 characters, because snprintf cuts what goes beyond.
    char line[256];
    out += "# HELP ghostd_requests_total Requests answered, by route and status.\n";
    out += "# TYPE ghostd_requests_total counter\n";
    for (size_t r = 0; r < names_.size(); ++r) {
        const std::string_view name = names_[r];
        for (int s = 0; s < kStatusSlots; ++s) {
            const uint64_t n = routes_[r].byStatus[static_cast<size_t>(s)].load(std::memory_order_relaxed);
            // A route has 500 status slots; only those that were used get a line.
            if (n == 0) continue;
            // A string_view need not end in a zero byte, so the name is printed with its length
            // through %.*s.
            std::snprintf(line, sizeof line, "ghostd_requests_total{route=\"%.*s\",status=\"%d\"} %llu\n",
                          static_cast<int>(name.size()), name.data(), s + kMinStatus,
                          static_cast<unsigned long long>(n));
            out += line;
        }
    }
    out += "# HELP ghostd_upload_rejections_total Uploads refused, by reason.\n";
    out += "# TYPE ghostd_upload_rejections_total counter\n";
    {
        // Both reason tables are printed under this one lock, which is released before the
        // histograms, as they need only the atomics.
        std::lock_guard lock(rejectionMutex_);
        for (const auto& [reason, n] : rejections_) {
            std::snprintf(line, sizeof line, "ghostd_upload_rejections_total{reason=\"%s\"} %llu\n", reason.c_str(),
                          static_cast<unsigned long long>(n));
            out += line;
        }
        out += "# HELP ghostd_unverified_runs_total Runs stored unverified (never on a board), by reason.\n";
        out += "# TYPE ghostd_unverified_runs_total counter\n";
        for (const auto& [reason, n] : unverified_) {
            std::snprintf(line, sizeof line, "ghostd_unverified_runs_total{reason=\"%s\"} %llu\n", reason.c_str(),
                          static_cast<unsigned long long>(n));
            out += line;
        }
    }
    out +=
        "# HELP ghostd_request_duration_seconds Time from a complete request to its answer, by "
        "route.\n";
    out += "# TYPE ghostd_request_duration_seconds histogram\n";
    for (size_t r = 0; r < names_.size(); ++r) {
        const RouteCounters& rc = routes_[r];
        const uint64_t count = rc.count.load(std::memory_order_relaxed);
        if (count == 0) continue;
        const std::string_view name = names_[r];
        const int nameLen = static_cast<int>(name.size());
        uint64_t cumulative = 0;
        for (size_t b = 0; b <= kBuckets.size(); ++b) {
            // Prometheus wants each bucket to include all smaller ones, so stored counts of 2, 0
            // and 3 are printed as 2, 2 and 5. The last round, b == kBuckets.size(), prints the
            // +Inf bucket.
            cumulative += rc.buckets[b].load(std::memory_order_relaxed);
            if (b < kBuckets.size()) {
                std::snprintf(line, sizeof line,
                              "ghostd_request_duration_seconds_bucket{route=\"%.*s\",le=\"%g\"} %llu\n", nameLen,
                              name.data(), kBuckets[b], static_cast<unsigned long long>(cumulative));
            } else {
                std::snprintf(line, sizeof line,
                              "ghostd_request_duration_seconds_bucket{route=\"%.*s\",le=\"+Inf\"} %llu\n", nameLen,
                              name.data(), static_cast<unsigned long long>(cumulative));
            }
            out += line;
        }
        std::snprintf(line, sizeof line, "ghostd_request_duration_seconds_sum{route=\"%.*s\"} %.6f\n", nameLen,
                      name.data(), static_cast<double>(rc.sumMicros.load(std::memory_order_relaxed)) / 1e6);
        out += line;
        std::snprintf(line, sizeof line, "ghostd_request_duration_seconds_count{route=\"%.*s\"} %llu\n", nameLen,
                      name.data(), static_cast<unsigned long long>(count));
        out += line;
    }
    out += "# HELP ghostd_stored_ghosts Ghosts in the store.\n# TYPE ghostd_stored_ghosts gauge\n";
    out += "ghostd_stored_ghosts " + std::to_string(storedGhosts) + "\n";
    out +=
        "# HELP ghostd_open_connections Client connections open now.\n# TYPE "
        "ghostd_open_connections gauge\n";
    out += "ghostd_open_connections " + std::to_string(transport.openConnections) + "\n";
    out +=
        "# HELP ghostd_handshakes_in_progress TLS handshakes under way now.\n# TYPE "
        "ghostd_handshakes_in_progress gauge\n";
    out += "ghostd_handshakes_in_progress " + std::to_string(transport.handshakes) + "\n";
    out +=
        "# HELP ghostd_body_pool_bytes Bytes of the body pool held by bodies being received now.\n# TYPE "
        "ghostd_body_pool_bytes gauge\n";
    out += "ghostd_body_pool_bytes " + std::to_string(transport.bodyBytes) + "\n";
    out +=
        "# HELP ghostd_header_pool_bytes Bytes of the header pool held by long headers and TLS records "
        "arriving now.\n# TYPE ghostd_header_pool_bytes gauge\n";
    out += "ghostd_header_pool_bytes " + std::to_string(transport.headerBytes) + "\n";
    return out;
}

}  // namespace ghostd
