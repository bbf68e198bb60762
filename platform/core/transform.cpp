/*
 * Derives world placement on demand by recursing through the parents, with no cached world values,
 * so deeper objects cost more to query. World setters convert their argument into parent space and
 * store it as local state under a fresh version stamp. SetForward, LookAt and RotateAround end in
 * SetWorldRotation and so in SetLocalRotation, where the result is normalised.
 */
#include "platform/core/transform.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>

#include <cmath>

#include "platform/core/object.h"

namespace echo {
namespace {

// Brings an angle into [0, 360): -90 gives 270 and 725 gives 5. Values from 359.9995 up become 0,
// so a rounding error such as -0.0001 does not read as nearly 360.
float WrapDegrees(float d) {
    float w = std::fmod(d, 360.0f);
    if (w < 0.0f) w += 360.0f;
    if (w >= 359.9995f) w = 0.0f;
    return w;
}

}  // namespace

std::uint64_t Transform::NextVersion() {
    // Per thread, so worlds on different threads never race on it.
    static thread_local std::uint64_t counter = 0;
    return ++counter;
}

glm::quat QuatFromEuler(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::normalize(glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                          glm::angleAxis(r.z, glm::vec3(0, 0, 1)));
}

// Returns one of several equal triples: pitch is extracted between -90 and 90, so (120, 0, 0)
// comes back as about (60, 180, 180).
glm::vec3 EulerFromQuat(const glm::quat& rotation) {
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(rotation)), yaw, pitch, roll);
    return {WrapDegrees(glm::degrees(pitch)), WrapDegrees(glm::degrees(yaw)), WrapDegrees(glm::degrees(roll))};
}

Transform* Transform::Parent() const {
    Object* parent = object_->Parent();
    return parent ? &parent->GetTransform() : nullptr;
}

void Transform::SetLocalRotation(const glm::quat& q) {
    const float len = glm::length(q);
    // A zero quaternion cannot be normalised, so it becomes the identity.
    localRotation_ = len > 0.0f ? q / len : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    version_ = NextVersion();
}

glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 m = glm::mat4_cast(localRotation_);
    // Scaling the columns equals rotation times scale: a point is scaled first, then rotated, then
    // moved.
    m[0] *= localScale_.x;
    m[1] *= localScale_.y;
    m[2] *= localScale_.z;
    m[3] = glm::vec4(localPosition_, 1.0f);
    return m;
}

glm::mat4 Transform::LocalToWorld() const {
    const Transform* parent = Parent();
    return parent ? parent->LocalToWorld() * LocalMatrix() : LocalMatrix();
}

glm::mat4 Transform::WorldToLocal() const {
    // Needs a non-zero scale on each axis along the chain, since a flattened axis has no inverse.
    return glm::inverse(LocalToWorld());
}

glm::vec3 Transform::WorldPosition() const {
    const Transform* parent = Parent();
    if (!parent) return localPosition_;
    return glm::vec3(parent->LocalToWorld() * glm::vec4(localPosition_, 1.0f));
}

void Transform::SetWorldPosition(const glm::vec3& p) {
    const Transform* parent = Parent();
    // With an unrotated parent at (5, 0, 0) of scale 2, p (9, 0, 0) is stored as (2, 0, 0).
    localPosition_ = parent ? glm::vec3(parent->WorldToLocal() * glm::vec4(p, 1.0f)) : p;
    version_ = NextVersion();
}

glm::quat Transform::WorldRotation() const {
    const Transform* parent = Parent();
    return parent ? glm::normalize(parent->WorldRotation() * localRotation_) : localRotation_;
}

void Transform::SetWorldRotation(const glm::quat& q) {
    const Transform* parent = Parent();
    // Solves parent * local = q: under a parent yawed 90 degrees, a world yaw of 120 stores a
    // local yaw of 30.
    SetLocalRotation(parent ? glm::inverse(parent->WorldRotation()) * q : q);
}

glm::vec3 Transform::LossyScale() const {
    const Transform* parent = Parent();
    return parent ? parent->LossyScale() * localScale_ : localScale_;
}

void Transform::SetWorldPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    SetWorldPosition(p);
    SetWorldRotation(q);
}

glm::vec3 Transform::Forward() const {
    return WorldRotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::Right() const {
    return WorldRotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::Up() const {
    return WorldRotation() * glm::vec3(0, 1, 0);
}

void Transform::SetForward(const glm::vec3& dir) {
    if (glm::length(dir) < 1e-6f) return;
    LookAt(WorldPosition() + dir);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(LocalToWorld() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(WorldToLocal() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const {
    return WorldRotation() * d;
}
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
    return glm::inverse(WorldRotation()) * d;
}

void Transform::RotateAround(const glm::vec3& worldAxis, float degrees) {
    if (glm::length(worldAxis) < 1e-6f) return;
    const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(worldAxis));
    // Multiplying on the left turns about the world axis; on the right it would be the object's
    // own axis.
    SetWorldRotation(turn * WorldRotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 dir = target - WorldPosition();
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    glm::vec3 up = glm::length(worldUp) > 1e-6f ? glm::normalize(worldUp) : glm::vec3(0, 1, 0);
    // Looking straight along up has no defined roll: pick another up.
    if (glm::length(glm::cross(up, dir)) < 1e-5f)
        up = std::fabs(dir.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    // The operand order matters: up +Y and dir +Z give +X, while the reverse would give -X.
    const glm::vec3 right = glm::normalize(glm::cross(up, dir));
    const glm::vec3 realUp = glm::cross(dir, right);
    glm::mat3 basis(right, realUp, dir);
    SetWorldRotation(glm::quat_cast(basis));
}

}  // namespace echo
