#pragma once
// A level's version: a hash of its geometry, so that a changed course is told apart from the one
// older ghosts were run on. The game sends it with each upload and asks for ghosts of it; the level
// tools write the same value into the level facts the ghost service checks runs against.

#include <string>

namespace echo {
class Scene;
}

namespace echo::game {

/// 16 hex digits hashing every collider of the scene that stands still (shape, size, trigger flag,
/// tag, layer and world placement, to the millimetre), the player's start and every portal's exit.
/// The same for a scene file whenever it is taken; independent of anything outside the scene.
std::string LevelVersion(const Scene& level);

}  // namespace echo::game
