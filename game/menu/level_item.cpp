/*
 * Handles presses on one level tile. The unlock check decides whether a press opens the button
 * panel or starts the lock's shake, which OnFrame then plays out from the time left in shakeLeft_.
 * The tile reaches the other tiles, the level list and the game-mode panel through the map, and
 * copes with having none. A level starts either directly from here or through the game-mode panel,
 * which receives the scene name.
 */
#include "game/menu/level_item.h"

#include <algorithm>
#include <cmath>

#include "game/ghost/race_opponents.h"
#include "game/menu/game_mode_canvas.h"
#include "game/menu/level_unlock.h"
#include "game/menu/map_canvas.h"
#include "game/menu/menu_sound.h"
#include "game/shared/level_list.h"
#include "platform/core/world.h"
#include "platform/ui/rect_transform.h"

namespace echo::game {

ECHO_REFLECT(LevelItem, ECHO_FIELD(sceneName), ECHO_FIELD(levelImg), ECHO_FIELD(levelText), ECHO_FIELD(LockedObj),
             ECHO_FIELD(buttonPanel), ECHO_FIELD(star1), ECHO_FIELD(star2), ECHO_FIELD(star3), ECHO_FIELD(levelCard),
             ECHO_FIELD(levelNumberText), ECHO_FIELD(lockHint), ECHO_FIELD(shakeSeconds), ECHO_FIELD(shakeDistance),
             ECHO_METHOD(On_ButtonPanel), ECHO_METHOD(FastPlay), ECHO_METHOD(On_OpenGameModeCanvas))

std::string CapitaliseFirst(std::string rt) {
    if (!rt.empty() && rt.front() >= 'a' && rt.front() <= 'z') rt.front() = static_cast<char>(rt.front() - 'a' + 'A');
    return rt;
}

void LevelItem::OnCreate() {
    if (!mapCanvas) mapCanvas = Ref<MapCanvas>(GetWorld().Find<MapCanvas>());
}

void LevelItem::On_ButtonPanel() {
    // Closing comes first, since this tile's own panel is among those closed and would otherwise
    // be shut again at once.
    if (MapCanvas* map = mapCanvas.Get()) map->CloseButtonPanels();
    if (IsLevelUnlocked(sceneName)) {
        if (buttonPanel) buttonPanel->SetActive(true);
        return;
    }
    // A press on a locked tile is answered, never ignored.
    PlayMenuEffect();
    // Restarts the full shake even when one is still running.
    shakeLeft_ = shakeSeconds;
    if (TextLabel* hint = lockHint.Get()) {
        hint->text = LockHintText();
        hint->GetObject().SetActive(true);
    }
}

std::string LevelItem::LockHintText() const {
    const MapCanvas* map = mapCanvas.Get();
    const LevelList* list = map ? map->levelList.get() : nullptr;
    if (!list) return "Locked";
    const auto at = std::find(list->sceneNames.begin(), list->sceneNames.end(), sceneName);
    // Only a distance so far; the check below must pass before it is used. A scene at index 3
    // takes its hint from levelNames[2], while index 0 has no level before it.
    const auto index = static_cast<std::size_t>(at - list->sceneNames.begin());
    // Finishing the level before it in the list is what opens a level.
    if (at == list->sceneNames.end() || index == 0 || index - 1 >= list->levelNames.size()) return "Locked";
    return "Finish " + list->levelNames[index - 1] + " to unlock";
}

void LevelItem::OnFrame() {
    if (shakeLeft_ <= 0.0f) return;
    // Clamped at zero so the last step lands exactly on the end of the shake, and counted down
    // even when there is no lock to move.
    shakeLeft_ = std::max(0.0f, shakeLeft_ - static_cast<float>(GetWorld().FrameTime()));
    Object* lock = LockedObj.Get();
    RectTransform* rect = lock ? lock->GetComponent<RectTransform>() : nullptr;
    if (!rect) return;
    // A few quick swings that die away, ending where the lock sits.
    const float done = shakeSeconds > 0.0f ? 1.0f - shakeLeft_ / shakeSeconds : 1.0f;
    // Four full sine swings under a linear fade. With 0.4 s and 10 units, 0.375 s left gives done
    // = 0.0625 and an offset of 10 * 0.9375 * 1 = 9.375; at the end the fade is 0. The value
    // replaces x rather than adding to it, so the lock comes to rest at x = 0.
    rect->anchoredPosition.x = shakeDistance * (1.0f - done) * std::sin(done * 6.2831853f * 4.0f);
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
    // The panel is shared by the tiles, so its scene, mode word and title are rewritten at each
    // opening. The unlock check is left to the panel's own play buttons.
    modes->sceneName = sceneName;
    const std::string name = levelText ? levelText->text : std::string();
    modes->roomType = rt;
    if (TextLabel* title = modes->modeTextTitle.Get()) title->text = name + " (" + CapitaliseFirst(rt) + " Game)";
}

}  // namespace echo::game
