// The query-only world of ghosts: kinematic bodies that touch nothing are kept out of the
// simulation; each step moves their bounds for ray casts and works their velocity out lazily.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <LinearMath/btTransformUtil.h>

#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_world_impl.h"

namespace echo::physics_detail {

void QueryOnlyWorld::StepVelocity(const BodyRecord& b, glm::vec3& linear, glm::vec3& angular) {
    btVector3 v, w;
    btTransformUtil::calculateVelocity(b.velocityFrom, b.before, b.velocityStep, v, w);
    linear = ToGlm(v);
    angular = ToGlm(w);
}

void QueryOnlyWorld::SettleVelocity(BodyRecord& b) {
    if (b.velocityStep == 0) return;
    Rigidbody& rb = *b.rb;
    if (!rb.velocityDirty_) StepVelocity(b, rb.velocity_, rb.angularVelocity_);
    b.velocityStep = 0;
}

bool QueryOnlyWorld::Wants(const BodyRecord& b, const LayerMatrix& layers) {
    if (!b.kinematic || !layers.TouchesNothing(b.layer)) return false;
    for (const ColliderRecord* part : b.parts) {
        if (part->inSim && !layers.TouchesNothing(part->layer)) return false;
    }
    return true;
}

void QueryOnlyWorld::Place(BodyRecord& b, bool force, const btTransform* at) {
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
        b.querySlot = bounds_.Add(&b, lo, hi);
    } else {
        bounds_.Set(b.querySlot, lo, hi);
    }
}

void QueryOnlyWorld::Remove(BodyRecord& b) {
    if (b.querySlot < 0) return;
    bounds_.Remove(b.querySlot);
    b.querySlot = -1;
}

void QueryOnlyWorld::Step(BodyRecord& b, btScalar stepSeconds, TriggerWorld& triggers) const {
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
        triggers.Follow(*part->object, placed * part->local);
    }
}

}  // namespace echo::physics_detail
