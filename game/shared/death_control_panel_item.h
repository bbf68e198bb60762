#pragma once
// One line of a death list on the HUD: whose death (nickname and flag), and the line's own timer
// that removes it a few seconds later.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace echo::game {

class DeathControlPanelItem : public Component {
    ECHO_COMPONENT(DeathControlPanelItem)

public:
    /// The nickname's label.
    Ref<TextLabel> nickText;
    /// The flag picture.
    Ref<Image> playerFlag;

    /// Shows name and the flag picture flag ("" hides the flag image).
    void Fill(const std::string& name, const std::string& flag);
    /// Removes the line's object seconds from now (0 or less: at the next delayed-call check).
    void StartDestroy(float seconds);
    /// Destroys the line's object; StartDestroy's timer calls it.
    void DestroyLine();
};

}  // namespace echo::game
