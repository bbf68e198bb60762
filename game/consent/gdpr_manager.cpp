#include "game/consent/gdpr_manager.h"

#include "game/preference_keys.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

ConsentChoice GDPRManager::ConsentStatus() {
    return ConsentChoiceFromText(PreferencesStore::Current().GetString(kConsentStatusKey));
}

void GDPRManager::ConsentStatus(ConsentChoice value) {
    PreferencesStore::Current().SetString(kConsentStatusKey, ConsentChoiceName(value));
}

}  // namespace echo::game
