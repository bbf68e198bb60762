/*
 * Adds five ghost component types to the registry, one RegisterComponent call each; the includes
 * supply the complete types these template calls need.
 */
#include "game/ghost/ghost_components.h"

#include "game/ghost/ghost_api.h"
#include "game/ghost/ghost_loader.h"
#include "game/ghost/ghost_loader_webapi.h"
#include "game/ghost/ghost_recorder.h"
#include "game/ghost/ghost_spawner.h"
#include "platform/core/reflect.h"

namespace echo::game {

void RegisterGhostComponents() {
    RegisterComponent<GhostApi>();
    RegisterComponent<GhostRecorder>();
    RegisterComponent<GhostSpawner>();
    RegisterComponent<GhostLoader>();
    RegisterComponent<GhostLoaderWebapi>();
}

}  // namespace echo::game
