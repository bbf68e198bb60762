// The in-level HUD never covers itself: with everything up at once (the king panel, a message in the
// lane, a full death list, the timer and target, the star, key and heart rows, the touch controls,
// the mouse hint) no
// two of them overlap, and the finish panel's card overlaps none of what stays on screen with it,
// at the four screen shapes and at a phone's 3x density. On a phone-sized screen every button is at
// least 7 % of the short side.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/input/input_manager.h"
#include "game/level/gui_manager.h"
#include "game/level/heart_manager.h"
#include "game/level/key_manager.h"
#include "game/level/message_lane.h"
#include "game/shared/death_panel.h"
#include "platform/core/world.h"
#include "platform/ui/ui_draw_list.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_raster.h"
#include "tests/game/game_resources_world.h"

namespace echo::game {
namespace {

struct ScreenSize {
    const char* name;
    int width, height;
};
constexpr ScreenSize kScreens[] = {{"desktop", 1280, 720},        {"phone", 390, 844},
                                   {"phone_landscape", 844, 390}, {"ultrawide", 2560, 1080},
                                   {"phone_3x", 1170, 2532},      {"phone_3x_landscape", 2532, 1170}};

class HudLayout : public ::testing::TestWithParam<ScreenSize>, protected test::GameResourcesWorld {
protected:
    void SetUp() override {
        auto loaded = world->LoadScene("DevCourse");
        ASSERT_TRUE(loaded) << loaded.error().message;
        for (int k = 0; k < 3; ++k) world->Frame();
        gui = world->Find<GuiManager>();
        ASSERT_NE(gui, nullptr);
    }

    Object* Find(const std::string& path) { return world->FindScene("Game")->FindByPath(path); }

    /// The shown ones of paths with their laid-out rectangles at the parameter's size.
    std::vector<std::pair<std::string, UiRect>> ShownRects(const std::vector<std::string>& paths) {
        LayoutUi(*world, GetParam().width, GetParam().height, layout);
        std::vector<std::pair<std::string, UiRect>> out;
        for (const std::string& path : paths) {
            Object* object = Find(path);
            EXPECT_NE(object, nullptr) << path;
            if (!object || !object->ActiveInHierarchy()) continue;
            const UiNode* node = layout.Find(object);
            EXPECT_NE(node, nullptr) << path;
            if (node && node->rect.w > 0.0f && node->rect.h > 0.0f) out.emplace_back(path, node->rect);
        }
        return out;
    }

    static bool Overlap(const UiRect& a, const UiRect& b) {
        // Edges that touch are not an overlap; half a pixel covers rounding.
        const float e = 0.5f;
        return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
    }

    void ExpectNoOverlap(const std::vector<std::pair<std::string, UiRect>>& rects) {
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(Overlap(rects[i].second, rects[j].second))
                    << rects[i].first << " overlaps " << rects[j].first << " at " << GetParam().name;
    }

    void ExpectOnScreen(const std::vector<std::pair<std::string, UiRect>>& rects) {
        for (const auto& [path, r] : rects) {
            EXPECT_GE(r.x, -0.5f) << path;
            EXPECT_GE(r.y, -0.5f) << path;
            EXPECT_LE(r.x + r.w, static_cast<float>(GetParam().width) + 0.5f) << path;
            EXPECT_LE(r.y + r.h, static_cast<float>(GetParam().height) + 0.5f) << path;
        }
    }

    /// Everything the playing HUD can show at once.
    void ShowEverything() {
        gui->ShowKing("Speedy", "tr");
        gui->ShowCheckpointText();
        auto* keys = world->Find<KeyManager>();
        keys->collectedKeys = 2;
        keys->KeyGUI();
        auto* hearts = world->Find<HeartManager>();
        hearts->collectedHearts = 3;
        hearts->HeartGUI();
        world->Find<InputManager>()->SetAllChildrenActive(true);
        Find("Canvas/MouseHint/Label")->SetActive(true);
        // The death list as full as it gets.
        Object* deaths = Find("Canvas/DeathList");
        deaths->SetActive(true);
        for (std::size_t k = 0; k < DeathPanel::kMaxShownLines; ++k)
            deaths->GetComponent<DeathPanel>()->AddDeath("Runner" + std::to_string(k), "tr");
        world->Frame();  // old icons go at the end of the frame
    }

    /// With ECHO_UI_SNAPSHOT_DIR set, writes the HUD as drawn (over a sky-blue stand-in) for a look.
    void Snapshot(const std::string& moment) {
        const char* dir = std::getenv("ECHO_UI_SNAPSHOT_DIR");
        if (!dir) return;
        UiDrawList list;
        UiImage picture;
        BuildUiDrawList(*world, GetParam().width, GetParam().height, list);
        RasterizeUiDrawList(list, picture, 0x6f9fd8ffu);
        ASSERT_TRUE(WritePng(picture, std::string(dir) + "/hud_layout_" + GetParam().name + "_" + moment + ".png"));
    }

    GuiManager* gui = nullptr;
    UiLayout layout;
};

const std::vector<std::string> kPlayingHud = {"Canvas/TimeText",
                                              "Canvas/TargetText",
                                              "Canvas/StarPanel",
                                              "Canvas/ItemRows/KeyPanel",
                                              "Canvas/ItemRows/HeartPanel",
                                              "Canvas/KingPanel",
                                              "Canvas/MessageLane",
                                              "Canvas/DeathList",
                                              "Canvas/MouseHint/Label",
                                              "Controls/Left",
                                              "Controls/Right",
                                              "Controls/Forward",
                                              "Controls/Back",
                                              "Controls/Jump",
                                              "Controls/Run"};

TEST_P(HudLayout, PlayingHudElementsNeverOverlap) {
    ShowEverything();
    const auto rects = ShownRects(kPlayingHud);
    // All of them are up: the test would prove nothing about a hidden one.
    EXPECT_EQ(rects.size(), kPlayingHud.size());
    ExpectOnScreen(rects);
    ExpectNoOverlap(rects);
    Snapshot("playing");
}

TEST_P(HudLayout, EveryMessageOfTheLaneSharesItsOneSlot) {
    ShowEverything();
    const UiRect lane = ShownRects({"Canvas/MessageLane"}).at(0).second;
    gui->ShowNeedKeyText();
    world->Find<MessageLane>()->Post("+0.42", Color{0.8f, 0.2f, 0.2f, 0.9f}, 2.0f);
    for (const char* path : {"Canvas/MessageLane/CheckpointSavedText", "Canvas/MessageLane/LostHeartText",
                             "Canvas/MessageLane/NeedKeyText", "Canvas/MessageLane/Message"}) {
        Object* message = Find(path);
        ASSERT_NE(message, nullptr) << path;
        message->SetActive(true);  // laid out only when shown
        LayoutUi(*world, GetParam().width, GetParam().height, layout);
        const UiRect r = layout.Find(message)->rect;
        EXPECT_NEAR(r.x, lane.x, 0.5f) << path;
        EXPECT_NEAR(r.y, lane.y, 0.5f) << path;
        EXPECT_NEAR(r.w, lane.w, 0.5f) << path;
        EXPECT_NEAR(r.h, lane.h, 0.5f) << path;
    }
}

TEST_P(HudLayout, FinishCardCoversNothingThatStaysUp) {
    ShowEverything();
    world->Find<InputManager>()->SetAllChildrenActive(false);
    Find("Canvas/MouseHint/Label")->SetActive(false);
    gui->ShowFinishCanvas();
    gui->ShowKing("Late", "de");  // a ghost finishing under the open panel waits for the map
    std::vector<std::string> paths = kPlayingHud;
    std::erase(paths, "Canvas/MessageLane");  // the lane's frame stays; its messages go
    for (const char* message : {"Canvas/MessageLane/CheckpointSavedText", "Canvas/MessageLane/LostHeartText",
                                "Canvas/MessageLane/NeedKeyText", "Canvas/MessageLane/Message"})
        paths.push_back(message);
    paths.push_back("Canvas/FinishPanel/Card");
    const auto rects = ShownRects(paths);
    ExpectOnScreen(rects);
    ExpectNoOverlap(rects);
    EXPECT_FALSE(Find("Canvas/KingPanel")->ActiveSelf());
    EXPECT_FALSE(Find("Canvas/DeathList")->ActiveSelf());
    EXPECT_FALSE(Find("Canvas/MessageLane/CheckpointSavedText")->ActiveSelf());
    Snapshot("finish");
    // The card's contents stay inside it.
    const UiRect card = ShownRects({"Canvas/FinishPanel/Card"}).at(0).second;
    for (const auto& [path, r] :
         ShownRects({"Canvas/FinishPanel/Title", "Canvas/FinishPanel/Star2", "Canvas/FinishPanel/BestTimeText",
                     "Canvas/FinishPanel/LevelText", "Canvas/FinishPanel/RetryButton"})) {
        EXPECT_GE(r.y, card.y - 0.5f) << path;
        EXPECT_LE(r.y + r.h, card.y + card.h + 0.5f) << path;
    }
}

TEST_P(HudLayout, ButtonsAreAtLeastSevenPercentOfTheShortSide) {
    ShowEverything();
    gui->ShowFinishCanvas();
    const float minimum = 0.07f * static_cast<float>(std::min(GetParam().width, GetParam().height));
    for (const auto& [path, r] :
         ShownRects({"Controls/Left", "Controls/Right", "Controls/Forward", "Controls/Back", "Controls/Jump",
                     "Controls/Run", "Canvas/FinishPanel/RetryButton", "Canvas/FinishPanel/MainMenuButton"})) {
        EXPECT_GE(std::min(r.w, r.h), minimum) << path << " at " << GetParam().name;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, HudLayout, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenSize>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace echo::game
