#pragma once
// The ad SDK key and the interstitial ad unit, settings of the build shared by the ad helper, the
// ad cadence and the ad test screen. The key is a secret of the build: it is never logged.

#include <string>

#include "platform/storage/settings.h"

namespace echo::game {

/// The SDK key: 86 letters, digits, '-' and '_'.
inline const Setting<std::string> kSdkKeySetting{
    "SdkKey", "hX3vQ9rT2mK7wN4pL8sD1fG6jZ0cV5bY-aE_uI3oR7tW2qM9nK4xS8dF1gH6jL0zC5vB3nM7aQ2wE9rT4yU8iO"};
/// The interstitial ad unit id: 16 lower-case hexadecimal digits.
inline const Setting<std::string> kInterstitialAdUnitIdSetting{"InterstitialAdUnitId", "7c3e91a4d05b28f6"};

/// Seconds before the next load after consecutive failed interstitial loads: 2^min(6, failures)
/// (2, 4, 8, 16, 32, then 64 for good).
double InterstitialRetryDelay(int failures);

}  // namespace echo::game
