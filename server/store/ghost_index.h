#pragma once
// The in-memory index of stored ghosts: per level the ids of its successes and fails (for the
// uniform random pick) and a small window of its newest metadata (for the list), plus the newest
// distinct nicks. Full metadata of older ghosts stays in the database only, so 100,000 ghosts
// cost about a megabyte of ids here. Not thread-safe; the store guards it.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/store/ghost_store.h"

namespace ghostd {

/// Selection limits of the ghost list.
struct SelectionLimits {
    int perMap = 20;     // newest successes per level; fails fill up to this where fewer
    int totalCap = 500;  // most ghosts in the whole list
    int nickCount = 50;  // most distinct nicks
};

/// Ids and newest metadata of every stored ghost, by level.
class GhostIndex {
public:
    using Clock = std::chrono::steady_clock;

    explicit GhostIndex(SelectionLimits limits);

    /// Adds one ghost (any order; an id seen before is ignored). With trackGaps, ids skipped
    /// between the highest known id and this one are remembered as possibly still committing
    /// elsewhere. Returns false when the id was already known.
    bool Add(const GhostMeta& meta, bool trackGaps, Clock::time_point now = Clock::now());
    /// The list: per level its newest successes, fails only where successes are fewer than
    /// perMap, all newest first, capped at totalCap; the newest distinct nicks.
    ListSnapshot BuildList(uint64_t version) const;
    /// A uniformly chosen id of the level's successes, or of all its ghosts when none succeeded.
    std::optional<int64_t> Pick(const std::string& mapid, std::mt19937_64& rng) const;
    /// Ids remembered as gaps; those older than maxAge are forgotten first.
    std::vector<int64_t> PendingGaps(Clock::time_point now, Clock::duration maxAge);

    /// Ghosts known.
    int64_t Count() const { return count_; }
    /// Highest id known (0 when none).
    int64_t MaxId() const { return maxId_; }

private:
    struct Level {
        std::vector<int64_t> successIds, failIds;  // every ghost of the level, in arrival order
        std::vector<GhostMeta> newestSuccesses;    // at most perMap, highest id first
        std::vector<GhostMeta> newestFails;        // at most perMap, highest id first
    };
    bool MarkSeen(int64_t id);
    void KeepNewest(std::vector<GhostMeta>& window, const GhostMeta& meta) const;
    void NoteNick(const GhostMeta& meta);

    SelectionLimits limits_;
    std::unordered_map<std::string, Level> levels_;
    std::vector<std::pair<int64_t, std::string>> nicks_;  // distinct, highest id first
    std::vector<bool> seen_;                              // by id
    std::map<int64_t, Clock::time_point> gaps_;
    int64_t count_ = 0;
    int64_t maxId_ = 0;
};

}  // namespace ghostd
