/*
 * Runs the privacy gate of the first scene. OnStart launches StartSteps, which attaches the
 * listeners and then either moves on to the menu or reveals the panel, depending on the stored
 * preference. From there the switch drives the OK button, and a refused press shows a temporary
 * hint that RestoreOkText takes down. The saved label text and switch colour are valid only while
 * refusalShown_ is set.
 */
#include "game/consent/pre_init_scene.h"

#include "game/consent/privacy_page.h"
#include "game/shared/world_preferences.h"
#include "platform/app/app_services.h"
#include "platform/base/log.h"
#include "platform/browser/system_browser.h"
#include "platform/core/world.h"
#include "platform/storage/preferences_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/toggle.h"

namespace echo::game {

ECHO_REFLECT(PreInitScene, ECHO_FIELD(acceptToggle), ECHO_FIELD(okButton), ECHO_FIELD(prefkey),
             ECHO_FIELD(PrivacyPanel), ECHO_FIELD(LoadingText), ECHO_METHOD(On_AcceptToggle),
             ECHO_METHOD(On_PrivacyPolicy), ECHO_METHOD(On_Ok), ECHO_METHOD(On_OkRefused), ECHO_METHOD(RestoreOkText),
             ECHO_FIELD(refusedText), ECHO_FIELD(refusedSeconds))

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
    // Refused clicks arrive through their own event, separate from On_Ok, which stores the answer
    // and leaves the scene.
    if (Button* ok = okButton.Get()) refusedListener_ = ok->onRefusedClick.AddListener([this] { On_OkRefused(); });
    DisableAnalytics();
    // Hidden before the preference is checked, so a player who has already accepted doesn't see
    // the panel during the loading frame.
    if (Object* panel = PrivacyPanel.Get()) panel->SetActive(false);
    // Only the exact text "True" skips the panel; a stored "False" or a missing value asks again.
    if (PreferencesOf(GetWorld()).GetString(prefkey) == "True") {
        if (Object* loading = LoadingText.Get()) loading->SetActive(true);
        // Waits out the frame so the loading text can be drawn before the scene change is
        // requested.
        co_await EndOfFrame();
        GetWorld().RequestLoadScene("Menu");
        co_return;
    }
    if (Object* panel = PrivacyPanel.Get()) panel->SetActive(true);
}

// The listeners capture this component, so they are detached when it goes inactive. An id of 0
// means nothing is attached, and resetting both ids makes a repeated call harmless.
void PreInitScene::OnDeactivate() {
    if (Toggle* toggle = acceptToggle.Get(); toggle && toggleListener_ != 0) {
        toggle->onValueChanged.RemoveListener(toggleListener_);
    }
    toggleListener_ = 0;
    if (Button* ok = okButton.Get(); ok && refusedListener_ != 0) ok->onRefusedClick.RemoveListener(refusedListener_);
    refusedListener_ = 0;
}

void PreInitScene::On_AcceptToggle(bool accepted) {
    if (Button* ok = okButton.Get()) ok->interactable = accepted;
    if (accepted) RestoreOkText();
}

void PreInitScene::On_OkRefused() {
    Button* ok = okButton.Get();
    TextLabel* label = ok ? ok->GetObject().GetComponent<TextLabel>() : nullptr;
    Image* switchPicture = acceptToggle ? acceptToggle->GetObject().GetComponent<Image>() : nullptr;
    // Only the first refusal saves the originals. A second press while the hint is up would
    // otherwise save refusedText and the highlight colour as the button's and switch's own.
    if (!refusalShown_) {
        okText_ = label ? label->text : std::string();
        if (switchPicture) switchColour_ = switchPicture->color;
        refusalShown_ = true;
    }
    // The press is answered: the button says what is missing and the switch lights up.
    if (label) label->text = refusedText;
    if (switchPicture) switchPicture->color = Color{1.0f, 0.82f, 0.25f, 1.0f};
    CallLater(&PreInitScene::RestoreOkText, refusedSeconds);
}

void PreInitScene::RestoreOkText() {
    // Both the timer and the switch call this. If the switch is turned on after 1 second, the text
    // returns then, and the timer's call at 2.5 seconds finds the flag cleared and does nothing.
    if (!refusalShown_) return;
    refusalShown_ = false;
    Button* ok = okButton.Get();
    if (TextLabel* label = ok ? ok->GetObject().GetComponent<TextLabel>() : nullptr) label->text = okText_;
    if (Image* picture = acceptToggle ? acceptToggle->GetObject().GetComponent<Image>() : nullptr)
        picture->color = switchColour_;
}

void PreInitScene::On_PrivacyPolicy() {
    LogInfo("On_PrivacyPolicy");
    OpenInSystemBrowser(kPrivacyPolicyUrl.Get());
}

void PreInitScene::On_Ok() {
    const Toggle* toggle = acceptToggle.Get();
    // A missing switch counts as not accepted and stores "False".
    PreferencesOf(GetWorld()).SetString(prefkey, toggle && toggle->isOn ? "True" : "False");
    GetWorld().RequestLoadScene("Menu");
}

}  // namespace echo::game
