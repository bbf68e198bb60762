#pragma once
// The scene's camera: where the picture is taken from (its object's world placement, looking
// along +Z) and how wide it looks.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

/// A perspective camera on its object; the renderer draws what it sees.
class Camera : public Component {
    ECHO_COMPONENT(Camera)

    /// Vertical field of view in degrees on a picture at least minimumWidthAspect wide.
    float fieldOfView = 60.0f;
    /// The narrowest picture shape (width over height) that keeps fieldOfView: a narrower picture
    /// (a phone held upright) widens its vertical angle so that it sees as far to the sides as this
    /// shape does; 0 (the default) keeps the vertical angle at every shape.
    float minimumWidthAspect = 0.0f;
    /// Distance to the near clip plane in metres.
    float nearClipPlane = 0.1f;
    /// Distance to the far clip plane in metres.
    float farClipPlane = 1000.0f;

    /// Width over height of the picture; the renderer sets it from the window (1 until then).
    float aspect = 1.0f;

    /// The vertical field of view drawn at aspect, degrees (fieldOfView, widened on narrow pictures).
    float VerticalFieldOfView(float pictureAspect) const;
    /// The projection matrix for the current field of view, clip planes and aspect (OpenGL clip space).
    glm::mat4 ProjectionMatrix() const;
    /// World to camera space (the camera looks along its object's +Z, left-handed like the world).
    glm::mat4 ViewMatrix() const;

    /// Joins the world's cameras (the first active one draws the picture).
    void OnActivate() override;
    /// Leaves the world's cameras.
    void OnDeactivate() override;
};

/// A half-line in world space.
struct Ray {
    glm::vec3 origin{0.0f};
    /// Unit length.
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

/// The ray from camera's position through pixel (origin top-left, y down) of a screen of
/// screenSize pixels, for the camera's field of view and that screen's aspect.
Ray ScreenPointToRay(const Camera& camera, glm::vec2 pixel, glm::ivec2 screenSize);

}  // namespace echo
