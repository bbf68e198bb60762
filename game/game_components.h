#pragma once
// Readies the process for the game's scenes (layers, asset loaders) and tells a world where the
// game's scenes are. Component types need no list: each registers itself by name (ECHO_REFLECT)
// and every program links the game library whole.

#include <string>

namespace echo {
class World;
}

namespace echo::game {

/// Defines the game's physics layers and registers the asset loaders its scenes name (sound clips,
/// the level list) in the default asset resolver; call once at start-up, before loading a scene.
void RegisterGameComponents();

/// Lets world find the game's scenes under the resources folder: levels, the shared scenes, and
/// templates, which scenes name from the resources folder ("templates/star.json").
void AddGameSceneDirectories(World& world, const std::string& resourcesPath);

}  // namespace echo::game
