/*
 * Registers the movement code's five concrete component types in a single call; the abstract input
 * sources for camera and character are not among them.
 */
#include "platform/movement/movement_components.h"

#include "platform/core/reflect.h"
#include "platform/movement/camera_controller.h"
#include "platform/movement/camera_distance_ray_caster.h"
#include "platform/movement/model_turner.h"
#include "platform/movement/mover.h"
#include "platform/movement/walker_controller.h"

namespace echo {

void RegisterMovementComponents() {
    RegisterComponent<Mover>();
    RegisterComponent<WalkerController>();
    RegisterComponent<CameraController>();
    RegisterComponent<CameraDistanceRayCaster>();
    RegisterComponent<ModelTurner>();
}

}  // namespace echo
