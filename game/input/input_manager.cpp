#include "game/input/input_manager.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/input/camera_canvas.h"
#include "game/input/character_canvas_input.h"
#include "game/input/mouse_hint.h"
#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/input/gamepad.h"
#include "platform/input/input_system.h"
#include "platform/input/key.h"
#include "platform/storage/settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_pointer.h"

namespace echo::game {

ECHO_REFLECT(InputManager, ECHO_FIELD(input), ECHO_FIELD(OnFirstInput), ECHO_FIELD(firstInput),
             ECHO_FIELD(hideTouchControlsOnKeys), ECHO_METHOD(PointerDown), ECHO_METHOD(PointerUp),
             ECHO_METHOD(SetAllChildrenActive), ECHO_METHOD(ResetInputData), ECHO_METHOD(ResetFirstInput),
             ECHO_METHOD(ResetVars))

namespace {

// The keyboard's buttons. Left Shift sets only run: unlike the on-screen run button it does not
// press forward.
struct KeyButton {
    Key key;
    bool InputData::*field;
};
constexpr KeyButton kKeyButtons[] = {
    {Key::A, &InputData::left},     {Key::D, &InputData::right},       {Key::W, &InputData::fwd},
    {Key::S, &InputData::bck},      {Key::Q, &InputData::up},          {Key::E, &InputData::down},
    {Key::Space, &InputData::jump}, {Key::LeftShift, &InputData::run},
};

// A look drag shorter than this counts as no drag (the fallback then applies).
constexpr float kMinDragSquared = 9.9999994e-11f;

// This build never runs inside a desktop editor.
constexpr bool kInDesktopEditor = false;

// The look values of a frame are turn rates at 60 frames per second: a distance moved in a frame
// is divided by the frame time over a sixtieth of a second.
constexpr float kReferenceFps = 60.0f;

// A stick direction presses a direction button when it points within 67.5 degrees of it (eight
// ways, as the keys give).
constexpr float kStickDirectionShare = 0.38f;

const Setting<double> kMouseSensitivity{"mouse_sensitivity", 1.0};
const Setting<bool> kMouseInvertY{"mouse_invert_y", false};

}  // namespace

Event<bool>& InputManager::OnInputManagerOnOff() {
    static Event<bool> event;
    return event;
}

void InputManager::OnCreate() {
    Cursor& cursor = CursorOf(GetWorld());
    cursor.Lock();
    cursor.Hide();
    input = Ref<InputData>(GetComponent<InputData>());
    if (!input) LogError("InputManager on " + GetObject().Path() + ": no InputData on its object");
    screenInch = getScreenInch();
}

void InputManager::OnActivate() {
    firstInput = false;
}

void InputManager::OnFrame() {
    if (!input) {
        if (!warnedNoRecord_) {
            warnedNoRecord_ = true;
            LogError("InputManager on " + GetObject().Path() + ": no input record, input is ignored");
        }
        return;
    }
    TakePointerOnMotion();
    UpdateControls();
    KeyboardSupport();
    CalculateDirection();
    CheckTouchCount();
    UpdateTouchControlsShown();
}

float InputManager::getDpi(float reported, bool inDesktopEditor) {
    if (inDesktopEditor) return kEditorDpi;
    // NaN fails both comparisons of a plausible density, so it takes the fallback too.
    if (!(reported >= 25.0f && reported <= 1000.0f)) return kFallbackDpi;
    return reported;
}

float InputManager::getDpi() const {
    return getDpi(Input(GetWorld()).ScreenDpi(), kInDesktopEditor);
}

float InputManager::getScreenInch(glm::ivec2 size, float dpi) {
    // The squares are 32-bit products in the original formula; 64 bits give the same values for
    // every real screen and cannot overflow on absurd sizes.
    const auto ww = static_cast<std::int64_t>(size.x) * size.x;
    const auto hh = static_cast<std::int64_t>(size.y) * size.y;
    const float sum = static_cast<float>(ww) + static_cast<float>(hh);
    return static_cast<float>(std::sqrt(static_cast<double>(sum)) / static_cast<double>(dpi));
}

float InputManager::getScreenInch() const {
    return getScreenInch(Input(GetWorld()).ScreenSize(), getDpi());
}

void InputManager::UpdateControls() {
    const InputState& state = Input(GetWorld());
    const glm::ivec2 screen = state.ScreenSize();
    const float halfWidth = static_cast<float>(screen.x / 2);
    t_delta = glm::vec2(0.0f);
    // The UI takes the frame's pointers first, so a thumb held on an on-screen button (jump and
    // run sit on the right half) presses it without turning the camera.
    RouteUiPointers(GetWorld());
    for (const Touch& touch : state.Touches()) {
        if (touch.position.x < halfWidth) continue;
        if (IsTouchOnUi(GetWorld(), touch.id)) continue;
        t_delta = touch.deltaPosition;
    }
    UpdateMouseDrag(halfWidth);
    dtl1 = (t_delta.x * t_delta.x + t_delta.y * t_delta.y) >= kMinDragSquared ? t_delta : mpos_delta;
    // A zero-sized window (minimised) has no screen to measure the drag against.
    if (screen.x > 0 && screen.y > 0) {
        dtl2 = glm::vec2(dtl1.x / static_cast<float>(screen.x), dtl1.y / static_cast<float>(screen.y));
    } else {
        dtl2 = glm::vec2(0.0f);
    }
    dtl3 = dtl2 * screenInch;
    dtl4 = dtl3 * 20.0f;
    const float frameTime = static_cast<float>(GetWorld().FrameTime());
    if (!(frameTime > 0.0f)) {
        input->look_x = input->look_y = 0.0f;
        return;
    }
    // The drag is a distance: as a rate it is divided by the frame time (the camera multiplies
    // it back), so the same drag turns the same angle at any frame rate.
    const float perFrame = 1.0f / (frameTime * kReferenceFps);
    const glm::vec2 extra = MouseAndStickLook(frameTime);
    input->look_x = dtl4.x / 3.0f * perFrame + extra.x;
    input->look_y = dtl4.y / 3.0f * perFrame + extra.y;
}

void InputManager::UpdateMouseDrag(float halfWidth) {
    // With the cursor free, the left button dragged from the right half (off the UI) turns the
    // camera the way a finger there does.
    const InputState& state = Input(GetWorld());
    const bool free = !CursorOf(GetWorld()).Locked();
    if (free && state.GetMouseButtonDown(MouseButton::Left))
        mouseDragging_ = state.MousePosition().x >= halfWidth && !IsTouchOnUi(GetWorld(), kMousePointerId);
    if (mouseDragging_ && (!free || !state.GetMouseButton(MouseButton::Left))) {
        mouseDragging_ = false;
        mpos_delta = glm::vec2(0.0f);
    }
    if (mouseDragging_) mpos_delta = state.MouseDelta();
}

glm::vec2 InputManager::MouseAndStickLook(float frameTime) const {
    const InputState& state = Input(GetWorld());
    glm::vec2 look(0.0f);
    // The free cursor points at panels; only the locked one turns the camera.
    // A drag pulls the view (dragging up tilts it down); the mouse and the stick aim it: moving
    // the mouse away or pushing the stick up looks up, so their vertical is the drag's turned
    // round.
    if (CursorOf(GetWorld()).Locked()) {
        const double sensitivity = kMouseSensitivity.Get();
        const float scale = std::isfinite(sensitivity) ? static_cast<float>(sensitivity) : 1.0f;
        const glm::vec2 motion = state.MouseDelta();
        look += glm::vec2(motion.x, -motion.y) * (kMouseLookPerPixel * scale / (frameTime * kReferenceFps));
    }
    const glm::vec2 stick = ApplyDeadZone(state.GetPadStick(PadStick::Right), kPadDeadZone);
    look += stick * kStickLook;
    if (kMouseInvertY.Get()) look.y = -look.y;
    return look;
}

std::array<bool, 8> InputManager::PadHeld() {
    // A pressed on a panel's button is the panel's: it does not jump when play resumes under it.
    const InputState& state = Input(GetWorld());
    if (state.GetPadButtonDown(PadButton::A) && CursorOf(GetWorld()).HeldFree()) padJumpTaken_ = true;
    if (!state.GetPadButton(PadButton::A)) padJumpTaken_ = false;
    std::array<bool, kKeyButtonCount> held{};
    const glm::vec2 stick = ApplyDeadZone(state.GetPadStick(PadStick::Left), kPadDeadZone);
    const float length = glm::length(stick);
    if (length > 0.0f) {
        const glm::vec2 way = stick / length;
        held[0] = way.x < -kStickDirectionShare;  // left
        held[1] = way.x > kStickDirectionShare;   // right
        held[2] = way.y > kStickDirectionShare;   // forward
        held[3] = way.y < -kStickDirectionShare;  // back
    }
    held[6] = state.GetPadButton(PadButton::A) && !padJumpTaken_;
    held[7] = state.GetPadButton(PadButton::LeftShoulder) || state.GetPadButton(PadButton::RightShoulder);
    return held;
}

void InputManager::KeyboardSupport() {
    const InputState& state = Input(GetWorld());
    InputData& record = *input;
    // A press is a down edge of this frame, or a key that is held now and was not at this
    // manager's last frame (a state written between frames has its edges cleared by then);
    // releases likewise.
    static_assert(std::size(kKeyButtons) == kKeyButtonCount);
    // The gamepad presses the same buttons, by its own edges.
    std::array<bool, kKeyButtonCount> held{};
    const std::array<bool, kKeyButtonCount> pad = PadHeld();
    for (std::size_t k = 0; k < kKeyButtonCount; ++k) {
        held[k] = state.GetKey(kKeyButtons[k].key);
        if (state.GetKeyDown(kKeyButtons[k].key) || (held[k] && !keyHeld_[k])) record.*kKeyButtons[k].field = true;
        if (pad[k] && !padHeld_[k]) record.*kKeyButtons[k].field = true;
    }
    for (std::size_t k = 0; k < kKeyButtonCount; ++k) {
        if (state.GetKeyUp(kKeyButtons[k].key) || (!held[k] && keyHeld_[k])) record.*kKeyButtons[k].field = false;
        if (!pad[k] && padHeld_[k]) record.*kKeyButtons[k].field = false;
    }
    keyHeld_ = held;
    padHeld_ = pad;
    if (record.fwd || record.left || record.right || record.bck || record.up || record.down) {
        Cursor& cursor = CursorOf(GetWorld());
        cursor.Lock();
        cursor.Hide();
        RaiseFirstInput();
    }
    if (state.GetKeyDown(Key::Escape)) {
        Cursor& cursor = CursorOf(GetWorld());
        cursor.Unlock();
        cursor.Show();
        takePointerOnMotion_ = false;  // the player freed it on purpose
    }
}

void InputManager::CalculateDirection() {
    const InputData& r = *input;
    glm::vec3 direction(0.0f);
    if (r.left) direction += glm::vec3(-1.0f, 0.0f, 0.0f);
    if (r.right) direction += glm::vec3(1.0f, 0.0f, 0.0f);
    if (r.up) direction += glm::vec3(0.0f, 1.0f, 0.0f);
    if (r.down) direction += glm::vec3(0.0f, -1.0f, 0.0f);
    if (r.fwd) direction += glm::vec3(0.0f, 0.0f, 1.0f);
    if (r.bck) direction += glm::vec3(0.0f, 0.0f, -1.0f);
    input->direction = direction;
}

void InputManager::CheckTouchCount() {
    const InputState& state = Input(GetWorld());
    if (state.TouchCount() > 0 || state.AnyKey() || state.AnyPadInput(kPadDeadZone)) return;
    for (MouseButton button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
        if (state.GetMouseButton(button)) return;
    }
    input->ResetButtons();
}

void InputManager::UpdateTouchControlsShown() {
    const InputState& state = Input(GetWorld());
    const TouchScreen screen = state.GetTouchScreen();
    bool hide = touchControlsHidden;
    // A desktop with no touch screen starts without them: they are for fingers.
    if (!touchScreenLooked_ && hideTouchControlsOnKeys && screen == TouchScreen::Absent) hide = true;
    touchScreenLooked_ = true;
    if (hideTouchControlsOnKeys && (state.AnyKeyDown() || state.PadUsedThisFrame())) hide = true;
    for (const Touch& touch : state.Touches())
        if (touch.phase == TouchPhase::Began) hide = false;
    // On a touch device a finger may reach for them at any moment.
    if (screen == TouchScreen::Present) hide = false;
    if (hide == touchControlsHidden) return;
    touchControlsHidden = hide;
    // The controls' own canvas stops drawing and taking hits; their objects stay as the run
    // controller set them (shown in play, hidden on death and at the finish).
    if (Canvas* canvas = GetComponent<Canvas>()) canvas->SetEnabled(!hide);
}

bool* InputManager::ButtonField(std::string_view buttonName) const {
    InputData* r = input.Get();
    if (!r) return nullptr;
    if (buttonName == "left") return &r->left;
    if (buttonName == "right") return &r->right;
    if (buttonName == "fwd") return &r->fwd;
    if (buttonName == "bck") return &r->bck;
    if (buttonName == "down") return &r->down;
    if (buttonName == "up") return &r->up;
    if (buttonName == "jump") return &r->jump;
    return nullptr;
}

void InputManager::PointerDown(std::string_view buttonName) {
    if (bool* field = ButtonField(buttonName)) {
        *field = true;
    } else if (buttonName == "run" && input) {
        // The on-screen run button also moves the character.
        input->run = true;
        input->fwd = true;
    }
    RaiseFirstInput();
}

void InputManager::PointerUp(std::string_view buttonName) {
    if (bool* field = ButtonField(buttonName)) {
        *field = false;
    } else if (buttonName == "run" && input) {
        input->run = false;
        input->fwd = false;
    }
}

void InputManager::TakePointerOnMotion() {
    if (!takePointerOnMotion_) return;
    World& world = GetWorld();
    Cursor& cursor = CursorOf(world);
    if (cursor.Locked()) {
        takePointerOnMotion_ = false;
        return;
    }
    const InputState& state = Input(world);
    if (state.MouseDelta() == glm::vec2(0.0f) || state.GetMouseButton(MouseButton::Left) ||
        state.GetMouseButton(MouseButton::Right) || IsPointerOverUi(world, state.MousePosition()))
        return;
    cursor.Lock();
    cursor.Hide();
    takePointerOnMotion_ = false;
}

void InputManager::SetAllChildrenActive(bool isActive) {
    // Activation hooks of the controls may reorder the children; walk a copy.
    const std::vector<Object*> children = GetObject().Children();
    for (Object* child : children) child->SetActive(isActive);
    takePointerOnMotion_ = isActive;
    Event<bool>& onOff = OnInputManagerOnOff();
    if (onOff.Count() > 0) onOff.Raise(isActive);
}

void InputManager::ResetInputData() {
    if (input) input->ResetInput();
}

void InputManager::ResetFirstInput() {
    firstInput = false;
}

void InputManager::ResetVars() {
    dtl1 = dtl2 = dtl3 = dtl4 = glm::vec2(0.0f);
    mpos_delta = glm::vec2(0.0f);
}

void InputManager::RaiseFirstInput() {
    if (firstInput) return;
    firstInput = true;
    OnFirstInput.Invoke();
}

}  // namespace echo::game
