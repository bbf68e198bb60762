/*
 * Fills the current level with ghosts that replay downloaded records. SpawnRoutine, begun by
 * OnStart, starts the chosen opponents in race mode, then fetches the level's ghost list, draws
 * entries at random and passes them one by one to CreateGhostRoutine, which gets the file, reads
 * it on a worker and starts a copy of the template. GhostFinished leads to the same routine
 * through ResetGhost, after a random wait. The two paths share the list kept in the GhostSpawnerSO
 * named by so, which UpdateGhostDataRoutine can replace.
 */
#include "game/ghost/ghost_spawner.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "game/ghost/ghost_api.h"
#include "game/ghost/ghost_file_cache.h"
#include "game/ghost/ghost_player.h"
#include "game/ghost/ghost_spawner_so.h"
#include "game/ghost/ghost_start.h"
#include "game/ghost/ghost_visibility.h"
#include "game/ghost/race_opponents.h"
#include "game/record/ghost_record_file.h"
#include "platform/base/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/work/work_handle.h"

namespace echo::game {

ECHO_REFLECT(GhostSpawner, ECHO_FIELD(so), ECHO_FIELD(ghostPlayer), ECHO_FIELD(useTempNicks),
             ECHO_METHOD(GhostFinished))

const Setting<bool> GhostSpawner::ingame_enabled{"ingame_enabled", true};
// SpawnRoutine draws its ghost count between these two. The upper bound is excluded, as the index
// draws below rely on, so 4 and 8 give 4 to 7 ghosts.
const Setting<int> GhostSpawner::min_count{"min_count", 4};
const Setting<int> GhostSpawner::max_count{"max_count", 8};
const Setting<std::string> GhostSpawner::ghost_visibility{"ghost_visibility", "all"};
const Setting<int> GhostSpawner::max_visible_ghosts{"max_visible_ghosts", 16};
// File names are appended directly, so the value must end with a slash.
const Setting<std::string> GhostSpawner::urlGhostsBase{"urlGhostsBase", "https://localhost:4001/ghost/"};

namespace {

// A cached ghost file read on a worker: the record, or why it could not be used.
struct ReadGhost {
    std::optional<GhostData> record;
    std::string error;
    bool removed = false;  // the unreadable file was taken out of the cache
};

// Runs on a background worker, so it works from the path alone and touches no component or world
// state.
ReadGhost ReadCachedGhost(const std::string& path) {
    ReadGhost out;
    Result<GhostData> record = GhostRecordFile::Read(path);
    if (record.ok()) {
        out.record = std::move(*record);
        return out;
    }
    out.error = record.error().message;
    // A file that does not parse would stay unusable for ever under its cached name.
    std::error_code ec;
    // The error_code overload does not throw; if the removal fails, removed stays false and the
    // log does not claim it.
    out.removed = std::filesystem::remove(path, ec);
    return out;
}

}  // namespace

// Returns copies, so the result stays valid when the stored list is replaced during a later wait.
std::vector<GhostDoc> GhostSpawner::EntriesOfLevel(const ResultGetGhosts& list, std::string_view mapid) {
    std::vector<GhostDoc> out;
    for (const GhostDoc& doc : list.ghosts) {
        if (doc.mapid == mapid) out.push_back(doc);
    }
    return out;
}

Routine GhostSpawner::GetFileRoutine(std::string url, std::function<void(const std::string&)> callback) {
    return GhostFileCache::GetFileRoutine(std::move(url), std::move(callback));
}

void GhostSpawner::OnCreate() {
    ghostApi = Ref<GhostApi>(GetComponent<GhostApi>());
}

void GhostSpawner::OnStart() {
    StartRoutine(SpawnRoutine());
}

std::string GhostSpawner::LevelName() const {
    const Scene* active = GetWorld().ActiveScene();
    return active ? active->Name() : std::string();
}

Routine GhostSpawner::SpawnRoutine() {
    if (!ingame_enabled.Get()) {
        LogWarning("Ghost spawnder disabled: cfg.ingame_enabled false");
        co_return;
    }
    // Drawn once per level start; it is only an upper limit, since n below may be smaller.
    const int count = RandomRange(min_count.Get(), max_count.Get());
    if (GhostPlayer* templ = ghostPlayer.Get()) templ->GetObject().SetActive(false);
    GhostApi* api = ghostApi.Get();
    if (!api) {
        LogError("GhostSpawner: no GhostApi on " + GetObject().Name() + "; no ghosts");
        co_return;
    }

    const GhostVisibility visibility = CurrentGhostVisibility();
    int room = CurrentMaxVisibleGhosts();
    RaceOpponents* race = RaceOpponents::RaceMode() ? GetComponent<RaceOpponents>() : nullptr;
    if (race && visibility != GhostVisibility::None) {
        co_await race->ChooseRoutine(*api, LevelName());
        if (GhostPlayer* templ = ghostPlayer.Get()) race->StartOpponents(*templ, room);
        // Opponents use up the visible-ghost limit first: with room 16 and 2 opponents, 14 are
        // left. The min keeps more opponents than room from taking it below 0.
        room -= std::min(room, static_cast<int>(race->opponents.size()));
    }

    std::optional<ResultGetGhosts> received;
    std::string text;
    co_await api->GetGhostsRoutine(LevelName(), [&](const ResultGetGhosts* list, const std::string& t) {
        if (list) received = *list;
        text = t;
    });
    GhostSpawnerSO& store = GhostSpawnerSO::Named(so);
    // Stored before the exits below, so ResetGhost has the list even when nothing is drawn here. A
    // failed request stores an empty optional, which ResetGhost treats as no ghosts.
    store.ghostsData = received;
    LogInfo("GhostSpawner");
    LogInfo(GhostApi::LogExcerpt(text));
    if (!received || received->ghosts.empty()) co_return;
    if (visibility != GhostVisibility::All) co_return;

    const std::string level = LevelName();
    const std::vector<GhostDoc> entries = EntriesOfLevel(*received, level);
    if (entries.empty()) {
        LogInfo("GhostSpawner: the list holds no ghost of " + level);
        co_return;
    }
    // With 10 entries, count 6 and room 14 this gives 6; with room 0 the loop does not run.
    const int n = std::min({static_cast<int>(entries.size()), count, room});
    // The draws first, so that the files not cached yet are asked for in one exchange.
    std::vector<std::pair<GhostDoc, std::string>> picks;
    // Entries are drawn with replacement, so one run may appear twice. A pass that hits an
    // opponent's run is not repeated, so fewer than n ghosts may start.
    for (int pass = 0; pass < n; ++pass) {
        const GhostDoc& entry = entries[RandomRange(0, static_cast<int>(entries.size()))];
        // A chosen opponent's run is raced already; it is not drawn a second time.
        if (race && race->Excludes(entry)) continue;
        std::string nick = entry.nick;
        if (useTempNicks && !received->nicks.empty())
            nick = received->nicks[RandomRange(0, static_cast<int>(received->nicks.size()))];
        picks.emplace_back(entry, std::move(nick));
    }
    std::vector<std::string> names;
    for (const auto& pick : picks) names.push_back(pick.first.filename);
    co_await GhostFileCache::GetFilesRoutine(urlGhostsBase.Get(), std::move(names));
    for (const auto& [entry, nick] : picks) co_await CreateGhostRoutine(entry, nick, true);
}

// The parameters are taken by value because ResetGhost starts this routine and ends at once;
// references to its locals would dangle across the waits here.
Routine GhostSpawner::CreateGhostRoutine(GhostDoc entry, std::string nick, bool randomPos) {
    const std::string url = urlGhostsBase.Get() + entry.filename;
    std::string path;
    co_await GetFileRoutine(url, [&path](const std::string& local) { path = local; });
    if (path.empty()) co_return;

    WorkHandle<ReadGhost> read = RunInBackground<ReadGhost>([path] { return ReadCachedGhost(path); });
    co_await Until([&read] { return read.Done(); });
    ReadGhost& got = read.Result();
    if (!got.record) {
        LogWarning("ghost file " + path + " is not a ghost record (" + got.error + ")" +
                   (got.removed ? "; removed from the cache" : ""));
        co_return;
    }
    GhostData& record = *got.record;
    // Exactly kMaxSamples is still accepted. Such a file did parse, so unlike an unreadable one it
    // stays in the cache.
    if (record.moves.size() > kMaxSamples) {
        LogWarning("ghost file " + path + " holds " + std::to_string(record.moves.size()) +
                   " samples, more than a run may; skipped");
        co_return;
    }
    // Looked up only after the waits, during which the template may have gone.
    GhostPlayer* templ = ghostPlayer.Get();
    if (!templ) co_return;
    if (useTempNicks) record.nick = nick;
    const int samples = static_cast<int>(record.moves.size());
    // Samples are 0.1 s apart, so start 120 of 300 joins the run 12 s in. First ghosts are thus
    // spread along the level, while replacements begin at sample 0. The samples check avoids a
    // draw from an empty range.
    const int start = randomPos && samples > 0 ? RandomRange(0, samples) : 0;
    LogInfo("GhostSpawner: ghost " + entry.filename + " of " + record.nick + " starts at sample " +
            std::to_string(start) + " of " + std::to_string(samples));
    // The record is moved away here, so the log line above has to read its nick first.
    StartGhostCopy(GetWorld(), *templ, std::move(record), start);
}

void GhostSpawner::GhostFinished(std::string nick) {
    LogInfo("GhostFinished");
    StartRoutine(ResetGhost(std::move(nick)));
}

// Brings in a replacement under the finished ghost's nick, with a newly drawn entry, after 1 to 7
// whole seconds.
Routine GhostSpawner::ResetGhost(std::string nick) {
    co_await Seconds(RandomRange(1, 8));
    const GhostSpawnerSO& store = GhostSpawnerSO::Named(so);
    const std::vector<GhostDoc> ghosts =
        store.ghostsData ? EntriesOfLevel(*store.ghostsData, LevelName()) : std::vector<GhostDoc>{};
    if (ghosts.empty()) {
        LogInfo("GhostSpawner: no stored ghost of this level to reset a ghost from");
        co_return;
    }
    const GhostDoc entry = ghosts[RandomRange(0, static_cast<int>(ghosts.size()))];
    const RaceOpponents* race = RaceOpponents::RaceMode() ? GetComponent<RaceOpponents>() : nullptr;
    // No second draw is made: when the entry is an opponent's run, this ghost is simply not
    // replaced.
    if (race && race->Excludes(entry)) co_return;
    if (CurrentGhostVisibility() != GhostVisibility::All) co_return;
    StartRoutine(CreateGhostRoutine(entry, std::move(nick), false));
}

// Refreshes the stored list without starting ghosts; later resets draw from it. If the request
// brings no list, the old one is cleared, not kept.
Routine GhostSpawner::UpdateGhostDataRoutine() {
    GhostApi* api = ghostApi.Get();
    if (!api) co_return;
    std::optional<ResultGetGhosts> received;
    co_await api->GetGhostsRoutine(LevelName(), [&received](const ResultGetGhosts* list, const std::string&) {
        if (list) received = *list;
    });
    GhostSpawnerSO::Named(so).ghostsData = std::move(received);
}

}  // namespace echo::game
