#pragma once
// A top-down picture of a level scene: the course seen from straight above, framed on its solid
// pieces, drawn by the game's own renderer (offscreen) without the shared in-level scene.

#include <string>

#include "platform/base/result.h"

namespace echo {
class Scene;
}

namespace echo::levelshot {

/// The world rectangle (x east, z north) a level's map picture shows at the course's top, north up.
struct MapFrame {
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
};

/// The frame ShootLevel gives the level's picture of aspect width / height; an Error when the
/// scene has no solid pieces to frame.
Result<MapFrame> MapFrameOf(const Scene& level, float aspect);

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
