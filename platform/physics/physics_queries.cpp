// Ray and sphere casts: the closest collider on the masked layers, trigger volumes only when asked,
// skipping a given object's hierarchy and colliders switched off since the last step.

#include <algorithm>
#include <cmath>

#include "platform/core/object.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/ray_shapes.h"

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
    // A static collider from the query tree (in the simulation while it is there).
    bool Accepts(const StaticQueryTree::Shape& s) const {
        if (!s.collider->Enabled() || !((mask >> s.object->Layer()) & 1u)) return false;
        return !(ignore && s.object->IsDescendantOf(ignore));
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

// Closer wins; at the same distance the earlier-created collider does, whatever order the trees give.
bool Closer(float distance, const ColliderRecord* r, float best, const ColliderRecord* current) {
    return distance < best || (distance == best && current && r->order < current->order);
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
    Collider* hitCollider = nullptr;
    Object* hitObject = nullptr;
    btVector3 normal{0, 0, 0};

    void HitIs(const ColliderRecord& r) {
        hitCollider = r.collider;
        hitObject = r.ownerRb ? &r.ownerRb->GetObject() : &r.collider->GetObject();
    }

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

    // A static collider from the query tree: its shape first, its record only for a nearer hit.
    void TestStatic(const StaticQueryTree::Shape& s) {
        if (s.kind == ColliderShape::Mesh) {
            Test(s.record, s.placed);
            return;
        }
        RayShapeHit hit;
        if (!Primitive(s.kind, s.dims, s.placed, hit)) return;
        if (!Closer(hit.distance, s.record, best, record) || !filter.Accepts(s)) return;
        best = hit.distance;
        record = s.record;
        hitCollider = s.collider;
        hitObject = s.object;
        normal = s.placed.getBasis() * ToBt(hit.normal);
    }

    // The ray against a box, sphere or capsule placed at placed, up to best.
    bool Primitive(ColliderShape kind, const glm::vec3& dims, const btTransform& placed, RayShapeHit& hit) const {
        // Into the shape's own space (rotation and offset; the scale is in the dimensions).
        const btMatrix3x3& basis = placed.getBasis();
        const glm::vec3 localFrom = ToGlm(placed.invXform(from));
        const glm::vec3 localDirection = ToGlm(basis.transpose() * direction);
        switch (kind) {
            case ColliderShape::Box:
                return RayBox(localFrom, localDirection, best, dims, hit);
            case ColliderShape::Sphere:
                return RaySphere(localFrom, localDirection, best, dims.x, hit);
            case ColliderShape::Capsule:
                return RayCapsule(localFrom, localDirection, best, dims.x, dims.y, hit);
            case ColliderShape::Mesh:
                break;
        }
        return false;
    }

    void Test(ColliderRecord* r, const btTransform& placed) {
        if (!filter.Accepts(r)) return;
        if (r->key.kind == ColliderShape::Mesh) {
            const btVector3 to = from + direction * best;
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), r->object.get(),
                                            r->shape.get(), placed, callback);
            if (!callback.hasHit()) return;
            const float distance = callback.m_closestHitFraction * best;
            if (!Closer(distance, r, best, record)) return;
            best = distance;
            record = r;
            HitIs(*r);
            normal = callback.m_hitNormalWorld;
            return;
        }
        RayShapeHit hit;
        if (!Primitive(r->key.kind, r->dims, placed, hit) || !Closer(hit.distance, r, best, record)) return;
        best = hit.distance;
        record = r;
        HitIs(*r);
        normal = placed.getBasis() * ToBt(hit.normal);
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
        if (!filter.Accepts(r) || !Closer(result.m_hitFraction, r, m_closestHitFraction, record))
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        record = r;
        normal = normalInWorldSpace ? result.m_hitNormalLocal
                                    : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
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

RaycastHit MakeHit(Collider* collider, Object* object, const btVector3& point, const btVector3& normal,
                   float distance) {
    RaycastHit hit;
    hit.collider = collider;
    hit.object = object;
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
    // Static colliders and simulated bodies through our own flat structures (the main broadphase
    // holds the same, but walking it costs a cache miss per node); query-only bodies when on the mask.
    standalone.Tree().Raycast(origin, direction, walk.best,
                              [&](const StaticQueryTree::Shape& s, float&) { walk.TestStatic(s); });
    const glm::vec3 inverse = StaticQueryTree::Inverse(direction);
    for (const Mover& m : sim.Movers()) {
        float enter = 0.0f;
        if (!StaticQueryTree::Crosses(m.box, origin, inverse, walk.best, enter)) continue;
        const btTransform& placed = m.body->body->getWorldTransform();
        for (ColliderRecord* part : m.body->parts) {
            if (part->inSim && !part->IsTrigger()) walk.Test(part, placed * part->local);
        }
    }
    if (queryOnly.Touches(mask)) {
        queryOnly.Bounds().Raycast(origin, inverse, 0.0f, walk.best, [&](const BodyRecord* body) {
            const btTransform& placed = body->body->getWorldTransform();
            for (ColliderRecord* part : body->parts) {
                if (part->inSim && !part->IsTrigger()) walk.Test(part, placed * part->local);
            }
        });
    }
    const bool withTriggers =
        triggerHits == TriggerHits::Hit || (triggerHits == TriggerHits::UseGlobalSetting && hitTriggers);
    if (withTriggers) triggerWorld.RayTest(from, to, walk);
    if (!walk.record) return std::nullopt;
    return MakeHit(walk.hitCollider, walk.hitObject, from + ToBt(direction) * walk.best, walk.normal, walk.best);
}

std::optional<RaycastHit> WorldImpl::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                                                std::uint32_t mask, TriggerHits triggerHits, const Object* ignore) {
    if (!PrepareQuery(direction, maxDistance, origin) || !(radius > 0.0f) || !std::isfinite(radius))
        return std::nullopt;
    if (structureDirty) SyncAll();
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + direction * maxDistance));
    ClosestSweep callback;
    callback.filter.mask = mask;
    callback.filter.ignore = ignore;
    sim.Sweep(sphere, from, to, callback);
    if (queryOnly.Touches(mask)) {
        // The sphere's path as a ray against bounds grown by the radius; each body crossed is swept
        // exactly, as the broadphase would hand it to the sweep.
        const glm::vec3 inverse = StaticQueryTree::Inverse(direction);
        const float reach = maxDistance;
        queryOnly.Bounds().Raycast(origin, inverse, radius + 0.02f, reach, [&](const BodyRecord* body) {
            if (callback.m_closestHitFraction == btScalar(0)) return;
            btCollisionWorld::objectQuerySingle(&sphere, from, to, body->body.get(), body->body->getCollisionShape(),
                                                body->body->getWorldTransform(), callback, 0.0f);
        });
    }
    const bool withTriggers =
        triggerHits == TriggerHits::Hit || (triggerHits == TriggerHits::UseGlobalSetting && hitTriggers);
    if (withTriggers) triggerWorld.Sweep(sphere, from, to, callback);
    if (!callback.record) return std::nullopt;
    const btScalar fraction = callback.m_closestHitFraction;
    const ColliderRecord& r = *callback.record;
    Object* object = r.ownerRb ? &r.ownerRb->GetObject() : &r.collider->GetObject();
    return MakeHit(r.collider, object, callback.point, callback.normal, fraction * maxDistance);
}

}  // namespace echo::physics_detail
