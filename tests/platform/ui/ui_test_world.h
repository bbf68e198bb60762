#pragma once
// A headless world for UI tests: a ManualClock, an input system fed by queued actions (applied at
// the start of the next frame, as a device would report them), and helpers that build canvases
// and rect objects in code.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace echo::test {

/// Reports queued actions into the next frame's input state.
class QueuedInput final : public InputSource {
public:
    void Poll(double, InputState& state) override {
        for (auto& action : pending) action(state);
        pending.clear();
    }
    std::vector<std::function<void(InputState&)>> pending;
};

class UiWorld : public ::testing::Test {
protected:
    UiWorld() {
        input.Attach(world);
        scene = &world.CreateScene("Ui");
    }
    ~UiWorld() override { input.Detach(); }

    /// A root canvas at the 1280×720 reference.
    Canvas* MakeCanvas(const std::string& name = "Canvas", int sortOrder = 0) {
        Object* root = scene->CreateObject(name);
        auto* canvas = root->AddComponent<Canvas>();
        canvas->sortOrder = sortOrder;
        return canvas;
    }
    /// A child with a fixed-size RectTransform centred at pos from the parent's centre.
    Object* Rect(Object& parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
        Object* o = scene->CreateObject(name, &parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return o;
    }
    void Frames(int n = 1) {
        for (int k = 0; k < n; ++k) world.Frame();
    }
    /// Queues an input action for the next frame and runs it.
    void Step(std::function<void(InputState&)> action) {
        source.pending.push_back(std::move(action));
        Frames(1);
    }
    void Tap(glm::vec2 at, int touchId = 1) {
        Step([=](InputState& s) { s.BeginTouch(touchId, at); });
        Step([=](InputState& s) { s.EndTouch(touchId, at); });
    }
    void Click(glm::vec2 at) {
        Step([=](InputState& s) {
            s.SetMousePosition(at);
            s.SetMouseButton(MouseButton::Left, true);
        });
        Step([=](InputState& s) { s.SetMouseButton(MouseButton::Left, false); });
    }

    ManualClock clock{0.016};
    World world{&clock};
    QueuedInput source;
    InputSystem input{&source};
    Scene* scene = nullptr;
};

}  // namespace echo::test
