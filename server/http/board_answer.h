#pragma once
// The answers of the board routes as JSON text: a level's leaderboard (top entries, the entries
// around one player, one country's board) and the record holder's ghost entry.

#include <string>
#include <string_view>

#include "server/store/ghost_store.h"

namespace ghostd {

/// What a leaderboard request asks for.
struct BoardQuery {
    int limit = 20;          // top entries, 1..100
    std::string aroundHash;  // the player's key hashed; "" asks for no "you"
    std::string flag;        // "" for the whole board, else one country's
};

/// Entries on each side of the asking player that "around" adds.
inline constexpr int kAroundEntries = 2;

/// {"mapid":…,"entries":[{"rank","nick","flag","time","filename"}…],"you":{"rank","time"}|null,"total":…}.
/// Ranks count within the asked board (one country's when flag is set); ties are already ordered
/// (the earlier run first).
std::string LeaderboardJson(std::string_view mapid, const Board& board, const BoardQuery& query);

/// The ghost list's entry for one ghost, as JSON text.
std::string GhostEntryJson(const GhostMeta& meta);

}  // namespace ghostd
