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

SimulationWorld::SimulationWorld(glm::vec3 gravity, const LayerMatrix& layers) : layers_(layers) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    // Bodies moved every step (ghosts) degrade the moving-object tree; re-balance a share of it per step.
    broadphase_->m_dupdates = 10;
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics_ =
        std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    dynamics_->setGravity(ToBt(gravity));
    // Only moving objects get their bounds refreshed each step; static ones when game code moves them.
    dynamics_->setForceUpdateAllAabbs(false);
    filter_.layers = &layers_;
    dynamics_->getPairCache()->setOverlapFilterCallback(&filter_);
}

SimulationWorld::~SimulationWorld() = default;

void SimulationWorld::SetGravity(glm::vec3 gravity) {
    dynamics_->setGravity(ToBt(gravity));
}

void SimulationWorld::AddBody(BodyRecord& b) {
    dynamics_->addRigidBody(b.body.get(), kAllGroups, kAllGroups);
    auto at = std::lower_bound(simulated_.begin(), simulated_.end(), b.order,
                               [](const BodyRecord* s, std::uint64_t o) { return s->order < o; });
    simulated_.insert(at, &b);
}

void SimulationWorld::RemoveBody(BodyRecord& b) {
    dynamics_->removeRigidBody(b.body.get());
    std::erase(simulated_, &b);
    std::erase_if(movers_, [&](const Mover& m) { return m.body == &b; });
}

void SimulationWorld::AddStaticProxy(btCollisionObject& object) {
    // What btCollisionWorld::addCollisionObject does, without the world's object list: the step walks
    // that list several times (kinematic state, bounds, islands) and would visit every static collider.
    btVector3 lo, hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    object.setBroadphaseHandle(broadphase_->createProxy(lo, hi, object.getCollisionShape()->getShapeType(), &object,
                                                        kAllGroups, kAllGroups, dispatcher_.get()));
}

void SimulationWorld::RemoveStaticProxy(btCollisionObject& object) {
    btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (!proxy) return;
    broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher_.get());
    broadphase_->destroyProxy(proxy, dispatcher_.get());
    object.setBroadphaseHandle(nullptr);
}

void SimulationWorld::RefilterBodies() {
    for (BodyRecord* b : simulated_) {
        dynamics_->removeRigidBody(b->body.get());
        dynamics_->addRigidBody(b->body.get(), kAllGroups, kAllGroups);
    }
}

void SimulationWorld::Step(btScalar stepSeconds) {
    for (BodyRecord* b : simulated_) b->before = b->body->getWorldTransform();
    // One internal step of exactly stepSeconds: the world's fixed step drives the simulation.
    dynamics_->stepSimulation(stepSeconds, 0, stepSeconds);
    SweepFastBodies();
    WriteBack();
    RefreshMovers();
}

void SimulationWorld::RefreshMovers() {
    movers_.clear();
    // As Bullet's bounds, a little larger than the shapes.
    const glm::vec3 margin(0.02f);
    for (BodyRecord* b : simulated_) {
        if (!b->compound || b->compound->getNumChildShapes() == 0) continue;
        btVector3 lo, hi;
        b->compound->getAabb(b->body->getWorldTransform(), lo, hi);
        movers_.push_back({{ToGlm(lo) - margin, ToGlm(hi) + margin}, b});
    }
}

void SimulationWorld::WriteBack() {
    // Query-only bodies got theirs in their step (QueryOnlyWorld::Step).
    for (BodyRecord* bp : simulated_) {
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

TriggerWorld::TriggerWorld(btCollisionConfiguration& config) {
    dispatcher_ = std::make_unique<btCollisionDispatcher>(&config);
    pairCache_ = std::make_unique<btNullPairCache>();
    broadphase_ = std::make_unique<btDbvtBroadphase>(pairCache_.get());
    // Trigger pairs are found by our own overlap tests, never through the pair cache: a moved
    // trigger (a ghost's, every step) must not walk the trees for pairs that would be thrown away.
    broadphase_->m_deferedcollide = true;
    world_ = std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), &config);
    world_->setForceUpdateAllAabbs(false);
}

TriggerWorld::~TriggerWorld() = default;

void TriggerWorld::Add(btCollisionObject& object, int layer) {
    world_->addCollisionObject(&object, kAllGroups, kAllGroups);
    MarkLayer(layer);
}

bool TriggerWorld::Overlap(btCollisionObject& a, btCollisionObject& b) {
    struct PenetrationCallback final : btCollisionWorld::ContactResultCallback {
        bool hit = false;
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            if (point.getDistance() < 0.0f) hit = true;
            return 0.0f;
        }
    };
    PenetrationCallback overlap;
    world_->contactPairTest(&a, &b, overlap);
    return overlap.hit;
}

WorldImpl::WorldImpl()
    : sim(gravity, layers),
      triggerWorld(sim.Config()),
      standalone(sim, triggerWorld),
      bodyBuilder(sim, queryOnly, layers, gravity) {}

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
    sim.Optimize();
    triggerWorld.Optimize();
    standalone.BuildTree(true);
}

void SimulationWorld::SweepFastBodies() {
    // A body stops at the first static surface its parts' shapes crossed between the step's start and
    // end; the velocity into that surface is removed so the next step's contacts take over.
    struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
        const BodyRecord* self = nullptr;
        const LayerMatrix* layers = nullptr;
        btVector3 motion{0, 0, 0};
        btVector3 normal{0, 0, 0};
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (object == self->body.get() || !object->hasContactResponse()) return false;
            if (object->getUserIndex() == kUserBody) return false;  // bodies meet through contacts
            const auto* record = static_cast<const ColliderRecord*>(object->getUserPointer());
            return record && layers->Collide(self->layer, record->layer);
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
    for (BodyRecord* bp : simulated_) {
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
        callback.layers = &layers_;
        callback.motion = motion;
        // Translation only: the end rotation is used along the whole sweep.
        const btTransform start(end.getBasis(), b.before.getOrigin());
        for (int i = 0; i < b.compound->getNumChildShapes(); ++i) {
            const auto* shape = b.compound->getChildShape(i);
            if (!shape->isConvex()) continue;
            const btTransform& child = b.compound->getChildTransform(i);
            dynamics_->convexSweepTest(static_cast<const btConvexShape*>(shape), start * child, end * child, callback,
                                       0.0f);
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
