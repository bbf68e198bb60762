#include "game/level/sight_lines.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_registry.h"

namespace echo::game {

namespace {

// Half the size of each built-in mesh in its own space ("plane" is given a sliver of thickness).
glm::vec3 MeshHalfExtent(const std::string& mesh) {
    // The coarse shapes ("capsule_low", "cylinder_low") are as tall as the full ones.
    if (mesh.starts_with("capsule") || mesh.starts_with("cylinder")) return {0.5f, 1.0f, 0.5f};
    if (mesh == "plane") return {0.5f, 0.01f, 0.5f};
    return {0.5f, 0.5f, 0.5f};
}

// The part of [0, 1] of the segment a + t (b - a), in the box's own space, inside the box.
bool SegmentMeetsBox(glm::vec3 a, glm::vec3 b, glm::vec3 half, float tEnd) {
    const glm::vec3 d = b - a;
    float t0 = 0.0f;
    float t1 = tEnd;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(d[axis]) < 1e-9f) {
            if (a[axis] < -half[axis] || a[axis] > half[axis]) return false;
            continue;
        }
        float lo = (-half[axis] - a[axis]) / d[axis];
        float hi = (half[axis] - a[axis]) / d[axis];
        if (lo > hi) std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
        if (t0 > t1) return false;
    }
    return true;
}

// True when the segment from a to b comes within radius of centre.
bool SegmentNearPoint(glm::vec3 a, glm::vec3 b, glm::vec3 centre, float radius) {
    const glm::vec3 d = b - a;
    const float lengthSquared = glm::dot(d, d);
    const float t = lengthSquared > 0.0f ? std::clamp(glm::dot(centre - a, d) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    const glm::vec3 nearest = a + d * t;
    return glm::dot(centre - nearest, centre - nearest) <= radius * radius;
}

bool InHierarchy(const Object& object, const Object* root) {
    if (!root) return false;
    for (const Object* o = &object; o; o = o->Parent())
        if (o == root) return true;
    return false;
}

}  // namespace

std::vector<MeshRenderer*> MeshesOnSegments(World& world, glm::vec3 a, const std::vector<glm::vec3>& ends,
                                            const Object* ignoreRoot, SightBlockers blockers, float endSlack) {
    std::vector<MeshRenderer*> met;
    std::vector<float> tEnds;
    tEnds.reserve(ends.size());
    for (const glm::vec3& b : ends) {
        const float length = glm::length(b - a);
        const bool usable = length > 1e-5f && std::isfinite(length);
        tEnds.push_back(usable ? std::clamp(1.0f - std::max(endSlack, 0.0f) / length, 0.0f, 1.0f) : -1.0f);
    }
    // The box round every tested segment: a mesh whose bounding sphere misses it meets none of
    // them. A crowd of ghosts is thousands of parts, most of them far from the lines.
    glm::vec3 lo = a, hi = a;
    std::vector<glm::vec3> tested(ends.size(), a);
    for (std::size_t k = 0; k < ends.size(); ++k) {
        if (tEnds[k] < 0.0f) continue;
        tested[k] = a + (ends[k] - a) * tEnds[k];
        lo = glm::min(lo, tested[k]);
        hi = glm::max(hi, tested[k]);
    }
    std::vector<std::size_t> near;
    for (MeshRenderer* mesh : RenderRegistry::Of(world).meshes) {
        if (!mesh->Enabled() || !mesh->blocksSight) continue;
        if (blockers == SightBlockers::Opaque && mesh->color.a < kOpaqueAlpha) continue;
        const Object& object = mesh->GetObject();
        const glm::mat4 toWorld = object.GetTransform().LocalToWorld();
        const glm::vec3 half = MeshHalfExtent(mesh->mesh);
        const glm::vec3 centre(toWorld[3]);
        const float radius = glm::length(glm::vec3(toWorld[0])) * half.x + glm::length(glm::vec3(toWorld[1])) * half.y +
                             glm::length(glm::vec3(toWorld[2])) * half.z;
        if (!std::isfinite(radius) || glm::any(glm::lessThan(centre + radius, lo)) ||
            glm::any(glm::greaterThan(centre - radius, hi)))
            continue;
        near.clear();
        for (std::size_t k = 0; k < ends.size(); ++k)
            if (tEnds[k] >= 0.0f && SegmentNearPoint(a, tested[k], centre, radius)) near.push_back(k);
        if (near.empty() || InHierarchy(object, ignoreRoot)) continue;
        // One inverse per mesh, however many lines are tested against it.
        const glm::mat4 toLocal = glm::inverse(toWorld);
        const glm::vec3 la = glm::vec3(toLocal * glm::vec4(a, 1.0f));
        if (!std::isfinite(la.x + la.y + la.z)) continue;  // a zero-scaled mesh
        for (std::size_t k : near) {
            const glm::vec3 lb = glm::vec3(toLocal * glm::vec4(ends[k], 1.0f));
            if (SegmentMeetsBox(la, lb, half, tEnds[k])) {
                met.push_back(mesh);
                break;
            }
        }
    }
    return met;
}

std::vector<MeshRenderer*> MeshesOnSegment(World& world, glm::vec3 a, glm::vec3 b, const Object* ignoreRoot,
                                           SightBlockers blockers, float endSlack) {
    return MeshesOnSegments(world, a, {b}, ignoreRoot, blockers, endSlack);
}

bool SegmentClear(World& world, glm::vec3 a, glm::vec3 b, const Object* ignoreRoot, float endSlack) {
    return MeshesOnSegment(world, a, b, ignoreRoot, SightBlockers::Opaque, endSlack).empty();
}

std::vector<glm::vec3> BodySightPoints(glm::vec3 feet) {
    return {feet + glm::vec3(0.0f, 1.7f, 0.0f), feet + glm::vec3(0.0f, 1.1f, 0.0f),
            feet + glm::vec3(0.0f, 0.25f, 0.0f)};
}

}  // namespace echo::game
