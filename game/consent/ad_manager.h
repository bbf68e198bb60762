#pragma once
// The ad cadence: a countdown in seconds ("sayac", a counter) that runs while the level's controls
// are shown and is kept across scenes; a death or a finish once it has run out shows an
// interstitial, and the countdown starts again at 90 ("aralik", the interval).

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"

namespace echo::game {

class AdManager : public Component {
    ECHO_COMPONENT(AdManager)

public:
    /// Seconds left until an interstitial may show; may go below zero.
    int32_t sayac = 0;
    /// The countdown's restart value (not a scene setting).
    int32_t aralik = 90;
    /// True while the level's controls are hidden: the countdown stands still.
    bool paused = false;

    /// Shows an interstitial five frames from now when the countdown has run out (sayac <= 0);
    /// otherwise logs a warning.
    void ShowAd();
    /// Shows the interstitial when the SDK has one ready; otherwise nothing (called by name).
    void _showad();
    /// Logs, restarts the countdown at aralik and shows the interstitial (called by name).
    void showInterstitialNow();
    /// One second of the countdown, unless paused (called by name every second).
    void say();

    void OnCreate() override;
    void OnStart() override;
    void OnActivate() override;
    void OnDeactivate() override;

private:
    ScopedSubscription inputOnOff_;
    ScopedSubscription playerDied_;
    ScopedSubscription levelFinished_;
};

}  // namespace echo::game
