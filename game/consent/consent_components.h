#pragma once
// Registers the consent, ads and rating components by name for scene files.

namespace echo::game {

/// Adds PreInitScene, GDPRManager, AdsHelper, AdManager, AdsTestPanel, ClickCounter, RateManager
/// and the platform's ad and rating components to the component registry.
void RegisterConsentComponents();

}  // namespace echo::game
