#pragma once
// The rate-this-game prompt: shown at once on request, it reports one of five outcomes. Here it is
// an in-game dialog of our own; the setting "rating_native_prompt" ("displayed" or "failed")
// stands in for a system prompt that was shown or could not be, so every outcome can be reached.

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

class World;

/// What the player did with the prompt.
enum class RatingOutcome { Rated, NotNow, Never, NativePromptDisplayed, NativePromptFailed };

/// "Rated", "NotNow", "Never", "NativePromptDisplayed" or "NativePromptFailed".
std::string_view RatingOutcomeName(RatingOutcome outcome);

/// Receives the outcome and a message (the reason of a failed native prompt, else empty); called
/// once, on the main thread.
using RatingCallback = std::function<void(RatingOutcome outcome, const std::string& message)>;

/// Shows the prompt now, whatever was shown before: the in-game dialog (a full-screen canvas that
/// takes the pointer) whose buttons report Rated, NotNow or Never; with "rating_native_prompt" set
/// to "displayed" or "failed" it reports that outcome at once instead.
void ShowRatingPrompt(World& world, RatingCallback callback);

/// The in-game dialog's component (on its canvas): reports the choice and closes.
class RatingDialog : public Component {
    ECHO_COMPONENT(RatingDialog)

public:
    /// Reports outcome (once) and destroys the dialog.
    void Choose(RatingOutcome outcome);
    /// The callback the choice goes to.
    RatingCallback callback;

private:
    bool chosen_ = false;
};

/// The open rating dialog of world, or nullptr.
RatingDialog* OpenRatingDialog(const World& world);

}  // namespace echo
