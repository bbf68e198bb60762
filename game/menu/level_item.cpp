#include "game/menu/level_item.h"

#include "game/ghost/race_opponents.h"
#include "game/menu/game_mode_canvas.h"
#include "game/menu/level_unlock.h"
#include "game/menu/map_canvas.h"
#include "game/menu/menu_sound.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(LevelItem, ECHO_FIELD(sceneName), ECHO_FIELD(levelImg), ECHO_FIELD(levelText), ECHO_FIELD(LockedObj),
             ECHO_FIELD(buttonPanel), ECHO_FIELD(star1), ECHO_FIELD(star2), ECHO_FIELD(star3), ECHO_FIELD(levelCard),
             ECHO_FIELD(levelNumberText), ECHO_METHOD(On_ButtonPanel), ECHO_METHOD(FastPlay),
             ECHO_METHOD(On_OpenGameModeCanvas))

std::string CapitaliseFirst(std::string rt) {
    if (!rt.empty() && rt.front() >= 'a' && rt.front() <= 'z') rt.front() = static_cast<char>(rt.front() - 'a' + 'A');
    return rt;
}

void LevelItem::OnCreate() {
    if (!mapCanvas) mapCanvas = Ref<MapCanvas>(GetWorld().Find<MapCanvas>());
}

void LevelItem::On_ButtonPanel() {
    if (MapCanvas* map = mapCanvas.Get()) map->CloseButtonPanels();
    if (IsLevelUnlocked(sceneName) && buttonPanel) buttonPanel->SetActive(true);
}

void LevelItem::FastPlay() {
    PlayMenuEffect();
    if (MapCanvas* map = mapCanvas.Get()) map->CloseButtonPanels();
    if (!IsLevelUnlocked(sceneName)) return;
    // "Play" keeps the random ghosts only, as Parkour does.
    RaceOpponents::SetRaceMode(false);
    GetWorld().RequestLoadScene(sceneName);
}

void LevelItem::On_OpenGameModeCanvas(std::string rt) {
    MapCanvas* map = mapCanvas.Get();
    GameModeCanvas* modes = map ? map->gameModeCanvas.Get() : nullptr;
    if (!modes) return;
    modes->GetObject().SetActive(true);
    modes->sceneName = sceneName;
    const std::string name = levelText ? levelText->text : std::string();
    modes->roomType = rt;
    if (TextLabel* title = modes->modeTextTitle.Get()) title->text = name + " (" + CapitaliseFirst(rt) + " Game)";
}

}  // namespace echo::game
