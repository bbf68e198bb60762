#pragma once
// Exact ray tests against the primitive shapes in their own space (centre at the origin, capsule along
// Y). A ray that starts inside a shape does not hit it. Used by the ray casts, which are far cheaper
// this way than through a general convex cast.

#include <glm/glm.hpp>

namespace echo::physics_detail {

/// A hit along a ray: distance from the origin and the outward surface normal (shape space).
struct RayShapeHit {
    float distance = 0.0f;
    glm::vec3 normal{0.0f};
};

/// Ray from origin along unit direction up to maxDistance against a box of half extents half.
bool RayBox(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, const glm::vec3& half,
            RayShapeHit& hit);
/// Ray against a sphere of radius.
bool RaySphere(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, float radius, RayShapeHit& hit);
/// Ray against a capsule along Y: radius, and half the length of its straight part.
bool RayCapsule(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, float radius,
                float halfCylinder, RayShapeHit& hit);

}  // namespace echo::physics_detail
