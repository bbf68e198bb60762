/*
 * Enters nine component types in the registry with one call, which has to come before loading a
 * scene file that names them.
 */
#include "game/consent/consent_components.h"

#include "game/consent/ad_manager.h"
#include "game/consent/ads_helper.h"
#include "game/consent/ads_test_panel.h"
#include "game/consent/click_counter.h"
#include "game/consent/gdpr_manager.h"
#include "game/consent/pre_init_scene.h"
#include "game/menu/rate_manager.h"
#include "platform/ads/house_ad_sdk.h"
#include "platform/core/reflect.h"
#include "platform/rating/rating_prompt.h"

namespace echo::game {

void RegisterConsentComponents() {
    RegisterComponent<PreInitScene>();
    RegisterComponent<GDPRManager>();
    RegisterComponent<AdsHelper>();
    RegisterComponent<AdManager>();
    RegisterComponent<AdsTestPanel>();
    RegisterComponent<ClickCounter>();
    RegisterComponent<RateManager>();
    // The ad SDK and rating dialog types come from the platform, not the game, and are registered
    // here so scenes can name them too.
    RegisterComponent<HouseAdSdk>();
    RegisterComponent<RatingDialog>();
}

}  // namespace echo::game
