#pragma once
// The placement of a scene object: local position, rotation and scale relative to its parent;
// world values are derived through the parent chain.
//
// Axes: +X is right, +Y is up, +Z is forward (a rotation turns these local axes). Euler angles are
// in degrees and apply roll (Z) first, then pitch (X), then yaw (Y).

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace echo {

class Object;

/// A quaternion from Euler angles in degrees (Z, then X, then Y).
glm::quat QuatFromEuler(const glm::vec3& degrees);
/// Euler angles in degrees (each in [0, 360)) for a rotation, the inverse of QuatFromEuler.
glm::vec3 EulerFromQuat(const glm::quat& rotation);

/// Local and derived world placement of one Object; owned by the object (GetTransform()).
class Transform {
public:
    /// The object this transform places.
    Object& GetObject() const { return *object_; }
    /// The parent's transform, or nullptr for a root object.
    Transform* Parent() const;

    /// Position relative to the parent.
    const glm::vec3& LocalPosition() const { return localPosition_; }
    /// Sets the position relative to the parent.
    void SetLocalPosition(const glm::vec3& p) {
        localPosition_ = p;
        version_ = NextVersion();
    }
    /// Rotation relative to the parent.
    const glm::quat& LocalRotation() const { return localRotation_; }
    /// Sets the rotation relative to the parent (normalised).
    void SetLocalRotation(const glm::quat& q);
    /// Scale relative to the parent.
    const glm::vec3& LocalScale() const { return localScale_; }
    /// Sets the scale relative to the parent.
    void SetLocalScale(const glm::vec3& s) {
        localScale_ = s;
        version_ = NextVersion();
    }
    /// Change stamp: a new, larger value (from one per-thread counter) after every change of the local
    /// position, rotation or scale or of the parent; 0 before the first. The largest stamp along the
    /// parent chain changes whenever the world placement may have changed (physics uses it).
    std::uint64_t Version() const { return version_; }
    /// Local rotation as Euler angles in degrees.
    glm::vec3 LocalEulerAngles() const { return EulerFromQuat(localRotation_); }
    /// Sets the local rotation from Euler angles in degrees.
    void SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

    /// Position in the world.
    glm::vec3 WorldPosition() const;
    /// Moves the object so that its world position is p.
    void SetWorldPosition(const glm::vec3& p);
    /// Rotation in the world.
    glm::quat WorldRotation() const;
    /// Turns the object so that its world rotation is q.
    void SetWorldRotation(const glm::quat& q);
    /// World rotation as Euler angles in degrees.
    glm::vec3 EulerAngles() const { return EulerFromQuat(WorldRotation()); }
    /// Sets the world rotation from Euler angles in degrees.
    void SetEulerAngles(const glm::vec3& degrees) { SetWorldRotation(QuatFromEuler(degrees)); }
    /// Product of the scales along the parent chain (exact without rotated, non-uniform parents).
    glm::vec3 LossyScale() const;
    /// Sets world position and rotation at once.
    void SetWorldPositionAndRotation(const glm::vec3& p, const glm::quat& q);

    /// The object's forward axis (+Z) in the world.
    glm::vec3 Forward() const;
    /// The object's right axis (+X) in the world.
    glm::vec3 Right() const;
    /// The object's up axis (+Y) in the world.
    glm::vec3 Up() const;
    /// Turns the object so that its forward axis is dir in the world (ignored for a zero dir).
    void SetForward(const glm::vec3& dir);

    /// Local (object) space to world space.
    glm::mat4 LocalToWorld() const;
    /// World space to local (object) space.
    glm::mat4 WorldToLocal() const;
    /// Local translation, rotation and scale as one matrix (object to parent space).
    glm::mat4 LocalMatrix() const;
    /// A point in object space to world space.
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    /// A point in world space to object space.
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    /// A direction in object space to world space (rotation only).
    glm::vec3 TransformDirection(const glm::vec3& d) const;
    /// A direction in world space to object space (rotation only).
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const;

    /// Moves by delta in world space.
    void Translate(const glm::vec3& delta) { SetWorldPosition(WorldPosition() + delta); }
    /// Turns by Euler angles in degrees around the object's own axes.
    void Rotate(const glm::vec3& degrees) { SetLocalRotation(localRotation_ * QuatFromEuler(degrees)); }
    /// Turns around a world axis through the object's position by degrees.
    void RotateAround(const glm::vec3& worldAxis, float degrees);
    /// Turns the object so that its forward axis points at target, keeping worldUp up where possible.
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

private:
    friend class Object;
    explicit Transform(Object* object) : object_(object) {}
    static std::uint64_t NextVersion();
    void MarkChanged() { version_ = NextVersion(); }

    Object* object_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    std::uint64_t version_ = 0;
};

}  // namespace echo
