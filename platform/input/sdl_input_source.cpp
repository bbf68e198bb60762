/*
 * Turns SDL events into the game's per-frame input in two steps. HandleEvent translates each event
 * as it arrives into a queue entry, using the open pads, the fingers now down and the window sizes
 * to resolve ids and pixels. Poll then replays the queue in arrival order into InputState and
 * empties it, so an event counts in a frame only if it was handed over before that frame's Poll.
 * Input the game has no name for, such as an unmapped key, is dropped before it reaches the queue.
 */
#include "platform/input/sdl_input_source.h"

#include <algorithm>

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace echo {

// Maps by scancode, which is the key's place on the keyboard and not the character its layout
// prints. The range checks work by offset, so the letters, Digit1 to Digit9 and F1 to F12 must
// stay consecutive in Key and in SDL's order. For example, SDL_SCANCODE_7 is 6 past SDL_SCANCODE_1
// and gives Digit1 + 6, which is Digit7.
std::optional<Key> KeyFromSdlScancode(int scancode) {
    const auto code = static_cast<SDL_Scancode>(scancode);
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
    // SDL lists the digit row 1..9 then 0.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Digit1) + (code - SDL_SCANCODE_1));
    // SDL numbers F13 and above in a separate run, so they miss this range and end as nothing in
    // the switch.
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
    switch (code) {
        // Key puts Digit0 before Digit1 while SDL puts 0 after 9, so no single offset covers all
        // ten digits and 0 needs its own case.
        case SDL_SCANCODE_0:
            return Key::Digit0;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_RETURN:
            return Key::Return;
        case SDL_SCANCODE_KP_ENTER:
            return Key::Return;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightControl;
        case SDL_SCANCODE_LALT:
            return Key::LeftAlt;
        case SDL_SCANCODE_RALT:
            return Key::RightAlt;
        default:
            return std::nullopt;
    }
}

// Extra buttons, such as the side buttons of a mouse, have no MouseButton and give nothing;
// HandleEvent then skips the event.
std::optional<MouseButton> MouseButtonFromSdl(int sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return MouseButton::Left;
        case SDL_BUTTON_RIGHT:
            return MouseButton::Right;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::Middle;
        default:
            return std::nullopt;
    }
}

// Buttons without a PadButton, such as the guide button, give nothing and their events are
// skipped.
std::optional<PadButton> PadButtonFromSdl(int sdlButton) {
    switch (static_cast<SDL_GameControllerButton>(sdlButton)) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::DpadRight;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return PadButton::RightStick;
        default:
            return std::nullopt;
    }
}

SdlInputSource::SdlInputSource(glm::ivec2 windowSize) : windowSize_(windowSize) {}

// Poll asks this every frame, so a touch device that SDL learns of only later still gets reported.
bool SdlInputSource::HasTouchScreen() {
#ifdef __EMSCRIPTEN__
    // The browser's SDL learns of the touch screen only at its first touch; the page knows at once.
    if (EM_ASM_INT({ return navigator.maxTouchPoints > 0 ? 1 : 0; }) != 0) return true;
#endif
    return SDL_GetNumTouchDevices() > 0;
}

// Closes the pads still open. SDL frees its controllers when it shuts down, so this object must be
// destroyed before that.
SdlInputSource::~SdlInputSource() {
    for (Pad& pad : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.controller));
}

// Returns true only when a new pad joined the list; on false the caller queues nothing. The device
// index is good only for opening: later events name the pad by its instance id, so that is what
// gets stored.
bool SdlInputSource::PadAdded(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return false;
    const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    for (const Pad& pad : pads_) {
        if (pad.instance == instance) {
            // Already open (SDL reports the pads present at start-up once more): drop the extra
            // reference.
            SDL_GameControllerClose(controller);
            return false;
        }
    }
    pads_.push_back(Pad{instance, controller, {}});
    return true;
}

// Takes the instance id, not a device index. False means the pad was never in the list, for
// example because it could not be opened.
bool SdlInputSource::PadRemoved(std::int32_t instance) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [instance](const Pad& p) { return p.instance == instance; });
    if (it == pads_.end()) return false;
    SDL_GameControllerClose(static_cast<SDL_GameController*>(it->controller));
    pads_.erase(it);
    return true;
}

// Fills p and returns true only for a stick axis of an open pad. The division maps 32767 to 1,
// while -32768 would give slightly less than -1 and is clamped. A stick pushed fully up arrives as
// y = -32768, becomes -1 and is stored as 1.
bool SdlInputSource::PadAxis(std::int32_t instance, int axis, std::int16_t value, QueuedInput& p) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [instance](const Pad& pad) { return pad.instance == instance; });
    if (it == pads_.end()) return false;
    // SDL's axes run from -32768 to 32767 with y growing downward; the game's sticks have y up.
    const float v = std::max(static_cast<float>(value) / 32767.0f, -1.0f);
    const int stick = (axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_LEFTY) ? 0 : 1;
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
        case SDL_CONTROLLER_AXIS_RIGHTX:
            it->sticks[stick].x = v;
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
        case SDL_CONTROLLER_AXIS_RIGHTY:
            it->sticks[stick].y = -v;
            break;
        // Triggers are axes too, but they move no stick. They end here with the stored positions
        // untouched.
        default:
            return false;
    }
    // SDL reports one axis per event, while SetPadStick takes both. The stored stick supplies the
    // other one: with x at 0.5 from before, a y event of -32767 reports (0.5, 1).
    p.kind = Kind::PadStick;
    p.stick = stick == 0 ? PadStick::Left : PadStick::Right;
    p.position = it->sticks[stick];
    return true;
}

void SdlInputSource::SetWindowSize(glm::ivec2 pixels) {
    windowSize_ = {std::max(pixels.x, 0), std::max(pixels.y, 0)};
}

void SdlInputSource::SetDrawableSize(glm::ivec2 pixels) {
    drawableSize_ = {std::max(pixels.x, 0), std::max(pixels.y, 0)};
}

// The drawable size counts only when both its sides are positive; until then the window size
// stands in, which makes PixelScale 1 for a window that has a size.
glm::ivec2 SdlInputSource::ScreenPixels() const {
    return (drawableSize_.x > 0 && drawableSize_.y > 0) ? drawableSize_ : windowSize_;
}

// Factor from window units, in which SDL reports the mouse, to screen pixels. An 800 x 600 window
// with a 1600 x 1200 drawable gives (2, 2), so the mouse at (100, 50) lands on pixel (200, 100).
glm::vec2 SdlInputSource::PixelScale() const {
    const glm::ivec2 pixels = ScreenPixels();
    // A window side of zero would divide by zero below.
    if (windowSize_.x <= 0 || windowSize_.y <= 0) return {1.0f, 1.0f};
    return {static_cast<float>(pixels.x) / static_cast<float>(windowSize_.x),
            static_cast<float>(pixels.y) / static_cast<float>(windowSize_.y)};
}

// SDL gives finger positions as fractions of the window, so they scale by the full pixel size and
// not by PixelScale: x = 0.25 on a 1280 pixel wide screen is 320.
glm::vec2 SdlInputSource::FingerPixels(float x, float y) const {
    // SDL may report fingers slightly outside 0..1 when they slide off the window.
    const glm::ivec2 pixels = ScreenPixels();
    return {std::clamp(x, 0.0f, 1.0f) * static_cast<float>(pixels.x),
            std::clamp(y, 0.0f, 1.0f) * static_cast<float>(pixels.y)};
}

// Gives SDL's 64-bit device and finger pair a small touch id that holds until DropFinger. A known
// pair returns its id even when begin is true, so no finger is listed twice.
std::optional<int> SdlInputSource::FingerId(std::int64_t device, std::int64_t finger, bool begin) {
    for (const Finger& f : fingers_) {
        if (f.device == device && f.finger == finger) return f.id;
    }
    if (!begin) return std::nullopt;
    // Takes the lowest id not in use: with 0 and 1 down, lifting 0 makes the next new finger 0
    // again.
    int id = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; })) ++id;
    fingers_.push_back(Finger{device, finger, id});
    return id;
}

void SdlInputSource::DropFinger(int id) {
    std::erase_if(fingers_, [id](const Finger& f) { return f.id == id; });
}

void SdlInputSource::HandleEvent(const SDL_Event& event) {
    QueuedInput p;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key sends more SDL_KEYDOWN events marked as repeats; they are not new
            // presses.
            if (event.key.repeat) return;
            auto key = KeyFromSdlScancode(event.key.keysym.scancode);
            if (!key) return;
            p.kind = Kind::Key;
            p.key = *key;
            p.down = event.type == SDL_KEYDOWN;
            break;
        }
        case SDL_MOUSEMOTION:
            // SDL also makes mouse events out of touches. Those are skipped here and for the
            // buttons, or one finger would act as both a touch and a mouse.
            if (event.motion.which == SDL_TOUCH_MOUSEID) return;
            p.kind = Kind::MouseMove;
            p.position =
                glm::vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)) * PixelScale();
            p.motion =
                glm::vec2(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel)) * PixelScale();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID) return;
            auto button = MouseButtonFromSdl(event.button.button);
            if (!button) return;
            p.kind = Kind::MouseButton;
            p.button = *button;
            p.down = event.type == SDL_MOUSEBUTTONDOWN;
            p.position =
                glm::vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)) * PixelScale();
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const bool begin = event.type == SDL_FINGERDOWN;
            auto id = FingerId(event.tfinger.touchId, event.tfinger.fingerId, begin);
            if (!id) return;  // a finger we never saw go down (it touched before the window had focus)
            p.touchId = *id;
            p.position = FingerPixels(event.tfinger.x, event.tfinger.y);
            if (begin) {
                p.kind = Kind::TouchBegin;
            } else if (event.type == SDL_FINGERMOTION) {
                p.kind = Kind::TouchMove;
            } else {
                p.kind = Kind::TouchEnd;
                DropFinger(*id);
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device SDL puts the device index in which; for a removed one it is the
            // instance id.
            if (!PadAdded(event.cdevice.which)) return;
            p.kind = Kind::PadConnected;
            p.down = true;
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (!PadRemoved(event.cdevice.which)) return;
            p.kind = Kind::PadConnected;
            // The game sees one gamepad, so pulling out one of two still reports connected; only
            // the last one leaving reports false.
            p.down = !pads_.empty();
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto button = PadButtonFromSdl(event.cbutton.button);
            if (!button) return;
            p.kind = Kind::PadButton;
            p.padButton = *button;
            p.down = event.type == SDL_CONTROLLERBUTTONDOWN;
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (!PadAxis(event.caxis.which, event.caxis.axis, event.caxis.value, p)) return;
            break;
        case SDL_TEXTINPUT:
            p.kind = Kind::Text;
            p.text = event.text.text;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // Takes effect at once instead of waiting in the queue. Positions are converted as
                // events arrive, so those already queued keep the old scale and later ones use the
                // new.
                SetWindowSize({event.window.data1, event.window.data2});
                return;
            }
            if (event.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return;
            // Releases that happen while another window has focus never reach us.
            p.kind = Kind::ReleaseAll;
            // Forgets the fingers together with the queued release. Their later moves and lifts
            // then find no id and are ignored until they touch down anew.
            fingers_.clear();
            break;
        default:
            return;
    }
    pending_.push_back(p);
}

void SdlInputSource::Poll(double gameTime, InputState& state) {
    (void)gameTime;  // the devices report as things happen; nothing waits for a time
    state.SetScreenSize(ScreenPixels());
    state.SetScreenDpi(screenDpi_);
    state.SetTouchScreen(HasTouchScreen() ? TouchScreen::Present : TouchScreen::Absent);
    state.SetReportsTypedText(true);
    // Order matters: a press and release in one frame, or a release of everything between two
    // presses, must reach the state as they happened.
    for (const QueuedInput& p : pending_) {
        switch (p.kind) {
            case Kind::Key:
                state.SetKey(p.key, p.down);
                break;
            case Kind::MouseMove:
                state.SetMousePosition(p.position);
                // Positions replace each other while movements add up, so two events of 3 and 4
                // pixels leave the last position and a delta of 7.
                state.AddMouseMotion(p.motion);
                break;
            case Kind::MouseButton:
                // The position goes in with the button, so a click counts where it happened even
                // if no motion event came before it.
                state.SetMousePosition(p.position);
                state.SetMouseButton(p.button, p.down);
                break;
            case Kind::TouchBegin:
                state.BeginTouch(p.touchId, p.position);
                break;
            case Kind::TouchMove:
                state.MoveTouch(p.touchId, p.position);
                break;
            case Kind::TouchEnd:
                state.EndTouch(p.touchId, p.position);
                break;
            case Kind::ReleaseAll:
                state.ReleaseAll();
                break;
            case Kind::Text:
                state.AddTypedText(p.text);
                break;
            case Kind::PadConnected:
                state.SetPadConnected(p.down);
                break;
            case Kind::PadButton:
                state.SetPadButton(p.padButton, p.down);
                break;
            case Kind::PadStick:
                state.SetPadStick(p.stick, p.position);
                break;
        }
    }
    // Without this the next Poll would apply the same events again, adding their text and mouse
    // movement twice.
    pending_.clear();
}

}  // namespace echo
