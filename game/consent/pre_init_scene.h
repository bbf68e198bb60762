#pragma once
// The first scene's guard: asks once for acceptance of the privacy policy, then opens "Menu";
// later starts show one frame of loading text and go straight on.

#include <string>

#include "game/shared/preference_keys.h"
#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {
class Button;
class Toggle;
}  // namespace echo

namespace echo::game {

class PreInitScene : public Component {
    ECHO_COMPONENT(PreInitScene)

public:
    /// The acceptance switch.
    Ref<Toggle> acceptToggle;
    /// The OK button; its interactable state at start comes from the scene.
    Ref<Button> okButton;
    /// The preference key of the acceptance.
    std::string prefkey{kPrivacyAcceptedKey};
    /// The panel with the policy text, the switch and the buttons.
    Ref<Object> PrivacyPanel;
    /// Shown while the menu loads.
    Ref<Object> LoadingText;

    /// Run once at application start, before the first scene loads: analytics off.
    static void InitStepOne();
    /// Switches the engine's usage analytics off.
    static void DisableAnalytics();

    /// Makes OK interactable exactly when accepted.
    void On_AcceptToggle(bool accepted);
    /// Logs "On_PrivacyPolicy" and opens the privacy page in the system browser.
    void On_PrivacyPolicy();
    /// Stores the switch's state as "True" or "False" (no save) and opens the menu.
    void On_Ok();
    /// "Let's run" pressed before the switch: the switch flashes and the button says what to do
    /// ("Turn the switch on first") until the switch is on or refusedSeconds have passed.
    void On_OkRefused();
    /// Puts the OK button's own text back and the switch's colour.
    void RestoreOkText();

    /// What the OK button says after a refused press, and for how long (seconds).
    std::string refusedText = "Turn the switch on first";
    float refusedSeconds = 2.5f;

    void OnStart() override;
    void OnDeactivate() override;

private:
    Routine StartSteps();
    std::uint64_t toggleListener_ = 0;
    std::uint64_t refusedListener_ = 0;
    std::string okText_;         // the OK button's own text, while a refusal shows
    Color switchColour_;         // the switch's own colour, while it flashes
    bool refusalShown_ = false;  // the refusal's text and flash are up
};

}  // namespace echo::game
