#pragma once
// The ghost that the ghost benchmarks replay: DevCourse's recorded run, ten times over.

#include "game/record/ghost_data.h"

namespace echo::bench {

/// The recorded DevCourse run ten times over, so no ghost reaches its end while it is measured;
/// an empty record when the fixture cannot be read.
game::GhostData LongGhostRun();

}  // namespace echo::bench
