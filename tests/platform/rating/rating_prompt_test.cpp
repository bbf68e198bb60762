/*
 * Opens the rating dialog in a world of its own and checks what its callback receives, for each
 * button and for the setting that bypasses the dialog. Show passes a callback that counts calls
 * and keeps the latest answer, DialogButton finds a button in the open dialog's object tree, and
 * the tests compare both with what they expect. The settings store is reached through a shared
 * Current(), so the fixture clears it before and after each test.
 */
#include "platform/rating/rating_prompt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/storage/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"

namespace echo {
namespace {

struct Answer {
    RatingOutcome outcome;
    std::string message;
};

class RatingPromptTest : public ::testing::Test {
protected:
    RatingPromptTest() { SettingsStore::Current().Clear(); }
    ~RatingPromptTest() override { SettingsStore::Current().Clear(); }

    void Show() {
        ShowRatingPrompt(world, [this](RatingOutcome outcome, const std::string& message) {
            ++answers;
            last = Answer{outcome, message};
        });
    }
    // Gives null when no dialog is open, the path is missing or the object has no Button, so
    // callers assert before clicking.
    Button* DialogButton(const char* name) {
        RatingDialog* dialog = OpenRatingDialog(world);
        if (!dialog) return nullptr;
        Object* object = dialog->GetObject().FindByPath(std::string("Backdrop/Card/") + name);
        return object ? object->GetComponent<Button>() : nullptr;
    }

    // Must stay above world, which takes its address: members are destroyed in reverse order, so
    // the clock outlives the world.
    ManualClock clock{0.016};
    World world{&clock};
    int answers = 0;
    std::optional<Answer> last;
};

TEST_F(RatingPromptTest, DialogButtonsReportTheirOutcomeOnceAndClose) {
    const std::pair<const char*, RatingOutcome> cases[] = {
        {"RateButton", RatingOutcome::Rated},
        {"LaterButton", RatingOutcome::NotNow},
        {"NeverButton", RatingOutcome::Never},
    };
    for (const auto& [name, outcome] : cases) {
        answers = 0;
        Show();
        ASSERT_NE(OpenRatingDialog(world), nullptr) << name;
        EXPECT_EQ(answers, 0);
        Button* button = DialogButton(name);
        ASSERT_NE(button, nullptr) << name;
        button->Click();
        button->Click();  // a second tap in the same frame reports nothing more
        EXPECT_EQ(answers, 1) << name;
        EXPECT_EQ(last->outcome, outcome) << name;
        // The closed dialog is looked for only after a frame has run; it must be gone by then, or
        // the next case would not start from a new one.
        world.Frame();
        EXPECT_EQ(OpenRatingDialog(world), nullptr) << name;
    }
}

TEST_F(RatingPromptTest, DialogIsAFullScreenCanvasAboveTheGame) {
    Show();
    RatingDialog* dialog = OpenRatingDialog(world);
    ASSERT_NE(dialog, nullptr);
    const Canvas* canvas = dialog->GetObject().GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_GT(canvas->sortOrder, 100);
    // A second request while it is open keeps one dialog.
    Show();
    world.Frame();
    EXPECT_EQ(world.FindAll<RatingDialog>().size(), 1u);
}

TEST_F(RatingPromptTest, NativePromptSettingReportsAtOnce) {
    SettingsStore::Current().Set("rating_native_prompt", "displayed");
    Show();
    // No frame runs after Show, so the callback must have been called before Show returned.
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(last->outcome, RatingOutcome::NativePromptDisplayed);
    EXPECT_EQ(OpenRatingDialog(world), nullptr);

    SettingsStore::Current().Set("rating_native_prompt", "failed");
    Show();
    // The count carries on from above: 1 for "displayed" plus 1 for "failed".
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(last->outcome, RatingOutcome::NativePromptFailed);
    EXPECT_FALSE(last->message.empty());
}

}  // namespace
}  // namespace echo
