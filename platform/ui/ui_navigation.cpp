#include "platform/ui/ui_navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/input/input_system.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_draw_list.h"
#include "platform/ui/ui_layout.h"

namespace echo {

namespace {

struct NavState {
    Ref<Button> focused;
    bool padLast = false;    // the gamepad (or the arrow keys) was the device used last
    bool stickHeld = false;  // the left stick is out of its rest since it last moved the ring
};

// Main thread only, like the worlds themselves.
std::unordered_map<const World*, NavState>& States() {
    static std::unordered_map<const World*, NavState> states;
    return states;
}

// A stick pushed this far counts as one D-pad press; it must come back under the lower mark first.
constexpr float kStickPress = 0.6f;
constexpr float kStickRest = 0.3f;

void Focus(NavState& state, Button* button) {
    if (Button* before = state.focused.Get()) before->SetFocused(false);
    if (button) button->SetFocused(true);
    state.focused = Ref<Button>(button);
}

// The four steps of the ring: an arrow key and a D-pad button each, and the way on screen (y down).
struct NavStep {
    Key key;
    PadButton pad;
    glm::vec2 way;
};
constexpr NavStep kSteps[] = {
    {Key::Up, PadButton::DpadUp, {0.0f, -1.0f}},
    {Key::Down, PadButton::DpadDown, {0.0f, 1.0f}},
    {Key::Left, PadButton::DpadLeft, {-1.0f, 0.0f}},
    {Key::Right, PadButton::DpadRight, {1.0f, 0.0f}},
};

// The screen direction (y down) asked for this frame, or {0, 0}; the arrow keys count with keys.
glm::vec2 AskedDirection(const InputState& input, NavState& state, bool keys) {
    for (const NavStep& step : kSteps)
        if ((keys && input.GetKeyDown(step.key)) || input.GetPadButtonDown(step.pad)) return step.way;
    const glm::vec2 stick = input.GetPadStick(PadStick::Left);
    const float length = glm::length(stick);
    if (length < kStickRest) state.stickHeld = false;
    if (state.stickHeld || !(length >= kStickPress)) return {0.0f, 0.0f};
    state.stickHeld = true;
    if (std::fabs(stick.x) > std::fabs(stick.y)) return {stick.x > 0.0f ? 1.0f : -1.0f, 0.0f};
    return {0.0f, stick.y > 0.0f ? -1.0f : 1.0f};
}

glm::vec2 Centre(const UiLayout& layout, const Button& button) {
    const UiNode* node = layout.Find(&button.GetObject());
    if (!node) return glm::vec2(std::numeric_limits<float>::quiet_NaN());
    return {node->rect.x + node->rect.w * 0.5f, node->rect.y + node->rect.h * 0.5f};
}

// The nearest button from `from` in direction (screen space): buttons within 45 degrees of the
// direction come first, and off-axis distance counts double, so a row's or a column's next button
// wins over one far to the side. nullptr when none lies that way.
Button* Neighbour(const UiLayout& layout, const std::vector<Button*>& buttons, Button& from, glm::vec2 direction) {
    const glm::vec2 origin = Centre(layout, from);
    Button* best = nullptr;
    bool bestInCone = false;
    float bestScore = std::numeric_limits<float>::infinity();
    for (Button* candidate : buttons) {
        if (candidate == &from) continue;
        const glm::vec2 offset = Centre(layout, *candidate) - origin;
        const float along = glm::dot(offset, direction);
        if (!(along > 1.0f)) continue;  // not that way (NaN: not laid out)
        const float across = std::fabs(offset.x * direction.y - offset.y * direction.x);
        const bool inCone = across <= along;
        const float score = along + 2.0f * across;
        if ((inCone && !bestInCone) || (inCone == bestInCone && score < bestScore)) {
            bestScore = score;
            bestInCone = inCone;
            best = candidate;
        }
    }
    return best;
}

// True when the arrow keys or Return went down this frame.
bool NavigationKeyDown(const InputState& input) {
    if (input.GetKeyDown(Key::Return)) return true;
    return std::any_of(std::begin(kSteps), std::end(kSteps),
                       [&](const NavStep& step) { return input.GetKeyDown(step.key); });
}

// True while a text field takes the keys (its caret and Return are its own).
bool TextFieldFocused(const World& world) {
    for (const InputField* field : world.FindAll<InputField>())
        if (field->Focused()) return true;
    return false;
}

void NoteDevice(const InputState& input, NavState& state, bool keys) {
    if (input.PadUsedThisFrame() || (keys && NavigationKeyDown(input))) state.padLast = true;
    const bool pointerUsed = input.MouseDelta() != glm::vec2(0.0f) || input.GetMouseButtonDown(MouseButton::Left) ||
                             std::any_of(input.Touches().begin(), input.Touches().end(),
                                         [](const Touch& t) { return t.phase == TouchPhase::Began; });
    if (pointerUsed && !input.PadUsedThisFrame() && !(keys && NavigationKeyDown(input))) state.padLast = false;
}

}  // namespace

std::vector<Button*> PointerButtons(const World& world) {
    std::vector<Button*> out;
    for (Button* button : world.FindAll<Button>()) {
        if (button->WantsPointer() && IsUnderCanvas(button->GetObject())) out.push_back(button);
    }
    return out;
}

void UpdateUiNavigation(World& world, const std::function<const UiLayout&()>& layout) {
    NavState& state = States()[&world];
    const InputState& input = Input(world);
    const std::vector<Button*> buttons = PointerButtons(world);
    CursorOf(world).HoldFree(!buttons.empty());
    const bool keys = !buttons.empty() && !TextFieldFocused(world);
    NoteDevice(input, state, keys);

    Button* focused = state.focused.Get();
    if (focused && std::find(buttons.begin(), buttons.end(), focused) == buttons.end()) focused = nullptr;
    if (buttons.empty() || (!state.padLast && focused)) {
        Focus(state, nullptr);
        state.stickHeld = false;
        return;
    }
    const glm::vec2 direction = AskedDirection(input, state, keys);
    if (!focused) {
        // The first press only shows where the ring is; it does not move or click yet.
        if (state.padLast) Focus(state, buttons.front());
        return;
    }
    if (direction != glm::vec2(0.0f)) {
        if (Button* next = Neighbour(layout(), buttons, *focused, direction)) Focus(state, next);
        return;
    }
    Focus(state, focused);
    if (input.GetPadButtonDown(PadButton::A) || (keys && input.GetKeyDown(Key::Return))) focused->Click();
}

Button* FocusedButton(const World& world) {
    auto found = States().find(&world);
    return found == States().end() ? nullptr : found->second.focused.Get();
}

void ResetUiNavigation(World& world) {
    auto found = States().find(&world);
    if (found != States().end()) {
        if (Button* button = found->second.focused.Get()) button->SetFocused(false);
        States().erase(found);
    }
    CursorOf(world).HoldFree(false);
}

}  // namespace echo
