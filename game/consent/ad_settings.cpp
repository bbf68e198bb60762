/*
 * Turns a failure count into a retry delay by a clamped shift: 3 gives 1 << 3 = 8 seconds, 9 gives
 * 64.
 */
#include "game/consent/ad_settings.h"

#include <algorithm>

namespace echo::game {

double InterstitialRetryDelay(int failures) {
    return static_cast<double>(1 << std::clamp(failures, 0, 6));
}

}  // namespace echo::game
