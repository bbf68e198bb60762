#pragma once
// Screenshots: the deterministic run of --headless (fixed frames, scripted input, no sound)
// drawn through the real renderer, read back at chosen game times.

#include <memory>

#include "game/main/game_session.h"
#include "game/main/game_view.h"
#include "game/main/runner_options.h"
#include "platform/image/png_writer.h"

namespace echo::game {

/// A fixed-frame run with a window (with SDL_VIDEODRIVER=offscreen there is no display at all)
/// that can be shot at any game time. Frames between shots are not drawn.
class ScreenshotRun {
public:
    /// Sets up the session and the view; an error (already logged) saying what failed, with the
    /// exit code it stands for.
    static Result<std::unique_ptr<ScreenshotRun>> Open(const RunnerOptions& options, int* exitCode = nullptr);
    ~ScreenshotRun();

    /// The session (its world, input, script).
    GameSession& Session() { return *session_; }
    /// The world.
    World& GetWorld() { return session_->GetWorld(); }
    /// Runs fixed frames until seconds of game time have passed (none when already there).
    void AdvanceTo(double seconds);
    /// Draws the world as it is and returns the picture (top row first).
    RgbaImage Capture() { return view_->Capture(); }

private:
    ScreenshotRun() = default;
    std::unique_ptr<GameSession> session_;
    std::unique_ptr<GameView> view_;
};

/// echorun --screenshot: runs to options.at, writes the PNG, saves preferences; the exit code.
int RunScreenshot(const RunnerOptions& options);

}  // namespace echo::game
