#pragma once
// Private to platform/physics: the Bullet side of PhysicsWorld (records for colliders and bodies, the
// simulated world, the trigger world, the bounds of the query-only bodies that touch nothing, the flat
// ray structures, trigger pairs). Only the physics folder's own sources include this file; the
// public headers never name a Bullet type.

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/query_only_bounds.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/static_query_tree.h"
#include "platform/schedule/lifetime.h"

namespace echo::physics_detail {

struct BodyRecord;

/// What kind of record a Bullet object's user pointer holds (btCollisionObject::getUserIndex()).
enum UserKind : int { kUserCollider = 1, kUserBody = 2 };

/// The shape parameters a collider was last built from (a change rebuilds the shape). The fields the
/// per-step check compares come first.
struct ShapeKey {
    ColliderShape kind = ColliderShape::Box;
    bool isTrigger = false;
    glm::vec3 dims{0.0f};  // box size, or (radius, height, 0)
    glm::vec3 center{0.0f};
    glm::vec3 scale{1.0f};           // world (lossy) scale
    std::uint32_t meshVertices = 0;  // 32 bits keep the key, and so the check, within one line
    std::uint32_t meshTriangles = 0;
    bool operator==(const ShapeKey&) const = default;
};

/// One registered collider (its object is active in the hierarchy). What the per-step check of an
/// untouched collider reads fills the first cache line (up to key.center), so that the check of the
/// many static colliders reads, and asks for, one line of each record.
struct alignas(64) ColliderRecord {
    Collider* collider = nullptr;
    BodyRecord* body = nullptr;               // ownerRb's record while this collider is one of its parts
    std::uint64_t stamp = ~std::uint64_t{0};  // transform change stamp when last placed
    float friction = 0.5f;
    float restitution = 0.0f;
    std::uint8_t layer = 0;
    bool ownerDirty = true;  // the owning Rigidbody must be looked up again
    bool inSim = false;      // in a Bullet world (standalone) or in its body's shape
    bool shapeValid = false;
    ShapeKey key;
    std::uint64_t partStamp = ~std::uint64_t{0};  // parts: stamp of the chain below the body
    std::uint64_t order = 0;                      // the collider's creation index: stable ordering everywhere
    Rigidbody* ownerRb = nullptr;                 // nearest Rigidbody on the object or a parent
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionShape> shape;
    // Standalone colliders and triggers: in the main world (solid) or the trigger world. Solid parts
    // of a body: a query stand-in outside any world, placed for trigger tests.
    std::unique_ptr<btCollisionObject> object;
    btTransform local = btTransform::getIdentity();  // parts: placement relative to the body
    bool warned = false;                             // a problem with this collider was logged once
    int childIndex = -1;                             // solid parts: index in the body's compound shape
    float innerRadius = 0.0f;                        // half the smallest extent: faster motion is swept for triggers
    glm::vec3 dims{0.0f};         // as built: box half extents; sphere (r); capsule (r, half cylinder)
    std::int32_t treeIndex = -1;  // standalone solid colliders: slot in the static query tree

    bool IsTrigger() const { return key.isTrigger; }
    bool IsPart() const { return body != nullptr; }
};

/// One registered Rigidbody (its object is active in the hierarchy); the per-step fields first.
struct BodyRecord {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btCompoundShape> compound;  // declared before body: it outlives the body using it
    std::unique_ptr<btRigidBody> body;
    std::uint64_t stamp = ~std::uint64_t{0};  // transform stamp after our last write-back or placement
    // Parameters the Bullet body was built from.
    float mass = 1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    int layer = 0;
    bool kinematic = false;
    bool useGravity = true;
    bool freezeRotation = false;
    bool continuous = false;
    bool inSim = false;
    bool rebuild = true;
    // Kinematic and touching nothing (its layers collide with no layer): kept out of the simulated
    // world, in queryOnlyBounds, where rays still find it; its velocity comes from its motion.
    bool queryOnly = false;
    int triggerParts = 0;  // trigger parts in the trigger world
    glm::vec3 scale{1.0f};
    std::int32_t querySlot = -1;  // query-only bodies: slot in the query-only world's bounds
    // The compound's bounds in body space (centre, half extents with margin), kept here so that the
    // per-step bounds check does not visit the compound.
    btVector3 localCentre{0, 0, 0};
    btVector3 localHalf{0, 0, 0};
    std::uint64_t order = 0;
    std::vector<ColliderRecord*> parts;               // solid and trigger parts, in order
    btTransform before = btTransform::getIdentity();  // placement at the start of the current step
    // Query-only bodies: the velocity of the last step is worked out only when game code asks for it
    // (most ghost bodies are never asked), from the placement before that step (velocityFrom), the
    // one after it (before) and its length; 0 when Rigidbody's own fields hold the velocity.
    btTransform velocityFrom = btTransform::getIdentity();
    btScalar velocityStep = 0;
    float sweepRadius = 0.0f;  // smallest inner radius of the solid parts (motion beyond half is swept)

    bool Dynamic() const { return !kinematic; }
};

/// A trigger pair: first is the trigger (the lower order one when both are triggers).
using PairKey = std::pair<std::uint64_t, std::uint64_t>;

/// The objects one trigger event goes to (liveness checked before each call).
struct TriggerEvent {
    bool enter = true;
    Object* triggerObject = nullptr;
    Object* triggerBodyObject = nullptr;  // the trigger's Rigidbody's object when different, else null
    Object* otherObject = nullptr;
    Object* otherBodyObject = nullptr;
    std::weak_ptr<LifeToken> triggerLife, triggerBodyLife, otherLife, otherBodyLife;
};

/// Which layers touch (contacts and triggers): a symmetric 32 x 32 bit matrix, all set at first.
class LayerMatrix {
public:
    LayerMatrix() { rows_.fill(0xFFFFFFFFu); }
    /// True when layers a and b touch (false for out-of-range layers).
    bool Collide(int a, int b) const {
        if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
        return (rows_[static_cast<std::size_t>(a)] >> b) & 1u;
    }
    /// True when layer touches no layer at all (out-of-range layers touch nothing).
    bool TouchesNothing(int layer) const {
        return layer < 0 || layer >= kLayerCount || rows_[static_cast<std::size_t>(layer)] == 0;
    }
    /// The layers layer touches, one bit each (layer in range).
    std::uint32_t Row(int layer) const { return rows_[static_cast<std::size_t>(layer)]; }
    /// Sets whether a and b touch (both in range); true when that changed the matrix.
    bool Set(int a, int b, bool collide);

private:
    std::array<std::uint32_t, 32> rows_{};  // bit j of [i]: layers i and j touch
};

/// Filters broadphase pairs of the main world: at least one dynamic body, layers that collide.
struct PairFilter final : btOverlapFilterCallback {
    const LayerMatrix* layers = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

/// The bounds of a simulated body where the last step or sync left it, for ray casts.
struct Mover {
    StaticQueryTree::Box box;
    BodyRecord* body = nullptr;
};

/// The simulated world (physics_bullet.cpp): Bullet's dynamics world with the bodies in its object
/// list and the static solid colliders only in its broadphase, the bodies it simulates in creation
/// order, and their bounds for ray casts.
class SimulationWorld {
public:
    /// An empty world with this gravity, filtering pairs by layers (which must outlive it).
    SimulationWorld(glm::vec3 gravity, const LayerMatrix& layers);
    ~SimulationWorld();
    SimulationWorld(const SimulationWorld&) = delete;
    SimulationWorld& operator=(const SimulationWorld&) = delete;

    /// Sets the world's gravity (bodies keep their own until told).
    void SetGravity(glm::vec3 gravity);
    /// Puts b's built body in the world, among the simulated bodies by creation order.
    void AddBody(BodyRecord& b);
    /// Takes b's body out of the world.
    void RemoveBody(BodyRecord& b);
    /// Puts a static solid collider's object in the broadphase (contacts, sweeps) but not in the
    /// world's object list, which the step walks several times; RemoveStaticProxy takes it out.
    void AddStaticProxy(btCollisionObject& object);
    /// Takes a static object out of the broadphase (no effect when it is not in).
    void RemoveStaticProxy(btCollisionObject& object);
    /// Refreshes the broadphase bounds of an object moved by game code.
    void Refresh(btCollisionObject& object) { dynamics_->updateSingleAabb(&object); }
    /// Re-adds every simulated body, so that the broadphase asks the layer filter again.
    void RefilterBodies();
    /// One step of exactly stepSeconds: simulates, stops fast bodies at the first static surface
    /// they crossed, writes dynamic bodies back to their objects and reads velocities.
    void Step(btScalar stepSeconds);
    /// Re-reads the bounds of the simulated bodies for ray casts.
    void RefreshMovers();
    /// Rebuilds the broadphase trees for fast queries.
    void Optimize() { broadphase_->optimize(); }
    /// Sweeps shape from from to to against the world's objects.
    void Sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to,
               btCollisionWorld::ConvexResultCallback& callback) const {
        dynamics_->convexSweepTest(&shape, from, to, callback, 0.0f);
    }
    /// The collision configuration the trigger world shares.
    btCollisionConfiguration& Config() { return *config_; }
    /// The broadphase (moving triggers look for static colliders there).
    btBroadphaseInterface& Broadphase() { return *broadphase_; }
    /// The bodies simulated, by creation order.
    const std::vector<BodyRecord*>& Simulated() const { return simulated_; }
    /// The simulated bodies' bounds as of the last step or sync.
    const std::vector<Mover>& Movers() const { return movers_; }

private:
    void SweepFastBodies();
    void WriteBack();

    const LayerMatrix& layers_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
    PairFilter filter_;
    std::vector<BodyRecord*> simulated_;
    std::vector<Mover> movers_;
};

/// Trigger volumes live in their own Bullet world (physics_bullet.cpp): never simulated, only
/// tested against after each step.
class TriggerWorld {
public:
    /// An empty trigger world on the simulation's collision configuration (which must outlive it).
    explicit TriggerWorld(btCollisionConfiguration& config);
    ~TriggerWorld();
    TriggerWorld(const TriggerWorld&) = delete;
    TriggerWorld& operator=(const TriggerWorld&) = delete;

    /// Adds a trigger's object, on layer.
    void Add(btCollisionObject& object, int layer);
    /// Removes a trigger's object.
    void Remove(btCollisionObject& object) { world_->removeCollisionObject(&object); }
    /// Places a trigger's object and refreshes its bounds.
    void Follow(btCollisionObject& object, const btTransform& placed) {
        object.setWorldTransform(placed);
        world_->updateSingleAabb(&object);
    }
    /// Refreshes the bounds of a trigger moved by game code.
    void Refresh(btCollisionObject& object) { world_->updateSingleAabb(&object); }
    /// Notes that layer holds a trigger (kept until the world goes: a superset is harmless).
    void MarkLayer(int layer) { layers_ |= 1u << layer; }
    /// True when a collider whose layer touches the layers in mask may meet a trigger.
    bool Touches(std::uint32_t mask) const { return (mask & layers_) != 0; }
    /// Calls callback with every trigger whose bounds overlap [lo, hi].
    void Candidates(const btVector3& lo, const btVector3& hi, btBroadphaseAabbCallback& callback) {
        broadphase_->aabbTest(lo, hi, callback);
    }
    /// True when the exact shapes of a and b overlap.
    bool Overlap(btCollisionObject& a, btCollisionObject& b);
    /// Walks the triggers along a ray.
    void RayTest(const btVector3& from, const btVector3& to, btBroadphaseRayCallback& callback) {
        broadphase_->rayTest(from, to, callback);
    }
    /// Sweeps shape from from to to against the triggers.
    void Sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to,
               btCollisionWorld::ConvexResultCallback& callback) const {
        world_->convexSweepTest(&shape, from, to, callback, 0.0f);
    }
    /// Rebuilds the broadphase trees for fast queries.
    void Optimize() { broadphase_->optimize(); }

private:
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btNullPairCache> pairCache_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btCollisionWorld> world_;
    std::uint32_t layers_ = 0;  // layers that have at least one trigger here
};

// Why ghosts sit outside Bullet. A course has one player and up to a thousand ghost replays: bodies
// that are kinematic and whose layer touches nothing. In Bullet's object list each would cost its
// share of every step (bounds refresh, broadphase pairs, the solver's island walk); here they are in
// no Bullet world at all. Rays and sphere casts find them through a flat array of their bounds
// (QueryOnlyBounds: 1,000 bounds scanned in about 1.7 µs, where Bullet's tree took 0.8 µs but its
// upkeep was paid every step), and their velocity is worked out only when game code asks for it,
// from the last two placements (StepVelocity). Static colliders sit in Bullet's broadphase (contacts,
// sweeps) but not in its object list, so the simulation's step only sees the player; rays walk our
// own four-wide tree of static boxes instead (StaticQueryTree, about 0.27 µs a probe ray).
//
// The cache figures behind the record layouts: up to 500 ghosts a step costs about 0.6 µs more per
// ghost; at 1,000 the step's working set (~2 MB) outgrows a core's cache and the cost spreads
// (0.6-1.1 ms a step, target 1.5 ms; bench/physics_bench). Hence the per-step check of an untouched
// collider reads one cache line of its record (ColliderRecord) and the sync prefetches records ahead.

/// The query-only world of ghosts (physics_query_only.cpp): kinematic bodies that touch nothing
/// (ghost replays) are only queried, never simulated, so the simulation's per-step work does not grow
/// with them. Their Bullet bodies are in no world; rays and sphere casts find them through bounds.
class QueryOnlyWorld {
public:
    /// True when b can live here: kinematic, and neither it nor a part touches any layer.
    static bool Wants(const BodyRecord& b, const LayerMatrix& layers);
    /// Gives b's bounds where it is now (force: its compound changed too); at, when given, is its
    /// body's placement just set. Adds b on its first placement.
    void Place(BodyRecord& b, bool force, const btTransform* at = nullptr);
    /// Takes b out (its pending velocity settled first).
    void Remove(BodyRecord& b);
    /// A step for b: its velocity from its motion since the last step (as the simulation gives
    /// kinematic bodies), written back at once, and its trigger parts following it.
    void Step(BodyRecord& b, btScalar stepSeconds, TriggerWorld& triggers) const;
    /// b's velocity from its last step (b.velocityStep > 0), as the simulation gives it.
    static void StepVelocity(const BodyRecord& b, glm::vec3& linear, glm::vec3& angular);
    /// Writes b's pending step velocity into its Rigidbody (before it leaves or is set).
    static void SettleVelocity(BodyRecord& b);
    /// Sets the layers of the solid parts held here (worked out at each sync that changes them).
    void SetLayers(std::uint32_t layers) { layers_ = layers; }
    /// True when a query on mask may hit a body held here.
    bool Touches(std::uint32_t mask) const { return (mask & layers_) != 0; }
    /// The bounds rays and sphere casts walk.
    const QueryOnlyBounds& Bounds() const { return bounds_; }

private:
    QueryOnlyBounds bounds_;
    std::uint32_t layers_ = 0;  // layers of the solid parts held here, as of the last sync
};

/// The colliders with no Rigidbody in Bullet (physics_standalone.cpp): solid ones in the
/// simulation's broadphase (contacts, sweeps) and in the static query tree that rays walk instead,
/// triggers in the trigger world.
class StandaloneColliders {
public:
    /// None yet, put into these worlds (which must outlive it).
    StandaloneColliders(SimulationWorld& sim, TriggerWorld& triggers) : sim_(sim), triggers_(triggers) {}

    /// Makes r's Bullet object (shape, material) and puts it in where its object is.
    void Add(ColliderRecord& r);
    /// Takes r out (no effect when it is not in).
    void Remove(ColliderRecord& r);
    /// Places r's Bullet object where its object is now and refreshes its bounds.
    void Place(ColliderRecord& r);
    /// Re-adds the solid ones among records, in their order, so that the broadphase asks the layer
    /// filter again.
    void Refilter(const std::vector<std::unique_ptr<ColliderRecord>>& records);
    /// Rebuilds the query tree when enough colliders came, went or moved since its last build
    /// (always, with force).
    void BuildTree(bool force) {
        if (force || tree_.NeedsRebuild()) tree_.Build();
    }
    /// Empties the query tree (every record is about to go).
    void ClearTree() { tree_.Clear(); }
    /// The static solid colliders as rays see them.
    const StaticQueryTree& Tree() const { return tree_; }
    /// How many are in.
    std::size_t Count() const { return count_; }

private:
    SimulationWorld& sim_;
    TriggerWorld& triggers_;
    StaticQueryTree tree_;
    std::size_t count_ = 0;
};

/// Bodies in Bullet (physics_bodies.cpp): builds each Rigidbody's compound body from its solid parts
/// and keeps it in the simulated world or, kinematic and touching nothing, in the query-only world.
class BodyBuilder {
public:
    /// None yet, put into these worlds with these layers and gravity (all must outlive it).
    BodyBuilder(SimulationWorld& sim, QueryOnlyWorld& queryOnly, const LayerMatrix& layers, const glm::vec3& gravity);

    /// Builds b afresh from its Rigidbody and parts (taking out the old body first); true when its
    /// Rigidbody is enabled and the new body went in.
    bool Build(BodyRecord& b);
    /// Takes b out of its world (its pending velocity settled first).
    void Remove(BodyRecord& b);
    /// How many are in.
    std::size_t Count() const { return count_; }

private:
    SimulationWorld& sim_;
    QueryOnlyWorld& queryOnly_;
    const LayerMatrix& layers_;
    const glm::vec3& gravity_;
    std::size_t count_ = 0;
};

/// Trigger tracking (physics_triggers.cpp): the pairs overlapping now and the events not yet sent.
/// After each step it tests every part of the simulated bodies against the trigger volumes their
/// bounds touch (and moving triggers against static colliders), and turns the changes into events.
class TriggerTracker {
public:
    /// Finds this step's overlapping pairs and queues their enters and leaves: leaves, then enters,
    /// then passes through within the step, each in pair order.
    void Update(const std::vector<BodyRecord*>& simulated, TriggerWorld& triggers, btBroadphaseInterface& statics,
                const LayerMatrix& layers);
    /// Ends every pair of r, appending their leave events to out.
    void EndPairsOf(const ColliderRecord& r, std::vector<TriggerEvent>* out);
    /// Queues an event for the next dispatch.
    void Queue(TriggerEvent e) { events_.push_back(std::move(e)); }
    /// Sends leaves to world now, or queues them when a dispatch is running (a collider removed from
    /// a hook).
    void DeliverLeaves(std::vector<TriggerEvent>& leaves, World* world);
    /// Sends the queued events to world; handlers may switch colliders off, and their leaves join
    /// the end of the list.
    void Dispatch(World* world);
    /// Forgets every pair and queued event (no events are sent).
    void Clear();
    /// The event for one side of a pair: the objects it goes to and their lifetimes.
    static TriggerEvent MakeEvent(bool enter, const ColliderRecord& trigger, const ColliderRecord& other);

private:
    struct Pair {
        PairKey key;
        ColliderRecord* first = nullptr;  // the trigger (the earlier one when both are)
        ColliderRecord* second = nullptr;
    };
    static void Send(World* world, const TriggerEvent& e);
    bool Inside(const PairKey& key) const;

    std::vector<Pair> inside_;          // pairs overlapping now, by key
    std::vector<TriggerEvent> events_;  // waiting for Dispatch
    bool dispatching_ = false;
    // Reused from step to step: this step's pairs, passes through, and broadphase candidates.
    std::vector<Pair> now_;
    std::vector<Pair> passed_;
    std::vector<const btCollisionObject*> candidates_;
};

/// Everything behind PhysicsWorld: the records of the registered colliders and bodies, kept in step
/// with their components once per step, and the pieces that hold them in Bullet.
struct WorldImpl {
    WorldImpl();
    ~WorldImpl();

    PhysicsWorld* owner = nullptr;
    World* world = nullptr;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    bool hitTriggers = false;
    LayerMatrix layers;
    bool refilter = false;               // the matrix changed: rebuild broadphase pairs
    bool structureDirty = false;         // records added/removed since the last sync
    bool bodiesDirty = false;            // some body has rebuild set
    bool queryOnlyCheck = false;         // a part's layer or membership changed: recheck queryOnly
    std::size_t addedSinceOptimize = 0;  // objects put in the broadphase since its last rebuild
    int optimizeCountdown = 0;           // steps until the broadphase trees are rebuilt again

    // Each piece's data (declared in the order they are built and, reversed, torn down).
    SimulationWorld sim;
    TriggerWorld triggerWorld;
    QueryOnlyWorld queryOnly;
    StandaloneColliders standalone;
    BodyBuilder bodyBuilder;

    std::vector<std::unique_ptr<ColliderRecord>> colliders;  // by order
    std::vector<std::unique_ptr<BodyRecord>> bodies;         // by order
    std::size_t partsInSim = 0;                              // colliders in Bullet as parts of a body

    TriggerTracker triggers;

    // --- records and the per-step sync (physics_sync.cpp) ----------------------------------------------
    /// Registers c (it joins Bullet at the next sync).
    void AddCollider(Collider& c);
    /// Unregisters c: its trigger pairs end (leaves sent, or queued during a dispatch).
    void RemoveCollider(Collider& c);
    /// Registers rb; the colliders below it become its parts at the next sync.
    void AddBody(Rigidbody& rb);
    /// Unregisters rb: its parts leave Bullet (their trigger pairs end) and come back standalone at
    /// the next sync.
    void RemoveBody(Rigidbody& rb);
    /// Unregisters everything, sending no trigger event.
    void RemoveAll();
    /// Brings Bullet in line with the components (enabled flags, fields, layers, moved transforms).
    /// With a step length (> 0), also does that step's work for the query-only bodies.
    void SyncAll(btScalar stepSeconds = 0);

    /// Brings r in line with its collider (owner, enabled flag, shape, material, layer, placement).
    void SyncCollider(ColliderRecord& r);
    /// Brings b in line with its Rigidbody (fields, teleports, velocity and force set by game code).
    void SyncBody(BodyRecord& b, btScalar stepSeconds);
    /// Has b built anew at the end of this sync.
    void MarkRebuild(BodyRecord& b);
    /// Ends r's trigger pairs (their leaves queued), takes r out of Bullet and makes it a part of
    /// body (nullptr: standalone).
    void SetMembership(ColliderRecord& r, BodyRecord* body);
    /// Takes r out of Bullet (for a rebuild), keeping its trigger pairs and its membership.
    void Withdraw(ColliderRecord& r);
    /// Rebuilds the broadphase trees after many insertions (a scene load) for fast queries
    /// (physics_bullet.cpp).
    void OptimizeBroadphase(bool afterStep);

    // --- queries (physics_queries.cpp) ----------------------------------------------------------------
    /// As PhysicsWorld::Raycast.
    std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, std::uint32_t mask,
                                      TriggerHits triggers, const Object* ignore);
    /// As PhysicsWorld::SphereCast.
    std::optional<RaycastHit> SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                                         std::uint32_t mask, TriggerHits triggers, const Object* ignore);
};

/// Builds r's Bullet shape from its collider at its world scale (physics_shapes.cpp); false, with a
/// warning, for a mesh with no valid triangle.
bool BuildShape(ColliderRecord& r);

/// The record behind a Bullet object and, for a body, the part hit (child index, or -1).
ColliderRecord* RecordOf(const btCollisionObject* object, int childIndex);

inline btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

/// Bullet collision group and mask that take part in everything (layers filter pairs instead).
inline constexpr int kAllGroups = -1;
/// v, or fallback when v is not finite (a scene file's NaN never reaches Bullet).
inline float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}
/// The shape parameters collider c has now at world scale.
ShapeKey KeyOf(const Collider& c, const glm::vec3& scale);

/// The largest transform change stamp from object up its parent chain, stopping before stop.
std::uint64_t ChainStamp(const Object& object, const Object* stop = nullptr);
/// The object's world placement without scale.
btTransform WorldPlacement(const Object& object);

}  // namespace echo::physics_detail
