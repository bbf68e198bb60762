#pragma once
// The compact form of a ghost record for the wire: its texts and numbers, then every sample as the
// change from the one before, each a zigzag varint (the service compresses it further with gzip).
// A record whose JSON text is what the game writes unpacks to that very text again.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/record/ghost_data.h"

namespace echo::game {

/// Content-Type of a packed ghost file.
inline constexpr std::string_view kGhostPackType = "application/x-echo-ghost-pack";

/// The packed bytes of record.
std::string PackGhost(const GhostData& record);

/// The record in packed bytes; nullopt when they are not a whole packed record (a wrong mark,
/// cut short, a count past maxSamples, bytes left over).
std::optional<GhostData> UnpackGhost(std::string_view packed, std::size_t maxSamples = 36000);

/// Content-Type of several packed ghost files in one answer.
inline constexpr std::string_view kGhostPacksType = "application/x-echo-ghost-packs";
/// Most files one answer of several packed ghost files holds.
inline constexpr std::size_t kMaxPackedFiles = 16;

/// One file of such an answer: its name as the ghost list gives it and its packed bytes.
struct PackedGhostFile {
    std::string name;
    std::string packed;
    friend bool operator==(const PackedGhostFile&, const PackedGhostFile&) = default;
};

/// Several packed ghost files in one piece of bytes, in the given order.
std::string PackGhostFiles(const std::vector<PackedGhostFile>& files);

/// The files in bytes made by PackGhostFiles; nullopt when they are not whole (a wrong mark, cut
/// short, more than maxFiles, bytes left over).
std::optional<std::vector<PackedGhostFile>> UnpackGhostFiles(std::string_view bytes,
                                                             std::size_t maxFiles = kMaxPackedFiles);

}  // namespace echo::game
