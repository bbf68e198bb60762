/*
 * Keeps an in-memory summary of the ghosts, from which lists and random picks are answered without
 * a query. Add feeds each new id into its level's id lists and newest-first windows, the recent
 * nicks and the gap table. BuildList and Pick only read that state, while PendingGaps also expires
 * old gaps. Nothing here locks, so a caller must keep other calls from overlapping an Add.
 */
#include "server/store/ghost_index.h"

#include <algorithm>

namespace ghostd {
namespace {

// Gaps are a safety net for ids another instance took but had not committed yet; a storm of
// rolled-back ids must not grow this without bound.
constexpr size_t kMaxGaps = 10000;

bool NewerFirst(const GhostMeta& a, const GhostMeta& b) {
    return a.id > b.id;
}

}  // namespace

// Negative limits become 0, because later code casts them to size_t, where -1 would turn into a
// huge limit.
GhostIndex::GhostIndex(SelectionLimits limits) : limits_(limits) {
    limits_.perMap = std::max(limits_.perMap, 0);
    limits_.totalCap = std::max(limits_.totalCap, 0);
    limits_.nickCount = std::max(limits_.nickCount, 0);
}

// Returns true only the first time a positive id arrives, which makes Add ignore duplicates. The
// bitmap is indexed by id and at least doubles when it grows, so rising ids rarely cause a resize.
bool GhostIndex::MarkSeen(int64_t id) {
    if (id <= 0) return false;
    auto index = static_cast<size_t>(id);
    if (index >= seen_.size()) seen_.resize(std::max(index + 1, seen_.size() * 2), false);
    if (seen_[index]) return false;
    seen_[index] = true;
    return true;
}

bool GhostIndex::Add(const GhostMeta& meta, bool trackGaps, Clock::time_point now) {
    if (!MarkSeen(meta.id)) return false;
    gaps_.erase(meta.id);
    if (trackGaps) {
        // This must run before maxId_ moves. With maxId_ at 5, adding 8 records 6 and 7 as gaps; a
        // later Add of 6 clears its gap again.
        for (int64_t id = maxId_ + 1; id < meta.id && gaps_.size() < kMaxGaps; ++id) {
            auto index = static_cast<size_t>(id);
            if (index >= seen_.size() || !seen_[index]) gaps_.emplace(id, now);
        }
    }
    maxId_ = std::max(maxId_, meta.id);
    ++count_;

    Level& level = levels_[meta.mapid];
    bool success = meta.type == "success";
    (success ? level.successIds : level.failIds).push_back(meta.id);
    KeepNewest(success ? level.newestSuccesses : level.newestFails, meta);
    NoteNick(meta);
    return true;
}

// The window stays sorted by falling id and holds at most perMap entries, whatever order ghosts
// arrive in. With perMap 2 and ids 9, 5, adding 7 gives 9, 7, 5 and then drops 5.
void GhostIndex::KeepNewest(std::vector<GhostMeta>& window, const GhostMeta& meta) const {
    auto perMap = static_cast<size_t>(limits_.perMap);
    if (perMap == 0) return;
    if (window.size() >= perMap && window.back().id > meta.id) return;
    auto at = std::lower_bound(window.begin(), window.end(), meta, NewerFirst);
    window.insert(at, meta);
    if (window.size() > perMap) window.pop_back();
}

// Each nick appears once, under its highest id seen, sorted newest first. Given (9, a) and (7, b),
// id 8 from a changes nothing, while id 10 from b moves b to the front.
void GhostIndex::NoteNick(const GhostMeta& meta) {
    if (meta.nick.empty() || limits_.nickCount == 0) return;
    auto same =
        std::find_if(nicks_.begin(), nicks_.end(), [&](const auto& entry) { return entry.second == meta.nick; });
    if (same != nicks_.end()) {
        if (same->first >= meta.id) return;
        nicks_.erase(same);
    } else if (nicks_.size() >= static_cast<size_t>(limits_.nickCount) && nicks_.back().first > meta.id) {
        return;
    }
    auto at = std::find_if(nicks_.begin(), nicks_.end(), [&](const auto& entry) { return entry.first < meta.id; });
    nicks_.emplace(at, meta.id, meta.nick);
    if (nicks_.size() > static_cast<size_t>(limits_.nickCount)) nicks_.pop_back();
}

ListSnapshot GhostIndex::BuildList(uint64_t version) const {
    auto perMap = static_cast<size_t>(limits_.perMap);
    std::vector<const GhostMeta*> chosen;
    for (const auto& [mapid, level] : levels_) {
        for (const GhostMeta& meta : level.newestSuccesses) chosen.push_back(&meta);
        // Fails only fill the places a level's successes leave free.
        size_t successes = std::min(level.successIds.size(), perMap);
        // With perMap 3, two successes leave room for one fail. Capping successes at perMap first
        // keeps this unsigned subtraction from wrapping.
        size_t fails = std::min(level.newestFails.size(), perMap - successes);
        for (size_t i = 0; i < fails; ++i) chosen.push_back(&level.newestFails[i]);
    }
    size_t keep = std::min(chosen.size(), static_cast<size_t>(limits_.totalCap));
    // Only the newest keep entries need sorting, and working on pointers means only those are
    // copied into the list.
    std::partial_sort(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(keep), chosen.end(),
                      [](const GhostMeta* a, const GhostMeta* b) { return a->id > b->id; });
    ListSnapshot list;
    list.version = version;
    list.ghosts.reserve(keep);
    for (size_t i = 0; i < keep; ++i) list.ghosts.push_back(*chosen[i]);
    list.nicks.reserve(nicks_.size());
    for (const auto& entry : nicks_) list.nicks.push_back(entry.second);
    return list;
}

// Draws evenly from all the level's successes, not just the newest window, and from its fails only
// when it has no success.
std::optional<int64_t> GhostIndex::Pick(const std::string& mapid, std::mt19937_64& rng) const {
    auto found = levels_.find(mapid);
    if (found == levels_.end()) return std::nullopt;
    const std::vector<int64_t>& ids =
        found->second.successIds.empty() ? found->second.failIds : found->second.successIds;
    if (ids.empty()) return std::nullopt;
    // The distribution includes both ends, hence size minus one, which the empty check above keeps
    // from wrapping.
    std::uniform_int_distribution<size_t> index(0, ids.size() - 1);
    return ids[index(rng)];
}

// Returned ids stay recorded, so they come back on each call until Add sees them or they grow
// older than maxAge.
std::vector<int64_t> GhostIndex::PendingGaps(Clock::time_point now, Clock::duration maxAge) {
    std::vector<int64_t> ids;
    for (auto it = gaps_.begin(); it != gaps_.end();) {
        if (now - it->second > maxAge) {
            it = gaps_.erase(it);
        } else {
            ids.push_back(it->first);
            ++it;
        }
    }
    return ids;
}

}  // namespace ghostd
