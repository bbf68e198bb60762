#pragma once
// One validated upload: what the upload check produces and the ghost store keeps.

#include <cstdint>
#include <string>

namespace ghostd {

/// One validated upload, as the HTTP layer hands it over.
struct NewGhost {
    std::string mapid, mapname, nick, flag, type;  // type is "success" or "fail"
    int32_t time = 0, len = 0, distance = 0;
    std::string version;
    std::string ghostText;     // the `ghost` text exactly as uploaded (the store gzips it once)
    std::string clientIp;      // kept for rate limiting/abuse only, never served
    std::string player;        // the key as sent; the upload check hashes it and clears it
    std::string playerHash;    // SHA-256 (hex) of the uploader's player key; "" when none was sent
    std::string levelVersion;  // the geometry hash of the level the run was played on ("" unknown)
    std::string runId;         // "" when the game named no run
    bool verified = false;     // the run passed every check against the level's facts
    std::string reason;        // why it is unverified ("" when verified)
};

}  // namespace ghostd
