#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context, resizable, desktop fullscreen on F11,
// vsync, and high-DPI aware (the drawable may have more pixels than the window).

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "platform/base/result.h"
#include "platform/core/frame_pacing.h"
#include "platform/input/cursor.h"
#include "platform/render/gl_api.h"

struct SDL_Window;
union SDL_Event;

namespace echo {

class SdlInputSource;

/// How to open the window.
struct WindowOptions {
    std::string title = "Echo Run";
    /// Size in window units (screen points).
    glm::ivec2 size{1280, 720};
    bool resizable = true;
    bool vsync = true;
    /// Keep the window off screen (screenshots, benches).
    bool hidden = false;
};

/// An open window with its current GL context; while open it is the current FramePacing, and it
/// can be a cursor's backend (lock keeps the mouse in the window, hide hides the pointer). Main
/// thread only; one at a time.
class Window final : public FramePacing, public CursorBackend {
public:
    /// Starts SDL video, opens the window and its GL 3.3 core context and loads the GL functions;
    /// an error saying what failed (no display, no GL 3.3).
    static Result<std::unique_ptr<Window>> Open(const WindowOptions& options);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// The GL functions of this window's context.
    const GlApi& Gl() const { return gl_; }
    /// The drawable's size in pixels.
    glm::ivec2 DrawableSize() const;
    /// The window's size in window units.
    glm::ivec2 Size() const;
    /// Takes window events: F11 toggles fullscreen, closing asks to quit. True when the event was
    /// the window's own (not for input).
    bool HandleEvent(const SDL_Event& event);
    /// Takes every waiting event: the window's own here (HandleEvent), the rest to input (when
    /// given; otherwise dropped).
    void PumpEvents(SdlInputSource* input);
    /// The display's density in dots per inch, or 0 when unknown.
    float DisplayDpi() const;
    /// Applies a cursor's state to the real mouse (CursorBackend).
    void ApplyCursor(bool locked, bool visible) override;
    /// True once the user closed the window.
    bool CloseRequested() const { return closeRequested_; }
    /// Asks the loop to end.
    void RequestClose() { closeRequested_ = true; }
    /// Switches between desktop fullscreen and the window.
    void ToggleFullscreen();
    /// True in fullscreen.
    bool Fullscreen() const { return fullscreen_; }
    /// Turns vsync on or off (kept off when the driver refuses).
    void SetVsync(bool on) override;
    /// True while vsync is on.
    bool Vsync() const { return vsync_; }
    /// Frames per second Present holds to by sleeping; 0 or less: no limit beyond vsync.
    void SetTargetFrameRate(int framesPerSecond) override { targetFrameRate_ = framesPerSecond; }
    /// The target frame rate (0: none).
    int TargetFrameRate() const { return targetFrameRate_; }
    /// With a target frame rate, sleeps until the frame's slot; then presents the back buffer.
    void Present();
    /// The SDL window.
    SDL_Window* Handle() const { return window_; }
    /// The renderer string of the GL driver ("llvmpipe ..." in software).
    std::string GlRendererName() const;

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    GlApi gl_;
    bool closeRequested_ = false;
    bool fullscreen_ = false;
    bool vsync_ = true;
    int targetFrameRate_ = 0;
    double nextFrameAt_ = 0.0;
};

}  // namespace echo
