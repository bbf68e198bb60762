/*
 * Settles the ad consent when the scene starts and passes it to the ad helper. The preferences
 * store holds the only copy of the choice: handlers write it through the static setter, and
 * HandConsentToAds reads it back, so storing must come first. In a consent region with nothing
 * stored, OnStart shows the dialog and hands nothing on until a button handler runs.
 * On_OpenConsent brings the same dialog back later.
 */
#include "game/consent/gdpr_manager.h"

#include <algorithm>

#include "game/consent/ads_helper.h"
#include "game/shared/preference_keys.h"
#include "platform/app/app_services.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/region/device_region.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

ECHO_REFLECT(GDPRManager, ECHO_FIELD(GDPR_Canvas), ECHO_FIELD(PanelGDPRConsent), ECHO_FIELD(txt_randomInfo),
             ECHO_FIELD(btn_randomClose), ECHO_FIELD(txt_randomInfoOptOut), ECHO_FIELD(btn_randomCloseGame),
             ECHO_FIELD(txt_randomInfoIosExtra), ECHO_METHOD(On_GdprPersonalizedAccepted_Clicked),
             ECHO_METHOD(On_GdprRandomAccepted_Clicked), ECHO_METHOD(On_CloseGame), ECHO_METHOD(CloseDialog),
             ECHO_METHOD(On_OpenConsent))

namespace {

// An empty reference is skipped, so a scene may leave out some of the dialog's objects.
void Show(const Ref<Object>& object, bool shown) {
    if (Object* o = object.Get()) o->SetActive(shown);
}

}  // namespace

ConsentChoice GDPRManager::ConsentStatus() {
    return ConsentChoiceFromText(PreferencesStore::Current().GetString(kConsentStatusKey));
}

void GDPRManager::ConsentStatus(ConsentChoice value) {
    PreferencesStore::Current().SetString(kConsentStatusKey, ConsentChoiceName(value));
}

bool GDPRManager::IsGDPRRegion() {
    const std::string region = DeviceRegion();
    return std::find(kConsentRegions.begin(), kConsentRegions.end(), region) != kConsentRegions.end();
}

void GDPRManager::OnStart() {
    if (!IsGDPRRegion()) {
        ConsentStatus(ConsentChoice::Accept);
        Show(GDPR_Canvas, false);
        Show(PanelGDPRConsent, false);
    } else if (ConsentStatus() == ConsentChoice::Unset) {
        // The dialog waits for the player; the choice hands the consent on.
        Show(GDPR_Canvas, true);
        Show(PanelGDPRConsent, true);
        // Returning here keeps an Unset status from reaching InitConsent; the two choice handlers
        // make that call instead.
        return;
    }
    HandConsentToAds();
}

void GDPRManager::HandConsentToAds() {
    AdsHelper::i(GetWorld()).InitConsent(ConsentStatus());
}

void GDPRManager::On_GdprPersonalizedAccepted_Clicked() {
    ConsentStatus(ConsentChoice::Accept);
    HandConsentToAds();
}

void GDPRManager::On_GdprRandomAccepted_Clicked() {
    // Read before Deny is stored below, because afterwards the earlier choice is gone. With Accept
    // stored, the opt-out text and close-game button show; with Unset or Deny, the plain info and
    // its close button do. A second press therefore finds Deny and switches to the plain info.
    const bool wasAccepted = ConsentStatus() == ConsentChoice::Accept;
    Show(txt_randomInfo, !wasAccepted);
    Show(btn_randomClose, !wasAccepted);
    Show(txt_randomInfoOptOut, wasAccepted);
    Show(btn_randomCloseGame, wasAccepted);
    Show(txt_randomInfoIosExtra, false);
    ConsentStatus(ConsentChoice::Deny);
    HandConsentToAds();
}

void GDPRManager::On_CloseGame() {
    LogInfo("On_CloseGame clicked");
    QuitApplication();
    // Where the platform cannot end the application from code, the start-up flow begins again.
    GetWorld().RequestLoadScene("PreInit");
}

void GDPRManager::CloseDialog() {
    Show(GDPR_Canvas, false);
}

void GDPRManager::On_OpenConsent() {
    // Clears what an earlier press of the non-personalised choice left visible, so the reopened
    // panel starts with just the choices.
    for (const Ref<Object>* left :
         {&txt_randomInfo, &btn_randomClose, &txt_randomInfoOptOut, &btn_randomCloseGame, &txt_randomInfoIosExtra})
        Show(*left, false);
    Show(PanelGDPRConsent, true);
    Show(GDPR_Canvas, true);
}

}  // namespace echo::game
