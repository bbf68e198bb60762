/*
 * Solves in closed form where a ray first enters a box, sphere or capsule. Each test writes hit
 * only when it returns true, so a caller's earlier value survives a miss. RayCapsule tests its
 * straight side itself and hands the rounded ends to RaySphere, then keeps the nearest hit.
 * RaySphere relies on a unit direction, because its quadratic drops the leading factor.
 */
#include "platform/physics/ray_shapes.h"

#include <algorithm>
#include <cmath>

namespace echo::physics_detail {

// Cuts the ray by the three pairs of faces: the latest entry is the hit if no exit comes before
// it. With half 1 on each axis, origin (-3, 0, 0) and direction (1, 0, 0), x gives 2 to 4 and the
// other axes are skipped, so the distance is 2 and the normal (-1, 0, 0).
bool RayBox(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, const glm::vec3& half,
            RayShapeHit& hit) {
    float enter = -INFINITY;
    float exit = INFINITY;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these faces lies between them along its whole length or misses;
        // skipping the axis also avoids a division by zero.
        if (std::abs(direction[i]) < 1e-12f) {
            if (origin[i] < -half[i] || origin[i] > half[i]) return false;
            continue;
        }
        const float inv = 1.0f / direction[i];
        float t0 = (-half[i] - origin[i]) * inv;
        float t1 = (half[i] - origin[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        exit = std::min(exit, t1);
        if (enter > exit) return false;
    }
    // Behind, beyond the length, or starting inside.
    if (axis < 0 || enter < 0.0f || enter > maxDistance) return false;
    hit.distance = enter;
    hit.normal = glm::vec3(0.0f);
    hit.normal[axis] = direction[axis] > 0.0f ? -1.0f : 1.0f;
    return true;
}

bool RaySphere(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, float radius, RayShapeHit& hit) {
    const float b = glm::dot(origin, direction);
    const float c = glm::dot(origin, origin) - radius * radius;
    if (c <= 0.0f || b > 0.0f) return false;  // inside, or pointing away
    const float disc = b * b - c;
    if (disc < 0.0f) return false;
    // The smaller root is the entry. From (0, 0, -5) along +z with radius 1: b = -5, c = 24, disc
    // = 1, so t = 4.
    const float t = -b - std::sqrt(disc);
    if (t < 0.0f || t > maxDistance) return false;
    hit.distance = t;
    hit.normal = (origin + direction * t) / radius;
    return true;
}

bool RayCapsule(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, float radius,
                float halfCylinder, RayShapeHit& hit) {
    // Inside: the closest point of the axis segment is within the radius.
    const float y = std::clamp(origin.y, -halfCylinder, halfCylinder);
    const glm::vec3 offAxis = origin - glm::vec3(0.0f, y, 0.0f);
    if (glm::dot(offAxis, offAxis) <= radius * radius) return false;

    bool found = false;
    RayShapeHit best;
    best.distance = INFINITY;
    // The straight side.
    const float a = direction.x * direction.x + direction.z * direction.z;
    if (a > 1e-12f) {
        const float b = origin.x * direction.x + origin.z * direction.z;
        const float c = origin.x * origin.x + origin.z * origin.z - radius * radius;
        const float disc = b * b - a * c;
        if (disc >= 0.0f) {
            // Only x and z count here, so a is not 1 in general and must be divided out. An entry
            // above or below the straight part is left to the caps.
            const float t = (-b - std::sqrt(disc)) / a;
            const float py = origin.y + direction.y * t;
            if (t >= 0.0f && py >= -halfCylinder && py <= halfCylinder) {
                best.distance = t;
                const glm::vec3 p = origin + direction * t;
                best.normal = glm::vec3(p.x, 0.0f, p.z) / radius;
                found = true;
            }
        }
    }
    // The two caps.
    for (float cap : {halfCylinder, -halfCylinder}) {
        RayShapeHit capHit;
        const glm::vec3 local = origin - glm::vec3(0.0f, cap, 0.0f);
        if (!RaySphere(local, direction, maxDistance, radius, capHit)) continue;
        const float py = origin.y + direction.y * capHit.distance;
        if (cap > 0.0f ? py < cap : py > cap) continue;  // that part of the sphere is inside the side
        if (capHit.distance < best.distance) {
            best = capHit;
            found = true;
        }
    }
    if (!found || best.distance > maxDistance) return false;
    hit = best;
    return true;
}

}  // namespace echo::physics_detail
