// Shape building: Bullet shapes from the colliders' fields and the objects' scales, standalone
// colliders and triggers placed in their world, and the compound body of each Rigidbody.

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
            const float radius =
                std::max(std::abs(Finite(r.key.dims.x, 0.5f)) * std::max(scale.x, scale.z), kMinExtent);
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
            triggerWorld.Refresh(*r.object);
        } else {
            sim.Refresh(*r.object);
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
        triggerWorld.Add(*r.object, r.layer);
    } else {
        r.object->setCollisionFlags(r.object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        // Asleep: the world refreshes only active objects' bounds each step.
        r.object->setActivationState(ISLAND_SLEEPING);
        sim.AddStaticProxy(*r.object);
        staticTree.Add(r);
    }
    ++addedSinceOptimize;
    r.inSim = true;
    ++collidersInSim;
}

void WorldImpl::RemoveStandalone(ColliderRecord& r) {
    if (!r.inSim) return;
    if (r.IsTrigger()) {
        triggerWorld.Remove(*r.object);
    } else {
        sim.RemoveStaticProxy(*r.object);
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
        triggerWorld.Remove(*r.object);
        --r.body->triggerParts;
        queryOnlyCheck = true;
    } else {
        MarkRebuild(*r.body);
    }
    r.inSim = false;
    --collidersInSim;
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
    b.queryOnly = QueryOnlyWorld::Wants(b, layers);
    if (b.queryOnly) {
        // Its first step's velocity is measured from here.
        b.before = placed;
        queryOnly.Place(b, true);
    } else {
        sim.AddBody(b);
    }
    ++addedSinceOptimize;
    b.inSim = true;
    ++bodiesInSim;
    b.stamp = ChainStamp(object);
}

}  // namespace echo::physics_detail
