#pragma once
// The upload check: a pure function from the request body of POST /ghostupload to either the ghost
// to store or the 4xx answer that refuses it. Nothing here touches the network, the store or a
// clock, so it is tested (and fuzzed) on its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/record/ghost_data.h"
#include "game/record/ghost_messages.h"
#include "server/model/new_ghost.h"

namespace ghostd {

/// Bounds an upload must respect; the defaults suit the game.
struct UploadLimits {
    size_t maxBodyBytes = 1 << 20;  // larger bodies are refused with 413
    size_t maxNickUnits = 16;       // UTF-16 code units, as the game's nickname field counts them
    size_t maxIdChars = 64;         // mapid (and so mapname)
    size_t maxVersionBytes = 32;
    int32_t maxSamples = 36000;  // `len` and the number of `moves`: one hour at 0.1 s a sample
};

/// Why an upload was refused: the HTTP status, a stable reason code (a metrics label) and a message
/// for the caller that names the field at fault.
struct UploadRejection {
    int status = 400;
    std::string reason;
    std::string message;
};

/// The outcome of the check: a ghost ready for the store, or the rejection.
struct UploadVerdict {
    bool ok = false;
    NewGhost ghost;                // when ok; clientIp is left empty for the caller to fill
    echo::game::GhostData record;  // when ok: ghost.ghostText read once, for the run check
    UploadRejection rejection;     // when !ok
};

/// Checks one upload body (an UploadPayload as JSON text) and its embedded ghost record.
UploadVerdict ValidateUpload(std::string_view body, const UploadLimits& limits = {});

/// Checks an upload already read into its fields (a packed upload unpacked) exactly as
/// ValidateUpload checks the same upload sent as JSON, without writing and reading that JSON.
UploadVerdict ValidatePayload(echo::game::UploadPayload payload, const UploadLimits& limits = {});

/// Checks a ghost record file (as the game writes it) for seeding the store: the record's own
/// fields stand in for the upload's, with the given version, and pass through ValidateUpload.
UploadVerdict ValidateRecordFile(std::string_view recordText, std::string_view version,
                                 const UploadLimits& limits = {});

/// True for a player key as the game makes it: 32 hexadecimal digits (either case).
bool IsPlayerKey(std::string_view text);

/// The SHA-256 (lowercase hex) of a player key, taken case-insensitively; what the store keeps.
std::string PlayerHash(std::string_view player);

/// True for a level id the service accepts: 1..maxChars of [A-Za-z0-9_-].
bool IsSafeName(std::string_view text, size_t maxChars);

}  // namespace ghostd
