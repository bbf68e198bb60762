/*
 * Keeps the heart count and rebuilds the icon row from it. Code that changes collectedHearts
 * directly has to call HeartGUI itself, as CollectHeart does after counting.
 */
#include "game/level/heart_manager.h"

#include <string>

#include "game/level/icon_row.h"
#include "platform/base/log.h"

namespace echo::game {

ECHO_REFLECT(HeartManager, ECHO_FIELD(collectedHearts), ECHO_FIELD(heartImgTemplate), ECHO_FIELD(heartPanel),
             ECHO_METHOD(CollectHeart), ECHO_METHOD(HeartGUI))

void HeartManager::OnStart() {
    HeartGUI();
}

void HeartManager::CollectHeart() {
    ++collectedHearts;
    LogInfo("Toplanan Kalp Sayısı: " + std::to_string(collectedHearts));
    HeartGUI();
}

void HeartManager::HeartGUI() {
    Object* panel = heartPanel.Get();
    if (!panel) return;
    // Old icons go first; adding to them would show 1 + 2 = 3 icons for two hearts.
    ClearIconRow(*panel);
    for (int k = 0; k < collectedHearts; ++k) AddIcon(*panel, heartImgTemplate.Get());
    // With hearts the heart row leads the HUD's rows; without, it stands second.
    panel->SetSiblingIndex(collectedHearts >= 1 ? 0 : 1);
}

}  // namespace echo::game
