#pragma once
// A gate (tag "kapi"): while the player stands in its trigger holding a key, the fill runs from 0
// to 1 over waitTime seconds; then the gate uses one key and opens (its Animator is enabled).
// Without a key the HUD shows the need-key text.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {
class Image;
}

namespace echo::game {

class GuiManager;
class KeyManager;

class GateDoor : public Component {
    ECHO_COMPONENT(GateDoor)

    /// Progress of the opening wait (fill amount 0..1); set in the scene.
    Ref<Image> fillImg;
    /// Seconds the player must stand in the gate with a key.
    float waitTime = 2.0f;
    /// Seconds waited so far.
    float elapsedTime = 0.0f;
    /// Set and cleared by the gate's trigger.
    bool isPlayerInside = false;
    /// The gate has opened.
    bool openGateTrue = false;
    /// Found by type on first need.
    Ref<KeyManager> keyManager;
    /// Found by type on first need.
    Ref<GuiManager> guiManager;

    /// Opens the gate once: "opendoor", uses one key, hides the fill, enables the Animator.
    void OpenGate();

    void OnFrame() override;
};

}  // namespace echo::game
