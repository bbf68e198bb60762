// Ray and sphere casts: the closest collider on the masked layers, trigger volumes only when asked,
// skipping a given object's hierarchy and colliders switched off since the last step.

#include <algorithm>
#include <cmath>


#include "platform/core/object.h"
#include "platform/physics/ray_shapes.h"
#include "platform/physics/physics_world_impl.h"

namespace echo::physics_detail {
namespace {

// Queries longer than this are cut (Bullet works in single precision).
constexpr float kMaxQueryDistance = 1.0e6f;

/// The filters shared by ray and sphere casts.
struct QueryFilter {
    std::uint32_t mask = kDefaultRaycastMask;
    const Object* ignore = nullptr;

    bool Accepts(const ColliderRecord* r) const {
        if (!r || !r->inSim || !r->collider->Enabled()) return false;
        if (!((mask >> r->collider->GetObject().Layer()) & 1u)) return false;
        return !(ignore && r->collider->GetObject().IsDescendantOf(ignore));
    }
    // Early out on a whole Bullet object; bodies are checked per part.
    bool AcceptsObject(const btCollisionObject* object) const {
        if (object->getUserIndex() != kUserCollider) return object->getUserIndex() == kUserBody;
        return Accepts(static_cast<const ColliderRecord*>(object->getUserPointer()));
    }
};

int ChildIndexOf(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info) {
    // Compound shapes report the child index in m_triangleIndex with part -1.
    if (object->getUserIndex() != kUserBody || !info) return -1;
    return info->m_triangleIndex;
}

// Walks the broadphase along the ray and tests each candidate's shapes exactly: boxes, spheres and
// capsules analytically, meshes through Bullet's triangle ray test.
struct RayWalk final : btBroadphaseRayCallback {
    QueryFilter filter;
    btVector3 from{0, 0, 0};
    btVector3 direction{0, 0, 0};  // unit
    float maxDistance = 0.0f;
    float best = 0.0f;
    ColliderRecord* record = nullptr;
    btVector3 normal{0, 0, 0};

    void Begin(const btVector3& origin, const btVector3& unit, float length) {
        from = origin;
        direction = unit;
        maxDistance = length;
        best = length;
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = unit[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / unit[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = length;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!filter.AcceptsObject(object)) return true;
        if (object->getUserIndex() == kUserCollider) {
            Test(static_cast<ColliderRecord*>(object->getUserPointer()), object->getWorldTransform());
            return true;
        }
        const auto* body = static_cast<const BodyRecord*>(object->getUserPointer());
        const btTransform& placed = object->getWorldTransform();
        for (ColliderRecord* part : body->parts) {
            if (part->inSim && !part->IsTrigger()) Test(part, placed * part->local);
        }
        return true;
    }

    void Test(ColliderRecord* r, const btTransform& placed) {
        if (!filter.Accepts(r)) return;
        RayShapeHit hit;
        bool found = false;
        if (r->key.kind == ColliderShape::Mesh) {
            const btVector3 to = from + direction * best;
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), r->object.get(),
                                            r->shape.get(), placed, callback);
            if (!callback.hasHit()) return;
            const float distance = callback.m_closestHitFraction * best;
            if (distance >= best) return;
            best = distance;
            record = r;
            normal = callback.m_hitNormalWorld;
            return;
        }
        // Into the shape's own space (rotation and offset; the scale is in the dimensions).
        const btMatrix3x3& basis = placed.getBasis();
        const glm::vec3 localFrom = ToGlm(placed.invXform(from));
        const glm::vec3 localDirection = ToGlm(basis.transpose() * direction);
        switch (r->key.kind) {
            case ColliderShape::Box: found = RayBox(localFrom, localDirection, best, r->dims, hit); break;
            case ColliderShape::Sphere: found = RaySphere(localFrom, localDirection, best, r->dims.x, hit); break;
            case ColliderShape::Capsule:
                found = RayCapsule(localFrom, localDirection, best, r->dims.x, r->dims.y, hit);
                break;
            case ColliderShape::Mesh: break;
        }
        if (!found || hit.distance >= best) return;
        best = hit.distance;
        record = r;
        normal = basis * ToBt(hit.normal);
    }
};

struct ClosestSweep final : btCollisionWorld::ConvexResultCallback {
    QueryFilter filter;
    ColliderRecord* record = nullptr;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.AcceptsObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        // Colliders the sphere overlaps where it starts are not hits.
        if (!(result.m_hitFraction > 0.0f)) return m_closestHitFraction;
        const btCollisionObject* object = result.m_hitCollisionObject;
        ColliderRecord* r = RecordOf(object, ChildIndexOf(object, result.m_localShapeInfo));
        if (!filter.Accepts(r) || result.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        record = r;
        normal = normalInWorldSpace ? result.m_hitNormalLocal : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        point = result.m_hitPointLocal;
        return m_closestHitFraction;
    }
};

bool PrepareQuery(glm::vec3& direction, float& maxDistance, const glm::vec3& origin) {
    const float length = glm::length(direction);
    if (!(length > 0.0f) || !std::isfinite(length) || !(maxDistance > 0.0f)) return false;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
    direction /= length;
    maxDistance = std::min(maxDistance, kMaxQueryDistance);
    return true;
}

RaycastHit MakeHit(ColliderRecord& r, const btVector3& point, const btVector3& normal, float distance) {
    RaycastHit hit;
    hit.collider = r.collider;
    hit.object = r.ownerRb ? &r.ownerRb->GetObject() : &r.collider->GetObject();
    hit.point = ToGlm(point);
    const btScalar length = normal.length();
    hit.normal = length > 0.0f ? ToGlm(normal / length) : glm::vec3(0.0f);
    hit.distance = distance;
    return hit;
}

}  // namespace

std::optional<RaycastHit> WorldImpl::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                             std::uint32_t mask, TriggerHits triggerHits, const Object* ignore) {
    if (!PrepareQuery(direction, maxDistance, origin)) return std::nullopt;
    if (structureDirty) SyncAll();
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + direction * maxDistance);
    RayWalk walk;
    walk.filter.mask = mask;
    walk.filter.ignore = ignore;
    walk.Begin(from, ToBt(direction), maxDistance);
    broadphase->rayTest(from, to, walk);
    const bool withTriggers = triggerHits == TriggerHits::Hit || (triggerHits == TriggerHits::UseGlobalSetting && hitTriggers);
    if (withTriggers) triggerBroadphase->rayTest(from, to, walk);
    if (!walk.record) return std::nullopt;
    return MakeHit(*walk.record, from + ToBt(direction) * walk.best, walk.normal, walk.best);
}

std::optional<RaycastHit> WorldImpl::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                                                std::uint32_t mask, TriggerHits triggerHits, const Object* ignore) {
    if (!PrepareQuery(direction, maxDistance, origin) || !(radius > 0.0f) || !std::isfinite(radius)) return std::nullopt;
    if (structureDirty) SyncAll();
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + direction * maxDistance));
    ClosestSweep callback;
    callback.filter.mask = mask;
    callback.filter.ignore = ignore;
    dynamics->convexSweepTest(&sphere, from, to, callback, 0.0f);
    const bool withTriggers = triggerHits == TriggerHits::Hit || (triggerHits == TriggerHits::UseGlobalSetting && hitTriggers);
    if (withTriggers) triggers->convexSweepTest(&sphere, from, to, callback, 0.0f);
    if (!callback.record) return std::nullopt;
    const btScalar fraction = callback.m_closestHitFraction;
    return MakeHit(*callback.record, callback.point, callback.normal, fraction * maxDistance);
}

}  // namespace echo::physics_detail
