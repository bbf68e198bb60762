/*
 * Registers portalExit for reflection; the jump itself is done by RaycastCheck.
 */
#include "game/level/portal_cube.h"

namespace echo::game {

ECHO_REFLECT(PortalCube, ECHO_FIELD(portalExit))

}  // namespace echo::game
