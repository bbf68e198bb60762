#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/transform.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_burst.h"
#include "platform/render/render_registry.h"
#include "platform/render/sky_settings.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"

namespace echo {

ECHO_REFLECT(Camera, ECHO_FIELD(fieldOfView), ECHO_FIELD(minimumWidthAspect), ECHO_FIELD(nearClipPlane),
             ECHO_FIELD(farClipPlane))

float Camera::VerticalFieldOfView(float pictureAspect) const {
    // Keep the angle finite for odd scene values (a zero field of view).
    const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
    const float ratio = pictureAspect > 0.0f ? pictureAspect : 1.0f;
    if (!(minimumWidthAspect > ratio)) return fov;
    // The same half-width at unit depth as the minimum shape has: tan(h/2) = tan(v/2) * aspect.
    const float halfWidth = std::tan(glm::radians(fov) * 0.5f) * minimumWidthAspect;
    return std::clamp(glm::degrees(2.0f * std::atan(halfWidth / ratio)), 1.0f, 179.0f);
}

glm::mat4 Camera::ProjectionMatrix() const {
    // Keep the matrix finite for odd scene values (crossed clip planes).
    const float ratio = aspect > 0.0f ? aspect : 1.0f;
    const float fov = VerticalFieldOfView(ratio);
    const float nearPlane = std::max(nearClipPlane, 1e-4f);
    const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    // The world is left-handed (+X right, +Y up, +Z forward), so the view and projection are too.
    return glm::perspectiveLH_NO(glm::radians(fov), ratio, nearPlane, farPlane);
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    const glm::vec3 eye = t.WorldPosition();
    return glm::lookAtLH(eye, eye + t.Forward(), t.Up());
}

Ray ScreenPointToRay(const Camera& camera, glm::vec2 pixel, glm::ivec2 screenSize) {
    const glm::vec2 size(std::max(screenSize.x, 1), std::max(screenSize.y, 1));
    const float ndcX = 2.0f * pixel.x / size.x - 1.0f;
    const float ndcY = 1.0f - 2.0f * pixel.y / size.y;
    const float halfHeight = std::tan(glm::radians(camera.VerticalFieldOfView(size.x / size.y)) * 0.5f);
    const Transform& t = camera.GetTransform();
    const glm::vec3 direction =
        t.Forward() + t.Right() * (ndcX * halfHeight * size.x / size.y) + t.Up() * (ndcY * halfHeight);
    return Ray{t.WorldPosition(), glm::normalize(direction)};
}

void Camera::OnActivate() {
    RenderRegistry& registry = RenderRegistry::Of(GetWorld());
    registry.Add(registry.cameras, this);
}

void Camera::OnDeactivate() {
    RenderRegistry& registry = RenderRegistry::Of(GetWorld());
    registry.Remove(registry.cameras, this);
}

}  // namespace echo
