// The real HUD of the shared in-level scene on the test course, laid out and drawn on the CPU at a
// desktop and a phone size: the timer pill, the star row, the death and finish panels and the
// on-screen controls land on screen, inside it, and legible. Set ECHO_UI_SNAPSHOT_DIR to also
// write the pictures as PNG files for a look.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "game/game_components.h"
#include "game/level/gui_manager.h"
#include "game/level/heart_manager.h"
#include "game/level/key_manager.h"
#include "game/level/player_game.h"
#include "game/level/star_manager.h"
#include "game/shared/death_control_panel_item.h"
#include "game/shared/death_panel.h"
#include "platform/audio/audio_device.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/storage/app_folders.h"
#include "platform/ui/ui_draw_list.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_raster.h"
#include "tests/game/game_resources_world.h"
#include "tests/game/screen_shapes.h"

namespace echo::game {
namespace {

using test::ScreenSize;

class HudLook : public ::testing::TestWithParam<ScreenSize>, protected test::GameResourcesWorld {
protected:
    void SetUp() override {
        auto loaded = world->LoadScene("DevCourse");
        ASSERT_TRUE(loaded) << loaded.error().message;
        for (int k = 0; k < 3; ++k) world->Frame();
        gui = world->Find<GuiManager>();
        ASSERT_NE(gui, nullptr);
    }

    /// Draws the UI at the parameter's size and keeps the picture (and a PNG when asked).
    void Draw(const std::string& moment) {
        const ScreenSize size = GetParam();
        BuildUiDrawList(*world, size.width, size.height, list);
        picture = UiImage{};
        RasterizeUiDrawList(list, picture, 0x6f9fd8ffu);  // a sky-blue stand-in for the scene
        LayoutUi(*world, size.width, size.height, layout);
        if (const char* dir = std::getenv("ECHO_UI_SNAPSHOT_DIR")) {
            const std::string path = std::string(dir) + "/hud_" + size.name + "_" + moment + ".png";
            ASSERT_TRUE(WritePng(picture, path));
        }
    }

    /// The laid-out rectangle of the object at path in the "Game" scene.
    UiRect RectOf(const std::string& path) {
        Object* object = world->FindScene("Game")->FindByPath(path);
        EXPECT_NE(object, nullptr) << path;
        const UiNode* node = object ? layout.Find(object) : nullptr;
        EXPECT_NE(node, nullptr) << path << " is not laid out";
        return node ? node->rect : UiRect{};
    }

    void ExpectOnScreen(const std::string& path, float minHeightPixels) {
        const UiRect r = RectOf(path);
        const ScreenSize size = GetParam();
        EXPECT_GE(r.x, 0.0f) << path;
        EXPECT_GE(r.y, 0.0f) << path;
        EXPECT_LE(r.x + r.w, static_cast<float>(size.width) + 0.5f) << path;
        EXPECT_LE(r.y + r.h, static_cast<float>(size.height) + 0.5f) << path;
        EXPECT_GE(r.h, minHeightPixels) << path << " is too small to read or press";
    }

    std::uint32_t PixelAtCentre(const UiRect& r) const {
        return picture.Pixel(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2));
    }

    GuiManager* gui = nullptr;
    UiDrawList list;
    UiImage picture;
    UiLayout layout;
};

bool Dark(std::uint32_t rgba) {
    return ((rgba >> 24) & 0xff) < 90 && ((rgba >> 16) & 0xff) < 90 && ((rgba >> 8) & 0xff) < 110;
}

TEST_P(HudLook, PlayingShowsTimerStarsAndControls) {
    Draw("playing");
    ASSERT_FALSE(list.batches.empty());
    ExpectOnScreen("Canvas/TimeText", 30.0f);
    ExpectOnScreen("Canvas/TargetText", 18.0f);
    ExpectOnScreen("Canvas/StarPanel", 30.0f);
    for (const char* control :
         {"Controls/Left", "Controls/Right", "Controls/Forward", "Controls/Back", "Controls/Jump", "Controls/Run"})
        ExpectOnScreen(control, 50.0f);
    // The star row holds its three icons, left to right, inside the row.
    Object* row = world->FindScene("Game")->FindByPath("Canvas/StarPanel");
    ASSERT_EQ(row->ChildCount(), 3);
    float previousRight = -1.0f;
    for (Object* icon : row->Children()) {
        const UiNode* node = layout.Find(icon);
        ASSERT_NE(node, nullptr);
        EXPECT_GT(node->rect.x, previousRight);
        previousRight = node->rect.x + node->rect.w;
    }
    // The timer pill is dark behind white text; the timer and the star row do not overlap.
    const UiRect timer = RectOf("Canvas/TimeText");
    EXPECT_TRUE(
        Dark(picture.Pixel(static_cast<int>(timer.x + timer.w / 2), static_cast<int>(timer.y + timer.h * 0.1f))));
    EXPECT_GT(timer.x, RectOf("Canvas/StarPanel").x + RectOf("Canvas/StarPanel").w);
    // The right-hand controls sit on the right half, the direction buttons on the left half.
    EXPECT_GT(RectOf("Controls/Jump").x, static_cast<float>(GetParam().width) / 2.0f);
    EXPECT_LT(RectOf("Controls/Right").x + RectOf("Controls/Right").w, static_cast<float>(GetParam().width) / 2.0f);
}

TEST_P(HudLook, HeartAndKeyRowsDrawTheirIconsWithTheHeartRowFirst) {
    auto* hearts = world->Find<HeartManager>();
    auto* keys = world->Find<KeyManager>();
    keys->collectedKeys = 1;
    keys->KeyGUI();
    gui->ShowNeedKeyText();
    Draw("keys");
    ExpectOnScreen("Canvas/MessageLane/NeedKeyText", 24.0f);
    const UiRect keyRow = RectOf("Canvas/ItemRows/KeyPanel");
    EXPECT_GT(keyRow.w, 0.0f);
    EXPECT_EQ(RectOf("Canvas/ItemRows/HeartPanel").w,
              0.0f);  // no hearts: an empty row takes no room
    hearts->collectedHearts = 2;
    hearts->HeartGUI();
    world->Frame();  // the old icons go at the end of the frame
    Draw("hearts_keys");
    const UiRect heartRow = RectOf("Canvas/ItemRows/HeartPanel");
    EXPECT_GT(heartRow.w, RectOf("Canvas/ItemRows/KeyPanel").w);
    EXPECT_LT(heartRow.x, RectOf("Canvas/ItemRows/KeyPanel").x);
    ExpectOnScreen("Canvas/ItemRows/HeartPanel", 24.0f);
    Object* heartPanel = world->FindScene("Game")->FindByPath("Canvas/ItemRows/HeartPanel");
    ASSERT_EQ(heartPanel->ChildCount(), 2);
    const UiRect icon = layout.Find(heartPanel->Child(1))->rect;
    // The heart icon is drawn red.
    const std::uint32_t red = PixelAtCentre(icon);
    EXPECT_GT((red >> 24) & 0xff, 180u);
    EXPECT_LT((red >> 16) & 0xff, 120u);
}

TEST_P(HudLook, DeathPanelIsACentredCardWithItsButtons) {
    PlayerGame::OnPlayerDied().Raise();
    world->Find<DeathPanel>()->AddDeath("Ghost", "de");
    Draw("death");
    // A ghost's death line stacks in the list at the right edge.
    Object* list = world->FindScene("Game")->FindByPath("Canvas/DeathList");
    ASSERT_EQ(list->ChildCount(), 1);
    const UiNode* line = layout.Find(list->Child(0));
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->rect.x + line->rect.w, static_cast<float>(GetParam().width) - 20.0f * line->scale, 0.5f);
    EXPECT_GT(line->rect.h, 20.0f);
    // The line names who died, under which flag.
    const auto* item = list->Child(0)->GetComponent<DeathControlPanelItem>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->nickText->text, "Ghost");
    EXPECT_EQ(item->playerFlag->sprite, "de");
    for (const char* path :
         {"Canvas/DeathPanel/Card", "Canvas/DeathPanel/RetryButton", "Canvas/DeathPanel/MainMenuButton"})
        ExpectOnScreen(path, 36.0f);
    const UiRect card = RectOf("Canvas/DeathPanel/Card");
    EXPECT_NEAR(card.x + card.w / 2, static_cast<float>(GetParam().width) / 2, 1.0f);
    const UiRect retry = RectOf("Canvas/DeathPanel/RetryButton");
    EXPECT_GE(retry.y, card.y);
    EXPECT_LE(retry.y + retry.h, card.y + card.h);
    EXPECT_EQ(HitTestUi(layout, {retry.x + retry.w / 2, retry.y + retry.h / 2}),
              world->FindScene("Game")->FindByPath("Canvas/DeathPanel/RetryButton"));
    // The line removes itself after its three seconds; the list stays.
    while (world->GameTime() < 2.9) world->Frame();
    EXPECT_EQ(list->ChildCount(), 1);
    while (world->GameTime() < 3.2) world->Frame();
    EXPECT_EQ(list->ChildCount(), 0);
}

TEST_P(HudLook, FinishPanelShowsStarsBestTimeAndLevelLine) {
    world->Find<StarManager>()->collectedStars = 2;
    gui->ShowFinishCanvas();
    gui->ShowKing("Speedy", "tr");
    Draw("finish");
    for (const char* path : {"Canvas/FinishPanel/Star1", "Canvas/FinishPanel/Star2", "Canvas/FinishPanel/Star3",
                             "Canvas/FinishPanel/BestTimeText", "Canvas/FinishPanel/LevelText",
                             "Canvas/FinishPanel/RetryButton", "Canvas/FinishPanel/MainMenuButton"})
        ExpectOnScreen(path, 20.0f);
    // The king crowned under the open panel is not drawn over its card.
    EXPECT_FALSE(world->FindScene("Game")->FindByPath("Canvas/KingPanel")->ActiveSelf());
    // Gold stars read yellow, the grey one does not.
    const std::uint32_t gold = PixelAtCentre(RectOf("Canvas/FinishPanel/Star1"));
    const std::uint32_t grey = PixelAtCentre(RectOf("Canvas/FinishPanel/Star3"));
    EXPECT_GT((gold >> 24) & 0xff, 200u);
    EXPECT_LT((gold >> 8) & 0xff, 120u);
    EXPECT_LT((grey >> 24) & 0xff, 200u);
}

INSTANTIATE_TEST_SUITE_P(Screens, HudLook, ::testing::ValuesIn(test::kDesktopAndPhone), test::ScreenName);

}  // namespace
}  // namespace echo::game
