#pragma once
// On each tappable character of the menu: a click or tap that lands on this character's own
// collider (not on a UI control in front of it) selects its character.

#include <string>

#include <glm/vec2.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class SelectCharCanvas;

class ClickCharSelect : public Component {
    ECHO_COMPONENT(ClickCharSelect)

    /// What tapping this character selects: "male" or "female".
    std::string charType;
    /// The character choice to notify.
    Ref<SelectCharCanvas> selectCharCanvas;

    /// Casts from the main camera at a primary click or a first touch that began this frame and
    /// is not over the UI; a hit on this object's own collider selects charType.
    void OnFrame() override;

private:
    void CastAt(glm::vec2 pixel);
};

}  // namespace echo::game
