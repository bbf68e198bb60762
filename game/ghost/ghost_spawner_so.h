#pragma once
// The in-memory store of the ghost list last fetched from the service, shared by name: every
// spawner that names the same store sees the same list.

#include <optional>
#include <string_view>

#include "game/record/ghost_messages.h"

namespace echo::game {

/// The shared ghost list store (main thread only).
struct GhostSpawnerSO {
    /// The list last fetched; no value after a failed fetch (or before the first).
    std::optional<ResultGetGhosts> ghostsData;

    /// The store named name, made empty at first use; lives for the process.
    static GhostSpawnerSO& Named(std::string_view name);
};

}  // namespace echo::game
