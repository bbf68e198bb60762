#pragma once
// The settings screen's "Ad choices" button, shown only where consent is asked: there it opens the
// consent dialog again, so a player who chose personalised ads can switch to random ones.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class AdChoicesRow : public Component {
    ECHO_COMPONENT(AdChoicesRow)

public:
    /// The button; shown while the device is in a consent region, hidden elsewhere.
    Ref<Object> adChoicesButton;

    /// Each time the row shows (the settings screen opens): the button follows the device's region.
    void OnActivate() override;
};

}  // namespace echo::game
