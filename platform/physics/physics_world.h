#pragma once
// The physics of one World on Bullet 3: static and moving colliders, rigid bodies, trigger volumes
// with exactly one enter and one leave per crossing, ray and sphere casts, and the layer collision
// matrix. Game code sees only these types.
//
// Set-up: make a PhysicsWorld, Attach it to the World (colliders and bodies already active in the
// world join at once, later ones when they activate), and detach or destroy it before the World goes.
// Each fixed step (World::Frame): objects moved by game code are put where their transform says
// (velocities kept), the simulation advances, dynamic bodies write their placement back, and trigger
// changes are sent by DispatchTriggers. The same scene and inputs give bit-identical results.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "platform/core/layers.h"
#include "platform/core/world.h"

namespace echo {

class Collider;
class Object;
class Rigidbody;

/// Every layer.
inline constexpr std::uint32_t kAllLayersMask = 0xFFFFFFFFu;
/// Every layer except "IgnoreRaycast": what queries hit unless told otherwise.
inline constexpr std::uint32_t kDefaultRaycastMask = ~(1u << kIgnoreRaycastLayer);

/// Whether a query hits trigger volumes.
enum class TriggerHits : std::uint8_t {
    UseGlobalSetting,  ///< PhysicsWorld::QueriesHitTriggers()
    Ignore,            ///< skip triggers
    Hit,               ///< hit triggers like solid colliders
};

/// The closest hit of a query.
struct RaycastHit {
    /// The collider hit.
    Collider* collider = nullptr;
    /// The hit object: the collider's Rigidbody's object if it has one, else the collider's own object.
    Object* object = nullptr;
    /// Hit point in world space (for a sphere cast: the contact point on the collider).
    glm::vec3 point{0.0f};
    /// Surface normal at the hit, unit length, pointing back toward the query.
    glm::vec3 normal{0.0f};
    /// Distance travelled from the origin along the direction to the hit (sphere centre for casts).
    float distance = 0.0f;
};

namespace physics_detail {
struct WorldImpl;
}  // namespace physics_detail

/// The physics engine of one World (main thread only).
class PhysicsWorld final : public PhysicsHooks {
public:
    /// Gravity (0, -9.81, 0); every layer pair collides; queries skip triggers.
    PhysicsWorld();
    /// Detaches from the world (if attached).
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Becomes world's physics (World::SetPhysics) and takes in the colliders and bodies already
    /// active there. Attaching to another world detaches from the first.
    void Attach(World& world);
    /// Stops being the world's physics; every collider and body leaves (no trigger events are sent).
    void Detach();
    /// The PhysicsWorld attached to world, or nullptr.
    static PhysicsWorld* Of(const World& world);
    /// The world attached to, or nullptr.
    World* AttachedWorld() const;

    /// Sets gravity in m/s².
    void SetGravity(glm::vec3 gravity);
    /// Gravity in m/s², default (0, -9.81, 0).
    glm::vec3 Gravity() const;
    /// Sets whether queries hit triggers when they use the global setting (default false).
    void SetQueriesHitTriggers(bool hit);
    /// Whether queries using the global setting hit triggers.
    bool QueriesHitTriggers() const;
    /// Sets whether colliders on layerA and layerB touch (contacts and triggers; queries use masks).
    /// Out-of-range layers are ignored.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    /// True when colliders on the two layers touch (false for out-of-range layers).
    bool LayersCollide(int layerA, int layerB) const;

    /// The closest collider along the ray from origin in direction (need not be unit length) within
    /// maxDistance metres on the layers in layerMask, skipping colliders of ignore and its children.
    /// Sees colliders where the last step (or SyncTransforms) left them.
    std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                      std::uint32_t layerMask = kDefaultRaycastMask,
                                      TriggerHits triggers = TriggerHits::UseGlobalSetting,
                                      const Object* ignore = nullptr) const;
    /// Like Raycast for a sphere of radius swept from origin; colliders the sphere already overlaps
    /// at origin are not reported.
    std::optional<RaycastHit> SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                                         std::uint32_t layerMask = kDefaultRaycastMask,
                                         TriggerHits triggers = TriggerHits::UseGlobalSetting,
                                         const Object* ignore = nullptr) const;

    /// Puts colliders and bodies moved by game code where their transforms say now (done before
    /// every step anyway); for queries right after a teleport.
    void SyncTransforms();

    /// One fixed step: syncs game-code changes, simulates stepSeconds, writes dynamic bodies back and
    /// finds this step's trigger changes. Called by World::Frame.
    void Simulate(World& world, double stepSeconds) override;
    /// Sends this step's OnTriggerEnter/OnTriggerLeave (enters and leaves in a stable order).
    void DispatchTriggers(World& world) override;

    /// Colliders currently in the simulation (enabled, active).
    std::size_t ColliderCount() const;
    /// Rigid bodies currently in the simulation.
    std::size_t BodyCount() const;

    /// Registers collider (called by Collider::OnActivate).
    void AddCollider(Collider& collider);
    /// Unregisters collider; a trigger pair it was in gets its leave now (called by OnDeactivate).
    void RemoveCollider(Collider& collider);
    /// Registers body (called by Rigidbody::OnActivate).
    void AddBody(Rigidbody& body);
    /// Unregisters body; its colliders become inert until it returns (called by OnDeactivate).
    void RemoveBody(Rigidbody& body);

private:
    std::unique_ptr<physics_detail::WorldImpl> impl_;
};

/// Raycast on world's PhysicsWorld; nullopt when none is attached or nothing is hit.
std::optional<RaycastHit> Raycast(const World& world, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                  std::uint32_t layerMask = kDefaultRaycastMask,
                                  TriggerHits triggers = TriggerHits::UseGlobalSetting, const Object* ignore = nullptr);
/// SphereCast on world's PhysicsWorld; nullopt when none is attached or nothing is hit.
std::optional<RaycastHit> SphereCast(const World& world, glm::vec3 origin, float radius, glm::vec3 direction,
                                     float maxDistance, std::uint32_t layerMask = kDefaultRaycastMask,
                                     TriggerHits triggers = TriggerHits::UseGlobalSetting,
                                     const Object* ignore = nullptr);

}  // namespace echo
