/*
 * Turns one frame of mouse and touch input into presses, releases, clicks and hover changes on UI
 * controls. A RouterState per world outlives the frame and remembers which pointer holds which
 * control, while a Router lives for one frame and owns that frame's layout. A press stores a
 * capture, and the matching lift removes it and clicks if the pointer is still over the same
 * control. UI navigation runs after the pointers and can read the same layout. Routing happens
 * only while the world has an active canvas.
 */
#include "platform/ui/ui_pointer.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_navigation.h"

namespace echo {

namespace {

// One pointer that is down. A press that hits nothing is stored too, with a null target and onUi
// false; a hit without a control has a null target but onUi true.
struct Capture {
    int pointerId = 0;
    Ref<Object> target;  // the control's object (nullptr: went down on a blocking picture)
    bool onUi = false;
};

struct RouterState {
    // Starts at the largest value so that frame 0 does not look already routed.
    std::uint64_t lastFrame = ~std::uint64_t{0};
    std::vector<Capture> captures;
    Ref<Button> hovered;
    glm::vec2 lastMouse{-1.0f, -1.0f};
    // False before the first hover test and while the cursor is locked, so unlocking forces a new
    // test even if the mouse has not moved.
    bool hoverKnown = false;
    int canvasCount = 0;  // active canvases of the world; the state lives while there are any
};

// Main thread only, like the worlds themselves.
std::unordered_map<const World*, RouterState>& States() {
    static std::unordered_map<const World*, RouterState> states;
    return states;
}

// The control that a hit on object belongs to: the object or its nearest parent with a Button,
// Toggle or InputField, up to its canvas.
Object* ControlOf(Object* hit) {
    // Climbing the parents lets a label inside a button resolve to that button. The canvas test
    // comes second, so a control on the canvas object itself still counts. A null hit gives
    // nullptr.
    for (Object* o = hit; o; o = o->Parent()) {
        if (o->GetComponent<Button>() || o->GetComponent<Toggle>() || o->GetComponent<InputField>()) return o;
        if (o->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

class Router {
public:
    Router(World& world, RouterState& state) : world_(world), state_(state) {}

    void Run() {
        const InputState& input = Input(world_);
        const bool mouseFree = !CursorOf(world_).Locked();
        const glm::vec2 mouse = input.MousePosition();
        if (mouseFree && input.GetMouseButtonDown(MouseButton::Left)) Down(kMousePointerId, mouse);
        // Lifts are handled even while the cursor is locked, otherwise a button held at the moment
        // of locking would stay pressed. Taking down before up lets a press and lift within one
        // frame still click.
        if (input.GetMouseButtonUp(MouseButton::Left)) Up(kMousePointerId, mouse);
        for (const Touch& touch : input.Touches()) {
            if (touch.phase == TouchPhase::Began) Down(touch.id, touch.position);
            if (touch.phase == TouchPhase::Ended) Up(touch.id, touch.position);
        }
        UpdateHover(mouseFree, mouse);
    }

    /// This frame's layout, made on first use.
    const UiLayout& Layout() {
        // At most one layout is made per frame, and none if no pointer, hover test or navigation
        // asks for it.
        if (!laidOut_) {
            const glm::ivec2 screen = Input(world_).ScreenSize();
            LayoutUi(world_, screen.x, screen.y, layout_);
            laidOut_ = true;
        }
        return layout_;
    }

private:
    void Down(int id, glm::vec2 at) {
        Release(id, at, /*click=*/false);  // a pointer that never lifted lifts now
        Object* hit = HitTestUi(Layout(), at);
        Object* control = ControlOf(hit);
        // A press anywhere except on the focused field ends its editing. Over empty space control
        // is null, so every focused field matches.
        for (InputField* field : world_.FindAll<InputField>())
            if (field->Focused() && &field->GetObject() != control) field->EndEdit();
        state_.captures.push_back(Capture{id, Ref<Object>(control), hit != nullptr});
        if (!control) return;
        if (Button* button = control->GetComponent<Button>()) {
            button->AddPress(+1);
            button->PointerDown();
        }
    }

    void Up(int id, glm::vec2 at) { Release(id, at, /*click=*/true); }

    void Release(int id, glm::vec2 at, bool click) {
        auto it = std::find_if(state_.captures.begin(), state_.captures.end(),
                               [id](const Capture& c) { return c.pointerId == id; });
        if (it == state_.captures.end()) return;
        // The target is copied out because erase invalidates the iterator. Removing the capture
        // first also means the callbacks below no longer find this pointer as holding anything.
        Ref<Object> held = it->target;
        state_.captures.erase(it);
        Object* control = held.Get();
        if (!control) return;
        // Decided before PointerUp runs, so what that callback changes cannot alter where the lift
        // landed. A forced release skips the hit test altogether.
        const bool over = click && ControlOf(HitTestUi(Layout(), at)) == control;
        if (Button* button = control->GetComponent<Button>()) {
            button->AddPress(-1);
            button->PointerUp();
            // The reference is asked again after each callback, since a callback may have removed
            // the control.
            if (over && held.Get()) button->Click();
        }
        if (!over || !held.Get()) return;
        if (Toggle* toggle = control->GetComponent<Toggle>()) toggle->Click();
        if (InputField* field = control->GetComponent<InputField>()) field->Focus();
    }

    void UpdateHover(bool mouseFree, glm::vec2 mouse) {
        Button* now = nullptr;
        if (mouseFree) {
            // A still mouse needs no new hit test, unless this frame's layout already exists: then
            // the test repeats, as controls may have moved under the pointer.
            if (state_.hoverKnown && mouse == state_.lastMouse && !laidOut_) return;
            Object* control = ControlOf(HitTestUi(Layout(), mouse));
            now = control ? control->GetComponent<Button>() : nullptr;
        }
        state_.lastMouse = mouse;
        state_.hoverKnown = mouseFree;
        Button* before = state_.hovered.Get();
        if (before == now) return;
        if (before) before->SetHovered(false);
        if (now) now->SetHovered(true);
        state_.hovered = Ref<Button>(now);
    }

    World& world_;
    RouterState& state_;
    UiLayout layout_;
    bool laidOut_ = false;
};

}  // namespace

void RouteUiPointers(World& world) {
    auto found = States().find(&world);
    if (found == States().end() || found->second.canvasCount <= 0) return;
    RouterState& state = found->second;
    if (state.lastFrame == world.FrameCount()) return;
    // Marked before routing starts, so a nested call from a callback returns at once instead of
    // routing the frame twice.
    state.lastFrame = world.FrameCount();
    Router router(world, state);
    router.Run();
    UpdateUiNavigation(world, [&router]() -> const UiLayout& { return router.Layout(); });
}

bool IsTouchOnUi(const World& world, int touchId) {
    auto found = States().find(&world);
    if (found == States().end()) return false;
    for (const Capture& capture : found->second.captures)
        if (capture.pointerId == touchId) return capture.onUi;
    return false;
}

// Also null when the press landed on no control.
Object* UiPointerTarget(const World& world, int pointerId) {
    auto found = States().find(&world);
    if (found == States().end()) return nullptr;
    for (const Capture& capture : found->second.captures)
        if (capture.pointerId == pointerId) return capture.target.Get();
    return nullptr;
}

void ResetUiPointers(World& world) {
    auto found = States().find(&world);
    if (found == States().end()) return;
    for (Capture& capture : found->second.captures) {
        Object* control = capture.target.Get();
        Button* button = control ? control->GetComponent<Button>() : nullptr;
        if (!button) continue;
        // Balances the +1 given on press, so no button keeps a press count from a forgotten
        // pointer. No click follows.
        button->AddPress(-1);
        button->PointerUp();
    }
    States().erase(found);
}

namespace detail {

void CanvasActivated(World& world, int delta) {
    // The first canvas of a world creates its entry here.
    RouterState& state = States()[&world];
    state.canvasCount += delta;
    // No canvas left in this world: nothing can be held any more, and the world may be going away.
    if (state.canvasCount <= 0) {
        // The reference state dangles after this erase, so nothing below may use it.
        States().erase(&world);
        ResetUiNavigation(world);
    }
}

}  // namespace detail

}  // namespace echo
