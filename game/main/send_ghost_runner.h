#pragma once
// echorun --send-ghost LEVEL: the developer command "send ghost" from the command line. Uploads
// the level's record file again through the game's own service client and prints the answer.

#include "game/main/runner_options.h"

namespace echo::game {

/// Exit code of --send-ghost when there is no record file or the upload failed.
inline constexpr int kExitSendFailed = 4;

/// Runs options.sendGhost; prints "send ghost LEVEL: ..." on stdout; returns the exit code.
int RunSendGhost(const RunnerOptions& options);

}  // namespace echo::game
