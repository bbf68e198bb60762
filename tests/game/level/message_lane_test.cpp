// The HUD's message lane on the real in-level scene: a posted message shows its text and colour
// for its seconds, the newest message takes the lane from any other, and the finish panel clears it.

#include <gtest/gtest.h>

#include "game/level/gui_manager.h"
#include "game/level/message_lane.h"
#include "platform/core/world.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "tests/game/game_resources_world.h"

namespace echo::game {
namespace {

class MessageLaneTest : public ::testing::Test, protected test::GameResourcesWorld {
protected:
    void SetUp() override {
        auto loaded = world->LoadScene("DevCourse");
        ASSERT_TRUE(loaded) << loaded.error().message;
        world->Frame();
        gui = world->Find<GuiManager>();
        lane = world->Find<MessageLane>();
        ASSERT_NE(gui, nullptr);
        ASSERT_NE(lane, nullptr);
        ASSERT_EQ(gui->messageLane.Get(), lane);
    }
    void RunFor(double seconds) {
        const double end = world->GameTime() + seconds;
        while (world->GameTime() < end - 1e-9) world->Frame();
    }
    bool Shown(const Ref<TextLabel>& label) const { return label->GetObject().ActiveSelf(); }

    GuiManager* gui = nullptr;
    MessageLane* lane = nullptr;
};

TEST_F(MessageLaneTest, PostedMessageShowsItsTextAndColourForItsSeconds) {
    const Color red{0.9f, 0.1f, 0.1f, 0.8f};
    lane->Post("+0.42", red, 1.0f);
    EXPECT_EQ(lane->PostedText(), "+0.42");
    EXPECT_EQ(lane->message->GetObject().GetComponent<Image>()->color, red);
    RunFor(0.95);
    EXPECT_EQ(lane->PostedText(), "+0.42");
    RunFor(0.1);
    EXPECT_EQ(lane->PostedText(), "");
    // A message of no time still lives through the frame it was posted in, and goes with the next.
    lane->Post("now", red, 0.0f);
    world->Frame();
    EXPECT_EQ(lane->PostedText(), "now");
    world->Frame();
    EXPECT_EQ(lane->PostedText(), "");
}

TEST_F(MessageLaneTest, NewestMessageTakesTheLane) {
    gui->ShowCheckpointText();
    ASSERT_TRUE(Shown(gui->checkpointSavedText));
    lane->Post("-0.10", Color{0.1f, 0.8f, 0.3f, 0.9f}, 3.0f);
    EXPECT_FALSE(Shown(gui->checkpointSavedText));
    EXPECT_EQ(lane->PostedText(), "-0.10");
    // A later post replaces the text and restarts its time.
    RunFor(2.0);
    lane->Post("+1.25", Color{0.9f, 0.2f, 0.2f, 0.9f}, 3.0f);
    RunFor(2.0);
    EXPECT_EQ(lane->PostedText(), "+1.25");
    gui->ShowNeedKeyText();
    EXPECT_TRUE(Shown(gui->needKeyText));
    EXPECT_EQ(lane->PostedText(), "");
    // The posted message's end, had it run on, does not hide the key message.
    RunFor(1.5);
    EXPECT_TRUE(Shown(gui->needKeyText));
}

TEST_F(MessageLaneTest, FinishPanelClearsTheLane) {
    lane->Post("+0.42", Color{}, 5.0f);
    gui->ShowFinishCanvas();
    EXPECT_EQ(lane->PostedText(), "");
    EXPECT_FALSE(Shown(gui->needKeyText));
}

}  // namespace
}  // namespace echo::game
