/*
 * Refits the camera's vertical field of view to the screen shape late in each frame, so a resized
 * or rotated screen needs no event.
 */
#include "game/menu/menu_camera.h"

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/render/camera.h"

namespace echo::game {

ECHO_REFLECT(MenuCamera, ECHO_FIELD(fieldOfView), ECHO_FIELD(minHorizontalFov))

float FitVerticalFov(float verticalFov, float minHorizontalFov, float aspect) {
    // Written as a negation so that a NaN aspect also returns here.
    if (!(aspect > 0.0f)) return verticalFov;
    // With a minimum of 62 degrees and aspect 0.5, tan(31°) / 0.5 is about 1.20, which gives about
    // 100.5 degrees and beats a vertical 50.
    const float needed = glm::degrees(2.0f * std::atan(std::tan(glm::radians(minHorizontalFov) * 0.5f) / aspect));
    // The 120 degree cap wins over the horizontal minimum on extremely narrow screens.
    return std::clamp(std::max(verticalFov, needed), 1.0f, 120.0f);
}

void MenuCamera::OnLateFrame() {
    Camera* camera = GetComponent<Camera>();
    if (!camera) return;
    const glm::ivec2 screen = Input(GetWorld()).ScreenSize();
    if (screen.x <= 0 || screen.y <= 0) return;
    camera->fieldOfView =
        FitVerticalFov(fieldOfView, minHorizontalFov, static_cast<float>(screen.x) / static_cast<float>(screen.y));
}

}  // namespace echo::game
