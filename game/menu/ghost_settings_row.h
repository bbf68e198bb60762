#pragma once
// The settings screen's ghost row: which ghosts show (all, chosen only, none) and how many at most,
// each a button that steps to the next choice and keeps it.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {
class TextLabel;
}

namespace echo::game {

class GhostSettingsRow : public Component {
    ECHO_COMPONENT(GhostSettingsRow)

public:
    /// The visibility button's text ("All", "Chosen", "None").
    Ref<TextLabel> visibilityText;
    /// The most-ghosts button's text ("Up to 16").
    Ref<TextLabel> maxText;

    /// All → chosen only → none → all; kept and shown.
    void On_NextVisibility();
    /// 4 → 8 → 16 → 32 → 64 → 256 → 4; kept and shown.
    void On_NextMaxGhosts();
    /// Shows the choices in force.
    void Refresh();

    void OnActivate() override;
};

}  // namespace echo::game
