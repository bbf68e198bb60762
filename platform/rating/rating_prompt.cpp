/*
 * Asks the player for a rating and reports the outcome through a callback. A setting can answer at
 * once in place of a system prompt; otherwise a dialog is built on its own canvas. The
 * RatingDialog component sits on the canvas object itself, so destroying that object when a button
 * is pressed takes down the whole dialog.
 */
#include "platform/rating/rating_prompt.h"

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/storage/settings.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_builder.h"

namespace echo {

ECHO_REFLECT(RatingDialog)

namespace {

// "displayed" or "failed" pretend a system prompt; anything else shows our dialog.
const Setting<std::string> kNativePromptSetting{"rating_native_prompt", std::string()};

// Above the HUD and the menu panels, below the ad overlay.
constexpr int kDialogSortOrder = 900;

// The last byte is the opacity: C0 is 192 of 255, so the game stays dimly visible behind the card.
constexpr Color kBackdrop = ColorFromRgba(0x070B16C0);
constexpr Color kCard = ColorFromRgba(0xFFFFFFFF);
constexpr Color kHeader = ColorFromRgba(0xFFB22EFF);
constexpr Color kInk = ColorFromRgba(0x1D2440FF);
constexpr Color kMuted = ColorFromRgba(0x5F6786FF);
constexpr Color kPrimary = ColorFromRgba(0x2E7DF6FF);
constexpr Color kSecondary = ColorFromRgba(0xE7EBF5FF);

// Five stars of 58 placed 68 apart fill the row exactly: 4 * 68 + 58 = 330. They are plain images
// without a click handler, so no star count is ever collected.
void BuildStars(Object& card) {
    Object& row = AddUiChild(card, "Stars", UiBox::At({0.5f, 0.0f}, {330.0f, 64.0f}, {0.0f, 118.0f}));
    for (int k = 0; k < 5; ++k) {
        Object& star = AddUiChild(row, "Star" + std::to_string(k + 1),
                                  UiBox::At({0.0f, 0.5f}, {58.0f, 58.0f}, {static_cast<float>(k) * 68.0f, 0.0f}));
        AddUiImage(star, "star_gold", Color{}).preserveAspect = true;
    }
}

void BuildDialog(Object& canvas, RatingDialog& dialog) {
    Object& backdrop = AddUiChild(canvas, "Backdrop", UiBox::Fill());
    // Fills the canvas and blocks, so that input does not reach what lies beneath the dialog.
    AddUiImage(backdrop, "", kBackdrop, /*blocking=*/true);
    Object& card = AddUiChild(backdrop, "Card", UiBox::Centered({520.0f, 470.0f}));
    AddUiImage(card, "panel", kCard, true).cornerRadius = 32.0f;
    Object& header = AddUiChild(card, "Header", UiBox::At({0.5f, 0.0f}, {520.0f, 96.0f}));
    AddUiImage(header, "panel", kHeader).cornerRadius = 32.0f;
    Object& heading = AddUiChild(header, "Title", UiBox::Fill(12.0f));
    AddUiText(heading, "Enjoying Echo Run?", {.size = 36.0f, .color = Color{}, .bold = true, .shadow = true});
    BuildStars(card);
    Object& body = AddUiChild(card, "Body", UiBox::At({0.5f, 0.0f}, {440.0f, 70.0f}, {0.0f, 196.0f}));
    AddUiText(body, "A rating takes a second and helps other runners find the game.",
              {.size = 22.0f, .color = kMuted, .wrap = true});

    const UiTextStyle light{.size = 26.0f, .color = Color{}, .bold = true};
    const UiTextStyle dark{.size = 22.0f, .color = kInk, .bold = true};
    // The button handlers keep this plain pointer, which relies on the dialog living as long as
    // its buttons; both belong to the same canvas.
    RatingDialog* self = &dialog;
    AddUiButton(card, "RateButton", UiBox::At({0.5f, 0.0f}, {420.0f, 64.0f}, {0.0f, 282.0f}), kPrimary, "Rate Echo Run",
                light, [self] { self->Choose(RatingOutcome::Rated); });
    // The two lower buttons, 200 wide and offset by 110 to either side, leave a gap of 20 and
    // together span 420, the width of the button above.
    AddUiButton(card, "LaterButton", UiBox::At({0.5f, 0.0f}, {200.0f, 54.0f}, {-110.0f, 370.0f}), kSecondary, "Not now",
                dark, [self] { self->Choose(RatingOutcome::NotNow); });
    AddUiButton(card, "NeverButton", UiBox::At({0.5f, 0.0f}, {200.0f, 54.0f}, {110.0f, 370.0f}), kSecondary, "Never",
                dark, [self] { self->Choose(RatingOutcome::Never); });
}

}  // namespace

std::string_view RatingOutcomeName(RatingOutcome outcome) {
    switch (outcome) {
        case RatingOutcome::Rated:
            return "Rated";
        case RatingOutcome::NotNow:
            return "NotNow";
        case RatingOutcome::Never:
            return "Never";
        case RatingOutcome::NativePromptDisplayed:
            return "NativePromptDisplayed";
        // Leaves the switch for the shared return below, which also gives a value outside the enum
        // a name.
        case RatingOutcome::NativePromptFailed:
            break;
    }
    return "NativePromptFailed";
}

void RatingDialog::Choose(RatingOutcome outcome) {
    // Only the first choice counts: a second press before the object is really gone must not
    // report another outcome.
    if (chosen_) return;
    chosen_ = true;
    // Destroying first lets the callback ask for a new prompt: OpenRatingDialog skips this dialog
    // by then, so a fresh one is built. The callback is read from this object afterwards, so
    // Destroy must not free it on the spot.
    GetWorld().Destroy(&GetObject());
    if (callback) callback(outcome, std::string());
}

RatingDialog* OpenRatingDialog(const World& world) {
    for (RatingDialog* dialog : world.FindAll<RatingDialog>()) {
        // An answered dialog can still turn up in the search; handing it out would attach a
        // callback that never runs, as chosen_ is already set.
        if (!dialog->GetObject().IsDestroyed()) return dialog;
    }
    return nullptr;
}

// The callback may be empty. With a pretended system prompt it runs before this function returns,
// otherwise when the player presses a button. A callback replaced by a later request is dropped
// without being called.
void ShowRatingPrompt(World& world, RatingCallback callback) {
    const std::string native = kNativePromptSetting.Get();
    if (native == "displayed") {
        if (callback) callback(RatingOutcome::NativePromptDisplayed, std::string());
        return;
    }
    if (native == "failed") {
        if (callback) callback(RatingOutcome::NativePromptFailed, "no system rating prompt on this device");
        return;
    }
    // One dialog at a time: a second request replaces the first one's callback.
    if (RatingDialog* open = OpenRatingDialog(world)) {
        open->callback = std::move(callback);
        return;
    }
    Object& canvas = CreateUiCanvas(world, "RatingPrompt", kDialogSortOrder);
    FreeCursorForDialog(world);
    RatingDialog* dialog = canvas.AddComponent<RatingDialog>();
    dialog->callback = std::move(callback);
    BuildDialog(canvas, *dialog);
}

}  // namespace echo
