#pragma once
// The compact form of an upload for the wire: the upload's fields as JSON without the record's
// text, then the record packed (ghost_pack.h). The service writes the record's text back from it,
// so it stores what a JSON upload of the same run would have given it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "game/record/ghost_messages.h"

namespace echo::game {

/// Content-Type of a packed upload.
inline constexpr std::string_view kUploadPackType = "application/x-echo-upload-pack";

/// The packed bytes of payload; nullopt when its ghost text is not the game's own writing of a
/// record (such an upload goes as JSON).
std::optional<std::string> PackUpload(const UploadPayload& payload);

/// The payload in packed bytes, its ghost text written back; nullopt when they are not a whole
/// packed upload (a wrong mark, cut short, fields that are not JSON, a record past maxSamples).
std::optional<UploadPayload> UnpackUpload(std::string_view packed, std::size_t maxSamples = 36000);

}  // namespace echo::game
