/*
 * Counts down once a second and lets a death or a level finish ask for an interstitial once the
 * count has run out. The count is read from the preferences on start and written back on
 * deactivation, which carries it from one scene to the next. A request goes from ShowAd through a
 * delayed _showad to showInterstitialNow, where the count restarts.
 */
#include "game/consent/ad_manager.h"

#include "game/consent/ad_settings.h"
#include "game/input/input_manager.h"
#include "game/level/level_sonu.h"
#include "game/level/player_game.h"
#include "game/shared/preference_keys.h"
#include "game/shared/world_preferences.h"
#include "platform/ads/ad_sdk.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

// CallEvery and CallLater name say and _showad as strings, so a rename has to change those strings
// too.
ECHO_REFLECT(AdManager, ECHO_FIELD(sayac), ECHO_FIELD(paused), ECHO_METHOD(ShowAd), ECHO_METHOD(_showad),
             ECHO_METHOD(showInterstitialNow), ECHO_METHOD(say))

namespace {

// The countdown's preference key, written whenever the cadence leaves a scene.

}  // namespace

void AdManager::OnCreate() {
    aralik = 90;
}

void AdManager::OnStart() {
    sayac = PreferencesOf(GetWorld()).GetInt(kAdCountdownKey, aralik);
    LogInfo("AdManager Start 1");
    CallEvery("say", 1.0, 1.0);
    LogInfo("AdManager Start 2");
}

void AdManager::OnActivate() {
    inputOnOff_ = ScopedSubscription(InputManager::OnInputManagerOnOff(), [this](bool active) { paused = !active; });
    playerDied_ = ScopedSubscription(PlayerGame::OnPlayerDied(), [this] { ShowAd(); });
    levelFinished_ = ScopedSubscription(LevelSonu::OnLevelFinished(), [this] { ShowAd(); });
}

void AdManager::OnDeactivate() {
    inputOnOff_.Reset();
    playerDied_.Reset();
    levelFinished_.Reset();
    PreferencesOf(GetWorld()).SetInt(kAdCountdownKey, sayac);
}

void AdManager::say() {
    if (paused) return;
    --sayac;
    LogInfo("sayac: " + std::to_string(sayac));
}

void AdManager::ShowAd() {
    if (sayac > 0) {
        LogWarning("ShowAd fail: _sayac > 0 + _sayac: " + std::to_string(sayac));
        return;
    }
    // A few frames' grace so the death or finish panel is up before the ad covers it.
    CallLater("_showad", 5.0 * GetWorld().FrameTime());
}

void AdManager::_showad() {
    // With no ad ready the count is left at or below zero, so the next death or finish asks again
    // without another 90-second wait.
    if (AdSdk::Of(GetWorld()).IsInterstitialReady(kInterstitialAdUnitIdSetting.Get())) showInterstitialNow();
}

void AdManager::showInterstitialNow() {
    LogInfo("AdManager: showing an interstitial");
    sayac = aralik;
    AdSdk::Of(GetWorld()).ShowInterstitial(kInterstitialAdUnitIdSetting.Get());
}

}  // namespace echo::game
