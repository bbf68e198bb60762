#pragma once
// The main menu: the player's nickname and flag, the music, and the buttons that open the menu's
// screens (level map, settings, flag picker, room pad, account deletion).

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace echo::game {

class FlagCanvas;
class SelectCharCanvas;

class MenuCanvas : public Component {
    ECHO_COMPONENT(MenuCanvas)

    /// The nickname label.
    Ref<TextLabel> nickText;
    /// The flag shown in the menu.
    Ref<Image> menuFlag;
    /// The flag picker.
    Ref<FlagCanvas> flagCanvas;
    /// The character choice.
    Ref<SelectCharCanvas> selectCharCanvas;

    /// Sets the nickname label from the stored nickname.
    void ReloadNick();
    /// A menu button: "click2", then shows panel.
    void On_OpenPanel(Object* panel);
    /// A close button: "click2", then hides panel.
    void On_ClosePanel(Object* panel);

    /// Shows the stored flag and character.
    void OnCreate() override;
    /// Frees and shows the cursor, starts the music and shows the nickname.
    void OnStart() override;
};

}  // namespace echo::game
