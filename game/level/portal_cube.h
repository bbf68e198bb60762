#pragma once
// Marks a portal (tag "portal") and names its exit; only the exit's position is used.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class PortalCube : public Component {
    ECHO_COMPONENT(PortalCube)

    /// The object whose position the player is sent to (plus 1.5 units up); set in the scene.
    Ref<Object> portalExit;
};

}  // namespace echo::game
