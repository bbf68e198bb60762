// The colliders with no Rigidbody in Bullet: solid ones in the simulation's broadphase and the
// static query tree, triggers in the trigger world.

#include "platform/core/object.h"
#include "platform/physics/physics_world_impl.h"

namespace echo::physics_detail {

// Puts colliders without a body into Bullet as static collision objects and keeps their placement
// current. Solid ones go into both the simulation and the query tree, triggers only into the
// trigger world. The per-step sync adds a record once its shape is built, then re-places it when
// its transform changes.
void StandaloneColliders::Place(ColliderRecord& r) {
    const Object& object = r.collider->GetObject();
    // The offset is scaled but unrotated: center (0, 1, 0) at scale (2, 2, 2) gives (0, 2, 0),
    // which the object's rotation then turns.
    const btTransform offset(btQuaternion::getIdentity(), ToBt(r.key.center * r.key.scale));
    r.object->setWorldTransform(WorldPlacement(object) * offset);
    if (r.inSim) {
        if (r.IsTrigger()) {
            triggers_.Refresh(*r.object);
        } else {
            sim_.Refresh(*r.object);
            tree_.Update(r);
        }
    }
}

void StandaloneColliders::Add(ColliderRecord& r) {
    r.object = std::make_unique<btCollisionObject>();
    r.object->setCollisionShape(r.shape.get());
    r.object->setUserPointer(&r);
    r.object->setUserIndex(kUserCollider);
    r.object->setFriction(r.friction);
    r.object->setRestitution(r.restitution);
    // inSim is still false here, so this only sets the transform that the insertions below rely
    // on.
    Place(r);
    if (r.IsTrigger()) {
        r.object->setCollisionFlags(r.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                    btCollisionObject::CF_STATIC_OBJECT);
        triggers_.Add(*r.object, r.layer);
    } else {
        r.object->setCollisionFlags(r.object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        // Asleep: the world refreshes only active objects' bounds each step.
        r.object->setActivationState(ISLAND_SLEEPING);
        sim_.AddStaticProxy(*r.object);
        tree_.Add(r);
    }
    r.inSim = true;
    ++count_;
}

void StandaloneColliders::Remove(ColliderRecord& r) {
    // RemoveCollider may get here after SetMembership has already withdrawn the record; returning
    // keeps count_ from dropping twice.
    if (!r.inSim) return;
    if (r.IsTrigger()) {
        triggers_.Remove(*r.object);
    } else {
        sim_.RemoveStaticProxy(*r.object);
        tree_.Remove(r);
    }
    r.inSim = false;
    --count_;
}

void StandaloneColliders::Refilter(const std::vector<std::unique_ptr<ColliderRecord>>& records) {
    for (const auto& r : records) {
        // Parts can be inSim too, but they collide through their body.
        if (r->inSim && !r->IsPart() && !r->IsTrigger()) {
            sim_.RemoveStaticProxy(*r->object);
            sim_.AddStaticProxy(*r->object);
        }
    }
}

}  // namespace echo::physics_detail
