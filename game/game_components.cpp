#include "game/game_components.h"

#include "game/game_layers.h"
#include "game/input/input_manager.h"
#include "game/level/audio_manager.h"
#include "game/level/level_settings.h"
#include "game/level/star_manager.h"
#include "game/level/time_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/core/reflect.h"
#include "platform/ui/button.h"

namespace echo::game {

void RegisterGameComponents() {
    DefineGameLayers();
    RegisterUiComponents();
    // Audio sources and the sound-clip loader: the audio folder names its clips in scenes.
    RegisterAudioComponents();
    RegisterComponent<TimeManager>();
    RegisterComponent<LevelSettings>();
    RegisterComponent<StarManager>();
    RegisterComponent<InputManager>();
    RegisterComponent<AudioManager>();
}

}  // namespace echo::game
