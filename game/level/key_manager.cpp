/*
 * Keeps the key count and rebuilds the key row from it. KeyGUI runs at start and after each
 * pickup, and GateDoor calls it after lowering collectedKeys itself.
 */
#include "game/level/key_manager.h"

#include <string>

#include "game/level/gui_manager.h"
#include "game/level/heart_manager.h"
#include "game/level/icon_row.h"
#include "platform/base/log.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(KeyManager, ECHO_FIELD(collectedKeys), ECHO_FIELD(keyImgTemplate), ECHO_FIELD(keyPanel),
             ECHO_FIELD(guiManager), ECHO_METHOD(CollectKey), ECHO_METHOD(KeyGUI))

void KeyManager::OnStart() {
    if (!guiManager) guiManager = GetWorld().Find<GuiManager>();
    KeyGUI();
}

void KeyManager::CollectKey() {
    ++collectedKeys;
    LogInfo("Toplanan Anahtar Sayısı: " + std::to_string(collectedKeys));
    KeyGUI();
}

void KeyManager::KeyGUI() {
    Object* panel = keyPanel.Get();
    if (!panel) return;
    ClearIconRow(*panel);
    for (int k = 0; k < collectedKeys; ++k) AddIcon(*panel, keyImgTemplate.Get());
    // Without hearts the key row leads the HUD's rows; the heart row takes first place otherwise.
    const GuiManager* gui = guiManager.Get();
    const HeartManager* hearts = gui ? gui->heartManager.Get() : nullptr;
    // The HUD's own heart manager is preferred; the search by type covers a missing HUD or an
    // unset reference.
    if (!hearts) hearts = GetWorld().Find<HeartManager>();
    // With hearts held, or no heart manager found, the row keeps its present place.
    if (hearts && hearts->collectedHearts == 0) panel->SetAsFirstSibling();
}

}  // namespace echo::game
