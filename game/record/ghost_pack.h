#pragma once
// The compact form of a ghost record for the wire: its texts and numbers, then every sample as the
// change from the one before, each a zigzag varint (the service compresses it further with gzip).
// A record whose JSON text is what the game writes unpacks to that very text again.

#include <optional>
#include <string>
#include <string_view>

#include "game/record/ghost_data.h"

namespace echo::game {

/// Content-Type of a packed ghost file.
inline constexpr std::string_view kGhostPackType = "application/x-echo-ghost-pack";

/// The packed bytes of record.
std::string PackGhost(const GhostData& record);

/// The record in packed bytes; nullopt when they are not a whole packed record (a wrong mark,
/// cut short, a count past maxSamples, bytes left over).
std::optional<GhostData> UnpackGhost(std::string_view packed, std::size_t maxSamples = 36000);

}  // namespace echo::game
