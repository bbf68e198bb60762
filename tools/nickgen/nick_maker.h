#pragma once
// Made-up gamer nicknames from our own word lists ("SilentFox", "turbo_panda", "RoofHopper77",
// "xXNovaXx"): each nickname file gets its own seeded draw, so the same build always writes the
// same files and two files rarely share a name.

#include <cstdint>
#include <string>
#include <vector>

namespace echo::nickgen {

/// Number of nickname files the game reads ("0.json" … "89.json").
inline constexpr int kFileCount = 90;
/// Distinct nicknames written into each file.
inline constexpr int kNamesPerFile = 48;
/// Longest nickname made (it must fit the label over a ghost).
inline constexpr std::size_t kMaxLength = 16;

/// kNamesPerFile distinct nicknames for file number index, always the same for the same index.
std::vector<std::string> MakeNicknames(int index);
/// The file's JSON text: {"names":[{"n":"…"},…]}.
std::string NicknameFileText(const std::vector<std::string>& names);

}  // namespace echo::nickgen
