#include "game/level/char_changer.h"

#include <string>

#include "game/level/player_sound_controller.h"
#include "game/shared/preference_keys.h"
#include "game/shared/world_preferences.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

ECHO_REFLECT(CharChanger, ECHO_FIELD(maleSkin), ECHO_FIELD(femaleSkin), ECHO_FIELD(maleHead), ECHO_FIELD(femaleHead),
             ECHO_FIELD(soundController), ECHO_METHOD(Apply))

namespace {
void Show(const Ref<Object>& object, bool active) {
    if (Object* target = object.Get()) target->SetActive(active);
}
}  // namespace

void CharChanger::OnStart() {
    Apply();
}

void CharChanger::Apply() {
    // An empty stored text is a choice too: it is not "male", so it shows the female model.
    const bool male = PreferencesOf(GetWorld()).GetString(kSelectCharKey, "male") == "male";
    if (PlayerSoundController* sound = soundController.Get()) sound->maleSound = male;
    Show(maleSkin, male);
    Show(maleHead, male);
    Show(femaleSkin, !male);
    Show(femaleHead, !male);
}

}  // namespace echo::game
