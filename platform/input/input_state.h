#pragma once
// What the game reads about input in one frame: keys, mouse, touches and the screen size. An input
// source fills it once per frame, at the start of the frame; everything else only reads it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/gamepad.h"
#include "platform/input/key.h"

namespace echo {

/// Where a touch is in its life during this frame.
enum class TouchPhase : std::uint8_t {
    Began,       ///< the finger touched down this frame
    Moved,       ///< it moved this frame
    Stationary,  ///< it is down and did not move this frame
    Ended,       ///< it lifted this frame (gone from the next frame on)
};

/// One finger on the screen.
struct Touch {
    int id = 0;                ///< stays the same from Began to Ended
    glm::vec2 position{0.0f};  ///< pixels, origin top-left, y down
    TouchPhase phase = TouchPhase::Began;
    /// Movement in pixels since the previous frame (since touching down in its first frame).
    glm::vec2 deltaPosition{0.0f};
};

/// Whether the screen takes touches, as the platform tells: unknown until a source says (headless
/// runs, tests), present on a phone or a touch screen, absent on a desktop with none.
enum class TouchScreen : std::uint8_t { Unknown, Present, Absent };

/// Mouse buttons.
enum class MouseButton : std::uint8_t { Left, Right, Middle, Count };

/// Per-frame input. Readers: GetKey* / GetMouseButton* / Touches / MousePosition / ScreenSize.
/// Writers (input sources): BeginFrame once per frame, then the Set*/Touch* calls.
///
/// Edges ("went down this frame", "went up this frame") last exactly one frame. A press and a
/// release that land in the same frame are spread over two frames: the key reads down (held and
/// went down) in this frame and went up in the next, so a tap is never lost; the same holds for
/// mouse buttons and for a touch that begins and ends in one frame.
class InputState {
public:
    InputState() = default;

    // ---- reading ----
    /// True while the key is held.
    bool GetKey(Key key) const { return Flags(key) & kHeld; }
    /// True in the frame the key went down.
    bool GetKeyDown(Key key) const { return Flags(key) & kWentDown; }
    /// True in the frame the key went up.
    bool GetKeyUp(Key key) const { return Flags(key) & kWentUp; }
    /// By name ("W", "Space"); an unknown name reads as not held (and logs nothing).
    bool GetKey(std::string_view name) const;
    /// By name; false for an unknown name.
    bool GetKeyDown(std::string_view name) const;
    /// By name; false for an unknown name.
    bool GetKeyUp(std::string_view name) const;
    /// True while any key is held.
    bool AnyKey() const;
    /// True when any key went down this frame.
    bool AnyKeyDown() const;

    /// True while the mouse button is held.
    bool GetMouseButton(MouseButton button) const { return ButtonFlags(button) & kHeld; }
    /// True in the frame the mouse button went down.
    bool GetMouseButtonDown(MouseButton button) const { return ButtonFlags(button) & kWentDown; }
    /// True in the frame the mouse button went up.
    bool GetMouseButtonUp(MouseButton button) const { return ButtonFlags(button) & kWentUp; }
    /// Mouse position in pixels, origin top-left, y down.
    glm::vec2 MousePosition() const { return mousePosition_; }
    /// The mouse's movement this frame in pixels (x right, y down); reported also while the cursor
    /// is locked and its position stands still.
    glm::vec2 MouseDelta() const { return mouseDelta_; }

    /// True while a gamepad is plugged in.
    bool PadConnected() const { return padConnected_; }
    /// True while the gamepad button is held.
    bool GetPadButton(PadButton button) const { return PadFlags(button) & kHeld; }
    /// True in the frame the gamepad button went down.
    bool GetPadButtonDown(PadButton button) const { return PadFlags(button) & kWentDown; }
    /// True in the frame the gamepad button went up.
    bool GetPadButtonUp(PadButton button) const { return PadFlags(button) & kWentUp; }
    /// The stick's position, each axis -1..1, x right and y up (no dead zone applied).
    glm::vec2 GetPadStick(PadStick stick) const { return stick == PadStick::Left ? leftStick_ : rightStick_; }
    /// True while any gamepad button is held or a stick is pushed past deadZone.
    bool AnyPadInput(float deadZone) const;
    /// True when a gamepad button went down this frame or a stick moved this frame past (or back
    /// from beyond) the dead zone; a resting stick's jitter does not count.
    bool PadUsedThisFrame() const;

    /// The touches of this frame, in the order they began.
    const std::vector<Touch>& Touches() const { return touches_; }
    /// Number of touches this frame (ended ones included, in their last frame).
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    /// The touch with this id, or nullptr.
    const Touch* FindTouch(int id) const;

    /// Screen (window) size in pixels; 1280 x 720 until a source sets it.
    glm::ivec2 ScreenSize() const { return screenSize_; }
    /// Screen density in dots per inch as the platform reports it; 0 when unknown.
    float ScreenDpi() const { return screenDpi_; }
    /// Text typed this frame (UTF-8), as the window's keyboard layout makes it.
    const std::string& TypedText() const { return typedText_; }
    /// True when the source reports typed text (a window); otherwise text fields type from keys.
    bool ReportsTypedText() const { return reportsTypedText_; }
    /// Whether the platform has a touch screen (Unknown until a source reports it).
    TouchScreen GetTouchScreen() const { return touchScreen_; }

    // ---- writing (input sources) ----
    /// Starts a new frame: clears last frame's edges, applies releases held over from it, drops
    /// ended touches and marks the remaining ones stationary.
    void BeginFrame();
    /// Reports the key down (true) or up (false); repeats of the same state are ignored.
    void SetKey(Key key, bool down);
    /// Reports a mouse button down or up; repeats are ignored.
    void SetMouseButton(MouseButton button, bool down);
    /// Moves the mouse.
    void SetMousePosition(glm::vec2 position) { mousePosition_ = position; }
    /// Adds to this frame's mouse movement (pixels); cleared at the next BeginFrame.
    void AddMouseMotion(glm::vec2 delta) { mouseDelta_ += delta; }
    /// Reports a gamepad plugged in (true) or pulled out (false; its buttons and sticks let go).
    void SetPadConnected(bool connected);
    /// Reports a gamepad button down or up; repeats are ignored.
    void SetPadButton(PadButton button, bool down);
    /// Reports a stick's position (each axis -1..1, x right, y up; clamped, NaN reads 0).
    void SetPadStick(PadStick stick, glm::vec2 position);
    /// A finger touches down; returns false (and changes nothing) when the id is already down.
    bool BeginTouch(int id, glm::vec2 position);
    /// A finger moves; returns false when no touch has the id.
    bool MoveTouch(int id, glm::vec2 position);
    /// A finger lifts; returns false when no touch has the id (or it already ended).
    bool EndTouch(int id, glm::vec2 position);
    /// Sets the screen size in pixels.
    void SetScreenSize(glm::ivec2 size) { screenSize_ = size; }
    /// Sets the screen density in dots per inch (0: unknown).
    void SetScreenDpi(float dpi) { screenDpi_ = dpi; }
    /// Adds text typed this frame (UTF-8); cleared at the next BeginFrame.
    void AddTypedText(std::string_view utf8) { typedText_ += utf8; }
    /// Says whether the source reports typed text (see ReportsTypedText).
    void SetReportsTypedText(bool reports) { reportsTypedText_ = reports; }
    /// Says whether the platform has a touch screen (see GetTouchScreen).
    void SetTouchScreen(TouchScreen touchScreen) { touchScreen_ = touchScreen; }
    /// Releases every key, button and touch (e.g. when the window loses focus), with up edges.
    void ReleaseAll();

private:
    enum : std::uint8_t { kHeld = 1, kWentDown = 2, kWentUp = 4, kReleaseNext = 8 };
    struct TouchSlot {
        Touch touch;
        bool endNext = false;  // began this frame and ended too: shows Ended next frame
        glm::vec2 endPosition{0.0f};
        glm::vec2 frameStart{0.0f};  // position at the start of this frame, for deltaPosition
    };
    std::uint8_t Flags(Key key) const { return keys_[static_cast<std::size_t>(key)]; }
    std::uint8_t ButtonFlags(MouseButton b) const { return buttons_[static_cast<std::size_t>(b)]; }
    std::uint8_t PadFlags(PadButton b) const {
        return b == PadButton::Count ? 0 : padButtons_[static_cast<std::size_t>(b)];
    }
    static void SetFlags(std::uint8_t& flags, bool down);
    static void NextFrame(std::uint8_t& flags);
    void SyncTouches();

    std::array<std::uint8_t, kKeyCount> keys_{};
    std::array<std::uint8_t, static_cast<std::size_t>(MouseButton::Count)> buttons_{};
    glm::vec2 mousePosition_{0.0f};
    glm::vec2 mouseDelta_{0.0f};
    std::array<std::uint8_t, kPadButtonCount> padButtons_{};
    glm::vec2 leftStick_{0.0f}, rightStick_{0.0f};
    bool padConnected_ = false;
    bool stickMoved_ = false;  // a stick was reported this frame
    std::vector<TouchSlot> slots_;
    std::vector<Touch> touches_;  // mirror of slots_ for readers
    glm::ivec2 screenSize_{1280, 720};
    float screenDpi_ = 0.0f;
    std::string typedText_;
    bool reportsTypedText_ = false;
    TouchScreen touchScreen_ = TouchScreen::Unknown;
};

}  // namespace echo
