#pragma once
// The headless run: the real frame loop on a simulated clock, with the null audio device, the
// preferences store in the data folder and an optional scripted input.

#include <string>

#include <glm/vec3.hpp>

#include "game/main/runner_options.h"

namespace echo {
class World;
}  // namespace echo

namespace echo::game {

/// Exit codes of echorun.
enum RunnerExit : int {
    kExitOk = 0,          ///< the run ended normally
    kExitSaveFailed = 1,  ///< the run ended but the preferences could not be saved
    kExitBadUsage = 2,    ///< bad option, bad scene or bad input file
    kExitNoDisplay = 3,   ///< no window or OpenGL 3.3, or the screenshot could not be written
};

/// Runs options (headless) to the end; logs to stderr and returns the exit code. A bad scene or
/// input file logs one line "echorun: ..." saying why and returns kExitBadUsage.
int RunHeadless(const RunnerOptions& options);

/// The line naming where a run ended: "echorun: active scene Menu; loaded Menu" (scenes in load
/// order, "(none)" when no scene is active).
std::string SceneSummaryLine(const World& world);

/// The last line of a run: "echorun: player final position (x, y, z) exact (hx, hy, hz)", the
/// exact part in hexadecimal floats so two runs compare to the bit.
std::string PlayerPositionLine(const glm::vec3& position);

}  // namespace echo::game
