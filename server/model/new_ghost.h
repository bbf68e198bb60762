#pragma once
// One validated upload: what the upload check produces and the ghost store keeps.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace ghostd {

/// Decides once who answers an upload on its way into the store: the store, once it starts
/// writing it (kGateStoring), or a shutdown that refuses it before that (kGateRefused), so that an
/// upload answered 503 is never written after. Shared by the connection and the store.
using CommitGate = std::shared_ptr<std::atomic<int>>;
inline constexpr int kGateOpen = 0, kGateStoring = 1, kGateRefused = 2;

/// One validated upload, as the HTTP layer hands it over.
struct NewGhost {
    std::string mapid, mapname, nick, flag, type;  // type is "success" or "fail"
    int32_t time = 0, len = 0, distance = 0;
    std::string version;
    std::string ghostText;                   // the `ghost` text exactly as uploaded (the store gzips it once)
    std::string clientIp;                    // kept for rate limiting/abuse only, never served
    std::string player;                      // the key as sent; the upload check hashes it and clears it
    std::string playerHash;                  // SHA-256 (hex) of the uploader's player key; "" when none was sent
    std::string levelVersion;                // the geometry hash of the level the run was played on ("" unknown)
    std::string runId;                       // "" when the game named no run
    bool verified = false;                   // the run passed every check against the level's facts
    std::string reason;                      // why it is unverified ("" when verified)
    bool hasDeath = false;                   // a verified fail: where it ended counts on the level's death map
    int32_t deathCellX = 0, deathCellZ = 0;  // the death map cell of the run's last sample
    int32_t reachMetres = 0;                 // how far the run got along its path
    CommitGate gate;                         // null: nobody else may refuse it
};

}  // namespace ghostd
