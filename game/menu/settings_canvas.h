#pragma once
// The settings screen: nickname, sound and music switches, the flag shown in settings, and the
// privacy page. It also owns the nickname accessor, which the menu, the settings input and the
// ghost uploads share.

#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/storage/settings.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"

namespace echo::game {

class AudioManager;
class FlagCanvas;
class MenuCanvas;

/// The privacy page the settings screen opens.
inline const Setting<std::string> kSettingsPrivacyUrlSetting{"settings_privacy_url", "https://echorun.example/privacy"};

class SettingsCanvas : public Component {
    ECHO_COMPONENT(SettingsCanvas)

    /// Show the sound switch's state: off and on.
    Ref<Object> soundOff;
    Ref<Object> soundOn;
    /// Show the music switch's state: off and on.
    Ref<Object> musicOff;
    Ref<Object> musicOn;
    /// The nickname input field.
    Ref<InputField> nickInput;
    /// The menu, found when the screen is created.
    Ref<MenuCanvas> menuCanvas;
    /// The flag picker.
    Ref<FlagCanvas> flagCanvas;
    /// The flag shown in settings.
    Ref<Image> settingsFlag;
    /// The sound player whose switches are read and written (AudioManager::i when unset).
    Ref<AudioManager> audioManager;

    /// The stored "PlayerNick"; when absent or empty, a generated "Player" + 10000..99999 name,
    /// stored and saved first.
    static std::string playerNick();
    /// Stores value under "PlayerNick" as it is (an empty text too) and saves.
    static void playerNick(std::string_view value);
    /// A fresh name "Player" followed by a whole number drawn uniformly from [10000, 99999).
    static std::string GenerateNick();

    /// Opens the settings privacy page in the system browser.
    void On_PrivacyURL();
    /// Stores the input's text, cut to 16 text units, as the nickname and refreshes the menu.
    void ChangeNick();
    /// Shows the sound switch's stored state ("True" on, "False" off, anything else unchanged).
    void SoundsStatus();
    /// Flips the stored sound switch and its display.
    void OnSoundsOnOff();
    /// Shows the music switch's stored state.
    void MusicStatus();
    /// Flips the stored music switch and its display, stopping or starting "gamemusic".
    void OnMusicOnOff();
    /// Hides the screen (its close button).
    void On_Close();

    void OnCreate() override;
    void OnActivate() override;

private:
    AudioManager* Player() const;
    static void ShowSwitch(Object* off, Object* on, bool isOn);
};

}  // namespace echo::game
