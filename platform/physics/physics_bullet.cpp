// The Bullet bridge: the simulated world and the trigger world, the layer matrix as a broadphase
// filter, the broadphase upkeep, fast bodies swept against static colliders, and the way back from
// a Bullet object to its record.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_world_impl.h"

namespace echo::physics_detail {

std::uint64_t ChainStamp(const Object& object, const Object* stop) {
    std::uint64_t stamp = 0;
    for (const Object* o = &object; o && o != stop; o = o->Parent())
        stamp = std::max(stamp, o->GetTransform().Version());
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
    return layers->Collide(layerA, layerB);
}

WorldImpl::WorldImpl() {
    sim.config = std::make_unique<btDefaultCollisionConfiguration>();
    sim.dispatcher = std::make_unique<btCollisionDispatcher>(sim.config.get());
    sim.broadphase = std::make_unique<btDbvtBroadphase>();
    // Bodies moved every step (ghosts) degrade the moving-object tree; re-balance a share of it per step.
    sim.broadphase->m_dupdates = 10;
    sim.solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    sim.dynamics = std::make_unique<btDiscreteDynamicsWorld>(sim.dispatcher.get(), sim.broadphase.get(),
                                                             sim.solver.get(), sim.config.get());
    sim.dynamics->setGravity(ToBt(gravity));
    // Only moving objects get their bounds refreshed each step; static ones when game code moves them.
    sim.dynamics->setForceUpdateAllAabbs(false);
    sim.filter.layers = &layers;
    sim.dynamics->getPairCache()->setOverlapFilterCallback(&sim.filter);

    triggerWorld.dispatcher = std::make_unique<btCollisionDispatcher>(sim.config.get());
    triggerWorld.pairCache = std::make_unique<btNullPairCache>();
    triggerWorld.broadphase = std::make_unique<btDbvtBroadphase>(triggerWorld.pairCache.get());
    // Trigger pairs are found by our own overlap tests, never through the pair cache: a moved
    // trigger (a ghost's, every step) must not walk the trees for pairs that would be thrown away.
    triggerWorld.broadphase->m_deferedcollide = true;
    triggerWorld.world = std::make_unique<btCollisionWorld>(triggerWorld.dispatcher.get(),
                                                            triggerWorld.broadphase.get(), sim.config.get());
    triggerWorld.world->setForceUpdateAllAabbs(false);
}

WorldImpl::~WorldImpl() {
    RemoveAll();
}

bool LayerMatrix::Set(int a, int b, bool collide) {
    const std::uint32_t before = rows_[static_cast<std::size_t>(a)];
    if (collide) {
        rows_[static_cast<std::size_t>(a)] |= 1u << b;
        rows_[static_cast<std::size_t>(b)] |= 1u << a;
    } else {
        rows_[static_cast<std::size_t>(a)] &= ~(1u << b);
        rows_[static_cast<std::size_t>(b)] &= ~(1u << a);
    }
    return rows_[static_cast<std::size_t>(a)] != before;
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
            sim.dynamics->removeRigidBody(b->body.get());
            sim.dynamics->addRigidBody(b->body.get(), kAllGroups, kAllGroups);
        }
    }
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
    sim.broadphase->optimize();
    triggerWorld.broadphase->optimize();
    staticTree.Build();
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
            return record && impl->layers.Collide(self->layer, record->layer);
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
            sim.dynamics->convexSweepTest(static_cast<const btConvexShape*>(shape), start * child, end * child,
                                          callback, 0.0f);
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

}  // namespace echo::physics_detail
