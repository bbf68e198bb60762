#pragma once
// The chosen opponents of Race mode, on the spawner's object: the player's personal best, the
// level record and a rival (the board's entry just faster than the personal best) from the ghost
// service, and a pacer (the fastest seed ghost retimed to the level's target time) when there is
// no personal best. They race on the level timer's clock from the run's first input, carry a role
// label and colour, and at each checkpoint and at the finish the HUD's message lane shows the
// time against the first of them for 2 s.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "game/record/ghost_data.h"
#include "game/record/ghost_messages.h"
#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {
class TextLabel;
}

namespace echo::game {

class GhostApi;
class GhostPlayer;
class TimeManager;

/// Who a chosen opponent is, in the order the HUD compares against them.
enum class OpponentRole { PersonalBest, Record, Rival, Pacer };

/// One chosen opponent: its role, its run and the service file it came from ("" for local ones).
struct Opponent {
    OpponentRole role = OpponentRole::PersonalBest;
    GhostData record;
    std::string filename;
};

/// One line of the board the service answers (`GET /leaderboard/<mapid>`).
struct BoardEntry {
    std::int32_t rank = 0;
    std::string nick;
    std::int32_t time = 0;
    std::string filename;
};

class RaceOpponents : public Component {
    ECHO_COMPONENT(RaceOpponents)

public:
    /// True while levels are raced (the level tile's "Race" button, echorun --race); "Parkour" and
    /// "Play" clear it.
    static bool RaceMode();
    /// Sets the mode for the levels loaded from now on.
    static void SetRaceMode(bool on);

    /// The opponents chosen for this level, in role order.
    std::vector<Opponent> opponents;
    /// The finish panel's text of the race (set in the scene; may be unset).
    Ref<TextLabel> raceResultsText;
    /// The last split text shown (for tests and screenshots).
    std::string lastSplitText;

    /// Chooses the opponents: the kept personal best, the service's record and rival, else the
    /// pacer; list is the level's ghost list when the service gave one.
    Routine ChooseRoutine(GhostApi& api, std::string level);
    /// Puts the first `most` opponents in the level as copies of templ on the run clock.
    void StartOpponents(const GhostPlayer& templ, int most);
    /// True when entry is one of the chosen opponents' runs, so it is not drawn as a random ghost.
    bool Excludes(const GhostDoc& entry) const;
    /// The first opponent (the one split deltas are against), or null.
    const Opponent* First() const;
    /// "echorun: opponents personal-best=<mm:ss.mmm|none> record=<…|none> rival=<…|none>".
    std::string ClosingLine() const;

    /// "PB", "Record", "Rival", "Pacer".
    static std::string_view Label(OpponentRole role);
    /// "personal best", "record", "rival", "pacer" (the split log line's words).
    static std::string_view Versus(OpponentRole role);
    /// The role's colour: light and saturated, readable on every level's sky.
    static Color RoleColor(OpponentRole role);
    /// The colour of a delta on the HUD: green when ahead (below zero), red otherwise.
    static Color DeltaColor(std::int32_t deltaMs);
    /// A delta as seconds with three decimals and its sign ("-0.412", "+0.388"); typographic
    /// gives the HUD's minus sign (U+2212) instead of '-'.
    static std::string DeltaText(std::int32_t deltaMs, bool typographic);
    /// path retimed so that its run lasts targetMs: samples 0.1 s apart again, splits scaled.
    static GhostData Retimed(const GhostData& path, std::int32_t targetMs);
    /// The entry just faster than bestMs (the slowest of the faster ones), skipping recordFile.
    static std::optional<BoardEntry> RivalOf(const std::vector<BoardEntry>& entries, std::int32_t bestMs,
                                             std::string_view recordFile);
    /// Reads the entries of a board answer; empty for an answer that is not one.
    static std::vector<BoardEntry> ParseBoard(std::string_view body);
    /// record's run time at its n-th checkpoint (1-based) standing at pad: its splits when it has
    /// them, else the first sample within 2.5 units of the pad; -1 when unknown.
    static std::int32_t TimeAtCheckpoint(const GhostData& record, std::size_t n, const glm::vec3& pad);
    /// The fastest finished seed ghost of level under the resources' seed_ghosts folder.
    static std::optional<GhostData> FastestSeed(const std::string& folder, std::string_view level);

    void OnActivate() override;
    void OnDeactivate() override;

private:
    void OnCheckpoint(const glm::vec3& pad);
    void OnFinished();
    void ShowSplit(std::size_t n, std::int32_t deltaMs, OpponentRole role);
    std::int32_t RunMillis();
    void FillResults(std::int32_t finishMs);
    Routine FetchOpponentRoutine(OpponentRole role, GhostDoc entry);

    Ref<TimeManager> timer_;
    std::int64_t runStart_ = 0;            // the timer's start instant of the run the count belongs to
    std::size_t checkpointsHit_ = 0;       // checkpoints of this run so far
    std::vector<std::int32_t> ownSplits_;  // the player's run time at each of them
    SubscriptionId checkpointSubscription_ = 0;
    SubscriptionId finishSubscription_ = 0;
};

}  // namespace echo::game
