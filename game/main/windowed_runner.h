#pragma once
// The game in a window: real time, sound, keyboard, mouse and touch.

#include "game/main/runner_options.h"

namespace echo::game {

/// Opens the window and plays options.scene in real time until the window is closed (or --frames /
/// --seconds have passed); the exit code (kExitNoDisplay when no window or GL 3.3 can be had).
int RunWindowed(const RunnerOptions& options);

}  // namespace echo::game
