#pragma once
// The trigger volume of a gate: tells the gate when the player is inside and plays "doorlocked"
// (no key) or "lockdoor" (a key) once per entry.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class GateDoor;
class KeyManager;

class GateTrigger : public Component {
    ECHO_COMPONENT(GateTrigger)

    /// The gate this trigger serves; set in the scene.
    Ref<GateDoor> gateDoor;
    /// Found by type when first active, and again on entry if missing.
    Ref<KeyManager> keyManager;
    /// The entry sound may play; cleared by an entry, set again by leaving.
    bool turnEx = true;

    void OnStart() override;
    void OnTriggerEnter(Object& other) override;
    void OnTriggerLeave(Object& other) override;
};

}  // namespace echo::game
