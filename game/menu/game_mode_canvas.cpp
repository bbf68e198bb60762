/*
 * Records whether the coming run is a race, then asks the world for the chosen level's scene; both
 * mode buttons share the same unlock check. LevelItem fills in sceneName when it opens the panel.
 */
#include "game/menu/game_mode_canvas.h"

#include "game/ghost/race_opponents.h"
#include "game/menu/level_unlock.h"
#include "game/menu/menu_sound.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(GameModeCanvas, ECHO_FIELD(roomType), ECHO_FIELD(sceneName), ECHO_FIELD(modeTextTitle),
             ECHO_METHOD(On_PlayParkour), ECHO_METHOD(On_PlayRace), ECHO_METHOD(On_Close))

void GameModeCanvas::On_PlayParkour() {
    // Set explicitly, so a race picked earlier does not carry over into parkour.
    RaceOpponents::SetRaceMode(false);
    PlayLevel();
}

void GameModeCanvas::On_PlayRace() {
    RaceOpponents::SetRaceMode(true);
    PlayLevel();
}

void GameModeCanvas::On_Close() {
    PlayMenuEffect();
    GetObject().SetActive(false);
}

void GameModeCanvas::PlayLevel() {
    if (!IsLevelUnlocked(sceneName)) return;
    GetWorld().RequestLoadScene(sceneName);
}

}  // namespace echo::game
