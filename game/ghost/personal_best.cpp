/*
 * Keeps two small files per level, the fastest finished run and the best time of each stretch, and
 * updates each by reading what is kept, comparing and writing only on a gain. Absent or unreadable
 * files count as nothing kept, so the next finished run fills them again. The comparing and
 * summing functions touch no files and can be used alone.
 */
#include "game/ghost/personal_best.h"

#include <filesystem>

#include "game/record/ghost_record_file.h"
#include "platform/base/log.h"

namespace echo::game {

std::string PersonalBest::PathFor(std::string_view dataPath, std::string_view mapid) {
    if (!GhostRecordFile::IsSafeMapId(mapid)) return {};
    return GhostRecordFile::FolderFor(dataPath) + std::string(mapid) + ".best.json";
}

std::string PersonalBest::GoldsPathFor(std::string_view dataPath, std::string_view mapid) {
    if (!GhostRecordFile::IsSafeMapId(mapid)) return {};
    return GhostRecordFile::FolderFor(dataPath) + std::string(mapid) + ".golds.json";
}

std::optional<GhostData> PersonalBest::Read(std::string_view dataPath, std::string_view mapid) {
    const std::string path = PathFor(dataPath, mapid);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return std::nullopt;
    Result<GhostData> best = GhostRecordFile::Read(path);
    if (!best.ok()) {
        LogWarning("personal best unreadable: " + best.error().message);
        return std::nullopt;
    }
    return std::move(*best);
}

bool PersonalBest::IsBetter(const GhostData& run, const std::optional<GhostData>& best) {
    if (run.type != "success" || run.time <= 0 || run.moves.empty()) return false;
    // An equal time does not replace the best; a kept best without a positive time gives way to
    // any finished run.
    return !best || best->time <= 0 || run.time < best->time;
}

bool PersonalBest::Offer(std::string_view dataPath, const GhostData& run) {
    const std::string path = PathFor(dataPath, run.mapid);
    if (path.empty() || !IsBetter(run, Read(dataPath, run.mapid))) return false;
    if (auto written = GhostRecordFile::Write(path, run); !written.ok()) {
        LogError(written.error().message);
        return false;
    }
    LogInfo("new personal best on " + run.mapid + ": " + std::to_string(run.time) + " ms");
    return true;
}

// Splits count from the start of the run, so each is reduced by the one before: splits 12000 and
// 30000 with a finish at 45000 give 12000, 18000 and 15000. Without splits the whole run is one
// stretch.
std::vector<std::int32_t> PersonalBest::Stretches(const std::vector<std::int32_t>& splits, std::int32_t finishMs) {
    std::vector<std::int32_t> out;
    std::int32_t before = 0;
    for (std::int32_t at : splits) {
        out.push_back(at - before);
        before = at;
    }
    out.push_back(finishMs - before);
    return out;
}

std::vector<std::int32_t> PersonalBest::MergeGolds(const std::vector<std::int32_t>& golds,
                                                   const std::vector<std::int32_t>& stretches) {
    if (golds.empty()) return stretches;
    // Stretches are matched by position, so lists of different lengths cannot be compared.
    if (golds.size() != stretches.size()) return golds;
    std::vector<std::int32_t> out = golds;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A stretch of 0 or less is no real time and must not become an unbeatable gold.
        if (stretches[i] > 0 && stretches[i] < out[i]) out[i] = stretches[i];
    }
    return out;
}

std::int64_t PersonalBest::SumOfBest(const std::vector<std::int32_t>& golds) {
    // Summed in 64 bits, so many long stretches cannot overflow.
    std::int64_t sum = 0;
    for (std::int32_t gold : golds) sum += gold;
    return sum;
}

std::vector<std::int32_t> PersonalBest::ReadGolds(std::string_view dataPath, std::string_view mapid) {
    const std::string path = GoldsPathFor(dataPath, mapid);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return {};
    auto text = GhostRecordFile::ReadText(path);
    if (!text.ok()) return {};
    auto kept = json::FromJson<SplitGolds>(*text);
    return kept.ok() ? kept->golds : std::vector<std::int32_t>{};
}

std::vector<std::int32_t> PersonalBest::OfferGolds(std::string_view dataPath, const GhostData& run) {
    std::vector<std::int32_t> golds = ReadGolds(dataPath, run.mapid);
    if (run.type != "success" || run.time <= 0) return golds;
    const std::string path = GoldsPathFor(dataPath, run.mapid);
    if (path.empty()) return golds;
    const std::vector<std::int32_t> merged = MergeGolds(golds, Stretches(run.splits, run.time));
    if (merged != golds) {
        if (auto written = GhostRecordFile::WriteText(path, json::ToJson(SplitGolds{merged})); !written.ok())
            LogError(written.error().message);
    }
    // Returned even when the write failed, so the caller still sees this run's gains.
    return merged;
}

}  // namespace echo::game
