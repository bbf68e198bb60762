// Keeping Bullet in line with the components: records for colliders and bodies, and the per-step
// check of every record against its component and object. Shapes are built in physics_shapes.cpp,
// standalone colliders put in by physics_standalone.cpp, bodies by physics_bodies.cpp, the Bullet
// worlds kept in physics_bullet.cpp.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_world_impl.h"

namespace echo::physics_detail {
namespace {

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
// True when the collider's shape fields still match key (the common case, checked every step).
bool SameFields(const Collider& c, const ShapeKey& key) {
    if (c.isTrigger != key.isTrigger || c.center != key.center) return false;
    switch (key.kind) {
        case ColliderShape::Box:
            return static_cast<const BoxCollider&>(c).size == key.dims;
        case ColliderShape::Sphere:
            return static_cast<const SphereCollider&>(c).radius == key.dims.x;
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

// True when r is a standalone collider in Bullet whose component and object are as it was built
// and placed: most colliders are static and untouched, and this cheap check lets them go on.
bool Untouched(const ColliderRecord& r) {
    if (r.ownerDirty || !r.inSim || r.IsPart()) return false;
    const Collider& c = *r.collider;
    const Object& o = c.GetObject();
    return c.Enabled() && o.Layer() == r.layer && ChainStamp(o) == r.stamp && c.friction == r.friction &&
           c.restitution == r.restitution && SameFields(c, r.key);
}

// The Bullet object a trigger part of body is tested with, placed where the body is.
void MakeTriggerPartObject(ColliderRecord& r, const BodyRecord& body) {
    r.object = std::make_unique<btCollisionObject>();
    r.object->setCollisionShape(r.shape.get());
    r.object->setUserPointer(&r);
    r.object->setUserIndex(kUserCollider);
    r.object->setCollisionFlags(r.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    const btTransform placed =
        (body.body ? body.body->getWorldTransform() : WorldPlacement(body.rb->GetObject())) * r.local;
    r.object->setWorldTransform(placed);
}

}  // namespace

ShapeKey KeyOf(const Collider& c, const glm::vec3& scale) {
    ShapeKey key;
    key.kind = c.Shape();
    key.center = c.center;
    key.scale = scale;
    key.isTrigger = c.isTrigger;
    switch (key.kind) {
        case ColliderShape::Box:
            key.dims = static_cast<const BoxCollider&>(c).size;
            break;
        case ColliderShape::Sphere:
            key.dims = {static_cast<const SphereCollider&>(c).radius, 0.0f, 0.0f};
            break;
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
    triggers.EndPairsOf(*r, &leaves);
    SetMembership(*r, nullptr);
    standalone.Remove(*r);
    c.record_ = nullptr;
    c.physics_ = nullptr;
    EraseRecord(colliders, r);
    structureDirty = true;
    triggers.DeliverLeaves(leaves, world);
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
        triggers.EndPairsOf(*part, &leaves);
        SetMembership(*part, nullptr);
        part->ownerDirty = true;
    }
    bodyBuilder.Remove(*b);
    rb.record_ = nullptr;
    rb.physics_ = nullptr;
    EraseRecord(bodies, b);
    structureDirty = true;
    triggers.DeliverLeaves(leaves, world);
}

void WorldImpl::RemoveAll() {
    standalone.ClearTree();
    triggers.Clear();
    for (auto& b : bodies) {
        bodyBuilder.Remove(*b);
        b->rb->record_ = nullptr;
        b->rb->physics_ = nullptr;
    }
    for (auto& r : colliders) {
        if (r->inSim && !r->IsPart()) standalone.Remove(*r);
        if (r->inSim && r->IsPart() && r->IsTrigger()) triggerWorld.Remove(*r->object);
        r->collider->record_ = nullptr;
        r->collider->physics_ = nullptr;
    }
    colliders.clear();
    bodies.clear();
    partsInSim = 0;
}

void WorldImpl::SetMembership(ColliderRecord& r, BodyRecord* body) {
    if (r.inSim) {
        std::vector<TriggerEvent> leaves;
        triggers.EndPairsOf(r, &leaves);
        for (TriggerEvent& e : leaves) triggers.Queue(std::move(e));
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

void WorldImpl::Withdraw(ColliderRecord& r) {
    if (!r.inSim) return;
    if (!r.IsPart()) {
        standalone.Remove(r);
        return;
    }
    if (r.IsTrigger()) {
        triggerWorld.Remove(*r.object);
        --r.body->triggerParts;
        queryOnlyCheck = true;
    } else {
        MarkRebuild(*r.body);
    }
    r.inSim = false;
    --partsInSim;
}

// --- per-step sync ------------------------------------------------------------------------------------

void WorldImpl::SyncCollider(ColliderRecord& r) {
    if (Untouched(r)) return;
    if (r.ownerDirty) {
        // The owning Rigidbody looked up again (its record: null for none, or one not registered).
        r.ownerDirty = false;
        r.ownerRb = r.collider->AttachedRigidbody();
        BodyRecord* owner = r.ownerRb ? r.ownerRb->record_ : nullptr;
        if (owner != r.body) SetMembership(r, owner);
    }
    Collider& c = *r.collider;
    const Object& object = c.GetObject();
    bool want = c.Enabled();
    if (r.ownerRb) {
        // A part of a body that is switched off (or not registered) rests with it.
        want = want && r.body && r.body->rb->Enabled();
        if (want && c.Shape() == ColliderShape::Mesh) {
            if (!r.warned)
                LogWarning("MeshCollider on \"" + object.Path() + "\" is static only; it is ignored on a Rigidbody");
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
    if (layerChanged && r.IsTrigger() && r.inSim) triggerWorld.MarkLayer(layer);
    if (layerChanged && r.IsPart()) queryOnlyCheck = true;
    r.layer = static_cast<std::uint8_t>(layer);

    if (!r.IsPart()) {
        if (!r.inSim) {
            standalone.Add(r);
            ++addedSinceOptimize;
        } else if (moved) {
            standalone.Place(r);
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
            if (body.queryOnly && body.inSim) queryOnly.Place(body, true);
        }
    }
    if (!r.inSim) {
        r.inSim = true;
        ++partsInSim;
        if (r.IsTrigger()) {
            MakeTriggerPartObject(r, body);
            triggerWorld.Add(*r.object, r.layer);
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
            bodyBuilder.Remove(b);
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
        if (b.queryOnly) queryOnly.Place(b, false, &placed);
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
    if (b.queryOnly && stepSeconds > 0) queryOnly.Step(b, stepSeconds, triggerWorld);
}

void WorldImpl::SyncAll(btScalar stepSeconds) {
    // A step too short for the simulation to advance leaves kinematic velocities as they are.
    if (btFuzzyZero(stepSeconds)) stepSeconds = 0;
    if (refilter) {
        // Re-adding every object makes the broadphase ask the filter again for every pair.
        refilter = false;
        standalone.Refilter(colliders);
        sim.RefilterBodies();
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
        std::uint32_t partLayers = 0;
        for (auto& b : bodies) {
            // A layer or matrix change moves a kinematic body between the simulated and query-only worlds.
            if (check && b->inSim && b->kinematic && b->queryOnly != QueryOnlyWorld::Wants(*b, layers))
                b->rebuild = true;
            if (b->rebuild) {
                if (bodyBuilder.Build(*b)) ++addedSinceOptimize;
                if (b->inSim && b->queryOnly && stepSeconds > 0) queryOnly.Step(*b, stepSeconds, triggerWorld);
            }
            if (!b->inSim || !b->queryOnly) continue;
            for (const ColliderRecord* part : b->parts) {
                if (part->inSim && !part->IsTrigger()) partLayers |= 1u << part->layer;
            }
        }
        queryOnly.SetLayers(partLayers);
    }
    structureDirty = false;
    standalone.BuildTree(false);
    sim.RefreshMovers();
    OptimizeBroadphase(false);
}

}  // namespace echo::physics_detail
