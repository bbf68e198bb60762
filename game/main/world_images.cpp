/*
 * Projects each picture's position by hand through the camera's matrices into clip space and on to
 * pixels, and shrinks its size with depth. Nothing is kept between calls, so a result holds only
 * for the camera and screen size it was given.
 */
#include "game/main/world_images.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"

namespace echo::game {

std::vector<UiWorldImage> ProjectWorldImages(World& world, const Camera& camera, int width, int height) {
    std::vector<UiWorldImage> placed;
    if (width <= 0 || height <= 0) return placed;
    const glm::mat4 viewProj = camera.ProjectionMatrix() * camera.ViewMatrix();
    // Pixels per metre at depth 1: the screen's height spans 2·tan(fov/2) there.
    const float fov = glm::radians(camera.VerticalFieldOfView(static_cast<float>(width) / static_cast<float>(height)));
    // At 1080 pixels high with a 90 degree view this is 540, so a 2 metre picture at depth 4 comes
    // out 270 pixels wide.
    const float pixelsAtUnitDepth = static_cast<float>(height) / (2.0f * std::tan(fov * 0.5f));
    for (Image* image : world.FindAll<Image>()) {
        if (!image->Enabled() || IsUnderCanvas(image->GetObject())) continue;
        const Transform& t = image->GetTransform();
        const glm::vec4 clip = viewProj * glm::vec4(t.WorldPosition(), 1.0f);
        // Must come before the divide, which a w of zero would break and a negative w would
        // mirror. Written negated so that a NaN depth is dropped too.
        if (!(clip.w > camera.nearClipPlane)) continue;
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        const float size = std::abs(t.LossyScale().x) * pixelsAtUnitDepth / clip.w;
        const float cx = (ndc.x * 0.5f + 0.5f) * static_cast<float>(width);
        // Pixel rows count downwards while ndc y points up, hence the flipped sign.
        const float cy = (0.5f - ndc.y * 0.5f) * static_cast<float>(height);
        if (!std::isfinite(cx + cy + size) || size < 1.0f) continue;
        if (cx + size < 0 || cy + size < 0 || cx - size > static_cast<float>(width) ||
            cy - size > static_cast<float>(height))
            continue;
        placed.push_back(UiWorldImage{image, cx - size * 0.5f, cy - size * 0.5f, size, size});
    }
    return placed;
}

const Camera* DrawingCamera(World& world) {
    for (const Camera* camera : world.FindAll<Camera>())
        if (camera->Enabled()) return camera;
    return nullptr;
}

}  // namespace echo::game
