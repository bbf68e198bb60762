#pragma once
// The game's picture: the window, its OpenGL renderer and the UI drawn on top, plugged into a
// session's world.

#include <memory>

#include "game/main/runner_options.h"
#include "platform/base/result.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/window.h"

namespace echo::game {

/// A window with a renderer drawing one world (not owned). Destroy before the world goes, or
/// call Detach first.
class GameView {
public:
    /// Opens the window at options' size (with vsync for play, without for screenshots) and makes
    /// the renderer; an error saying what failed.
    static Result<std::unique_ptr<GameView>> Open(const RunnerOptions& options, World& world, bool vsync);
    /// Unplugs the renderer from the world, then closes the window.
    ~GameView();
    GameView(const GameView&) = delete;
    GameView& operator=(const GameView&) = delete;

    /// The window.
    Window& GetWindow() { return *window_; }
    /// The renderer.
    GlRenderer& Renderer() { return *renderer_; }
    /// Hands the drawable's current size to the renderer; returns it.
    glm::ivec2 SyncDrawableSize();
    /// Draws the world as it is now (outside the frame loop) and returns the picture.
    RgbaImage Capture();

private:
    GameView() = default;
    World* world_ = nullptr;
    std::unique_ptr<Window> window_;
    std::unique_ptr<GlRenderer> renderer_;
};

}  // namespace echo::game
