#pragma once
// The game in a browser page: the same session and view as in a window, with the frame loop
// handed to the browser's animation frames.

#include "game/main/runner_options.h"

namespace echo::game {

/// Sets the game up and hands its frames to the browser's animation frames, then returns at once
/// (kExitOk; the page keeps running the frames), or an exit code when nothing could start. Only
/// in the web build.
int RunWeb(const RunnerOptions& options);

}  // namespace echo::game
