#pragma once
// A top-down picture of a level scene: the course seen from straight above, framed on its solid
// pieces, drawn by the game's own renderer (offscreen) without the shared in-level scene.

#include <string>

#include "platform/base/result.h"

namespace echo::levelshot {

/// What to draw and where to write it.
struct ShotRequest {
    /// The level scene to load ("Level3").
    std::string scene;
    /// The PNG file to write.
    std::string output;
    /// Picture size in pixels.
    int width = 384;
    int height = 256;
};

/// Loads the scene, frames its course from above and writes the PNG; an Error saying what failed
/// (a missing scene, no GL context, an unwritable file).
Result<void> ShootLevel(const ShotRequest& request);

}  // namespace echo::levelshot
