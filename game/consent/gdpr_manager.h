#pragma once
// The regional ad-consent manager: the stored consent accessor.

#include "game/consent/consent_choice.h"

namespace echo::game {

class GDPRManager {
public:
    /// The choice stored under "gdpr_consent_status": "Accept" → Accept, "Deny" → Deny, else Unset.
    static ConsentChoice ConsentStatus();
    /// Stores the choice's name ("Accept", "Deny") under "gdpr_consent_status" without saving.
    static void ConsentStatus(ConsentChoice value);
};

}  // namespace echo::game
