#pragma once
// The death map drawn as a heat map over the level's map picture: each 2 m cell where verified
// runs ended is tinted from white to magenta by how many ended there.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "server/store/ghost_store.h"
#include "server/validate/level_facts.h"

namespace ghostd {

/// The PNG bytes of the heat map for level; the picture comes from picturesDir (the level facts
/// name it), or a plain field of the same frame when there is none.
echo::Result<std::vector<uint8_t>> DeathPicture(const LevelFacts& level, const DeathMap& deaths,
                                                const std::string& picturesDir);

/// The JSON text of a death map: {"cell":2,"cells":[{"x","z","n"}…],"runs":…,"reach":[{"m","n"}…]}
/// with each cell's south-west corner in metres and reach in tens of metres.
std::string DeathMapJson(const DeathMap& deaths);

}  // namespace ghostd
