/*
 * Loads a small scene from JSON text, finds the button by its path and checks which listener lists
 * run. Each listener appends one letter to a shared string, so a single comparison shows both
 * which events fired and in what order.
 */
#include "platform/ui/button.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"
#include "platform/ui/text_label.h"

namespace echo {
namespace {

TEST(Button, RunsItsListsOnlyWhilePressable) {
    ManualClock clock;
    World world(&clock);
    Scene& scene = world.CreateScene("Ui");
    auto loaded = LoadSceneText(world, scene, R"({"objects": [
        {"name": "Label", "components": [{"type": "TextLabel", "fields": {"text": "idle"}}]},
        {"name": "Panel", "children": [{"name": "Ok", "components": [{"type": "Button"}]}]}
    ]})",
                                "Ui.json");
    ASSERT_TRUE(loaded) << loaded.error().message;
    Button* button = scene.FindByPath("Panel/Ok")->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(scene.FindByPath("Label")->GetComponent<TextLabel>()->text, "idle");

    std::string calls;
    button->onClick.AddListener([&] { calls += "c"; });
    button->onPointerDown.AddListener([&] { calls += "d"; });
    button->onPointerUp.AddListener([&] { calls += "u"; });
    button->PointerDown();
    button->PointerUp();
    button->Click();
    // Click() adds only "c": it runs neither pointer list, and PointerUp() does not click by
    // itself.
    EXPECT_EQ(calls, "duc");

    button->interactable = false;
    button->Click();
    // Switched back on so that the hidden parent alone blocks the calls below.
    button->interactable = true;
    scene.FindByPath("Panel")->SetActive(false);  // a hidden button can't be pressed
    button->Click();
    button->PointerDown();
    EXPECT_EQ(calls, "duc");
}

}  // namespace
}  // namespace echo
