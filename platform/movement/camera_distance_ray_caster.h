#pragma once
// Keeps the camera in front of walls: casts from the rig pivot toward the wanted camera position
// and pulls the camera in front of the first thing hit.

#include <cstdint>
#include <functional>
#include <optional>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/physics/physics_world.h"

namespace echo {

/// On the camera object (a descendant of the rig pivot). Its local position when it starts is the
/// wanted offset from its parent; each frame the camera is moved along that offset to the
/// nearest free distance. Disabled, the camera stays where it is.
class CameraDistanceRayCaster : public Component {
    ECHO_COMPONENT(CameraDistanceRayCaster)

    /// The point the cast starts from (the character's head, the rig pivot); the parent's parent
    /// (the object holding the CameraController, else the parent) when unset.
    Ref<Object> cameraTargetTransform;
    /// Layers that block the camera.
    std::uint32_t layerMask = kDefaultRaycastMask;
    /// Free space kept between the camera and what blocks it, metres.
    float minimumDistanceFromObstacles = 0.1f;
    /// Radius of the cast sphere (0: a thin ray), metres; covers the near plane's corners.
    float sphereRadius = 0.2f;
    /// How quickly the camera moves back out once free (per second); moving in is immediate.
    float smoothingFactor = 25.0f;

    /// Colliders the camera may sit behind (set by code, not by scenes): when it says true for a hit
    /// object, the cast goes on past it. Unset, every collider of layerMask blocks.
    std::function<bool(const Object&)> passThrough;
    /// Multiplies the wanted distance (a rig that pulls the picture back sets it; 1 = as placed).
    float distanceScale = 1.0f;

    /// The current distance from the cast origin to the camera, metres.
    float CurrentDistance() const { return currentDistance_; }
    /// The wanted distance (the starting offset's length, before distanceScale), metres.
    float WantedDistance() const { return wantedDistance_; }

    void OnStart() override;
    void OnLateFrame() override;

private:
    Object* Target() const;
    /// Distance along dir from origin to the first collider that blocks, within length.
    std::optional<float> BlockedDistance(glm::vec3 origin, glm::vec3 dir, float length, float radius,
                                         const Object* root) const;

    glm::vec3 localDirection_{0.0f, 0.0f, -1.0f};  // unit direction of the wanted offset, parent space
    float wantedDistance_ = 0.0f;
    float currentDistance_ = 0.0f;
    bool started_ = false;
};

}  // namespace echo
