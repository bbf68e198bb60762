#pragma once
// Fills a level with other players' ghosts: when the level starts it fetches the ghost list, keeps
// the entries of this level, picks min_count..max_count-1 of them at random (with replacement,
// fewer when the list is shorter) and, one after another, fetches each file through the cache,
// reads the record on a background worker and starts a copy of the ghost template at a random
// sample of the run.

#include <cstdint>
#include <string>
#include <vector>

#include "game/record/ghost_data.h"
#include "game/record/ghost_messages.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/storage/settings.h"

namespace echo::game {

class GhostApi;
class GhostPlayer;

class GhostSpawner : public Component {
    ECHO_COMPONENT(GhostSpawner)

public:
    /// When false, the spawner starts no ghosts.
    static const Setting<bool> ingame_enabled;
    /// Lower bound (inclusive) and upper bound (exclusive) of the number of ghosts to start.
    static const Setting<int> min_count;
    static const Setting<int> max_count;
    /// Which ghosts show: "all" (chosen opponents and random ghosts), "chosen" (opponents only) or
    /// "none"; any other text reads as "all".
    static const Setting<std::string> ghost_visibility;
    /// Most ghosts in the level at once, opponents included.
    static const Setting<int> max_visible_ghosts;
    /// Prefix of every ghost file address.
    static const Setting<std::string> urlGhostsBase;
    /// Longest record a ghost may replay, in samples (the service's own run limit).
    static constexpr std::size_t kMaxSamples = 36000;

    /// Name of the shared store of the last ghost list.
    std::string so = "GhostSpawnerSO";
    /// The template every ghost is copied from.
    Ref<GhostPlayer> ghostPlayer;
    /// The service client on the same object, looked up when the spawner is created.
    Ref<GhostApi> ghostApi;
    /// When true, each started ghost's record gets a nickname drawn from the list's spare ones.
    bool useTempNicks = false;

    /// Fetches, reads and starts one ghost of entry, at a random sample when randomPos is true.
    Routine CreateGhostRoutine(GhostDoc entry, std::string nick, bool randomPos);
    /// Logs "GhostFinished" and starts ResetGhost.
    void GhostFinished(std::string nick);
    /// Waits 1..7 s, then starts one ghost of the stored list at the beginning of its run.
    Routine ResetGhost(std::string nick);
    /// Fetches the ghost list again into the shared store.
    Routine UpdateGhostDataRoutine();
    /// Fetches url through the ghost file cache (see GhostFileCache::GetFileRoutine).
    static Routine GetFileRoutine(std::string url, std::function<void(const std::string&)> callback);

    /// The entries of list whose mapid is mapid: the list carries every level's ghosts.
    static std::vector<GhostDoc> EntriesOfLevel(const ResultGetGhosts& list, std::string_view mapid);

    void OnCreate() override;
    void OnStart() override;

private:
    Routine SpawnRoutine();
    std::string LevelName() const;
};

}  // namespace echo::game
