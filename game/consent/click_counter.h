#pragma once
// Counts taps on a control; from the target-th tap on, every tap fires On_CounterTarget (the
// menu's version label opens the ad test screen after ten taps).

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/reflect.h"

namespace echo::game {

class ClickCounter : public Component {
    ECHO_COMPONENT(ClickCounter)

public:
    /// Taps so far (never reset).
    int32_t count = 0;
    /// The tap that first fires the event.
    int32_t target = 10;
    /// Fired at the target-th tap and every tap after it.
    EventList On_CounterTarget;

    /// One tap: count + 1, then the event when count >= target.
    void On_ClickCounterClick();
    /// Opens "AdsTestScene" in place of the current scene.
    void LoadSampleAdsScene();
};

}  // namespace echo::game
