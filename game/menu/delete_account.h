#pragma once
// The account deletion panel: the player types the random five-digit number it shows; after
// three seconds every stored preference and everything in the persistent data folder is wiped
// and the game ends.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text_label.h"

namespace echo::game {

class DeleteAccount : public Component {
    ECHO_COMPONENT(DeleteAccount)

    /// The confirmation number, drawn from [10000, 99999) when the panel first shows.
    int32_t randomDeleteNums = 0;
    /// Shows the number.
    Ref<TextLabel> deleteNumsText;
    /// Where the player types it.
    Ref<InputField> delNumInput;
    /// Marks for an accepted and for a wrong number.
    Ref<Object> delOkImg;
    Ref<Object> delNoImg;
    /// The confirm and cancel buttons.
    Ref<Object> yesDelButton;
    Ref<Object> noDelButton;
    /// Seconds between an accepted number and the wipe.
    static constexpr double kWipeDelay = 3.0;

    /// The confirm button: an exact match of the typed text with the number shows the accepted
    /// mark, hides both buttons and wipes after kWipeDelay; anything else shows the wrong mark.
    void DeleteMyAccount();

    /// Draws and shows the number (once per panel lifetime).
    void OnStart() override;
    /// Hides the wrong mark and empties the input each time the panel shows.
    void OnActivate() override;

private:
    void DeleteMyAccountConfirm();
    static bool DeleteDirectoryContents(const std::string& directoryPath);
};

}  // namespace echo::game
