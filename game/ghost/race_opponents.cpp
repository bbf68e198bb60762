/*
 * Picks the opponents of a race and compares the player's run with them. ChooseRoutine fills the
 * opponents list from local files and the ghost service; it has to finish before StartOpponents,
 * Excludes or First can give a full answer. While the component is active, checkpoint and finish
 * events read the run clock and measure the player against the first opponent of the list, and the
 * finish also fills the results label. With an empty list both events do nothing.
 */
#include "game/ghost/race_opponents.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <glm/geometric.hpp>

#include "game/ghost/ghost_api.h"
#include "game/ghost/ghost_file_cache.h"
#include "game/ghost/ghost_player.h"
#include "game/ghost/ghost_spawner.h"
#include "game/ghost/ghost_start.h"
#include "game/ghost/personal_best.h"
#include "game/level/level_settings.h"
#include "game/level/level_sonu.h"
#include "game/level/level_version.h"
#include "game/level/message_lane.h"
#include "game/level/raycast_check.h"
#include "game/level/time_manager.h"
#include "game/level/time_text.h"
#include "game/record/extension_math.h"
#include "game/record/ghost_record_file.h"
#include "game/shared/preference_keys.h"
#include "game/shared/world_preferences.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/json/value.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/preferences_store.h"
#include "platform/ui/text_label.h"

namespace echo::game {

ECHO_REFLECT(RaceOpponents, ECHO_FIELD(raceResultsText), ECHO_FIELD(lastSplitText))

namespace {

// One flag for the whole process, not per component, so it keeps its value when a level is left.
bool raceMode = false;

// How long a split delta stays in the message lane.
constexpr float kSplitSeconds = 2.0f;
// A sample this close (horizontally) to a checkpoint pad counts as reaching it.
constexpr float kPadReach = 2.5f;

std::string MillisText(std::int64_t ms) {
    return FormatRunTime(std::chrono::duration_cast<TickDuration>(std::chrono::milliseconds(ms)));
}

glm::vec3 SamplePosition(const GhostPos& p) {
    return {ExtensionMath::ToFloatPow3(p.x), ExtensionMath::ToFloatPow3(p.y), ExtensionMath::ToFloatPow3(p.z)};
}

// The level's target time in milliseconds; 0 when the scene gives none.
std::int32_t TargetMillis(World& world) {
    const LevelSettings* settings = world.Find<LevelSettings>();
    if (!settings) return 0;
    const std::optional<RunTimeFields> fields = ParseRunTimeText(settings->targetTime);
    if (!fields) return 0;
    // One minute and 30 seconds give 90000. Times of an hour or more are treated as no target,
    // which also keeps the rounded value well inside 32 bits.
    const double ms = (static_cast<double>(fields->minutes) * 60.0 + fields->seconds) * 1000.0;
    return ms > 0 && ms < 3.6e6 ? static_cast<std::int32_t>(std::lround(ms)) : 0;
}

}  // namespace

bool RaceOpponents::RaceMode() {
    return raceMode;
}

void RaceOpponents::SetRaceMode(bool on) {
    raceMode = on;
}

std::string_view RaceOpponents::Label(OpponentRole role) {
    switch (role) {
        case OpponentRole::PersonalBest:
            return "PB";
        case OpponentRole::Record:
            return "Record";
        case OpponentRole::Rival:
            return "Rival";
        case OpponentRole::Pacer:
            return "Pacer";
    }
    return "";
}

std::string_view RaceOpponents::Versus(OpponentRole role) {
    switch (role) {
        case OpponentRole::PersonalBest:
            return "personal best";
        case OpponentRole::Record:
            return "record";
        case OpponentRole::Rival:
            return "rival";
        case OpponentRole::Pacer:
            return "pacer";
    }
    return "";
}

Color RaceOpponents::RoleColor(OpponentRole role) {
    // Light, saturated tones drawn with the nameplate's dark outline: none is close to a sky blue,
    // a sunset orange or a night navy.
    switch (role) {
        case OpponentRole::PersonalBest:
            return {0.35f, 1.0f, 0.55f, 1.0f};  // mint green
        case OpponentRole::Record:
            return {1.0f, 0.84f, 0.2f, 1.0f};  // gold
        case OpponentRole::Rival:
            return {1.0f, 0.42f, 0.85f, 1.0f};  // magenta
        case OpponentRole::Pacer:
            return {0.92f, 0.92f, 0.96f, 1.0f};  // white
    }
    return {};
}

Color RaceOpponents::DeltaColor(std::int32_t deltaMs) {
    // A tie counts as not ahead: it gets the red tone here and a plus sign in DeltaText.
    return deltaMs < 0 ? Color{0.09f, 0.54f, 0.31f, 0.94f} : Color{0.80f, 0.18f, 0.2f, 0.94f};
}

std::string RaceOpponents::DeltaText(std::int32_t deltaMs, bool typographic) {
    // Widened before the sign is flipped, since the lowest 32-bit value has no positive
    // counterpart. A delta of -1234 prints as 1.234 after its minus, and 50 as +0.050.
    const std::int64_t magnitude = deltaMs < 0 ? -static_cast<std::int64_t>(deltaMs) : deltaMs;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%lld.%03lld", static_cast<long long>(magnitude / 1000),
                  static_cast<long long>(magnitude % 1000));
    // The typographic form is the UTF-8 minus sign, meant for labels; the log gets the plain ASCII
    // hyphen.
    const char* sign = deltaMs < 0 ? (typographic ? "\xE2\x88\x92" : "-") : "+";
    return sign + std::string(digits);
}

// Resamples a path so that it covers the same course in targetMs, still with one sample per 100
// ms. A path of 101 samples lasts 10000 ms; for a target of 5000 the scale is 2, so 51 samples are
// made and sample 50 reads source sample 100, the last. With fewer than two samples or no positive
// target the copy is returned unchanged.
GhostData RaceOpponents::Retimed(const GhostData& path, std::int32_t targetMs) {
    GhostData out = path;
    if (path.moves.size() < 2 || targetMs <= 0) return out;
    const double sourceMs = static_cast<double>(path.moves.size() - 1) * 100.0;
    const double scale = sourceMs / static_cast<double>(targetMs);
    const auto count = static_cast<std::size_t>(targetMs / 100) + 1;
    out.moves.clear();
    out.moves.reserve(count);
    for (std::size_t j = 0; j < count; ++j) {
        // The source sample at the same share of the course, blended toward the next one.
        const double at = std::min(static_cast<double>(j) * scale, static_cast<double>(path.moves.size() - 1));
        const auto i = static_cast<std::size_t>(at);
        const GhostPos& a = path.moves[i];
        const GhostPos& b = path.moves[std::min(i + 1, path.moves.size() - 1)];
        const double t = at - static_cast<double>(i);
        auto mix = [t](std::int32_t x, std::int32_t y) {
            return static_cast<std::int32_t>(std::lround(x + (y - x) * t));
        };
        // A jump (portal, respawn) is not smeared across the gap.
        const bool jump = glm::distance(SamplePosition(a), SamplePosition(b)) >= 8.0f;
        out.moves.push_back(
            jump ? a : GhostPos{mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z), mix(a.ry, b.ry), mix(a.rw, b.rw)});
    }
    out.len = static_cast<std::int32_t>(out.moves.size());
    // Splits are scaled by the recorded run time, not by the sample count, because they were
    // measured on that clock: a split of 4000 in a run of 10000 becomes 2000 for a target of 5000.
    // The lower bound of 1 avoids dividing by zero.
    const double timeScale = static_cast<double>(targetMs) / std::max(1, path.time);
    for (std::int32_t& split : out.splits) split = static_cast<std::int32_t>(std::lround(split * timeScale));
    out.time = targetMs;
    return out;
}

// Finds the next run to beat: with a best of 60000 and board times of 55000, 58000 and 61000 it
// picks 58000. Entries without a time or a file are passed over, and the record's file is left out
// so that the same run is not raced twice. No value when nobody else is faster.
std::optional<BoardEntry> RaceOpponents::RivalOf(const std::vector<BoardEntry>& entries, std::int32_t bestMs,
                                                 std::string_view recordFile) {
    std::optional<BoardEntry> rival;
    for (const BoardEntry& entry : entries) {
        if (entry.time <= 0 || entry.time >= bestMs || entry.filename.empty() || entry.filename == recordFile) continue;
        // The slowest of the faster ones; on a tie the later rank (nearer the player).
        if (!rival || entry.time > rival->time || (entry.time == rival->time && entry.rank > rival->rank))
            rival = entry;
    }
    return rival;
}

// Tolerates bad input: text that does not parse, or has no entries, gives an empty board, and a
// missing or mistyped field becomes 0 or empty text. RivalOf then drops the entries left without a
// time or a file name.
std::vector<BoardEntry> RaceOpponents::ParseBoard(std::string_view body) {
    std::vector<BoardEntry> out;
    Result<json::Value> parsed = json::Parse(body);
    if (!parsed.ok()) return out;
    const json::Value* entries = parsed->Find("entries");
    if (!entries) return out;
    auto integer = [](const json::Value& item, std::string_view key) {
        // Clamped before narrowing, so a huge or negative number cannot wrap into a plausible
        // time.
        const json::Value* v = item.Find(key);
        return v && v->IsInteger() ? static_cast<std::int32_t>(std::clamp<std::int64_t>(v->AsInt64(), 0, INT32_MAX))
                                   : 0;
    };
    auto text = [](const json::Value& item, std::string_view key) {
        const json::Value* v = item.Find(key);
        return v && v->IsString() ? v->AsString() : std::string();
    };
    for (const json::Value& item : entries->Items()) {
        out.push_back(
            BoardEntry{integer(item, "rank"), text(item, "nick"), integer(item, "time"), text(item, "filename")});
    }
    return out;
}

// The opponent's time at its n-th checkpoint, counted from 1, or -1 when unknown. Recorded splits
// are used first; a record with fewer than n is searched for its earliest sample near the pad, and
// sample 14 then means 1400 ms. Since the search takes the first pass, a course that crosses a pad
// twice yields the earlier time.
std::int32_t RaceOpponents::TimeAtCheckpoint(const GhostData& record, std::size_t n, const glm::vec3& pad) {
    if (n == 0) return -1;
    if (record.splits.size() >= n) return record.splits[n - 1];
    for (std::size_t i = 0; i < record.moves.size(); ++i) {
        const glm::vec3 p = SamplePosition(record.moves[i]);
        const glm::vec2 flat(p.x - pad.x, p.z - pad.z);
        if (glm::length(flat) < kPadReach && std::abs(p.y - pad.y) < 3.0f) {
            // A retimed path keeps its samples 0.1 s apart of its own run time.
            return static_cast<std::int32_t>(i * 100);
        }
    }
    return -1;
}

std::optional<GhostData> RaceOpponents::FastestSeed(const std::string& folder, std::string_view level) {
    std::optional<GhostData> best;
    std::error_code ec;
    const std::string prefix = std::string(level) + "_";
    // The error code forms do not throw: a missing folder yields the end iterator at once and so
    // no seed, and a failing step ends the search with the best found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".json")) continue;
        Result<GhostData> seed = GhostRecordFile::Read(it->path().string());
        // The name prefix alone is not enough, since a level whose name continues after an
        // underscore would match it too; the record's own map id decides. Two samples are the
        // least Retimed can stretch.
        if (!seed.ok() || seed->type != "success" || seed->mapid != level || seed->moves.size() < 2) continue;
        if (!best || seed->time < best->time) best = std::move(*seed);
    }
    return best;
}

// Adds one opponent, or none when its file cannot be fetched or used, so a failed download leaves
// the race with fewer ghosts. The entry is taken by value because it must survive the wait.
Routine RaceOpponents::FetchOpponentRoutine(OpponentRole role, GhostDoc entry) {
    std::string path;
    co_await GhostFileCache::GetFileRoutine(GhostSpawner::urlGhostsBase.Get() + entry.filename,
                                            [&path](const std::string& local) { path = local; });
    if (path.empty()) co_return;
    Result<GhostData> record = GhostRecordFile::Read(path);
    if (!record.ok() || record->moves.empty() || record->moves.size() > GhostSpawner::kMaxSamples) {
        LogWarning("race: the " + std::string(Versus(role)) + " ghost " + entry.filename + " is not usable");
        co_return;
    }
    opponents.push_back(Opponent{role, std::move(*record), entry.filename});
}

// Collects at most one opponent per role: the personal best from disk, the record from the
// service, then a rival if there is a best to compare with, otherwise a pacer. The rival comes
// after the record because choosing it needs the record's file name. The client is held by
// reference across the waits and must outlive the routine.
Routine RaceOpponents::ChooseRoutine(GhostApi& api, std::string level) {
    opponents.clear();
    // The level name goes into file names and service addresses, so an unfit one ends here with an
    // empty list.
    if (!GhostRecordFile::IsSafeMapId(level)) co_return;
    const std::string dataPath = AppFolders::Current().PersistentDataPath();
    std::optional<GhostData> best = PersonalBest::Read(dataPath, level);
    if (best) opponents.push_back(Opponent{OpponentRole::PersonalBest, *best, ""});

    // Level names are letters and digits; the player key is hex: nothing here needs escaping.
    GhostDoc recordEntry;
    // Boards are per level version: ask for the one this scene is.
    std::string version = api.levelVersion;
    if (version.empty()) {
        // The version is computed only when the active scene is the requested level; otherwise the
        // request goes without one instead of naming another scene's version.
        if (const Scene* active = GetWorld().ActiveScene(); active && active->Name() == level)
            version = LevelVersion(*active);
    }
    const std::string versionQuery = version.empty() ? std::string() : "level_version=" + version;
    // Made before the co_await: a conditional's temporaries inside one are destroyed twice by gcc 12.
    std::string recordPath = "/record/" + level;
    if (!versionQuery.empty()) recordPath += "?" + versionQuery;
    co_await api.GetServiceRoutine(recordPath, [&recordEntry](int status, const std::string& body) {
        if (status != 200) return;
        if (auto doc = json::FromJson<GhostDoc>(body); doc.ok()) recordEntry = std::move(*doc);
    });
    if (!recordEntry.filename.empty()) co_await FetchOpponentRoutine(OpponentRole::Record, recordEntry);

    if (best) {
        std::string query = "/leaderboard/" + level + "?limit=20";
        if (!versionQuery.empty()) query += "&" + versionQuery;
        // Reads the stored key without making one: a player who has none simply asks for the board
        // without a position.
        const std::string player = PreferencesOf(GetWorld()).GetString(kPlayerKey);
        if (player.size() == 32 && std::all_of(player.begin(), player.end(),
                                               [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            query += "&around=" + player;
        std::vector<BoardEntry> board;
        co_await api.GetServiceRoutine(query, [&board](int status, const std::string& body) {
            if (status == 200) board = ParseBoard(body);
        });
        // The record's file name stays set even if its download failed, so the rival is never that
        // same run.
        if (std::optional<BoardEntry> rival = RivalOf(board, best->time, recordEntry.filename)) {
            GhostDoc entry;
            entry.filename = rival->filename;
            entry.nick = rival->nick;
            co_await FetchOpponentRoutine(OpponentRole::Rival, entry);
        }
    } else {
        const std::string seeds = AppFolders::Current().ResourcesPath() + "/seed_ghosts";
        if (std::optional<GhostData> seed = FastestSeed(seeds, level)) {
            const std::int32_t target = TargetMillis(GetWorld());
            // The pacer runs the seed's path at the level's target time; without a target it keeps
            // the seed's own pace.
            opponents.push_back(Opponent{OpponentRole::Pacer, target > 0 ? Retimed(*seed, target) : *seed, ""});
        }
    }
    // Splits are measured against the front entry, so the role order decides whom the player is
    // compared with.
    std::sort(opponents.begin(), opponents.end(), [](const Opponent& a, const Opponent& b) { return a.role < b.role; });
    LogInfo(ClosingLine());
}

// Starts at most that many ghosts, in role order: with a limit of 2 a third opponent gets no
// ghost, but it stays in the list and still appears in the results.
void RaceOpponents::StartOpponents(const GhostPlayer& templ, int most) {
    for (const Opponent& opponent : opponents) {
        if (most-- <= 0) break;
        GhostPlayer* ghost = StartGhostCopy(GetWorld(), templ, opponent.record, 0, [&opponent](GhostPlayer& g) {
            // Set through the setup callback, which runs before the copy is activated. The
            // captured opponent is only borrowed for that call.
            g.onRunClock = true;
            g.role = std::string(Label(opponent.role));
            g.roleColor = RoleColor(opponent.role);
        });
        if (ghost)
            LogInfo("race: " + ghost->role + " starts at sample 0 of " + std::to_string(opponent.record.moves.size()));
    }
}

// Tells whether a ghost from the general list is already racing as an opponent, so that it need
// not appear twice.
bool RaceOpponents::Excludes(const GhostDoc& entry) const {
    for (const Opponent& opponent : opponents) {
        // The personal best and the pacer carry no file name; without the empty check they would
        // match entries that have none either.
        if (!opponent.filename.empty() && entry.filename == opponent.filename) return true;
        // The personal best was uploaded too: the same player's run of the same time.
        if (opponent.role == OpponentRole::PersonalBest && entry.nick == opponent.record.nick &&
            entry.time == std::to_string(opponent.record.time))
            return true;
    }
    return false;
}

const Opponent* RaceOpponents::First() const {
    // Points into the list, so it must not be kept across another ChooseRoutine, which clears and
    // refills it.
    return opponents.empty() ? nullptr : &opponents.front();
}

std::string RaceOpponents::ClosingLine() const {
    auto timeOf = [this](OpponentRole role) {
        for (const Opponent& opponent : opponents)
            if (opponent.role == role) return MillisText(opponent.record.time);
        return std::string("none");
    };
    return "echorun: opponents personal-best=" + timeOf(OpponentRole::PersonalBest) +
           " record=" + timeOf(OpponentRole::Record) + " rival=" + timeOf(OpponentRole::Rival);
}

void RaceOpponents::OnActivate() {
    // The handlers hold a Ref instead of the bare pointer and test it at each event, so a call
    // that comes after the component is gone does nothing.
    Ref<RaceOpponents> self(this);
    checkpointSubscription_ = RaycastCheck::OnCheckpointSaved().Subscribe([self](const glm::vec3& pad) {
        if (RaceOpponents* race = self.Get()) race->OnCheckpoint(pad);
    });
    finishSubscription_ = LevelSonu::OnLevelFinished().Subscribe([self] {
        if (RaceOpponents* race = self.Get()) race->OnFinished();
    });
}

void RaceOpponents::OnDeactivate() {
    RaycastCheck::OnCheckpointSaved().Unsubscribe(checkpointSubscription_);
    LevelSonu::OnLevelFinished().Unsubscribe(finishSubscription_);
    checkpointSubscription_ = finishSubscription_ = 0;
}

// The player's run time in milliseconds, 0 before the clock has started. It also notices a new run
// and clears the checkpoint count and splits, so both event handlers call it before they use
// either.
std::int32_t RaceOpponents::RunMillis() {
    if (!timer_) timer_ = Ref<TimeManager>(GetWorld().Find<TimeManager>());
    const TimeManager* timer = timer_.Get();
    if (!timer || timer->dt_start == 0) return 0;
    // A new start instant is a new run (a retry): its checkpoints count from one again.
    if (timer->dt_start != runStart_) {
        runStart_ = timer->dt_start;
        checkpointsHit_ = 0;
        ownSplits_.clear();
    }
    return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(timer->Diff()).count());
}

void RaceOpponents::OnCheckpoint(const glm::vec3& pad) {
    if (opponents.empty()) return;
    // Must precede the increment: at the first checkpoint of a new run this call resets the count,
    // and done afterwards it would wipe the checkpoint just counted.
    const std::int32_t now = RunMillis();
    ++checkpointsHit_;
    ownSplits_.push_back(now);
    const Opponent& first = opponents.front();
    const std::int32_t theirs = TimeAtCheckpoint(first.record, checkpointsHit_, pad);
    if (theirs < 0) return;
    // Negative means the player is ahead: 31500 against 32000 shows as half a second gained.
    ShowSplit(checkpointsHit_, now - theirs, first.role);
}

void RaceOpponents::OnFinished() {
    if (opponents.empty()) return;
    const std::int32_t now = RunMillis();
    const Opponent& first = opponents.front();
    // The finish is numbered as one more split: after three checkpoints it is split 4. It is
    // compared with the record's final time, not with its samples.
    ShowSplit(checkpointsHit_ + 1, now - first.record.time, first.role);
    FillResults(now);
}

void RaceOpponents::ShowSplit(std::size_t n, std::int32_t deltaMs, OpponentRole role) {
    LogInfo("split " + std::to_string(n) + ": " + DeltaText(deltaMs, false) + " vs " + std::string(Versus(role)));
    lastSplitText = DeltaText(deltaMs, true) + "  " + std::string(Label(role));
    if (MessageLane* lane = GetWorld().Find<MessageLane>())
        lane->Post(lastSplitText, DeltaColor(deltaMs), kSplitSeconds);
}

void RaceOpponents::FillResults(std::int32_t finishMs) {
    TextLabel* label = raceResultsText.Get();
    if (!label) return;
    std::string text;
    for (const Opponent& opponent : opponents) {
        text += std::string(Label(opponent.role)) + "  " + MillisText(opponent.record.time) + "   " +
                DeltaText(finishMs - opponent.record.time, true) + "\n";
    }
    const Scene* active = GetWorld().ActiveScene();
    const std::string level = active ? active->Name() : std::string();
    // Merged in memory only; nothing is written here. Taking the smaller time twice changes
    // nothing, so the sum is the same whether or not this run's golds were already stored. On a
    // first finish with no golds kept, the stretches add up to the run time itself.
    const std::vector<std::int32_t> golds =
        PersonalBest::MergeGolds(PersonalBest::ReadGolds(AppFolders::Current().PersistentDataPath(), level),
                                 PersonalBest::Stretches(ownSplits_, finishMs));
    text += "Sum of best  " + MillisText(PersonalBest::SumOfBest(golds));
    label->text = text;
    label->GetObject().SetActive(true);
}

}  // namespace echo::game
