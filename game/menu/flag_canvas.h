#pragma once
// The flag picker: one button per flag picture, built the first time the picker shows. A tap
// stores the flag's name under "SelectedFlag" and shows it in the menu and in settings.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class MenuCanvas;
class SettingsCanvas;

class FlagCanvas : public Component {
    ECHO_COMPONENT(FlagCanvas)

    /// The flag pictures in display order; each name is the flag's name as stored.
    std::vector<std::string> flagSprites;
    /// Picture shown for a name without a matching flag.
    std::string emptyFlag = "flag_empty";
    /// The picker's canvas (hidden after a pick).
    Ref<Object> flagsCanvas;
    /// The container of the flag buttons.
    Ref<Object> flagsContent;
    /// The template of one flag button (an Image and a Button).
    Ref<Object> goFlag;
    /// Found when the picker is created.
    Ref<SettingsCanvas> settingsCanvas;
    Ref<MenuCanvas> menuCanvas;

    /// The stored "SelectedFlag"; when absent or empty, "goFlag" (no flag), stored and saved first.
    static std::string selectedFlag();
    /// Stores value under "SelectedFlag" and saves.
    static void selectedFlag(std::string_view value);

    /// A flag button was tapped: "click2", stores sender's name, refreshes both flags, hides the
    /// picker.
    void On_FlagClicked(Object* sender);
    /// Shows the stored flag's picture in settings and in the menu.
    void LoadFlagSprites();
    /// The first of flagSprites equal to name (case-sensitive), else emptyFlag.
    std::string getFlagSpriteFromName(std::string_view name) const;
    /// Shows the picker (a menu or settings button).
    void On_Open();
    /// Hides the picker without a pick.
    void On_Close();

    void OnCreate() override;
    void OnStart() override;

private:
    void FindPeers();
};

}  // namespace echo::game
