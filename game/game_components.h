#pragma once
// Registers the game's component types by name so scene files can use them, and tells a world
// where the game's scenes are.

#include <string>

namespace echo {
class World;
}

namespace echo::game {

/// Adds every game component type (and the UI and audio types they use, with the sound-clip loader)
/// to the component registry; call once at start-up, before loading a scene (static libraries drop
/// types nothing references).
void RegisterGameComponents();

/// Lets world find the game's scenes under the resources folder: levels, the shared scenes, and
/// templates, which scenes name from the resources folder ("templates/star.json").
void AddGameSceneDirectories(World& world, const std::string& resourcesPath);

}  // namespace echo::game
