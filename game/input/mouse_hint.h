#pragma once
// The once-per-install hint "Esc frees the mouse": the first time the cursor is locked for play
// and the player uses the keyboard or the mouse, the hint object shows for a few seconds; the
// preference "mouseHintShown" keeps it from showing again, in this level or any other. A player on
// touch alone never sees it.

#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class MouseHint : public Component {
    ECHO_COMPONENT(MouseHint)

    /// The hint's picture and text (hidden in the scene); set in the scene.
    Ref<Object> hint;
    /// How long the hint stays, seconds.
    float showSeconds = 4.0f;

    /// The preference that records the hint was shown (1).

    /// Hides the hint (called showSeconds after it appeared).
    void HideHint();

    void OnFrame() override;

private:
    bool done_ = false;  // shown in this scene, or known to be shown before
};

}  // namespace echo::game
