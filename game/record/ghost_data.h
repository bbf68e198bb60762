#pragma once
// One ghost record: who ran which level, how it ended, and the path as samples.

#include <cstdint>
#include <string>
#include <vector>

#include "game/record/ghost_pos.h"
#include "platform/json/record.h"

namespace echo::game {

/// One run of one player on one level; written to the record file and uploaded as JSON.
struct GhostData {
    std::string nick;             ///< the player's nickname at the end of the run
    std::string mapname;          ///< name of the level's scene
    std::string mapid;            ///< the same as mapname; also names the record file
    std::string flag;             ///< name of the player's flag picture
    std::int32_t time = 0;        ///< run time; the recorder writes 0
    std::int32_t len = 0;         ///< number of samples in moves
    std::int32_t distance = 0;    ///< start-to-end straight distance in hundredths, truncated
    std::string type = "-";       ///< "success", "fail", or "-" while being recorded
    std::vector<GhostPos> moves;  ///< samples in time order, 0.1 s apart
    /// Milliseconds of run time at each checkpoint reached, in order; left out of the text while
    /// empty, so a record without checkpoints reads and writes as older games' records do.
    json::OptionalList<std::int32_t> splits;

    friend bool operator==(const GhostData&, const GhostData&) = default;
};

ECHO_JSON_RECORD(GhostData, nick, mapname, mapid, flag, time, len, distance, type, moves, splits)

}  // namespace echo::game
