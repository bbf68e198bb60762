// Pointer routing: mouse and touches press the topmost control under them, hold it until they
// lift, click only when lifted over it; hidden and covered controls get nothing; touches held by
// the UI are known as such so they do not turn the camera.

#include "platform/ui/ui_pointer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/image.h"
#include "platform/ui/ui_layout.h"
#include "tests/platform/ui/ui_test_world.h"

namespace echo::test {
namespace {

class PointerTest : public UiWorld {
protected:
    PointerTest() {
        canvas = MakeCanvas();
        // Two overlapping buttons near the centre; Front is the later sibling, so on top.
        back = AddButton("Back", {0, 0}, {200, 100});
        front = AddButton("Front", {80, 0}, {200, 100});
        Frames(1);
    }
    Object* AddButton(const std::string& name, glm::vec2 pos, glm::vec2 size) {
        Object* o = Rect(canvas->GetObject(), name, pos, size);
        auto* button = o->AddComponent<Button>();
        button->onPointerDown.AddListener([this, name] { log += name + ".down "; });
        button->onPointerUp.AddListener([this, name] { log += name + ".up "; });
        button->onClick.AddListener([this, name] { log += name + ".click "; });
        return o;
    }
    // Screen centre is (640, 360): Back spans x 540..740, Front 620..820.
    static constexpr glm::vec2 kBackOnly{560, 360};
    static constexpr glm::vec2 kOverlap{680, 360};
    static constexpr glm::vec2 kNothing{100, 100};

    Canvas* canvas = nullptr;
    Object* back = nullptr;
    Object* front = nullptr;
    std::string log;
};

TEST_F(PointerTest, TouchAndMouseBothClickTheTopmostButton) {
    Tap(kOverlap);
    EXPECT_EQ(log, "Front.down Front.up Front.click ");
    log.clear();
    Click(kBackOnly);
    EXPECT_EQ(log, "Back.down Back.up Back.click ");
    log.clear();
    Tap(kNothing);
    Click(kNothing);
    EXPECT_EQ(log, "");
}

TEST_F(PointerTest, HiddenOrNonInteractableControls) {
    // A hidden button is not hit: the one below it takes the press.
    front->SetActive(false);
    Tap(kOverlap);
    EXPECT_EQ(log, "Back.down Back.up Back.click ");
    log.clear();
    // A non-interactable button still covers the one below, and does nothing itself.
    front->SetActive(true);
    front->GetComponent<Button>()->interactable = false;
    Tap(kOverlap);
    EXPECT_EQ(log, "");
    // A picture that takes hits blocks too; one that does not lets the press through.
    front->SetActive(false);
    Object* cover = Rect(canvas->GetObject(), "Cover", {}, {1280, 720});
    auto* picture = cover->AddComponent<Image>();
    Tap(kBackOnly);
    EXPECT_EQ(log, "Back.down Back.up Back.click ");
    log.clear();
    picture->raycastTarget = true;
    Tap(kBackOnly);
    EXPECT_EQ(log, "");
}

TEST_F(PointerTest, HoldingPressesUntilLiftAndDraggingOffCancelsTheClick) {
    Step([](InputState& s) { s.BeginTouch(3, kBackOnly); });
    EXPECT_EQ(log, "Back.down ");
    EXPECT_TRUE(back->GetComponent<Button>()->Pressed());
    Frames(5);  // held: nothing repeats
    Step([](InputState& s) { s.MoveTouch(3, kNothing); });
    Step([](InputState& s) { s.EndTouch(3, kNothing); });
    EXPECT_EQ(log, "Back.down Back.up ");
    EXPECT_FALSE(back->GetComponent<Button>()->Pressed());
}

TEST_F(PointerTest, TwoFingersHoldTwoButtonsIndependently) {
    Step([](InputState& s) {
        s.BeginTouch(1, kBackOnly);
        s.BeginTouch(2, {810, 360});
    });
    EXPECT_EQ(log, "Back.down Front.down ");
    Step([](InputState& s) { s.EndTouch(2, {810, 360}); });
    EXPECT_EQ(log, "Back.down Front.down Front.up Front.click ");
    EXPECT_TRUE(back->GetComponent<Button>()->Pressed());
    EXPECT_EQ(UiPointerTarget(world, 1), back);
}

TEST_F(PointerTest, TouchesOnTheUiAreKnownAndThePointerOverUiTest) {
    Step([](InputState& s) {
        s.BeginTouch(1, kOverlap);
        s.BeginTouch(2, kNothing);
    });
    EXPECT_TRUE(IsTouchOnUi(world, 1));
    EXPECT_FALSE(IsTouchOnUi(world, 2));
    EXPECT_TRUE(IsPointerOverUi(world, kOverlap));
    EXPECT_FALSE(IsPointerOverUi(world, kNothing));
    Step([](InputState& s) { s.EndTouch(1, kOverlap); });
    Frames(1);
    EXPECT_FALSE(IsTouchOnUi(world, 1));
}

TEST_F(PointerTest, ALockedCursorDoesNotClickButALiftStillReleases) {
    // Clickable buttons on screen hold the cursor free; these opt out so it can lock.
    back->GetComponent<Button>()->freesPointer = false;
    front->GetComponent<Button>()->freesPointer = false;
    Frames(1);
    CursorOf(world).Lock();
    Click(kBackOnly);
    EXPECT_EQ(log, "");
    CursorOf(world).Unlock();
    Step([](InputState& s) {
        s.SetMousePosition(kBackOnly);
        s.SetMouseButton(MouseButton::Left, true);
    });
    CursorOf(world).Lock();
    Step([](InputState& s) { s.SetMouseButton(MouseButton::Left, false); });
    EXPECT_EQ(log, "Back.down Back.up Back.click ");
}

TEST_F(PointerTest, MouseHoverAndPressShowOnTheButton) {
    Button* button = back->GetComponent<Button>();
    Step([](InputState& s) { s.SetMousePosition(kBackOnly); });
    EXPECT_TRUE(button->Hovered());
    float brightness = 0, alpha = 0;
    button->StateTint(brightness, alpha);
    EXPECT_FLOAT_EQ(brightness, button->hoverTint);
    Step([](InputState& s) { s.SetMouseButton(MouseButton::Left, true); });
    button->StateTint(brightness, alpha);
    EXPECT_FLOAT_EQ(brightness, button->pressedTint);
    Step([](InputState& s) {
        s.SetMouseButton(MouseButton::Left, false);
        s.SetMousePosition(kNothing);
    });
    EXPECT_FALSE(button->Hovered());
    EXPECT_FALSE(button->Pressed());
}

TEST_F(PointerTest, ScreenSizeOfTheFrameDrivesTheHitTest) {
    // On a phone-sized screen the buttons shrink around the centre: x 150 is on Back only.
    Step([](InputState& s) { s.SetScreenSize({390, 844}); });
    Tap({150, 422});
    EXPECT_EQ(log, "Back.down Back.up Back.click ");
}

}  // namespace
}  // namespace echo::test
