// Shape building: Bullet shapes from the colliders' fields and the objects' scales.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_world_impl.h"

namespace echo::physics_detail {
namespace {

// Bullet's default collision margin; thin boxes get a smaller one so that their shape stays exact.
constexpr float kDefaultMargin = 0.04f;
constexpr float kMinExtent = 1e-4f;

}  // namespace

bool BuildShape(ColliderRecord& r) {
    const Collider& c = *r.collider;
    const glm::vec3 signedScale = c.GetTransform().LossyScale();
    r.key = KeyOf(c, signedScale);
    const glm::vec3 scale = glm::abs(signedScale);
    // The shape goes before the mesh because a mesh shape points into its triangle data without
    // owning it.
    r.shape.reset();
    r.mesh.reset();
    r.shapeValid = false;
    switch (r.key.kind) {
        case ColliderShape::Box: {
            // Half extents, kept above zero so that a flat box still has volume.
            const glm::vec3 half = glm::max(glm::abs(r.key.dims * scale) * 0.5f, glm::vec3(kMinExtent));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            const float smallest = std::min({half.x, half.y, half.z});
            // With a smallest half extent of 0.05 the margin is 0.025; from 0.08 upwards it stays
            // at 0.04.
            box->setMargin(std::min(kDefaultMargin, smallest * 0.5f));
            r.innerRadius = smallest;
            r.dims = half;
            r.shape = std::move(box);
            break;
        }
        case ColliderShape::Sphere: {
            // A sphere can't be stretched, so the largest axis scale sets its radius.
            const float radius =
                std::max(std::abs(Finite(r.key.dims.x, 0.5f)) * std::max({scale.x, scale.y, scale.z}), kMinExtent);
            r.shape = std::make_unique<btSphereShape>(radius);
            r.innerRadius = radius;
            r.dims = {radius, 0.0f, 0.0f};
            break;
        }
        case ColliderShape::Capsule: {
            const float radius =
                std::max(std::abs(Finite(r.key.dims.x, 0.5f)) * std::max(scale.x, scale.z), kMinExtent);
            const float height = std::abs(Finite(r.key.dims.y, 2.0f)) * scale.y;
            // Bullet takes the length between the cap centres. Radius 0.5 and height 2 at a y
            // scale of 2 give 4 - 1 = 3, stored as half, 1.5, in dims; a height below the diameter
            // gives 0, in effect a sphere.
            const float cylinder = std::max(height - 2.0f * radius, 0.0f);
            r.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
            r.innerRadius = radius;
            r.dims = {radius, cylinder * 0.5f, 0.0f};
            break;
        }
        case ColliderShape::Mesh: {
            const auto& meshCollider = static_cast<const MeshCollider&>(c);
            auto mesh = std::make_unique<btTriangleMesh>();
            const auto& v = meshCollider.vertices;
            const auto& t = meshCollider.triangles;
            const int count = static_cast<int>(v.size());
            // One or two leftover indices at the end are ignored.
            for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
                if (t[i] < 0 || t[i] >= count || t[i + 1] < 0 || t[i + 1] >= count || t[i + 2] < 0 || t[i + 2] >= count)
                    continue;
                // The signed scale keeps mirrored meshes mirrored; the symmetric primitives need
                // only its size.
                auto at = [&](int k) { return ToBt(v[static_cast<std::size_t>(k)] * signedScale); };
                mesh->addTriangle(at(t[i]), at(t[i + 1]), at(t[i + 2]), true);
            }
            if (mesh->getNumTriangles() == 0) {
                LogWarning("MeshCollider on \"" + c.GetObject().Path() + "\" has no valid triangle; it is ignored");
                // The old shape was freed above, so the object must let go of it here too.
                if (r.object) r.object->setCollisionShape(nullptr);
                return false;
            }
            r.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
            // Moving the pointer leaves the triangle data at the same address, so the shape's
            // reference stays good.
            r.mesh = std::move(mesh);
            r.innerRadius = 0.0f;
            break;
        }
    }
    r.shape->setUserPointer(&r);
    r.shapeValid = true;
    // The record's Bullet object (out of every world while its shape is rebuilt) never keeps the
    // freed shape, whichever path puts it back.
    if (r.object) r.object->setCollisionShape(r.shape.get());
    return true;
}

}  // namespace echo::physics_detail
