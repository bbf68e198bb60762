#pragma once
// Where the privacy policy lives on the web; the first scene and the settings screen open it.

#include <string>

#include "platform/storage/settings.h"

namespace echo::game {

/// The privacy policy page opened in the system browser.
inline const Setting<std::string> kPrivacyPolicyUrl{"privacy_url", "https://echorun.example.com/privacy"};

}  // namespace echo::game
