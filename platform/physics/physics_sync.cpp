// Keeping Bullet in line with the components: records for colliders and bodies, shapes built from
// the components' fields and the objects' scales, placement of objects moved by game code, and the
// write-back of simulated bodies.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <LinearMath/btTransformUtil.h>

#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_world_impl.h"

namespace echo::physics_detail {
namespace {

// Bullet's default collision margin; thin boxes get a smaller one so that their shape stays exact.
constexpr float kDefaultMargin = 0.04f;
constexpr float kMinExtent = 1e-4f;
constexpr int kAllGroups = -1;

template <class R>
void InsertByOrder(std::vector<std::unique_ptr<R>>& list, std::unique_ptr<R> record) {
    const std::uint64_t order = record->order;
    auto it = std::lower_bound(list.begin(), list.end(), order,
                               [](const std::unique_ptr<R>& r, std::uint64_t o) { return r->order < o; });
    list.insert(it, std::move(record));
}

template <class R>
void EraseRecord(std::vector<std::unique_ptr<R>>& list, const R* record) {
    auto it = std::lower_bound(list.begin(), list.end(), record->order,
                               [](const std::unique_ptr<R>& r, std::uint64_t o) { return r->order < o; });
    if (it != list.end() && it->get() == record) list.erase(it);
}

// The shape key from the collider's current fields; scale is taken from `scale`.
ShapeKey KeyOf(const Collider& c, const glm::vec3& scale) {
    ShapeKey key;
    key.kind = c.Shape();
    key.center = c.center;
    key.scale = scale;
    key.isTrigger = c.isTrigger;
    switch (key.kind) {
        case ColliderShape::Box: key.dims = static_cast<const BoxCollider&>(c).size; break;
        case ColliderShape::Sphere: key.dims = {static_cast<const SphereCollider&>(c).radius, 0.0f, 0.0f}; break;
        case ColliderShape::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            key.dims = {capsule.radius, capsule.height, 0.0f};
            break;
        }
        case ColliderShape::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            key.meshVertices = static_cast<std::uint32_t>(mesh.vertices.size());
            key.meshTriangles = static_cast<std::uint32_t>(mesh.triangles.size());
            break;
        }
    }
    return key;
}

// True when the collider's shape fields still match key (the common case, checked every step).
bool SameFields(const Collider& c, const ShapeKey& key) {
    if (c.isTrigger != key.isTrigger || c.center != key.center) return false;
    switch (key.kind) {
        case ColliderShape::Box: return static_cast<const BoxCollider&>(c).size == key.dims;
        case ColliderShape::Sphere: return static_cast<const SphereCollider&>(c).radius == key.dims.x;
        case ColliderShape::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            return capsule.radius == key.dims.x && capsule.height == key.dims.y;
        }
        case ColliderShape::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            return static_cast<std::uint32_t>(mesh.vertices.size()) == key.meshVertices &&
                   static_cast<std::uint32_t>(mesh.triangles.size()) == key.meshTriangles;
        }
    }
    return false;
}

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// The per-step checks read a few lines of each record, component and object, scattered over the
// heap; with thousands of them the loop waits on memory. Asking for them some records ahead lets
// the loads overlap.
constexpr std::size_t kPrefetchAhead = 8;

// Every line of [at, at + bytes).
void Prefetch(const void* at, std::size_t bytes) {
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    for (std::uintptr_t line = start & ~std::uintptr_t{63}; line < start + bytes; line += 64) {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
    }
}

// head: the bytes of a record every check reads; tail(record): how many more it will read.
template <class Record, class Component, class Tail, class Sync>
void SyncPrefetched(std::vector<std::unique_ptr<Record>>& list, Component* Record::*component, std::size_t head,
                    Tail&& tail, Sync&& sync) {
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 2 * kPrefetchAhead < count) Prefetch(list[i + 2 * kPrefetchAhead].get(), head);
        if (i + kPrefetchAhead < count) {
            const Record& ahead = *list[i + kPrefetchAhead];
            // The shape fields of the derived colliders follow the base.
            Prefetch(ahead.*component, sizeof(Component) + 16);
            if (const std::size_t more = tail(ahead)) Prefetch(reinterpret_cast<const char*>(&ahead) + head, more);
        }
        if (i + kPrefetchAhead / 2 < count) {
            const Object& object = (list[i + kPrefetchAhead / 2].get()->*component)->GetObject();
            Prefetch(&object, sizeof(Object));
        }
        sync(*list[i]);
    }
}

}  // namespace

std::uint64_t ChainStamp(const Object& object, const Object* stop) {
    std::uint64_t stamp = 0;
    for (const Object* o = &object; o && o != stop; o = o->Parent()) stamp = std::max(stamp, o->GetTransform().Version());
    return stamp;
}

btTransform WorldPlacement(const Object& object) {
    const Transform& t = object.GetTransform();
    return btTransform(ToBt(t.WorldRotation()), ToBt(t.WorldPosition()));
}

ColliderRecord* RecordOf(const btCollisionObject* object, int childIndex) {
    if (!object) return nullptr;
    if (object->getUserIndex() == kUserCollider) return static_cast<ColliderRecord*>(object->getUserPointer());
    if (object->getUserIndex() != kUserBody) return nullptr;
    auto* body = static_cast<BodyRecord*>(object->getUserPointer());
    for (ColliderRecord* part : body->parts) {
        if (part->inSim && !part->IsTrigger() && part->childIndex == childIndex) return part;
    }
    return nullptr;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    auto describe = [](const btBroadphaseProxy* proxy, bool& dynamic, int& layer) {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() == kUserBody) {
            const auto* body = static_cast<const BodyRecord*>(object->getUserPointer());
            dynamic = body->Dynamic();
            layer = body->layer;
        } else {
            const auto* record = static_cast<const ColliderRecord*>(object->getUserPointer());
            dynamic = false;
            layer = record ? record->layer : 0;
        }
    };
    bool dynamicA = false, dynamicB = false;
    int layerA = 0, layerB = 0;
    describe(a, dynamicA, layerA);
    describe(b, dynamicB, layerB);
    // Static and kinematic objects never push each other: no pair, no narrow phase.
    if (!dynamicA && !dynamicB) return false;
    return impl->LayersCollide(layerA, layerB);
}

WorldImpl::WorldImpl() {
    collideMask.fill(0xFFFFFFFFu);
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    // Bodies moved every step (ghosts) degrade the moving-object tree; re-balance a share of it per step.
    broadphase->m_dupdates = 10;
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    dynamics->setGravity(ToBt(gravity));
    // Only moving objects get their bounds refreshed each step; static ones when game code moves them.
    dynamics->setForceUpdateAllAabbs(false);
    filter.impl = this;
    dynamics->getPairCache()->setOverlapFilterCallback(&filter);

    triggerDispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    triggerPairs = std::make_unique<btNullPairCache>();
    triggerBroadphase = std::make_unique<btDbvtBroadphase>(triggerPairs.get());
    triggers = std::make_unique<btCollisionWorld>(triggerDispatcher.get(), triggerBroadphase.get(), config.get());
    triggers->setForceUpdateAllAabbs(false);
}

WorldImpl::~WorldImpl() { RemoveAll(); }

bool WorldImpl::LayersCollide(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (collideMask[static_cast<std::size_t>(a)] >> b) & 1u;
}

bool WorldImpl::LayerTouchesNothing(int layer) const {
    if (layer < 0 || layer >= kLayerCount) return true;
    return collideMask[static_cast<std::size_t>(layer)] == 0;
}

// --- registration -----------------------------------------------------------------------------------

void WorldImpl::AddCollider(Collider& c) {
    auto record = std::make_unique<ColliderRecord>();
    record->collider = &c;
    record->order = c.CreationIndex();
    c.record_ = record.get();
    InsertByOrder(colliders, std::move(record));
    structureDirty = true;
}

void WorldImpl::RemoveCollider(Collider& c) {
    ColliderRecord* r = c.record_;
    if (!r) return;
    std::vector<TriggerEvent> leaves;
    EndPairsOf(*r, &leaves);
    SetMembership(*r, nullptr);
    if (r->inSim) RemoveStandalone(*r);
    c.record_ = nullptr;
    c.physics_ = nullptr;
    EraseRecord(colliders, r);
    structureDirty = true;
    DeliverLeaves(leaves);
}

void WorldImpl::DeliverLeaves(std::vector<TriggerEvent>& leaves) {
    // Inside a dispatch the leaves queue behind the events being sent; otherwise they go at once.
    for (TriggerEvent& e : leaves) {
        if (dispatching) {
            events.push_back(std::move(e));
        } else {
            Send(e);
        }
    }
}

void WorldImpl::AddBody(Rigidbody& rb) {
    auto record = std::make_unique<BodyRecord>();
    record->rb = &rb;
    record->order = rb.CreationIndex();
    rb.record_ = record.get();
    InsertByOrder(bodies, std::move(record));
    // Colliders below the new body become its parts at the next sync.
    for (Collider* c : rb.GetObject().GetComponentsInChildren<Collider>(true)) {
        if (c->record_) c->record_->ownerDirty = true;
    }
    structureDirty = true;
}

void WorldImpl::RemoveBody(Rigidbody& rb) {
    BodyRecord* b = rb.record_;
    if (!b) return;
    std::vector<TriggerEvent> leaves;
    const std::vector<ColliderRecord*> parts = b->parts;
    for (ColliderRecord* part : parts) {
        EndPairsOf(*part, &leaves);
        SetMembership(*part, nullptr);
        part->ownerDirty = true;
    }
    RemoveBodyFromSim(*b);
    rb.record_ = nullptr;
    rb.physics_ = nullptr;
    EraseRecord(bodies, b);
    structureDirty = true;
    DeliverLeaves(leaves);
}

void WorldImpl::RemoveAll() {
    staticTree.Clear();
    movers.clear();
    inside.clear();
    events.clear();
    for (auto& b : bodies) {
        RemoveBodyFromSim(*b);
        b->rb->record_ = nullptr;
        b->rb->physics_ = nullptr;
    }
    for (auto& r : colliders) {
        if (r->inSim && !r->IsPart()) RemoveStandalone(*r);
        if (r->inSim && r->IsPart() && r->IsTrigger()) triggers->removeCollisionObject(r->object.get());
        r->collider->record_ = nullptr;
        r->collider->physics_ = nullptr;
    }
    colliders.clear();
    bodies.clear();
    collidersInSim = 0;
    bodiesInSim = 0;
}

// --- shapes and placement -----------------------------------------------------------------------------

bool WorldImpl::BuildShape(ColliderRecord& r) {
    const Collider& c = *r.collider;
    const glm::vec3 signedScale = c.GetTransform().LossyScale();
    r.key = KeyOf(c, signedScale);
    const glm::vec3 scale = glm::abs(signedScale);
    r.shape.reset();
    r.mesh.reset();
    r.shapeValid = false;
    switch (r.key.kind) {
        case ColliderShape::Box: {
            const glm::vec3 half = glm::max(glm::abs(r.key.dims * scale) * 0.5f, glm::vec3(kMinExtent));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            const float smallest = std::min({half.x, half.y, half.z});
            box->setMargin(std::min(kDefaultMargin, smallest * 0.5f));
            r.innerRadius = smallest;
            r.dims = half;
            r.shape = std::move(box);
            break;
        }
        case ColliderShape::Sphere: {
            const float radius =
                std::max(std::abs(Finite(r.key.dims.x, 0.5f)) * std::max({scale.x, scale.y, scale.z}), kMinExtent);
            r.shape = std::make_unique<btSphereShape>(radius);
            r.innerRadius = radius;
            r.dims = {radius, 0.0f, 0.0f};
            break;
        }
        case ColliderShape::Capsule: {
            const float radius = std::max(std::abs(Finite(r.key.dims.x, 0.5f)) * std::max(scale.x, scale.z), kMinExtent);
            const float height = std::abs(Finite(r.key.dims.y, 2.0f)) * scale.y;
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
            for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
                if (t[i] < 0 || t[i] >= count || t[i + 1] < 0 || t[i + 1] >= count || t[i + 2] < 0 || t[i + 2] >= count)
                    continue;
                auto at = [&](int k) { return ToBt(v[static_cast<std::size_t>(k)] * signedScale); };
                mesh->addTriangle(at(t[i]), at(t[i + 1]), at(t[i + 2]), true);
            }
            if (mesh->getNumTriangles() == 0) {
                LogWarning("MeshCollider on \"" + c.GetObject().Path() + "\" has no valid triangle; it is ignored");
                if (r.object) r.object->setCollisionShape(nullptr);
                return false;
            }
            r.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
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

void WorldImpl::PlaceStandalone(ColliderRecord& r) {
    const Object& object = r.collider->GetObject();
    const btTransform offset(btQuaternion::getIdentity(), ToBt(r.key.center * r.key.scale));
    r.object->setWorldTransform(WorldPlacement(object) * offset);
    if (r.inSim) {
        if (r.IsTrigger()) {
            triggers->updateSingleAabb(r.object.get());
        } else {
            dynamics->updateSingleAabb(r.object.get());
            staticTree.Update(r);
        }
    }
}

void WorldImpl::AddStandalone(ColliderRecord& r) {
    r.object = std::make_unique<btCollisionObject>();
    r.object->setCollisionShape(r.shape.get());
    r.object->setUserPointer(&r);
    r.object->setUserIndex(kUserCollider);
    r.object->setFriction(r.friction);
    r.object->setRestitution(r.restitution);
    PlaceStandalone(r);
    if (r.IsTrigger()) {
        r.object->setCollisionFlags(r.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                    btCollisionObject::CF_STATIC_OBJECT);
        triggers->addCollisionObject(r.object.get(), kAllGroups, kAllGroups);
        triggerLayers |= 1u << r.layer;
    } else {
        r.object->setCollisionFlags(r.object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        // Asleep: the world refreshes only active objects' bounds each step.
        r.object->setActivationState(ISLAND_SLEEPING);
        AddStaticProxy(*r.object);
        staticTree.Add(r);
    }
    ++addedSinceOptimize;
    r.inSim = true;
    ++collidersInSim;
}

void WorldImpl::AddStaticProxy(btCollisionObject& object) {
    // What btCollisionWorld::addCollisionObject does, without the world's object list: the step walks
    // that list several times (kinematic state, bounds, islands) and would visit every static collider.
    btVector3 lo, hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    object.setBroadphaseHandle(broadphase->createProxy(lo, hi, object.getCollisionShape()->getShapeType(), &object,
                                                       kAllGroups, kAllGroups, dispatcher.get()));
}

void WorldImpl::RemoveStaticProxy(btCollisionObject& object) {
    btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (!proxy) return;
    broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher.get());
    broadphase->destroyProxy(proxy, dispatcher.get());
    object.setBroadphaseHandle(nullptr);
}

void WorldImpl::RemoveStandalone(ColliderRecord& r) {
    if (!r.inSim) return;
    if (r.IsTrigger()) {
        triggers->removeCollisionObject(r.object.get());
    } else {
        RemoveStaticProxy(*r.object);
        staticTree.Remove(r);
    }
    r.inSim = false;
    --collidersInSim;
}

void WorldImpl::Withdraw(ColliderRecord& r) {
    if (!r.inSim) return;
    if (!r.IsPart()) {
        RemoveStandalone(r);
        return;
    }
    if (r.IsTrigger()) {
        triggers->removeCollisionObject(r.object.get());
        --r.body->triggerParts;
        queryOnlyCheck = true;
    } else {
        MarkRebuild(*r.body);
    }
    r.inSim = false;
    --collidersInSim;
}

void WorldImpl::SetMembership(ColliderRecord& r, BodyRecord* body) {
    if (r.inSim) {
        std::vector<TriggerEvent> leaves;
        EndPairsOf(r, &leaves);
        for (TriggerEvent& e : leaves) events.push_back(std::move(e));
        Withdraw(r);
    }
    if (r.body == body) return;
    if (r.body) {
        std::erase(r.body->parts, &r);
        MarkRebuild(*r.body);
    }
    r.body = body;
    if (body) {
        auto it = std::lower_bound(body->parts.begin(), body->parts.end(), r.order,
                                   [](const ColliderRecord* p, std::uint64_t o) { return p->order < o; });
        body->parts.insert(it, &r);
        MarkRebuild(*body);
    }
    r.object.reset();
    r.childIndex = -1;
    r.stamp = ~std::uint64_t{0};
    r.partStamp = ~std::uint64_t{0};
}

void WorldImpl::ResolveOwner(ColliderRecord& r) {
    r.ownerDirty = false;
    r.ownerRb = r.collider->AttachedRigidbody();
    BodyRecord* body = r.ownerRb ? r.ownerRb->record_ : nullptr;
    if (body != r.body) SetMembership(r, body);
}

// --- per-step sync ------------------------------------------------------------------------------------

void WorldImpl::SyncCollider(ColliderRecord& r) {
    if (!r.ownerDirty && r.inSim && !r.IsPart()) {
        // Most colliders are static and untouched: check that cheaply and go on.
        const Collider& c = *r.collider;
        const Object& o = c.GetObject();
        if (c.Enabled() && o.Layer() == r.layer && ChainStamp(o) == r.stamp && c.friction == r.friction &&
            c.restitution == r.restitution && SameFields(c, r.key))
            return;
    }
    if (r.ownerDirty) ResolveOwner(r);
    Collider& c = *r.collider;
    const Object& object = c.GetObject();
    bool want = c.Enabled();
    if (r.ownerRb) {
        // A part of a body that is switched off (or not registered) rests with it.
        want = want && r.body && r.body->rb->Enabled();
        if (want && c.Shape() == ColliderShape::Mesh) {
            if (!r.warned) LogWarning("MeshCollider on \"" + object.Path() + "\" is static only; it is ignored on a Rigidbody");
            r.warned = true;
            want = false;
        }
    }
    if (!want) {
        if (r.inSim) SetMembership(r, r.body);
        return;
    }

    const Object* stop = r.IsPart() ? &r.body->rb->GetObject() : nullptr;
    const std::uint64_t stamp = ChainStamp(object, stop);
    const bool moved = stamp != (r.IsPart() ? r.partStamp : r.stamp);
    // The scale only changes together with a transform stamp; the fields are compared every step.
    const glm::vec3 scale = moved ? c.GetTransform().LossyScale() : r.key.scale;
    const int layer = object.Layer();
    const bool shapeChanged = !r.shapeValid || scale != r.key.scale || !SameFields(c, r.key);
    const bool materialChanged = c.friction != r.friction || c.restitution != r.restitution;
    const bool layerChanged = layer != r.layer;

    if (shapeChanged || materialChanged || (layerChanged && !r.IsPart() && !r.IsTrigger())) {
        // Rebuilt from scratch: out of the world, new shape, back in below. Its trigger pairs stay
        // as they are: the next step's test with the new shape decides whether it still overlaps
        // (a character resizing its capsule inside a trigger must not leave and enter it again).
        Withdraw(r);
        if (shapeChanged && !BuildShape(r)) {
            r.stamp = r.partStamp = stamp;
            return;
        }
        r.friction = c.friction;
        r.restitution = c.restitution;
    }
    if (layerChanged && r.IsTrigger() && r.inSim) triggerLayers |= 1u << layer;
    if (layerChanged && r.IsPart()) queryOnlyCheck = true;
    r.layer = static_cast<std::uint8_t>(layer);

    if (!r.IsPart()) {
        if (!r.inSim) {
            AddStandalone(r);
        } else if (moved) {
            PlaceStandalone(r);
        }
        r.stamp = stamp;
        return;
    }

    // A part: placed relative to its body.
    BodyRecord& body = *r.body;
    if (moved || !r.inSim) {
        const Object& bodyObject = body.rb->GetObject();
        const btTransform offset(btQuaternion::getIdentity(), ToBt(r.key.center * r.key.scale));
        r.local = WorldPlacement(bodyObject).inverse() * WorldPlacement(object) * offset;
        r.partStamp = stamp;
        if (r.inSim && !r.IsTrigger() && body.compound && r.childIndex >= 0 && !body.rebuild) {
            body.compound->updateChildTransform(r.childIndex, r.local, true);
            if (body.queryOnly && body.inSim) PlaceQueryOnly(body, true);
        }
    }
    if (!r.inSim) {
        r.inSim = true;
        ++collidersInSim;
        if (r.IsTrigger()) {
            r.object = std::make_unique<btCollisionObject>();
            r.object->setCollisionShape(r.shape.get());
            r.object->setUserPointer(&r);
            r.object->setUserIndex(kUserCollider);
            r.object->setCollisionFlags(r.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            const btTransform placed = (body.body ? body.body->getWorldTransform() : WorldPlacement(body.rb->GetObject())) * r.local;
            r.object->setWorldTransform(placed);
            triggers->addCollisionObject(r.object.get(), kAllGroups, kAllGroups);
            triggerLayers |= 1u << r.layer;
            ++body.triggerParts;
            queryOnlyCheck = true;
        } else {
            MarkRebuild(body);
        }
    }
}

void WorldImpl::MarkRebuild(BodyRecord& b) {
    b.rebuild = true;
    bodiesDirty = true;
}

void WorldImpl::SyncBody(BodyRecord& b, btScalar stepSeconds) {
    Rigidbody& rb = *b.rb;
    if (!rb.Enabled()) {
        if (b.inSim) {
            for (ColliderRecord* part : b.parts) {
                if (part->inSim) SetMembership(*part, &b);
            }
            RemoveBodyFromSim(b);
        }
        MarkRebuild(b);
        return;
    }
    const Object& object = rb.GetObject();
    const float mass = rb.mass > 0.0f && std::isfinite(rb.mass) ? rb.mass : 1.0f;
    if (mass != b.mass || rb.isKinematic != b.kinematic || rb.useGravity != b.useGravity ||
        rb.freezeRotation != b.freezeRotation || rb.linearDamping != b.linearDamping ||
        rb.angularDamping != b.angularDamping || rb.continuousCollision != b.continuous || object.Layer() != b.layer) {
        MarkRebuild(b);
    }
    // Enabled again: built anew even when no part of it asks for that (a body without colliders).
    if (!b.inSim) MarkRebuild(b);
    if (b.rebuild) return;

    btRigidBody& body = *b.body;
    const std::uint64_t stamp = ChainStamp(object);
    if (stamp != b.stamp) {
        // Moved by game code (a teleport, or a kinematic body's path): put it there, keep the velocity.
        const glm::vec3 scale = object.GetTransform().LossyScale();
        if (scale != b.scale) {
            b.scale = scale;
            for (ColliderRecord* part : b.parts) part->partStamp = ~std::uint64_t{0};
        }
        const btTransform placed = WorldPlacement(object);
        body.setWorldTransform(placed);
        if (b.Dynamic()) body.setInterpolationWorldTransform(placed);
        // The simulated world refreshes its moving bodies' bounds in the step; query-only bodies' are ours.
        if (b.queryOnly) PlaceQueryOnly(b, false, &placed);
        b.stamp = stamp;
    }
    if (b.Dynamic()) {
        if (rb.velocityDirty_) {
            body.setLinearVelocity(ToBt(rb.velocity_));
            body.setAngularVelocity(ToBt(b.freezeRotation ? glm::vec3(0.0f) : rb.angularVelocity_));
            rb.velocityDirty_ = false;
        }
        if (rb.force_ != glm::vec3(0.0f)) body.applyCentralForce(ToBt(rb.force_));
    }
    rb.force_ = glm::vec3(0.0f);
    if (b.queryOnly && stepSeconds > 0) StepQueryOnly(b, stepSeconds);
}

void WorldImpl::StepVelocity(const BodyRecord& b, glm::vec3& linear, glm::vec3& angular) {
    btVector3 v, w;
    btTransformUtil::calculateVelocity(b.velocityFrom, b.before, b.velocityStep, v, w);
    linear = ToGlm(v);
    angular = ToGlm(w);
}

void WorldImpl::SettleVelocity(BodyRecord& b) {
    if (b.velocityStep == 0) return;
    Rigidbody& rb = *b.rb;
    if (!rb.velocityDirty_) StepVelocity(b, rb.velocity_, rb.angularVelocity_);
    b.velocityStep = 0;
}

void WorldImpl::RemoveBodyFromSim(BodyRecord& b) {
    SettleVelocity(b);
    if (b.inSim && b.body) {
        if (b.queryOnly) {
            queryOnlyBounds.Remove(b.querySlot);
            b.querySlot = -1;
        } else {
            dynamics->removeRigidBody(b.body.get());
            std::erase(simulated, &b);
            std::erase_if(movers, [&](const Mover& m) { return m.body == &b; });
        }
        --bodiesInSim;
    }
    b.inSim = false;
    b.queryOnly = false;
}

bool WorldImpl::WantsQueryOnly(const BodyRecord& b) const {
    if (!b.kinematic || !LayerTouchesNothing(b.layer)) return false;
    for (const ColliderRecord* part : b.parts) {
        if (part->inSim && !LayerTouchesNothing(part->layer)) return false;
    }
    return true;
}

void WorldImpl::PlaceQueryOnly(BodyRecord& b, bool force, const btTransform* at) {
    if (force) {
        btVector3 lo, hi;
        b.compound->getAabb(btTransform::getIdentity(), lo, hi);
        b.localCentre = (lo + hi) * btScalar(0.5);
        b.localHalf = (hi - lo) * btScalar(0.5);
    }
    // As btCompoundShape::getAabb, from the bounds kept on the record, a little larger (as Bullet's
    // bounds are) so that grazing rays are still tested against the exact shapes.
    const btTransform& placed = at ? *at : b.body->getWorldTransform();
    const btMatrix3x3 absolute = placed.getBasis().absolute();
    const btVector3 centre = placed(b.localCentre);
    const btVector3 extent = b.localHalf.dot3(absolute[0], absolute[1], absolute[2]);
    const glm::vec3 margin(0.02f);
    const glm::vec3 lo = ToGlm(centre - extent) - margin;
    const glm::vec3 hi = ToGlm(centre + extent) + margin;
    if (b.querySlot < 0) {
        b.querySlot = queryOnlyBounds.Add(&b, lo, hi);
    } else {
        queryOnlyBounds.Set(b.querySlot, lo, hi);
    }
}

void WorldImpl::StepQueryOnly(BodyRecord& b, btScalar stepSeconds) {
    // Done here, in the same pass as the placement, so that the many ghost-like bodies are visited
    // once per step; the later passes (write-back, triggers, sweeps) see only simulated bodies.
    // The velocity is the one the simulation gives a kinematic body, from last step's placement to
    // this one; only the two placements are kept here (see Rigidbody::Velocity).
    btRigidBody& body = *b.body;
    const btTransform& placed = body.getWorldTransform();
    if (!b.rb->velocityDirty_) {
        b.velocityFrom = b.before;
        b.velocityStep = stepSeconds;
    }
    b.before = placed;
    if (b.triggerParts == 0) return;
    for (ColliderRecord* part : b.parts) {
        if (!part->inSim || !part->IsTrigger()) continue;
        part->object->setWorldTransform(placed * part->local);
        triggers->updateSingleAabb(part->object.get());
    }
}

void WorldImpl::RebuildBody(BodyRecord& b) {
    RemoveBodyFromSim(b);
    b.rebuild = false;
    Rigidbody& rb = *b.rb;
    if (!rb.Enabled()) return;
    const Object& object = rb.GetObject();
    b.mass = rb.mass > 0.0f && std::isfinite(rb.mass) ? rb.mass : 1.0f;
    b.kinematic = rb.isKinematic;
    b.useGravity = rb.useGravity;
    b.freezeRotation = rb.freezeRotation;
    b.linearDamping = rb.linearDamping;
    b.angularDamping = rb.angularDamping;
    b.continuous = rb.continuousCollision;
    b.layer = object.Layer();
    b.scale = object.GetTransform().LossyScale();

    auto compound = std::make_unique<btCompoundShape>(false);
    int index = 0;
    float friction = 0.5f, restitution = 0.0f;
    bool first = true;
    b.sweepRadius = 0.0f;
    for (ColliderRecord* part : b.parts) {
        if (!part->inSim || part->IsTrigger()) continue;
        compound->addChildShape(part->local, part->shape.get());
        part->childIndex = index++;
        if (!part->object) {
            // A stand-in outside any world, placed for the part's trigger tests.
            part->object = std::make_unique<btCollisionObject>();
            part->object->setUserPointer(part);
            part->object->setUserIndex(kUserCollider);
        }
        // The part's shape may have been rebuilt (its size changed at run time): the stand-in
        // must never keep the old one.
        part->object->setCollisionShape(part->shape.get());
        if (first) {
            friction = part->friction;
            restitution = part->restitution;
            b.sweepRadius = part->innerRadius;
            first = false;
        }
        b.sweepRadius = std::min(b.sweepRadius, part->innerRadius);
    }
    const btScalar mass = b.kinematic ? 0.0f : b.mass;
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic && compound->getNumChildShapes() > 0) compound->calculateLocalInertia(mass, inertia);

    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), inertia);
    info.m_friction = friction;
    info.m_restitution = restitution;
    info.m_linearDamping = std::clamp(Finite(b.linearDamping, 0.0f), 0.0f, 1.0f);
    info.m_angularDamping = std::clamp(Finite(b.angularDamping, 0.0f), 0.0f, 1.0f);
    auto body = std::make_unique<btRigidBody>(info);
    b.body = std::move(body);  // the old body goes before the old compound it used
    b.compound = std::move(compound);
    btRigidBody& rigid = *b.body;
    rigid.setUserPointer(&b);
    rigid.setUserIndex(kUserBody);
    rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (b.kinematic) rigid.setCollisionFlags(rigid.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bodies never sleep: steps stay the same however long a body rests (and kinematic ones keep moving).
    rigid.setActivationState(DISABLE_DEACTIVATION);
    const btTransform placed = WorldPlacement(object);
    rigid.setWorldTransform(placed);
    rigid.setInterpolationWorldTransform(placed);
    rigid.setGravity(b.useGravity && !b.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    if (b.freezeRotation) rigid.setAngularFactor(0.0f);
    if (!b.kinematic) {
        rigid.setLinearVelocity(ToBt(rb.velocity_));
        rigid.setAngularVelocity(ToBt(b.freezeRotation ? glm::vec3(0.0f) : rb.angularVelocity_));
        if (rb.force_ != glm::vec3(0.0f)) rigid.applyCentralForce(ToBt(rb.force_));
    }
    rb.velocityDirty_ = false;
    rb.force_ = glm::vec3(0.0f);
    b.queryOnly = WantsQueryOnly(b);
    if (b.queryOnly) {
        // Its first step's velocity is measured from here.
        b.before = placed;
        PlaceQueryOnly(b, true);
    } else {
        dynamics->addRigidBody(&rigid, kAllGroups, kAllGroups);
        auto at = std::lower_bound(simulated.begin(), simulated.end(), b.order,
                                   [](const BodyRecord* s, std::uint64_t o) { return s->order < o; });
        simulated.insert(at, &b);
    }
    ++addedSinceOptimize;
    b.inSim = true;
    ++bodiesInSim;
    b.stamp = ChainStamp(object);
}

void WorldImpl::RefilterAll() {
    refilter = false;
    // Re-adding every object makes the broadphase ask the filter again for every pair.
    for (auto& r : colliders) {
        if (r->inSim && !r->IsPart() && !r->IsTrigger()) {
            RemoveStaticProxy(*r->object);
            AddStaticProxy(*r->object);
        }
    }
    for (auto& b : bodies) {
        if (b->inSim && !b->queryOnly) {
            dynamics->removeRigidBody(b->body.get());
            dynamics->addRigidBody(b->body.get(), kAllGroups, kAllGroups);
        }
    }
}

void WorldImpl::SyncAll(btScalar stepSeconds) {
    // A step too short for the simulation to advance leaves kinematic velocities as they are.
    if (btFuzzyZero(stepSeconds)) stepSeconds = 0;
    if (refilter) {
        RefilterAll();
        queryOnlyCheck = true;
    }
    SyncPrefetched(
        bodies, &BodyRecord::rb, sizeof(BodyRecord), [](const BodyRecord&) { return std::size_t{0}; },
        [&](BodyRecord& b) { SyncBody(b, stepSeconds); });
    // An untouched static collider's check reads the first line of its record only.
    auto colliderTail = [](const ColliderRecord& r) {
        return r.ownerDirty || !r.inSim || r.IsPart() ? sizeof(ColliderRecord) - 64 : std::size_t{0};
    };
    SyncPrefetched(colliders, &ColliderRecord::collider, 64, colliderTail,
                   [this](ColliderRecord& r) { SyncCollider(r); });
    if (bodiesDirty || queryOnlyCheck) {
        const bool check = queryOnlyCheck;
        bodiesDirty = false;
        queryOnlyCheck = false;
        std::uint32_t layers = 0;
        for (auto& b : bodies) {
            // A layer or matrix change moves a kinematic body between the simulated and query-only worlds.
            if (check && b->inSim && b->kinematic && b->queryOnly != WantsQueryOnly(*b)) b->rebuild = true;
            if (b->rebuild) {
                RebuildBody(*b);
                if (b->inSim && b->queryOnly && stepSeconds > 0) StepQueryOnly(*b, stepSeconds);
            }
            if (!b->inSim || !b->queryOnly) continue;
            for (const ColliderRecord* part : b->parts) {
                if (part->inSim && !part->IsTrigger()) layers |= 1u << part->layer;
            }
        }
        queryLayers = layers;
    }
    structureDirty = false;
    if (staticTree.NeedsRebuild()) staticTree.Build();
    RefreshMovers();
    OptimizeBroadphase(false);
}

void WorldImpl::OptimizeBroadphase(bool afterStep) {
    // Objects inserted one by one make deep trees and slow rays. Rebuild them once many arrived, and
    // again once the broadphase has moved the resting ones into its static tree (a few steps later).
    constexpr std::size_t kManyInsertions = 32;
    constexpr int kStepsUntilSettled = 3;
    bool now = false;
    if (!afterStep && addedSinceOptimize >= kManyInsertions) {
        addedSinceOptimize = 0;
        optimizeCountdown = kStepsUntilSettled;
        now = true;
    }
    if (afterStep && optimizeCountdown > 0 && --optimizeCountdown == 0) now = true;
    if (!now) return;
    broadphase->optimize();
    triggerBroadphase->optimize();
    staticTree.Build();
}

void WorldImpl::RefreshMovers() {
    movers.clear();
    // As Bullet's bounds, a little larger than the shapes.
    const glm::vec3 margin(0.02f);
    for (BodyRecord* b : simulated) {
        if (!b->compound || b->compound->getNumChildShapes() == 0) continue;
        btVector3 lo, hi;
        b->compound->getAabb(b->body->getWorldTransform(), lo, hi);
        movers.push_back({{ToGlm(lo) - margin, ToGlm(hi) + margin}, b});
    }
}

void WorldImpl::SweepFastBodies() {
    // A body stops at the first static surface its parts' shapes crossed between the step's start and
    // end; the velocity into that surface is removed so the next step's contacts take over.
    struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
        const BodyRecord* self = nullptr;
        const WorldImpl* impl = nullptr;
        btVector3 motion{0, 0, 0};
        btVector3 normal{0, 0, 0};
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (object == self->body.get() || !object->hasContactResponse()) return false;
            if (object->getUserIndex() == kUserBody) return false;  // bodies meet through contacts
            const auto* record = static_cast<const ColliderRecord*>(object->getUserPointer());
            return record && impl->LayersCollide(self->layer, record->layer);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
            const btVector3 n = normalInWorldSpace ? result.m_hitNormalLocal
                                                   : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                         result.m_hitNormalLocal;
            if (n.dot(motion) >= 0.0f) return m_closestHitFraction;  // moving away from it
            // Touching it where the step began (sliding down a wall): the contacts handle that.
            if (!(result.m_hitFraction > 0.0f)) return m_closestHitFraction;
            if (result.m_hitFraction < m_closestHitFraction) {
                m_closestHitFraction = result.m_hitFraction;
                normal = n;
            }
            return m_closestHitFraction;
        }
    };
    for (BodyRecord* bp : simulated) {
        BodyRecord& b = *bp;
        if (!b.inSim || !b.Dynamic() || !b.compound || b.compound->getNumChildShapes() == 0) continue;
        btRigidBody& body = *b.body;
        const btTransform end = body.getWorldTransform();
        const btVector3 motion = end.getOrigin() - b.before.getOrigin();
        const btScalar length = motion.length();
        const float threshold = b.continuous ? 1e-5f : b.sweepRadius * 0.5f;
        if (!(length > threshold)) continue;
        SweepCallback callback;
        callback.self = &b;
        callback.impl = this;
        callback.motion = motion;
        // Translation only: the end rotation is used along the whole sweep.
        const btTransform start(end.getBasis(), b.before.getOrigin());
        for (int i = 0; i < b.compound->getNumChildShapes(); ++i) {
            const auto* shape = b.compound->getChildShape(i);
            if (!shape->isConvex()) continue;
            const btTransform& child = b.compound->getChildTransform(i);
            dynamics->convexSweepTest(static_cast<const btConvexShape*>(shape), start * child, end * child, callback, 0.0f);
        }
        if (!callback.hasHit()) continue;
        // Back off a hair so the shape ends just short of the surface.
        const btScalar fraction = std::max(btScalar(0), callback.m_closestHitFraction - btScalar(0.01) / length);
        btTransform stopped = end;
        stopped.setOrigin(b.before.getOrigin() + motion * fraction);
        body.setWorldTransform(stopped);
        body.setInterpolationWorldTransform(stopped);
        const btVector3 n = callback.normal.safeNormalize();
        btVector3 v = body.getLinearVelocity();
        const btScalar into = v.dot(n);
        if (into < 0) v -= n * into;
        body.setLinearVelocity(v);
    }
}

void WorldImpl::WriteBack() {
    // Query-only bodies got theirs in StepQueryOnly.
    for (BodyRecord* bp : simulated) {
        BodyRecord& b = *bp;
        if (!b.inSim) continue;
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        if (b.Dynamic()) {
            const btTransform& placed = body.getWorldTransform();
            Transform& t = rb.GetObject().GetTransform();
            t.SetWorldPositionAndRotation(ToGlm(placed.getOrigin()), ToGlm(placed.getRotation()));
            b.stamp = ChainStamp(rb.GetObject());
        }
        if (!rb.velocityDirty_) {
            rb.velocity_ = ToGlm(body.getLinearVelocity());
            rb.angularVelocity_ = ToGlm(body.getAngularVelocity());
        }
    }
}

}  // namespace echo::physics_detail
