/*
 * Start-up wiring between the game's assets and the engine: one function sets up layers and
 * loaders for the process, the other adds scene folders to a given world.
 */
#include "game/game_components.h"

#include "game/shared/game_layers.h"
#include "game/shared/level_list.h"
#include "platform/audio/audio_source.h"
#include "platform/core/asset_resolver.h"
#include "platform/core/world.h"

namespace echo::game {

void RegisterGameComponents() {
    DefineGameLayers();
    // Scenes name their clips ("collect") and the level list by file ("level_list.json").
    RegisterSoundClipLoader(AssetResolver::Default());
    // A level list loader that is already registered is kept, not registered a second time.
    if (!AssetResolver::Default().HasLoader<LevelList>()) RegisterLevelListLoader(AssetResolver::Default());
}

void AddGameSceneDirectories(World& world, const std::string& resourcesPath) {
    world.AddSceneDirectory(resourcesPath + "/levels");
    world.AddSceneDirectory(resourcesPath + "/scenes");
    world.AddSceneDirectory(resourcesPath);
}

}  // namespace echo::game
