#pragma once
// Pictures that stand in the 3D world instead of on a canvas (a gate's filling ring): each frame
// they are placed on the screen where the camera sees them, sized by their distance, and drawn
// with the HUD's pictures beneath the canvases.

#include <vector>

#include "platform/ui/ui_draw_list.h"

namespace echo {
class Camera;
}

namespace echo::game {

/// Every enabled Image of world outside a canvas, seen by camera on a width×height screen: its
/// square (the object's world scale on X, in metres) centred where its object's position projects.
/// Images behind the camera or off the screen are left out.
std::vector<UiWorldImage> ProjectWorldImages(World& world, const Camera& camera, int width, int height);

/// The first enabled camera of world (the one the renderer draws from), or nullptr.
const Camera* DrawingCamera(World& world);

}  // namespace echo::game
