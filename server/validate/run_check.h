#pragma once
// Whether an uploaded run could have happened on its level: its samples against the level's
// facts. A run that fails is still stored (listed as any other) but marked unverified with the
// reason, so it never reaches a board.

#include <cstdint>
#include <string>
#include <string_view>

#include "server/model/new_ghost.h"
#include "server/validate/level_facts.h"

namespace echo::game {
struct GhostData;
}

namespace ghostd {

/// The outcome of the check: reason is "" for a verified run, else a stable code (a metrics label):
/// "unknown_level", "no_level_version", "level_version", "no_samples", "time_len", "not_at_start",
/// "too_fast", "out_of_bounds", "checkpoint_order", "finish_outside".
struct RunVerdict {
    bool verified = false;
    std::string reason;
    std::string detail;  // for the log: which sample and by how much
    // Where a failed run ended (its last sample, where the player fell) and how far it got.
    bool hasDeath = false;
    Point3 death;
    int32_t reachMetres = 0;  // the path's length, jumps back and through portals left out
};

/// Side of a death map cell, in metres.
inline constexpr double kDeathCellMetres = 2.0;

/// Checks the run of record, uploaded as ghost (its type, time and level_version), against catalog.
RunVerdict CheckRun(const NewGhost& ghost, const echo::game::GhostData& record, const LevelCatalog& catalog);

/// Marks ghost with the verdict: verified or its reason, its reach and its death map cell.
void ApplyVerdict(const RunVerdict& verdict, NewGhost& ghost);

/// Parses ghost.ghostText and checks it (a text that is not a record is "no_samples").
RunVerdict CheckRun(const NewGhost& ghost, const LevelCatalog& catalog);

}  // namespace ghostd
