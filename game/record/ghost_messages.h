#pragma once
// Messages exchanged with the ghost service, as plain records with their keys in wire order.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "game/record/ghost_data.h"
#include "platform/json/record.h"

namespace echo::game {

/// Body of the upload: the record's summary plus the record file's text as one JSON string.
struct UploadPayload {
    std::string nick;
    std::string flag;
    std::string mapname;
    std::string mapid;
    std::string type;
    std::int32_t time = 0;
    std::int32_t len = 0;
    std::int32_t distance = 0;
    std::string version;        ///< the installed build's version text
    std::string ghost;          ///< the record file's text exactly as read back, not a new serialisation
    std::string player;         ///< the player's key (32 hex digits); the service keeps only its hash
    std::string level_version;  ///< the version (geometry hash) of the level the run was played on
    std::string run_id;         ///< names this run, so a resent upload is stored once

    /// The payload for record, with the build's version and the record file's text.
    static UploadPayload From(const GhostData& record, std::string version, std::string fileText);

    friend bool operator==(const UploadPayload&, const UploadPayload&) = default;
};

ECHO_JSON_RECORD(UploadPayload, nick, flag, mapname, mapid, type, time, len, distance, version, ghost, player,
                 level_version, run_id)

/// The service's answer to an upload; only logged.
struct ResultGhostUpload {
    std::string ip;
    std::string res;
    std::string map;
    std::string nick;
    std::string error;

    friend bool operator==(const ResultGhostUpload&, const ResultGhostUpload&) = default;
};

ECHO_JSON_RECORD(ResultGhostUpload, ip, res, map, nick, error)

/// One entry of the ghost list. Every field is a text; dt is the upload time in ISO-8601 UTC
/// ("2024-05-01T12:34:56.789Z", see FormatGhostDate).
struct GhostDoc {
    std::string _id;
    std::string id;
    std::string ip;
    std::string dt;
    std::string nick;
    std::string mapname;
    std::string mapid;
    std::string type;
    std::string time;
    std::string len;
    std::string version;
    std::string filename;  ///< appended to the ghost file base address to fetch the record

    friend bool operator==(const GhostDoc&, const GhostDoc&) = default;
};

ECHO_JSON_RECORD(GhostDoc, _id, id, ip, dt, nick, mapname, mapid, type, time, len, version, filename)

/// The service's ghost list.
struct ResultGetGhosts {
    std::string res;
    std::vector<GhostDoc> ghosts;
    std::vector<std::string> nicks;  ///< spare nicknames

    friend bool operator==(const ResultGetGhosts&, const ResultGetGhosts&) = default;
};

ECHO_JSON_RECORD(ResultGetGhosts, res, ghosts, nicks)

/// One entry of a brief ghost list (`brief=1`): only what the game reads of an entry. It reads as a
/// GhostDoc with the other fields empty.
struct BriefGhostDoc {
    std::string nick;
    std::string mapid;
    std::string time;
    std::string filename;
};

ECHO_JSON_RECORD(BriefGhostDoc, nick, mapid, time, filename)

/// A brief ghost list; it reads as a ResultGetGhosts.
struct ResultGetBriefGhosts {
    std::string res;
    std::vector<BriefGhostDoc> ghosts;
    std::vector<std::string> nicks;  ///< spare nicknames
};

ECHO_JSON_RECORD(ResultGetBriefGhosts, res, ghosts, nicks)

/// The service's answer to a random-ghost request; ghost holds a whole record as JSON text.
struct GetGhostPayload {
    std::int64_t id = 0;
    std::string nick;
    std::string mapname;
    std::string mapid;
    std::string type;
    std::int32_t time = 0;
    std::int32_t len = 0;
    std::int32_t distance = 0;
    std::string version;
    std::string ghost;

    friend bool operator==(const GetGhostPayload&, const GetGhostPayload&) = default;
};

ECHO_JSON_RECORD(GetGhostPayload, id, nick, mapname, mapid, type, time, len, distance, version, ghost)

/// A moment as ISO-8601 UTC text with milliseconds, e.g. "2024-05-01T12:34:56.789Z".
std::string FormatGhostDate(std::chrono::system_clock::time_point when);

}  // namespace echo::game
