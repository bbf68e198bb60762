#include "game/game_components.h"

#include "game/consent/consent_components.h"
#include "game/game_layers.h"
#include "game/ghost/ghost_components.h"
#include "game/ghost/ghost_playback_components.h"
#include "game/input/input_manager.h"
#include "game/level/audio_manager.h"
#include "game/level/level_item_components.h"
#include "game/level/level_run_components.h"
#include "game/level/level_settings.h"
#include "game/level/presentation_components.h"
#include "game/level/star_manager.h"
#include "game/level/time_manager.h"
#include "game/menu/menu_components.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/movement/movement_components.h"
#include "platform/physics/physics_components.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"

namespace echo::game {

void RegisterGameComponents() {
    DefineGameLayers();
    RegisterPhysicsComponents();
    RegisterRenderComponents();
    RegisterMovementComponents();
    RegisterUiComponents();
    RegisterAnimComponents();
    // Audio sources and the sound-clip loader: the audio folder names its clips in scenes.
    RegisterAudioComponents();
    RegisterComponent<TimeManager>();
    RegisterComponent<LevelSettings>();
    RegisterComponent<StarManager>();
    RegisterInputComponents();
    RegisterComponent<AudioManager>();
    RegisterLevelItemComponents();
    RegisterLevelRunComponents();
    RegisterPresentationComponents();
    RegisterGhostComponents();
    RegisterGhostPlaybackComponents();
    RegisterMenuComponents();
    RegisterConsentComponents();
}

}  // namespace echo::game

namespace echo::game {

void AddGameSceneDirectories(World& world, const std::string& resourcesPath) {
    world.AddSceneDirectory(resourcesPath + "/levels");
    world.AddSceneDirectory(resourcesPath + "/scenes");
    world.AddSceneDirectory(resourcesPath);
}

}  // namespace echo::game
