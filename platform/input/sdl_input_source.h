#pragma once
// The window's devices as an input source: the window's event pump hands every SDL event to
// HandleEvent, and the next frame's poll reports them into the frame's InputState in arrival order.
// Keys map to echo::Key by their physical position (scancode), mouse buttons and motion to the
// mouse, fingers to touches in window pixels, game controllers (SDL's game controller API, plugged
// in and out while the game runs) to the gamepad; losing the window's focus releases everything.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/input/gamepad.h"
#include "platform/input/input_source.h"
#include "platform/input/input_state.h"
#include "platform/input/key.h"

union SDL_Event;

namespace echo {

/// The echo::Key at SDL scancode scancode (an SDL_Scancode value), or nothing for keys the game
/// does not name.
std::optional<Key> KeyFromSdlScancode(int scancode);
/// The mouse button for an SDL button number (SDL_BUTTON_LEFT...), or nothing for others.
std::optional<MouseButton> MouseButtonFromSdl(int sdlButton);
/// The gamepad button for an SDL game controller button (SDL_CONTROLLER_BUTTON_A...), or nothing.
std::optional<PadButton> PadButtonFromSdl(int sdlButton);

/// An InputSource fed by a window's SDL event pump. Main thread only.
class SdlInputSource final : public InputSource {
public:
    /// A source for a window of windowSize pixels.
    explicit SdlInputSource(glm::ivec2 windowSize = {1280, 720});

    /// Takes one event from the window's pump; events that are not input are ignored. Key repeats
    /// and mouse events that SDL makes up from touches are skipped (the touch itself is reported).
    void HandleEvent(const SDL_Event& event);

    /// The window's size in pixels: reported as the screen size and used to place fingers (SDL
    /// reports them from 0 to 1 across the window). A resize event sets it too.
    void SetWindowSize(glm::ivec2 pixels);
    /// The window's size in pixels.
    glm::ivec2 WindowSize() const { return windowSize_; }
    /// The size of the window's picture in pixels. On a high-density display it is larger than
    /// the window's size in points: the screen size is then reported in picture pixels and mouse
    /// and finger positions are scaled to them, so they match what the UI lays out. {0, 0}
    /// (the default) means the same as the window.
    void SetDrawableSize(glm::ivec2 pixels);
    /// The screen's density in dots per inch as the display reports it (0: unknown).
    void SetScreenDpi(float dpi) { screenDpi_ = dpi; }

    /// Reports the screen size and density, then every event taken since the last poll, in order.
    void Poll(double gameTime, InputState& state) override;

    /// Number of events waiting for the next poll.
    std::size_t Pending() const { return pending_.size(); }
    /// Number of game controllers open now.
    std::size_t PadCount() const { return pads_.size(); }

    /// Closes every game controller this source opened.
    ~SdlInputSource() override;
    SdlInputSource(const SdlInputSource&) = delete;
    SdlInputSource& operator=(const SdlInputSource&) = delete;

private:
    enum class Kind : std::uint8_t {
        Key,
        MouseMove,
        MouseButton,
        TouchBegin,
        TouchMove,
        TouchEnd,
        ReleaseAll,
        Text,
        PadConnected,
        PadButton,
        PadStick,
    };
    struct QueuedInput {
        Kind kind = Kind::Key;
        bool down = false;
        Key key = Key::A;
        MouseButton button = MouseButton::Left;
        int touchId = 0;
        glm::vec2 position{0.0f};
        glm::vec2 motion{0.0f};  // MouseMove: pixels moved
        PadButton padButton = PadButton::A;
        PadStick stick = PadStick::Left;
        std::string text;
    };
    struct Pad {
        std::int32_t instance = 0;   // SDL joystick instance id
        void* controller = nullptr;  // SDL_GameController*, closed by this source
        glm::vec2 sticks[2]{};       // last reported stick positions, y up
    };
    struct Finger {
        std::int64_t device = 0;
        std::int64_t finger = 0;
        int id = 0;
    };
    glm::vec2 FingerPixels(float x, float y) const;
    /// Picture pixels per window point on each axis (1 unless a larger drawable was set).
    glm::vec2 PixelScale() const;
    /// The screen size reported to the game: the picture's, else the window's.
    glm::ivec2 ScreenPixels() const;
    /// True when the platform has a touch screen (or the page's browser reports touch points).
    static bool HasTouchScreen();
    /// Our small touch id for an SDL finger; a new one (the lowest free) when begin is set.
    std::optional<int> FingerId(std::int64_t device, std::int64_t finger, bool begin);
    void DropFinger(int id);
    /// Opens the controller at device index (an added event) or closes instance (a removed one).
    bool PadAdded(int deviceIndex);
    bool PadRemoved(std::int32_t instance);
    /// Queues a stick move from an axis event; false for axes that are not a stick's.
    bool PadAxis(std::int32_t instance, int axis, std::int16_t value, QueuedInput& p);

    glm::ivec2 windowSize_;
    glm::ivec2 drawableSize_{0, 0};
    float screenDpi_ = 0.0f;
    std::vector<QueuedInput> pending_;
    std::vector<Finger> fingers_;
    std::vector<Pad> pads_;
};

}  // namespace echo
