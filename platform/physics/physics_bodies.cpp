// Bodies in Bullet: each Rigidbody's compound body built from its solid parts, in the simulated
// world or, when it touches nothing, in the query-only world.

#include <algorithm>
#include <cmath>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_world_impl.h"

namespace echo::physics_detail {

BodyBuilder::BodyBuilder(SimulationWorld& sim, QueryOnlyWorld& queryOnly, const LayerMatrix& layers,
                         const glm::vec3& gravity)
    : sim_(sim), queryOnly_(queryOnly), layers_(layers), gravity_(gravity) {}

bool BodyBuilder::Build(BodyRecord& b) {
    Remove(b);
    b.rebuild = false;
    Rigidbody& rb = *b.rb;
    if (!rb.Enabled()) return false;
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
    rigid.setGravity(b.useGravity && !b.kinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
    if (b.freezeRotation) rigid.setAngularFactor(0.0f);
    if (!b.kinematic) {
        rigid.setLinearVelocity(ToBt(rb.velocity_));
        rigid.setAngularVelocity(ToBt(b.freezeRotation ? glm::vec3(0.0f) : rb.angularVelocity_));
        if (rb.force_ != glm::vec3(0.0f)) rigid.applyCentralForce(ToBt(rb.force_));
    }
    rb.velocityDirty_ = false;
    rb.force_ = glm::vec3(0.0f);
    b.queryOnly = QueryOnlyWorld::Wants(b, layers_);
    if (b.queryOnly) {
        // Its first step's velocity is measured from here.
        b.before = placed;
        queryOnly_.Place(b, true);
    } else {
        sim_.AddBody(b);
    }
    b.inSim = true;
    ++count_;
    b.stamp = ChainStamp(object);
    return true;
}

void BodyBuilder::Remove(BodyRecord& b) {
    QueryOnlyWorld::SettleVelocity(b);
    if (b.inSim && b.body) {
        if (b.queryOnly) {
            queryOnly_.Remove(b);
        } else {
            sim_.RemoveBody(b);
        }
        --count_;
    }
    b.inSim = false;
    b.queryOnly = false;
}

}  // namespace echo::physics_detail
