#pragma once
// The player's best finished run of each level, kept beside the last-run record as
// ghost_records/<level>.best.json, and the best time of each stretch between checkpoints
// ("golds", ghost_records/<level>.golds.json) whose sum is the level's sum of best.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/record/ghost_data.h"
#include "platform/json/record.h"

namespace echo::game {

/// The kept golds of one level: the best milliseconds of each stretch, start to the first
/// checkpoint, checkpoint to checkpoint, the last checkpoint to the finish.
struct SplitGolds {
    std::vector<std::int32_t> golds;
};

ECHO_JSON_RECORD(SplitGolds, golds)

class PersonalBest {
public:
    /// dataPath + "/ghost_records/" + mapid + ".best.json"; empty for a map id that cannot name a file.
    static std::string PathFor(std::string_view dataPath, std::string_view mapid);
    /// dataPath + "/ghost_records/" + mapid + ".golds.json"; empty likewise.
    static std::string GoldsPathFor(std::string_view dataPath, std::string_view mapid);

    /// The kept best run of mapid, or nullopt when there is none (or it cannot be read).
    static std::optional<GhostData> Read(std::string_view dataPath, std::string_view mapid);
    /// True when run may replace best: a finished run ("success", time above 0) faster than best.
    static bool IsBetter(const GhostData& run, const std::optional<GhostData>& best);
    /// Keeps run as its level's best when IsBetter, written atomically; true when it replaced it.
    static bool Offer(std::string_view dataPath, const GhostData& run);

    /// The stretches of a run: splits' differences, then finishMs minus the last split.
    static std::vector<std::int32_t> Stretches(const std::vector<std::int32_t>& splits, std::int32_t finishMs);
    /// golds improved by a run's stretches, each the smaller of the two; a run with another number
    /// of stretches (a checkpoint missed) changes nothing unless there are no golds yet.
    static std::vector<std::int32_t> MergeGolds(const std::vector<std::int32_t>& golds,
                                                const std::vector<std::int32_t>& stretches);
    /// The sum of golds in milliseconds.
    static std::int64_t SumOfBest(const std::vector<std::int32_t>& golds);
    /// The kept golds of mapid (empty when none).
    static std::vector<std::int32_t> ReadGolds(std::string_view dataPath, std::string_view mapid);
    /// Merges a finished run's stretches into the kept golds and writes them; the new golds.
    static std::vector<std::int32_t> OfferGolds(std::string_view dataPath, const GhostData& run);
};

}  // namespace echo::game
