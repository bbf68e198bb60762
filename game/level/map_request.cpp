#include "game/level/map_request.h"

namespace echo::game {

namespace {
// Main thread only, like every scene change.
bool requested = false;
}  // namespace

void RequestMapOnMenuStart() {
    requested = true;
}

bool TakeMapRequest() {
    const bool was = requested;
    requested = false;
    return was;
}

}  // namespace echo::game
