#include "game/ghost/ghost_components.h"

#include "game/ghost/ghost_api.h"
#include "game/ghost/ghost_recorder.h"
#include "platform/core/reflect.h"

namespace echo::game {

void RegisterGhostComponents() {
    RegisterComponent<GhostApi>();
    RegisterComponent<GhostRecorder>();
}

}  // namespace echo::game
