#pragma once
// Colliders: the shapes an object occupies for contacts, trigger volumes and ray casts. A collider
// with a Rigidbody on its object or on a parent is a part of that body (several colliders on one
// body form one compound shape); without one it is static.
//
// Sizes are in the object's local units and follow its world (lossy) scale; `center` is the shape's
// offset in local units. Field changes made at run time take effect at the next physics step.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/type_info.h"

namespace echo {

class PhysicsWorld;
class Rigidbody;

namespace physics_detail {
struct ColliderRecord;
struct WorldImpl;
}  // namespace physics_detail

/// The kind of shape a collider has.
enum class ColliderShape : std::uint8_t { Box, Sphere, Capsule, Mesh };

/// Base of the collider components. A collider joins the PhysicsWorld attached to its World while its
/// object is active and it is enabled; it is inert when no PhysicsWorld is attached.
class Collider : public Component {
public:
    /// A trigger volume reports enter/leave instead of blocking.
    bool isTrigger = false;
    /// Offset of the shape from the object's origin, in local units (scaled with the object).
    glm::vec3 center{0.0f};
    /// Sliding friction (Coulomb coefficient) used by contacts with this collider.
    float friction = 0.5f;
    /// Bounciness of contacts, 0 (none) to 1.
    float restitution = 0.0f;

    ~Collider() override;

    /// The Rigidbody this collider is a part of (nearest on its object or a parent), or nullptr.
    Rigidbody* AttachedRigidbody() const;
    /// The kind of shape.
    virtual ColliderShape Shape() const = 0;
    /// True while this collider is in a PhysicsWorld (active, enabled, world attached).
    bool InPhysicsWorld() const;

    /// Joins the world's physics.
    void OnActivate() override;
    /// Leaves the world's physics (overlapping triggers get their leave).
    void OnDeactivate() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldImpl;
    PhysicsWorld* physics_ = nullptr;                   // the world we are registered with
    physics_detail::ColliderRecord* record_ = nullptr;  // owned by physics_
};

/// A box of `size` (local units) centred on `center`.
class BoxCollider final : public Collider {
    ECHO_COMPONENT(BoxCollider)
public:
    /// Full edge lengths before the object's scale.
    glm::vec3 size{1.0f, 1.0f, 1.0f};
    /// Box.
    ColliderShape Shape() const override { return ColliderShape::Box; }
};

/// A sphere of `radius`; a non-uniform scale uses its largest axis.
class SphereCollider final : public Collider {
    ECHO_COMPONENT(SphereCollider)
public:
    /// Radius before the object's scale.
    float radius = 0.5f;
    /// Sphere.
    ColliderShape Shape() const override { return ColliderShape::Sphere; }
};

/// A capsule along the object's local Y: total `height` (end to end, caps included) and `radius`.
/// The Y scale stretches the height; the larger of the X and Z scales the radius.
class CapsuleCollider final : public Collider {
    ECHO_COMPONENT(CapsuleCollider)
public:
    /// Radius before the object's scale.
    float radius = 0.5f;
    /// Total height before the object's scale (at least twice the radius).
    float height = 2.0f;
    /// Capsule.
    ColliderShape Shape() const override { return ColliderShape::Capsule; }
};

/// A triangle mesh for static geometry (ignored on a Rigidbody: a warning is logged).
class MeshCollider final : public Collider {
    ECHO_COMPONENT(MeshCollider)
public:
    /// Vertex positions in local units.
    std::vector<glm::vec3> vertices;
    /// Three vertex indices per triangle; triangles with an out-of-range index are skipped.
    std::vector<int> triangles;
    /// Mesh.
    ColliderShape Shape() const override { return ColliderShape::Mesh; }
};

}  // namespace echo
