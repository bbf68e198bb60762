/*
 * Turns its object every frame to look along the camera's view direction, not at the camera's
 * position, so several such objects stay parallel to one another. The camera is chosen once in
 * OnStart; without one the rotation is left alone.
 */
#include "game/level/billboard.h"

#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace echo::game {

ECHO_REFLECT(Billboard, ECHO_FIELD(camBilBoard))

Object* Billboard::MainCameraObject(const World& world) {
    Camera* first = nullptr;
    for (Camera* camera : world.FindAll<Camera>()) {
        if (camera->GetObject().CompareTag("MainCamera")) return &camera->GetObject();
        // Kept only as the fallback: the loop goes on, since a tagged camera may come later in the
        // list.
        if (!first) first = camera;
    }
    return first ? &first->GetObject() : nullptr;
}

void Billboard::OnStart() {
    if (!camBilBoard) camBilBoard = Ref<Object>(MainCameraObject(GetWorld()));
}

void Billboard::OnFrame() {
    const Object* camera = camBilBoard.Get();
    if (!camera) return;
    const Transform& view = camera->GetTransform();
    Transform& transform = GetTransform();
    // The target lies one view direction from the object itself: at (2, 0, 5) with a view along
    // (0, 0, 1) it is (2, 0, 6).
    transform.LookAt(transform.WorldPosition() + view.Forward(), view.Up());
}

}  // namespace echo::game
