#include "game/consent/pre_init_scene.h"

#include "game/consent/privacy_page.h"
#include "game/world_preferences.h"
#include "platform/app/app_services.h"
#include "platform/base/log.h"
#include "platform/browser/system_browser.h"
#include "platform/core/world.h"
#include "platform/storage/preferences_store.h"
#include "platform/ui/button.h"
#include "platform/ui/toggle.h"

namespace echo::game {

ECHO_REFLECT(PreInitScene, ECHO_FIELD(acceptToggle), ECHO_FIELD(okButton), ECHO_FIELD(prefkey),
             ECHO_FIELD(PrivacyPanel), ECHO_FIELD(LoadingText), ECHO_METHOD(On_AcceptToggle),
             ECHO_METHOD(On_PrivacyPolicy), ECHO_METHOD(On_Ok))

void PreInitScene::InitStepOne() {
    DisableAnalytics();
}

void PreInitScene::DisableAnalytics() {
    DisableEngineAnalytics();
}

void PreInitScene::OnStart() {
    StartRoutine(StartSteps());
}

Routine PreInitScene::StartSteps() {
    if (Toggle* toggle = acceptToggle.Get()) {
        toggleListener_ = toggle->onValueChanged.AddListener([this] {
            if (const Toggle* t = acceptToggle.Get()) On_AcceptToggle(t->isOn);
        });
    }
    DisableAnalytics();
    if (Object* panel = PrivacyPanel.Get()) panel->SetActive(false);
    if (PreferencesOf(GetWorld()).GetString(prefkey) == "True") {
        if (Object* loading = LoadingText.Get()) loading->SetActive(true);
        co_await EndOfFrame();
        GetWorld().RequestLoadScene("Menu");
        co_return;
    }
    if (Object* panel = PrivacyPanel.Get()) panel->SetActive(true);
}

void PreInitScene::OnDeactivate() {
    if (Toggle* toggle = acceptToggle.Get(); toggle && toggleListener_ != 0) {
        toggle->onValueChanged.RemoveListener(toggleListener_);
    }
    toggleListener_ = 0;
}

void PreInitScene::On_AcceptToggle(bool accepted) {
    if (Button* ok = okButton.Get()) ok->interactable = accepted;
}

void PreInitScene::On_PrivacyPolicy() {
    LogInfo("On_PrivacyPolicy");
    OpenInSystemBrowser(kPrivacyPolicyUrl.Get());
}

void PreInitScene::On_Ok() {
    const Toggle* toggle = acceptToggle.Get();
    PreferencesOf(GetWorld()).SetString(prefkey, toggle && toggle->isOn ? "True" : "False");
    GetWorld().RequestLoadScene("Menu");
}

}  // namespace echo::game
