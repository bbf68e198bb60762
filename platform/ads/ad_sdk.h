#pragma once
// The interstitial ad SDK as the game uses it: key, consent, initialisation, load, readiness,
// show, the mediation debugger, and callbacks that arrive on the main thread during a frame.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/event.h"
#include "platform/schedule/lifetime.h"

namespace echo {

class World;

/// What the SDK reports with its initialised callback (the game does not read it).
struct SdkConfiguration {
    bool consentGiven = false;
    bool consentAsked = false;
};

/// The ad a callback is about.
struct AdInfo {
    std::string adUnitId;
    std::string networkName;
    std::string creativeId;
};

/// Why a load or a show failed.
struct AdErrorInfo {
    int code = 0;
    std::string message;
    /// "code: message", the error's text form.
    std::string Text() const;
};

/// Error codes of AdErrorInfo.
inline constexpr int kAdErrorNoFill = 204;
inline constexpr int kAdErrorNotInitialized = -5;
inline constexpr int kAdErrorNotReady = -24;
inline constexpr int kAdErrorAlreadyShowing = -23;

/// An ad SDK. Every call and callback is main-thread only.
class AdSdk {
public:
    virtual ~AdSdk() = default;

    /// The SDK of world: our house-ad SDK (house_ad_sdk.h), made on first use on an object kept
    /// across scene loads.
    static AdSdk& Of(World& world);

    /// Sets the SDK key; call before InitializeSdk. The key is never logged.
    virtual void SetSdkKey(std::string key) = 0;
    /// Records the user's consent (true: consented); call before InitializeSdk.
    virtual void SetHasUserConsent(bool consent) = 0;
    /// Starts initialisation; OnSdkInitialized follows in a later frame. Later calls do nothing.
    virtual void InitializeSdk() = 0;
    /// True once initialisation finished.
    virtual bool IsInitialized() const = 0;
    /// Logs every SDK step when on.
    virtual void SetVerboseLogging(bool on) = 0;
    /// Loads an interstitial; ends in OnInterstitialLoaded or OnInterstitialLoadFailed.
    virtual void LoadInterstitial(std::string_view adUnitId) = 0;
    /// True when a loaded interstitial of adUnitId can be shown now.
    virtual bool IsInterstitialReady(std::string_view adUnitId) const = 0;
    /// Shows the loaded interstitial; ends in OnInterstitialHidden or OnInterstitialDisplayFailed.
    virtual void ShowInterstitial(std::string_view adUnitId) = 0;
    /// Shows the mediation debugger: an overlay listing the SDK's state.
    virtual void ShowMediationDebugger() = 0;
    /// The SDK's liveness (its callbacks' events end with it).
    virtual std::weak_ptr<LifeToken> SdkLife() const = 0;

    /// Initialisation finished.
    Event<const SdkConfiguration&> OnSdkInitialized;
    /// An interstitial of the ad unit loaded.
    Event<const std::string&, const AdInfo&> OnInterstitialLoaded;
    /// An interstitial load failed.
    Event<const std::string&, const AdErrorInfo&> OnInterstitialLoadFailed;
    /// A show failed (nothing loaded, not initialised, another ad on screen).
    Event<const std::string&, const AdErrorInfo&, const AdInfo&> OnInterstitialDisplayFailed;
    /// The player closed the interstitial.
    Event<const std::string&, const AdInfo&> OnInterstitialHidden;
};

/// One subscription to an SDK callback: leaves the event when destroyed or Reset, unless the SDK
/// (and with it the event) is already gone. Move-only.
class AdSdkSubscription {
public:
    /// Holds no subscription.
    AdSdkSubscription() = default;
    /// Subscribes handler to event, one of sdk's callbacks.
    template <class... Args, class F>
    AdSdkSubscription(const AdSdk& sdk, Event<Args...>& event, F&& handler) : life_(sdk.SdkLife()) {
        const SubscriptionId id = event.Subscribe(std::forward<F>(handler));
        leave_ = [&event, id] { event.Unsubscribe(id); };
    }
    AdSdkSubscription(AdSdkSubscription&& other) noexcept
        : life_(std::move(other.life_)), leave_(std::exchange(other.leave_, nullptr)) {}
    AdSdkSubscription& operator=(AdSdkSubscription&& other) noexcept {
        if (this != &other) {
            Reset();
            life_ = std::move(other.life_);
            leave_ = std::exchange(other.leave_, nullptr);
        }
        return *this;
    }
    AdSdkSubscription(const AdSdkSubscription&) = delete;
    AdSdkSubscription& operator=(const AdSdkSubscription&) = delete;
    ~AdSdkSubscription() { Reset(); }

    /// Leaves the event now (nothing when holding none or when the SDK is gone).
    void Reset() {
        std::function<void()> leave = std::exchange(leave_, nullptr);
        const std::shared_ptr<LifeToken> life = life_.lock();
        if (leave && life && life->Alive()) leave();
    }
    /// True while subscribed.
    bool Active() const { return static_cast<bool>(leave_); }

private:
    std::weak_ptr<LifeToken> life_;
    std::function<void()> leave_;
};

}  // namespace echo
