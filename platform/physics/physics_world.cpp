/*
 * Forwards the public physics calls to a WorldImpl that holds the records and the Bullet objects,
 * adding the attachment rules around it. Two links have to agree: the World points to its physics
 * hooks, and impl_->world points back; stepping, syncing and registration do nothing without the
 * latter. Colliders and bodies carry a physics_ pointer to the PhysicsWorld that holds them, which
 * makes registering twice harmless. In a step, Simulate queues trigger changes and
 * DispatchTriggers sends them afterwards.
 */
#include "platform/physics/physics_world.h"

#include <cassert>

#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/rigidbody.h"

namespace echo {

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<physics_detail::WorldImpl>()) {
    impl_->owner = this;
}

// Runs while impl_ is still alive, so the World is not left with a dangling physics pointer; the
// World itself must still exist here.
PhysicsWorld::~PhysicsWorld() {
    Detach();
}

void PhysicsWorld::Attach(World& world) {
    if (impl_->world == &world) return;
    Detach();
    // A World has one physics slot, so a previous PhysicsWorld must release its records before
    // this one takes the slot.
    if (PhysicsWorld* other = Of(world)) other->Detach();
    impl_->world = &world;
    world.SetPhysics(this);
    // What is already active joins now (bodies first, so their colliders find them).
    for (Rigidbody* body : world.FindAll<Rigidbody>()) AddBody(*body);
    for (Collider* collider : world.FindAll<Collider>()) AddCollider(*collider);
}

void PhysicsWorld::Detach() {
    World* world = impl_->world;
    // Makes a repeated call harmless, which Attach and the destructor rely on.
    if (!world) return;
    impl_->RemoveAll();
    // Clears the slot only if it still points here, so hooks installed since by other code stay in
    // place.
    if (world->Physics() == this) world->SetPhysics(nullptr);
    impl_->world = nullptr;
}

PhysicsWorld* PhysicsWorld::Of(const World& world) {
    // The cast also gives nullptr when the world's hooks are some other PhysicsHooks
    // implementation.
    return dynamic_cast<PhysicsWorld*>(world.Physics());
}

World* PhysicsWorld::AttachedWorld() const {
    return impl_->world;
}

void PhysicsWorld::SetGravity(glm::vec3 gravity) {
    impl_->gravity = gravity;
    impl_->sim.SetGravity(gravity);
    for (auto& b : impl_->bodies) {
        // Bodies hold their own gravity, so each dynamic one that uses it is told separately;
        // records with no Bullet body yet are skipped.
        if (b->body && b->useGravity && !b->kinematic) b->body->setGravity(physics_detail::ToBt(gravity));
    }
}

glm::vec3 PhysicsWorld::Gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::SetQueriesHitTriggers(bool hit) {
    impl_->hitTriggers = hit;
}

bool PhysicsWorld::QueriesHitTriggers() const {
    return impl_->hitTriggers;
}

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) return;
    // Set reports a real change, so repeating the current setting does not cause a refilter.
    if (impl_->layers.Set(layerA, layerB, collide)) impl_->refilter = true;
}

bool PhysicsWorld::LayersCollide(int layerA, int layerB) const {
    return impl_->layers.Collide(layerA, layerB);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                std::uint32_t layerMask, TriggerHits triggers,
                                                const Object* ignore) const {
    return impl_->Raycast(origin, direction, maxDistance, layerMask, triggers, ignore);
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                                   float maxDistance, std::uint32_t layerMask, TriggerHits triggers,
                                                   const Object* ignore) const {
    return impl_->SphereCast(origin, radius, direction, maxDistance, layerMask, triggers, ignore);
}

void PhysicsWorld::SyncTransforms() {
    if (impl_->world) impl_->SyncAll();
}

void PhysicsWorld::Simulate(World& world, double stepSeconds) {
    if (impl_->world != &world) return;
    physics_detail::WorldImpl& w = *impl_;
    // Passing the step length also advances the query-only bodies; SyncTransforms leaves it at 0,
    // so it moves no time forward.
    w.SyncAll(static_cast<btScalar>(stepSeconds));
    w.sim.Step(static_cast<btScalar>(stepSeconds));
    // Needs the placements the step just produced, so it comes after Step.
    w.triggers.Update(w.sim.Simulated(), w.triggerWorld, w.sim.Broadphase(), w.layers);
    w.OptimizeBroadphase(true);
}

void PhysicsWorld::DispatchTriggers(World& world) {
    if (impl_->world != &world) return;
    impl_->triggers.Dispatch(impl_->world);
}

std::size_t PhysicsWorld::ColliderCount() const {
    // A collider is either part of a body or standalone, so the two counts do not overlap.
    return impl_->partsInSim + impl_->standalone.Count();
}

std::size_t PhysicsWorld::BodyCount() const {
    return impl_->bodyBuilder.Count();
}

void PhysicsWorld::AddCollider(Collider& collider) {
    if (collider.physics_ == this || !impl_->world) return;
    // Leaves the previous PhysicsWorld first, so a collider is never registered in two.
    if (collider.physics_) collider.physics_->RemoveCollider(collider);
    impl_->AddCollider(collider);
    collider.physics_ = this;
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    if (collider.physics_ != this) return;
    impl_->RemoveCollider(collider);
}

void PhysicsWorld::AddBody(Rigidbody& body) {
    if (body.physics_ == this || !impl_->world) return;
    if (body.physics_) body.physics_->RemoveBody(body);
    impl_->AddBody(body);
    body.physics_ = this;
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
    if (body.physics_ != this) return;
    impl_->RemoveBody(body);
}

std::optional<RaycastHit> Raycast(const World& world, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                  std::uint32_t layerMask, TriggerHits triggers, const Object* ignore) {
    const PhysicsWorld* physics = PhysicsWorld::Of(world);
    if (!physics) return std::nullopt;
    return physics->Raycast(origin, direction, maxDistance, layerMask, triggers, ignore);
}

std::optional<RaycastHit> SphereCast(const World& world, glm::vec3 origin, float radius, glm::vec3 direction,
                                     float maxDistance, std::uint32_t layerMask, TriggerHits triggers,
                                     const Object* ignore) {
    const PhysicsWorld* physics = PhysicsWorld::Of(world);
    if (!physics) return std::nullopt;
    return physics->SphereCast(origin, radius, direction, maxDistance, layerMask, triggers, ignore);
}

}  // namespace echo
