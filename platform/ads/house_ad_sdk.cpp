/*
 * Simulates an interstitial ad network inside the game, with timers and settings standing in for
 * requests. InitializeSdk and LoadInterstitial schedule delayed finishing calls, which update the
 * flags or the ad unit's slot and then raise the matching event. ShowInterstitial uses up a loaded
 * slot and builds the overlay, OnFrame ages it until the close button appears, and
 * CloseInterstitial removes it and reports it hidden. State is changed before events are raised,
 * so a handler can call straight back into the SDK. Initialisation must finish before a load does,
 * or that load fails.
 */
#include "platform/ads/house_ad_sdk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/storage/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_builder.h"

namespace echo {

ECHO_REFLECT(HouseAdSdk)

namespace {

const Setting<double> kLoadSuccessRate{"ads_load_success_rate", 1.0};
const Setting<double> kLoadLatency{"ads_load_latency", 1.0};

// The interstitial covers everything, the rating prompt included; the debugger sits on top of it.
constexpr int kInterstitialSortOrder = 1000;
constexpr int kDebuggerSortOrder = 1100;

constexpr Color kBackdrop = ColorFromRgba(0x0B1230FF);
constexpr Color kCard = ColorFromRgba(0x18244DFF);
constexpr Color kSky = ColorFromRgba(0x3D8BFFFF);
constexpr Color kGround = ColorFromRgba(0x2FBF71FF);
constexpr Color kPlatform = ColorFromRgba(0xF4F1E8FF);
// The last byte is alpha: 0x99 is 153 of 255, so the ghost is about 60% opaque.
constexpr Color kGhost = ColorFromRgba(0xBFE3FF99);
constexpr Color kAccent = ColorFromRgba(0xFFC93CFF);
constexpr Color kMuted = ColorFromRgba(0xB7C3E6FF);
constexpr Color kClose = ColorFromRgba(0x00000099);

// The ids must stay unique, because ShowInterstitial finds the creative again by the id kept in
// the slot.
std::vector<HouseCreative> DefaultCreatives() {
    return {
        {"house-levels", "New courses are open", "Run, jump and swim through every level of Echo Run.", "Play now"},
        {"house-ghosts", "Race the ghosts", "Every run you see is a real player's. Beat the king!", "Race now"},
        {"house-stars", "Three stars?", "Finish under the target time and collect every star.", "Try again"},
    };
}

// Checks length and character set only, so a well-formed key that belongs to nobody passes too.
bool ValidKey(std::string_view key) {
    if (key.size() != 86) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

Object& OverlayCanvas(Object& owner, std::string name, int sortOrder) {
    Object* root = owner.GetScene().CreateObject(std::move(name), &owner);
    root->AddComponent<Canvas>()->sortOrder = sortOrder;
    return *root;
}

// A little course: sky, ground, three platforms stepping up, a star and a ghost runner.
void BuildHero(Object& card) {
    Object& hero = AddUiChild(card, "Hero", UiBox::At({0.5f, 0.0f}, {520.0f, 230.0f}, {0.0f, 40.0f}));
    AddUiImage(hero, "panel", kSky).cornerRadius = 24.0f;
    Object& ground = AddUiChild(hero, "Ground", UiBox::At({0.5f, 1.0f}, {520.0f, 46.0f}));
    AddUiImage(ground, "panel", kGround).cornerRadius = 18.0f;
    // Offsets from the hero's bottom centre, where a more negative y is higher: each step rises
    // 40. The ghost and the runner below use the x of steps two and one and sit 12 above those
    // offsets (-112 and -72), and the star sits 26 above step three, so move them together.
    const glm::vec2 steps[] = {{-150.0f, -60.0f}, {-10.0f, -100.0f}, {130.0f, -140.0f}};
    for (int k = 0; k < 3; ++k) {
        Object& step =
            AddUiChild(hero, "Platform" + std::to_string(k + 1), UiBox::At({0.5f, 1.0f}, {120.0f, 22.0f}, steps[k]));
        AddUiImage(step, "pill", kPlatform);
    }
    Object& star = AddUiChild(hero, "Star", UiBox::At({0.5f, 1.0f}, {54.0f, 54.0f}, {130.0f, -166.0f}));
    AddUiImage(star, "star_gold", Color{}).preserveAspect = true;
    Object& ghost = AddUiChild(hero, "Ghost", UiBox::At({0.5f, 1.0f}, {34.0f, 58.0f}, {-10.0f, -112.0f}));
    AddUiImage(ghost, "pill", kGhost);
    Object& runner = AddUiChild(hero, "Runner", UiBox::At({0.5f, 1.0f}, {34.0f, 58.0f}, {-150.0f, -72.0f}));
    AddUiImage(runner, "pill", kAccent);
}

}  // namespace

std::string AdErrorInfo::Text() const {
    return std::to_string(code) + ": " + message;
}

// Skips an SDK already marked destroyed, so a caller gets a fresh one instead of a dying one. The
// new object starts without key, consent or initialisation.
AdSdk& AdSdk::Of(World& world) {
    for (HouseAdSdk* sdk : world.FindAll<HouseAdSdk>()) {
        if (!sdk->IsDestroyed()) return *sdk;
    }
    Object* object = world.CreateObject("HouseAdSdk");
    world.KeepAcrossLoads(*object);
    return *object->AddComponent<HouseAdSdk>();
}

void HouseAdSdk::Verbose(std::string_view text) const {
    if (verbose_) LogInfo("HouseAds: " + std::string(text));
}

// Keeps two flags and lets the key go when the call returns. An empty key counts as cleared and
// gives no warning. The flags feed the debugger text only; loading does not consult them.
void HouseAdSdk::SetSdkKey(std::string key) {
    keySet_ = !key.empty();
    keyValid_ = ValidKey(key);
    // The key itself is a secret of the build: only its shape is ever reported.
    if (keySet_ && !keyValid_) LogWarning("HouseAds: the SDK key is not 86 letters, digits, '-' or '_'");
    Verbose(keySet_ ? "SDK key set" : "SDK key cleared");
}

void HouseAdSdk::SetHasUserConsent(bool consent) {
    // Kept apart from consent_ so that "not asked" and "denied" can be told apart.
    consentSet_ = true;
    consent_ = consent;
    Verbose(consent ? "user consent: granted" : "user consent: denied");
}

void HouseAdSdk::InitializeSdk() {
    if (initStarted_) return;
    // Set before the delayed call, so a second call during the wait cannot schedule FinishInit
    // twice.
    initStarted_ = true;
    Verbose("initialising");
    CallLater(&HouseAdSdk::FinishInit, kInitSeconds);
}

// Sets the flag and fills the creatives before raising the event, so a handler may load at once.
// FinishLoad relies on this: once initialized_ is true, creatives_ is not empty and its modulo
// cannot divide by zero.
void HouseAdSdk::FinishInit() {
    initialized_ = true;
    if (creatives_.empty()) creatives_ = DefaultCreatives();
    Verbose("initialised");
    OnSdkInitialized.Raise(SdkConfiguration{consent_, consentSet_});
}

// Finds the ad unit's slot or appends an empty one. The reference points into a vector, so it
// holds only until another unit's slot is added.
HouseAdSdk::Slot& HouseAdSdk::SlotFor(std::string_view adUnitId) {
    for (Slot& slot : slots_) {
        if (slot.adUnitId == adUnitId) return slot;
    }
    slots_.push_back(Slot{std::string(adUnitId)});
    return slots_.back();
}

// Unlike SlotFor this adds nothing, so asking whether an unknown unit is ready leaves no entry in
// the debugger's list.
const HouseAdSdk::Slot* HouseAdSdk::FindSlot(std::string_view adUnitId) const {
    for (const Slot& slot : slots_) {
        if (slot.adUnitId == adUnitId) return &slot;
    }
    return nullptr;
}

void HouseAdSdk::LoadInterstitial(std::string_view adUnitId) {
    Slot& slot = SlotFor(adUnitId);
    // A repeated request during a load is dropped, and the pending load answers both with a single
    // event.
    if (slot.loading) return;
    slot.loading = true;
    ++loadsStarted_;
    Verbose("loading interstitial " + slot.adUnitId);
    const double latency = std::clamp(kLoadLatency.Get(), 0.0, 600.0);
    // Captures a copy of the id, since the caller's view and the slot reference may both be
    // invalid by the time the load finishes.
    CallLaterFn([this, id = slot.adUnitId] { FinishLoad(id); }, latency);
}

bool HouseAdSdk::NextLoadSucceeds() {
    // Successes spread evenly over the attempts: attempt k succeeds when floor((k+1)·rate)
    // passes floor(k·rate), so any rate gives a repeatable sequence.
    const double rate = std::clamp(kLoadSuccessRate.Get(), 0.0, 1.0);
    // The attempt number counts from zero. At rate 0.5, attempt 0 compares floor(0.5) = 0 with 0
    // and fails, and attempt 1 compares floor(1.0) = 1 with 0 and succeeds.
    const auto k = static_cast<double>(loadsStarted_ - 1);
    // The small addend absorbs rounding: 100 * 0.29 comes out just below 29 in doubles and would
    // floor to 28.
    return std::floor((k + 1.0) * rate + 1e-9) > std::floor(k * rate + 1e-9);
}

void HouseAdSdk::FinishLoad(std::string adUnitId) {
    Slot& slot = SlotFor(adUnitId);
    // Cleared before any event, so a failure handler can retry at once without being dropped as a
    // duplicate.
    slot.loading = false;
    // A load requested too early is not refused up front: it fails here only if initialisation is
    // still unfinished after the latency.
    if (!initialized_) {
        ++loadsFailed_;
        OnInterstitialLoadFailed.Raise(adUnitId, AdErrorInfo{kAdErrorNotInitialized, "SDK not initialised"});
        return;
    }
    if (!NextLoadSucceeds()) {
        ++loadsFailed_;
        Verbose("no fill for " + adUnitId);
        OnInterstitialLoadFailed.Raise(adUnitId, AdErrorInfo{kAdErrorNoFill, "No fill"});
        return;
    }
    // Creatives rotate across all ad units and advance on successful loads only: with three of
    // them the indices run 0, 1, 2, 0.
    const HouseCreative& creative = creatives_[static_cast<size_t>(nextCreative_) % creatives_.size()];
    nextCreative_ = (nextCreative_ + 1) % static_cast<int>(creatives_.size());
    slot.loaded = true;
    slot.creativeId = creative.id;
    Verbose("interstitial loaded: " + creative.id);
    OnInterstitialLoaded.Raise(adUnitId, AdInfo{adUnitId, "House", creative.id});
}

bool HouseAdSdk::IsInterstitialReady(std::string_view adUnitId) const {
    const Slot* slot = FindSlot(adUnitId);
    // An overlay on screen makes every unit unready, even one with a loaded ad, until it closes.
    return initialized_ && slot && slot->loaded && !overlay_;
}

void HouseAdSdk::ShowInterstitial(std::string_view adUnitId) {
    const std::string id(adUnitId);
    AdInfo ad{id, "House", {}};
    // Must come before the readiness test, which is also false while an overlay is up and would
    // report "not ready" instead.
    if (overlay_) {
        OnInterstitialDisplayFailed.Raise(id, AdErrorInfo{kAdErrorAlreadyShowing, "Another ad is showing"}, ad);
        return;
    }
    if (!IsInterstitialReady(adUnitId)) {
        const AdErrorInfo error = initialized_ ? AdErrorInfo{kAdErrorNotReady, "Ad not ready"}
                                               : AdErrorInfo{kAdErrorNotInitialized, "SDK not initialised"};
        OnInterstitialDisplayFailed.Raise(id, error, ad);
        return;
    }
    Slot& slot = SlotFor(adUnitId);
    // One load pays for one show, so the unit needs a new load before it can show again.
    slot.loaded = false;
    ad.creativeId = slot.creativeId;
    ++shown_;
    const auto found = std::find_if(creatives_.begin(), creatives_.end(),
                                    [&](const HouseCreative& c) { return c.id == ad.creativeId; });
    // The fallback to the first creative is possible because a loaded slot implies that
    // initialisation filled the list.
    BuildOverlay(ad, found != creatives_.end() ? *found : creatives_.front());
    Verbose("showing interstitial " + ad.creativeId);
}

void HouseAdSdk::BuildOverlay(const AdInfo& ad, const HouseCreative& creative) {
    // Remembered so that CloseInterstitial can name the ad in its event.
    showing_ = ad;
    overlayAge_ = 0.0;
    Object& canvas = OverlayCanvas(GetObject(), "HouseInterstitial", kInterstitialSortOrder);
    FreeCursorForDialog(GetWorld());
    overlay_ = Ref<Object>(&canvas);
    Object& backdrop = AddUiChild(canvas, "Backdrop", UiBox::Fill());
    AddUiImage(backdrop, "", kBackdrop, /*blocking=*/true);

    Object& badge = AddUiChild(backdrop, "AdBadge", UiBox::At({0.0f, 0.0f}, {64.0f, 34.0f}, {24.0f, 24.0f}));
    AddUiImage(badge, "pill", kAccent);
    AddUiText(badge, "Ad", {.size = 20.0f, .color = ColorFromRgba(0x1B1B1BFF), .bold = true});

    Object& card = AddUiChild(backdrop, "Card", UiBox::Centered({580.0f, 600.0f}));
    AddUiImage(card, "panel", kCard, true).cornerRadius = 36.0f;
    BuildHero(card);
    Object& headline = AddUiChild(card, "Headline", UiBox::At({0.5f, 0.0f}, {520.0f, 60.0f}, {0.0f, 296.0f}));
    AddUiText(headline, creative.headline, {.size = 42.0f, .color = Color{}, .bold = true, .shadow = true});
    Object& tagline = AddUiChild(card, "Tagline", UiBox::At({0.5f, 0.0f}, {480.0f, 76.0f}, {0.0f, 364.0f}));
    AddUiText(tagline, creative.tagline, {.size = 24.0f, .color = kMuted, .wrap = true});
    Object& action = AddUiChild(card, "Action", UiBox::At({0.5f, 0.0f}, {320.0f, 70.0f}, {0.0f, 470.0f}));
    AddUiImage(action, "pill", kGround);
    AddUiText(action, creative.action, {.size = 30.0f, .color = Color{}, .bold = true, .shadow = true});
    Object& brand = AddUiChild(card, "Brand", UiBox::At({0.5f, 1.0f}, {520.0f, 30.0f}, {0.0f, -12.0f}));
    AddUiText(brand, "Echo Run  \u2022  house promotion", {.size = 18.0f, .color = kMuted});

    // The countdown and the close button share this box, and UpdateOverlay swaps one for the
    // other.
    const UiBox corner = UiBox::At({1.0f, 0.0f}, {64.0f, 64.0f}, {-24.0f, 24.0f});
    Object& count = AddUiChild(backdrop, "Countdown", corner);
    AddUiImage(count, "circle", kClose);
    // The starting text matches kCloseDelaySeconds and stands until the first UpdateOverlay, so
    // change the two together.
    countdown_ = Ref<TextLabel>(&AddUiText(count, "5", {.size = 30.0f, .color = Color{}, .bold = true}));
    Button& close = AddUiButton(backdrop, "CloseButton", corner, kClose, "\u00D7",
                                {.size = 44.0f, .color = Color{}, .bold = true}, [this] { CloseInterstitial(); });
    closeButton_ = Ref<Object>(&close.GetObject());
    // Hidden at first, which also makes CloseInterstitial refuse until the delay has passed.
    close.GetObject().SetActive(false);
}

void HouseAdSdk::UpdateOverlay() {
    Object* overlay = overlay_.Get();
    if (!overlay) return;
    overlayAge_ += GetWorld().FrameTime();
    const bool closable = overlayAge_ >= kCloseDelaySeconds;
    // The ActiveSelf test makes the swap happen once instead of on each later frame.
    if (Object* close = closeButton_.Get(); close && closable && !close->ActiveSelf()) {
        close->SetActive(true);
        if (TextLabel* label = countdown_.Get()) label->GetObject().SetActive(false);
    }
    if (TextLabel* label = countdown_.Get(); label && !closable) {
        // Rounds up, so an age of 0.3 shows 5 and an age of 4.2 shows 1. Zero never appears,
        // because the label is no longer updated once the ad is closable.
        label->text = std::to_string(static_cast<int>(std::ceil(kCloseDelaySeconds - overlayAge_)));
    }
}

bool HouseAdSdk::CloseButtonShown() const {
    const Object* close = closeButton_.Get();
    return close && close->ActiveInHierarchy();
}

bool HouseAdSdk::CloseInterstitial() {
    Object* overlay = overlay_.Get();
    if (!overlay || !CloseButtonShown()) return false;
    GetWorld().Destroy(overlay);
    // Cleared before the event, so a handler that shows another loaded ad is not told that one is
    // already showing.
    overlay_ = Ref<Object>();
    Verbose("interstitial closed");
    // A copy, because a handler that shows the next ad overwrites showing_ while this event is
    // still being raised.
    const AdInfo ad = showing_;
    OnInterstitialHidden.Raise(ad.adUnitId, ad);
    return true;
}

void HouseAdSdk::OnFrame() {
    UpdateOverlay();
    // The debugger follows the SDK while it is open (a load finishing, a retry starting).
    if (TextLabel* facts = debuggerFacts_.Get()) facts->text = DebuggerText();
}

std::string HouseAdSdk::DebuggerText() const {
    char rate[96];
    // Uses the same clamps as the loading code, so it prints the values in effect, not the raw
    // settings. The clamps also keep the line well inside the buffer.
    std::snprintf(rate, sizeof rate, "Load success rate: %.2f, latency %.1f s",
                  std::clamp(kLoadSuccessRate.Get(), 0.0, 1.0), std::clamp(kLoadLatency.Get(), 0.0, 600.0));
    std::string text = "SDK: house ads (no network)\n";
    text += std::string("Initialised: ") + (initialized_ ? "yes" : initStarted_ ? "starting" : "no") + "\n";
    text += std::string("SDK key: ") + (!keySet_ ? "not set" : keyValid_ ? "set, valid" : "set, NOT valid") + "\n";
    text += std::string("User consent: ") + (!consentSet_ ? "not asked" : consent_ ? "granted" : "denied") + "\n";
    text += std::string("Verbose logging: ") + (verbose_ ? "on" : "off") + "\n";
    text += std::string(rate) + "\n";
    text += "Loads: " + std::to_string(loadsStarted_) + " started, " + std::to_string(loadsFailed_) +
            " failed; shown: " + std::to_string(shown_);
    for (const Slot& slot : slots_) {
        // Loaded is tested first, so a unit that reloads while it still holds an ad reads "ready".
        text += "\nInterstitial " + slot.adUnitId + ": " + (slot.loaded ? "ready" : slot.loading ? "loading" : "empty");
    }
    return text;
}

void HouseAdSdk::ShowMediationDebugger() {
    // Opening it again replaces the old overlay, so two never stack up.
    if (debugger_) CloseDebugger();
    Object& canvas = OverlayCanvas(GetObject(), "MediationDebugger", kDebuggerSortOrder);
    FreeCursorForDialog(GetWorld());
    debugger_ = Ref<Object>(&canvas);
    Object& backdrop = AddUiChild(canvas, "Backdrop", UiBox::Fill());
    AddUiImage(backdrop, "", ColorFromRgba(0x05081280), true);
    Object& card = AddUiChild(backdrop, "Card", UiBox::Centered({600.0f, 560.0f}));
    AddUiImage(card, "panel", ColorFromRgba(0xF7F8FCFF), true).cornerRadius = 28.0f;
    Object& title = AddUiChild(card, "Title", UiBox::At({0.5f, 0.0f}, {540.0f, 56.0f}, {0.0f, 20.0f}));
    AddUiText(title, "Mediation debugger", {.size = 34.0f, .color = ColorFromRgba(0x1D2440FF), .bold = true});
    Object& facts = AddUiChild(card, "Facts", UiBox::At({0.5f, 0.0f}, {540.0f, 360.0f}, {0.0f, 86.0f}));
    TextLabel& list = AddUiText(facts, DebuggerText(), {.size = 22.0f, .color = ColorFromRgba(0x3A4260FF)});
    list.alignment = TextAlignment::TopLeft;
    // Kept so that OnFrame can rewrite the list while the debugger is open.
    debuggerFacts_ = Ref<TextLabel>(&list);
    AddUiButton(card, "CloseButton", UiBox::At({0.5f, 1.0f}, {260.0f, 60.0f}, {0.0f, -24.0f}),
                ColorFromRgba(0x2E7DF6FF), "Close", {.size = 26.0f, .color = Color{}, .bold = true},
                [this] { CloseDebugger(); });
    LogInfo("HouseAds: mediation debugger shown");
}

void HouseAdSdk::CloseDebugger() {
    // Get yields null when the overlay is already gone, so calling this with nothing open does no
    // harm.
    if (Object* debugger = debugger_.Get()) GetWorld().Destroy(debugger);
    debugger_ = Ref<Object>();
}

}  // namespace echo
