#pragma once
// Our house-ad SDK: it serves promotions of the game's own levels, makes no network request, and
// draws its interstitial as a full-screen overlay of our UI whose close button appears after 5 s.
// Loads take "ads_load_latency" seconds of game time (default 1) and succeed at the rate
// "ads_load_success_rate" (0..1, default 1; spread evenly, so 0.5 alternates), so tests and
// players can drive every path through settings.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ads/ad_sdk.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {

class Button;
class TextLabel;

/// One house promotion the interstitial shows.
struct HouseCreative {
    std::string id;
    std::string headline;
    std::string tagline;
    std::string action;
};

class HouseAdSdk : public Component, public AdSdk {
    ECHO_COMPONENT(HouseAdSdk)

public:
    /// Seconds before the interstitial's close button shows.
    static constexpr double kCloseDelaySeconds = 5.0;
    /// Seconds initialisation takes.
    static constexpr double kInitSeconds = 0.1;

    void SetSdkKey(std::string key) override;
    void SetHasUserConsent(bool consent) override;
    void InitializeSdk() override;
    bool IsInitialized() const override { return initialized_; }
    void SetVerboseLogging(bool on) override { verbose_ = on; }
    void LoadInterstitial(std::string_view adUnitId) override;
    bool IsInterstitialReady(std::string_view adUnitId) const override;
    void ShowInterstitial(std::string_view adUnitId) override;
    void ShowMediationDebugger() override;
    std::weak_ptr<LifeToken> SdkLife() const override { return Life(); }

    /// True while the interstitial overlay is on screen.
    bool InterstitialShowing() const { return static_cast<bool>(overlay_); }
    /// True once the overlay's close button shows.
    bool CloseButtonShown() const;
    /// Closes the overlay as its close button does (only once the button shows); false otherwise.
    bool CloseInterstitial();
    /// The text the mediation debugger lists (one line per fact).
    std::string DebuggerText() const;
    /// True while the mediation debugger is on screen.
    bool DebuggerShowing() const { return static_cast<bool>(debugger_); }
    /// Closes the mediation debugger.
    void CloseDebugger();

    void OnFrame() override;

private:
    struct Slot {
        std::string adUnitId;
        bool loading = false;
        bool loaded = false;
        std::string creativeId;
    };
    Slot& SlotFor(std::string_view adUnitId);
    const Slot* FindSlot(std::string_view adUnitId) const;
    void FinishInit();
    void FinishLoad(std::string adUnitId);
    bool NextLoadSucceeds();
    void Verbose(std::string_view text) const;
    void BuildOverlay(const AdInfo& ad, const HouseCreative& creative);
    void UpdateOverlay();

    std::vector<Slot> slots_;
    std::vector<HouseCreative> creatives_;
    bool keySet_ = false;
    bool keyValid_ = false;
    bool consentSet_ = false;
    bool consent_ = false;
    bool initStarted_ = false;
    bool initialized_ = false;
    bool verbose_ = false;
    std::int64_t loadsStarted_ = 0;
    std::int64_t loadsFailed_ = 0;
    std::int64_t shown_ = 0;
    int nextCreative_ = 0;
    Ref<Object> overlay_;
    Ref<Object> closeButton_;
    Ref<TextLabel> countdown_;
    double overlayAge_ = 0.0;
    AdInfo showing_;
    Ref<Object> debugger_;
    Ref<TextLabel> debuggerFacts_;
};

}  // namespace echo
