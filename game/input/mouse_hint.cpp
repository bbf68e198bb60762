/*
 * Waits frame by frame for a locked cursor together with a key or mouse movement, then consults
 * the stored preference and either ends there or shows the hint and schedules HideHint.
 */
#include "game/input/mouse_hint.h"

#include <string>

#include "game/shared/preference_keys.h"
#include "game/shared/world_preferences.h"
#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/input/input_system.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

ECHO_REFLECT(MouseHint, ECHO_FIELD(hint), ECHO_FIELD(showSeconds), ECHO_METHOD(HideHint))

void MouseHint::OnFrame() {
    if (done_ || !CursorOf(GetWorld()).Locked()) return;
    // Only a player with a keyboard or a mouse needs it: a phone's touches lock nothing they see.
    const InputState& input = Input(GetWorld());
    if (!input.AnyKeyDown() && input.MouseDelta() == glm::vec2(0.0f)) return;
    // Set before the preference is read, so later frames return at the first test whichever way
    // that check goes.
    done_ = true;
    PreferencesStore& prefs = PreferencesOf(GetWorld());
    const std::string key(kMouseHintShownKey);
    // A key never stored reads as the default 0 and lets the hint through; the 1 written next
    // stops it in later scenes.
    if (prefs.GetInt(key, 0) != 0) return;
    prefs.SetInt(key, 1);
    (void)prefs.Save();
    if (Object* shown = hint.Get()) {
        shown->SetActive(true);
        CallLater(&MouseHint::HideHint, showSeconds);
    }
}

void MouseHint::HideHint() {
    if (Object* shown = hint.Get()) shown->SetActive(false);
}

}  // namespace echo::game
