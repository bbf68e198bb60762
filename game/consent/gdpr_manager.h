#pragma once
// The regional ad-consent manager: in a consent region it shows the consent dialog until the
// player has chosen, stores the choice and hands it to AdsHelper; elsewhere consent is recorded
// as granted without asking.

#include <array>
#include <string_view>

#include "game/consent/consent_choice.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class GDPRManager : public Component {
    ECHO_COMPONENT(GDPRManager)

public:
    /// The consent canvas.
    Ref<Object> GDPR_Canvas;
    /// The panel with the two choices (personalised or non-personalised ads).
    Ref<Object> PanelGDPRConsent;
    /// Shown after a first choice of non-personalised ads.
    Ref<Object> txt_randomInfo;
    Ref<Object> btn_randomClose;
    /// Shown after switching from personalised to non-personalised ads.
    Ref<Object> txt_randomInfoOptOut;
    Ref<Object> btn_randomCloseGame;
    /// An extra explanation for iOS; always hidden here.
    Ref<Object> txt_randomInfoIosExtra;

    /// The region codes where consent must be asked, used exactly as listed.
    static constexpr std::array<std::string_view, 35> kConsentRegions{
        "BE", "EL", "LT", "PT", "BG", "ES", "LU", "RO", "CZ", "FR", "HU", "SI", "DK", "HR", "MT", "SK", "DE", "IT",
        "NL", "FI", "EE", "CY", "AT", "SE", "IE", "LV", "PL", "UK", "CH", "NO", "IS", "LI", "GB", "GR", "OE"};

    /// True when the device's region code is in kConsentRegions (exact, case-sensitive).
    static bool IsGDPRRegion();

    /// Personalised ads: stores Accept and hands it to the ad helper.
    void On_GdprPersonalizedAccepted_Clicked();
    /// Non-personalised ads: shows the info (or, after an earlier Accept, the opt-out info and the
    /// close-the-game button), stores Deny and hands it to the ad helper.
    void On_GdprRandomAccepted_Clicked();
    /// Logs "On_CloseGame clicked", ends the application and loads "PreInit".
    void On_CloseGame();
    /// Hides GDPR_Canvas (the dialog's buttons call it after a choice).
    void CloseDialog();
    /// Opens the dialog again to change a stored choice (the settings screen's "Ad choices"):
    /// shows GDPR_Canvas and PanelGDPRConsent with the earlier choice's info and buttons hidden.
    void On_OpenConsent();

    /// The choice stored under "gdpr_consent_status": "Accept" → Accept, "Deny" → Deny, else Unset.
    static ConsentChoice ConsentStatus();
    /// Stores the choice's name ("Accept", "Deny") under "gdpr_consent_status" without saving.
    static void ConsentStatus(ConsentChoice value);

    void OnStart() override;

private:
    void HandConsentToAds();
};

}  // namespace echo::game
