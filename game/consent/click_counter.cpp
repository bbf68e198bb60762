/*
 * Counts taps and fires an event whose listeners decide what happens; the scene request is a
 * separate method that a listener can call.
 */
#include "game/consent/click_counter.h"

#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(ClickCounter, ECHO_FIELD(count), ECHO_FIELD(target), ECHO_FIELD(On_CounterTarget),
             ECHO_METHOD(On_ClickCounterClick), ECHO_METHOD(LoadSampleAdsScene))

void ClickCounter::On_ClickCounterClick() {
    // Counted before the comparison, so a target of 1 fires on the very first tap.
    ++count;
    if (count >= target) On_CounterTarget.Invoke();
}

void ClickCounter::LoadSampleAdsScene() {
    GetWorld().RequestLoadScene("AdsTestScene");
}

}  // namespace echo::game
