// The pointer and the gamepad on the real course's panels: the death and finish panels free and
// show the cursor (a movement key under them cannot lock it), play locks it again at the next
// movement; the D-pad moves a focus ring over the panel's buttons and A presses one; the king
// panel stays clear of the on-screen controls on a phone.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "game/input/input_data.h"
#include "game/level/gui_manager.h"
#include "game/level/player_game.h"
#include "platform/input/cursor.h"
#include "platform/input/input_system.h"
#include "platform/movement/camera_controller.h"
#include "platform/storage/preferences_store.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_navigation.h"
#include "tests/game/game_resources_world.h"

namespace echo::game {
namespace {

/// Reports the queued changes at the next poll.
class QueuedSource final : public InputSource {
public:
    void Poll(double, InputState& state) override {
        for (auto& change : queued) change(state);
        queued.clear();
    }
    std::vector<std::function<void(InputState&)>> queued;
};

class PanelPointer : public ::testing::Test, protected test::GameResourcesWorld {
protected:
    PanelPointer() {
        input.SetSource(&source);
        input.Attach(*world);
    }
    ~PanelPointer() override { input.Detach(); }

    void SetUp() override {
        auto loaded = world->LoadScene("DevCourse");
        ASSERT_TRUE(loaded) << loaded.error().message;
        Frames(3);
        gui = world->Find<GuiManager>();
        player = PlayerGame::Instance.Get();
        ASSERT_NE(gui, nullptr);
        ASSERT_NE(player, nullptr);
    }
    void Frames(int count) {
        for (int k = 0; k < count; ++k) world->Frame();
    }
    void Next(std::function<void(InputState&)> change) { source.queued.push_back(std::move(change)); }
    void Tap(PadButton button) {
        Next([=](InputState& s) { s.SetPadButton(button, true); });
        Frames(1);
        Next([=](InputState& s) { s.SetPadButton(button, false); });
        Frames(1);
    }
    Cursor& Pointer() { return CursorOf(*world); }
    Object* Find(std::string_view path) {
        for (Scene* scene : world->LoadedScenes())
            if (Object* o = scene->FindByPath(path)) return o;
        return nullptr;
    }
    Button* ButtonAt(std::string_view path) { return Find(path)->GetComponent<Button>(); }
    /// Walks into play with W, then drops the player below the course's death height.
    void Die() {
        Next([](InputState& s) { s.SetKey(Key::W, true); });
        Frames(2);
        ASSERT_TRUE(Pointer().Locked());
        player->GetTransform().SetWorldPosition({0.0f, -20.0f, 0.0f});
        Frames(3);
        ASSERT_TRUE(player->isDead);
        ASSERT_TRUE(gui->dieCanvas->ActiveSelf());
    }

    QueuedSource source;
    InputSystem input;
    GuiManager* gui = nullptr;
    PlayerGame* player = nullptr;
};

TEST_F(PanelPointer, TheDeathPanelFreesThePointerUntilPlayResumes) {
    Die();
    EXPECT_FALSE(Pointer().Locked());
    EXPECT_TRUE(Pointer().Visible());
    // W is still held under the panel: it cannot take the pointer away from the buttons.
    Frames(2);
    EXPECT_FALSE(Pointer().Locked());

    // Retry with a mouse click on the button's place.
    Next([](InputState& s) { s.SetKey(Key::W, false); });
    Frames(1);
    UiLayout layout;
    LayoutUi(*world, 1280, 720, layout);
    const UiNode* retry = layout.Find(Find("Canvas/DeathPanel/RetryButton"));
    ASSERT_NE(retry, nullptr);
    const glm::vec2 at(retry->rect.x + retry->rect.w * 0.5f, retry->rect.y + retry->rect.h * 0.5f);
    Next([=](InputState& s) {
        s.SetMousePosition(at);
        s.SetMouseButton(MouseButton::Left, true);
    });
    Frames(1);
    Next([](InputState& s) { s.SetMouseButton(MouseButton::Left, false); });
    Frames(2);
    EXPECT_FALSE(gui->dieCanvas->ActiveSelf());
    // Back in play the pointer stays free until the next movement locks it.
    EXPECT_FALSE(Pointer().Locked());
    Next([](InputState& s) { s.SetKey(Key::W, true); });
    Frames(1);
    EXPECT_TRUE(Pointer().Locked());
    EXPECT_FALSE(Pointer().Visible());
}

TEST_F(PanelPointer, AfterRetryTheFirstMouseMotionTakesThePointerAndTurns) {
    Die();
    Next([](InputState& s) { s.SetKey(Key::W, false); });
    Frames(1);
    ButtonAt("Canvas/DeathPanel/RetryButton")->onClick.Invoke();
    Frames(2);
    ASSERT_FALSE(gui->dieCanvas->ActiveSelf());
    ASSERT_FALSE(Pointer().Locked());
    auto* rig = world->Find<CameraController>();
    ASSERT_NE(rig, nullptr);
    const float yaw = rig->Yaw();
    // Over the level, away from every button: the motion locks the pointer and turns at once.
    Next([](InputState& s) {
        s.SetMousePosition({640.0f, 200.0f});
        s.AddMouseMotion({40.0f, 0.0f});
    });
    Frames(1);
    EXPECT_TRUE(Pointer().Locked());
    EXPECT_FALSE(Pointer().Visible());
    EXPECT_GT(std::abs(rig->Yaw() - yaw), 0.1f);
}

TEST_F(PanelPointer, EscapeAfterRetryKeepsThePointerFree) {
    Die();
    Next([](InputState& s) { s.SetKey(Key::W, false); });
    Frames(1);
    ButtonAt("Canvas/DeathPanel/RetryButton")->onClick.Invoke();
    Frames(2);
    Next([](InputState& s) { s.SetKey(Key::Escape, true); });
    Frames(1);
    Next([](InputState& s) {
        s.SetKey(Key::Escape, false);
        s.AddMouseMotion({40.0f, 0.0f});
    });
    Frames(1);
    EXPECT_FALSE(Pointer().Locked()) << "the player freed it on purpose";
}

TEST_F(PanelPointer, TheFinishPanelFreesThePointer) {
    Next([](InputState& s) { s.SetKey(Key::W, true); });
    Frames(2);
    ASSERT_TRUE(Pointer().Locked());
    player->GetTransform().SetWorldPosition({0.0f, 0.5f, 85.0f});
    Frames(5);
    // The king panel shows at once; it has no buttons, so the pointer stays with the player.
    EXPECT_TRUE(gui->kingPanel->ActiveSelf());
    EXPECT_TRUE(Pointer().Locked());
    for (int k = 0; k < 250 && !gui->finishCanvas->ActiveSelf(); ++k) Frames(1);
    ASSERT_TRUE(gui->finishCanvas->ActiveSelf());
    Frames(1);
    EXPECT_FALSE(Pointer().Locked());
    EXPECT_TRUE(Pointer().Visible());
    // The king panel steps aside for the finish card, which takes the top of the screen.
    EXPECT_FALSE(gui->kingPanel->ActiveSelf());
}

TEST_F(PanelPointer, TheDpadMovesTheFocusRingAndAPressesTheButton) {
    Die();
    Button* retry = ButtonAt("Canvas/DeathPanel/RetryButton");
    Button* menu = ButtonAt("Canvas/DeathPanel/MainMenuButton");
    // The keys were used last: no ring until the gamepad asks for one.
    EXPECT_EQ(FocusedButton(*world), nullptr);
    Tap(PadButton::DpadDown);
    EXPECT_EQ(FocusedButton(*world), retry);
    EXPECT_TRUE(retry->Focused());
    Tap(PadButton::DpadDown);  // the checkpoint and skip buttons are hidden: the menu is next
    EXPECT_EQ(FocusedButton(*world), menu);
    EXPECT_FALSE(retry->Focused());
    Tap(PadButton::DpadDown);  // nothing further down: the ring stays
    EXPECT_EQ(FocusedButton(*world), menu);
    Tap(PadButton::DpadUp);
    EXPECT_EQ(FocusedButton(*world), retry);

    // The mouse takes the ring away; the gamepad brings it back where it starts.
    Next([](InputState& s) { s.AddMouseMotion({5.0f, 0.0f}); });
    Frames(1);
    EXPECT_EQ(FocusedButton(*world), nullptr);
    Tap(PadButton::DpadDown);
    EXPECT_EQ(FocusedButton(*world), retry);

    // A presses Retry; held on into the new run, it does not make the character jump.
    Next([](InputState& s) { s.SetPadButton(PadButton::A, true); });
    Frames(3);
    EXPECT_FALSE(gui->dieCanvas->ActiveSelf());
    EXPECT_EQ(FocusedButton(*world), nullptr);
    EXPECT_FALSE(world->Find<InputData>()->jump);
    Next([](InputState& s) { s.SetPadButton(PadButton::A, false); });
    Frames(1);
    Tap(PadButton::A);  // pressed again in play, it jumps
    Next([](InputState& s) { s.SetPadButton(PadButton::A, true); });
    Frames(1);
    EXPECT_TRUE(world->Find<InputData>()->jump);
}

TEST_F(PanelPointer, APanelShownAfterGamepadPlayHasItsRingAtOnce) {
    Next([](InputState& s) { s.SetPadStick(PadStick::Left, {0.0f, 1.0f}); });
    Frames(2);
    ASSERT_TRUE(Pointer().Locked());
    player->GetTransform().SetWorldPosition({0.0f, -20.0f, 0.0f});
    Frames(3);
    ASSERT_TRUE(gui->dieCanvas->ActiveSelf());
    EXPECT_EQ(FocusedButton(*world), ButtonAt("Canvas/DeathPanel/RetryButton"));
}

TEST_F(PanelPointer, TheMouseHintShowsOnceAtTheFirstLockForAFewSeconds) {
    // The level locks the pointer as it starts; touches alone bring no hint.
    Object* hint = Find("Canvas/MouseHint/Label");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(Pointer().Locked());
    Next([](InputState& s) { s.BeginTouch(1, {900.0f, 300.0f}); });
    Frames(1);
    Next([](InputState& s) { s.EndTouch(1, {900.0f, 300.0f}); });
    Frames(1);
    EXPECT_FALSE(hint->ActiveSelf());
    EXPECT_EQ(PreferencesStore::Current().GetInt("mouseHintShown", 0), 0);
    // The first key: the hint is up, and the install remembers it.
    Next([](InputState& s) { s.SetKey(Key::W, true); });
    Frames(1);
    EXPECT_TRUE(hint->ActiveSelf());
    EXPECT_EQ(PreferencesStore::Current().GetInt("mouseHintShown", 0), 1);
    for (int k = 0; k < 260; ++k) Frames(1);  // a little over 4 s
    EXPECT_FALSE(hint->ActiveSelf());

    // The next level (or the same one again) locks the pointer too, and shows no hint.
    auto loaded = world->LoadScene("DevCourse");
    ASSERT_TRUE(loaded) << loaded.error().message;
    Next([](InputState& s) { s.AddMouseMotion({4.0f, 0.0f}); });
    Frames(3);
    hint = Find("Canvas/MouseHint/Label");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(Pointer().Locked());
    EXPECT_FALSE(hint->ActiveSelf());
}

TEST_F(PanelPointer, OnAPhoneTheKingPanelLeavesTheControlsFree) {
    player->GetTransform().SetWorldPosition({0.0f, 0.5f, 85.0f});
    Frames(3);
    ASSERT_TRUE(gui->kingPanel->ActiveSelf());
    UiLayout layout;
    LayoutUi(*world, 390, 844, layout);
    const UiNode* king = layout.Find(gui->kingPanel.Get());
    ASSERT_NE(king, nullptr);
    for (const char* path :
         {"Controls/Left", "Controls/Right", "Controls/Forward", "Controls/Back", "Controls/Jump", "Controls/Run"}) {
        Object* control = Find(path);
        control->SetActive(true);  // hidden at the finish; where they stand is what counts
        LayoutUi(*world, 390, 844, layout);
        const UiNode* c = layout.Find(control);
        king = layout.Find(gui->kingPanel.Get());
        ASSERT_NE(c, nullptr) << path;
        const bool overlap = king->rect.x < c->rect.x + c->rect.w && c->rect.x < king->rect.x + king->rect.w &&
                             king->rect.y < c->rect.y + c->rect.h && c->rect.y < king->rect.y + king->rect.h;
        EXPECT_FALSE(overlap) << path;
    }
}

}  // namespace
}  // namespace echo::game
