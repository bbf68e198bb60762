#include "platform/movement/mover.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace echo {

ECHO_REFLECT(Mover, ECHO_FIELD(stepHeight), ECHO_FIELD(sensorRadiusModifier), ECHO_FIELD(groundSnapDistance),
             ECHO_FIELD(groundMask), ECHO_FIELD(adjustCollider))

namespace {

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr glm::vec3 kDown{0.0f, -1.0f, 0.0f};
// Normals within about 1.5 degrees of up count as flat ground.
constexpr float kFlatCos = 0.99966f;
// Sideways distance of the extra samples beside an edge: past the rounded rim of a box shape.
constexpr float kEdgeProbe = 0.1f;

}  // namespace

void Mover::FindParts() {
    if (!body_) body_ = GetComponent<Rigidbody>();
    if (!capsule_) capsule_ = GetComponent<CapsuleCollider>();
}

Rigidbody* Mover::Body() const {
    return body_.Get() ? body_.Get() : GetComponent<Rigidbody>();
}

CapsuleCollider* Mover::Capsule() const {
    return capsule_.Get() ? capsule_.Get() : GetComponent<CapsuleCollider>();
}

float Mover::StepSeconds() const {
    return static_cast<float>(GetWorld().FixedDeltaTime());
}

void Mover::OnStart() {
    FindParts();
    CapsuleCollider* capsule = capsule_.Get();
    if (!capsule) return;
    const glm::vec3 scale = glm::abs(GetTransform().LossyScale());
    const float scaleY = scale.y > 0.0f ? scale.y : 1.0f;
    const float scaleR = std::max(scale.x, scale.z) > 0.0f ? std::max(scale.x, scale.z) : 1.0f;
    const float radius = std::max(capsule->radius, 0.0f);
    const float height = std::max(capsule->height, 2.0f * radius);
    const float top = capsule->center.y + height * 0.5f;
    const float bottom = capsule->center.y - height * 0.5f;
    if (adjustCollider && !adjusted_) {
        // The floor never touches the lifted capsule, so box seams and step edges under the
        // character cannot push it; the ground sensor carries it instead.
        const float lift = std::max(stepHeight, 0.0f) / scaleY;
        const float lifted = std::min(bottom + lift, top - 2.0f * radius);
        // A capsule already clear of the floor (a copy of a running character) stays as it is.
        if (lifted > bottom && bottom < lift - 1e-4f) {
            authoredHeight_ = capsule->height;
            authoredCenterY_ = capsule->center.y;
            liftedHeight_ = top - lifted;
            liftedCenterY_ = (top + lifted) * 0.5f;
            lifted_ = true;
            // A mover that starts disabled keeps the authored capsule until it is enabled.
            if (Enabled()) {
                capsule->height = liftedHeight_;
                capsule->center.y = liftedCenterY_;
            }
        }
        // A frictionless capsule slides along walls instead of hanging on them mid-jump.
        capsule->friction = 0.0f;
        adjusted_ = true;
    }
    capsuleRadius_ = radius * scaleR;
    capsuleTop_ = top * scaleY;
    // A character must never tip over. (Fast falls need no swept body: the ground sensor looks
    // as far down as the feet travel in a step.)
    if (Rigidbody* body = body_.Get()) body->freezeRotation = true;
}

void Mover::OnEnabledChanged(bool enabled) {
    if (!lifted_) return;
    CapsuleCollider* capsule = capsule_.Get();
    if (!capsule) return;
    // Frozen (a run's end), the body rests on the floor under the world's gravity: with the lifted
    // capsule the feet would end stepHeight below it.
    capsule->height = enabled ? liftedHeight_ : authoredHeight_;
    capsule->center.y = enabled ? liftedCenterY_ : authoredCenterY_;
}

float Mover::GetGroundAngle() const {
    if (!grounded_) return 0.0f;
    const float c = std::clamp(glm::dot(groundNormal_, kUp), -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
}

float Mover::SensorRadius() const {
    return std::max(capsuleRadius_ * std::clamp(sensorRadiusModifier, 0.0f, 1.0f), 0.01f);
}

float Mover::SensorOriginHeight() const {
    // Inside the capsule, above anything the character may step onto.
    return std::max(std::max(stepHeight, 0.0f) + SensorRadius() + 0.05f, capsuleTop_ * 0.5f);
}

std::optional<Mover::GroundSample> Mover::SampleGround(const glm::vec3& feet, float reach) const {
    const World& world = GetWorld();
    const Object* self = &GetObject();
    const float originHeight = SensorOriginHeight();
    const auto ray =
        Raycast(world, feet + kUp * originHeight, kDown, originHeight + reach, groundMask, TriggerHits::Ignore, self);
    if (!ray) return std::nullopt;
    GroundSample sample{ray->point, ray->normal, ray->object};
    if (ray->normal.y >= kFlatCos) return sample;
    // Near a box's edge (the seam between two platforms) the ray meets the rounded rim of the
    // collision shape: a tilted normal and a height a little low. A flat top close beside it at
    // about the same height is the real floor; a true slope has none and keeps its own reading.
    const glm::vec3 offsets[] = {{kEdgeProbe, 0, 0}, {-kEdgeProbe, 0, 0}, {0, 0, kEdgeProbe}, {0, 0, -kEdgeProbe}};
    float best = -1e30f;
    for (const glm::vec3& offset : offsets) {
        const glm::vec3 at = feet + offset;
        const auto side =
            Raycast(world, at + kUp * originHeight, kDown, originHeight + reach, groundMask, TriggerHits::Ignore, self);
        if (!side || side->normal.y < kFlatCos) continue;
        if (side->point.y < ray->point.y - 0.01f || side->point.y > ray->point.y + kEdgeProbe) continue;
        if (side->point.y <= best) continue;
        best = side->point.y;
        sample = GroundSample{glm::vec3(feet.x, side->point.y, feet.z), side->normal, side->object};
    }
    return sample;
}

void Mover::CheckForGround(float reachBelowFeet) {
    FindParts();
    grounded_ = false;
    groundObject_.Reset();
    groundNormal_ = kUp;
    groundOffset_ = 0.0f;
    if (!Enabled()) return;
    const World& world = GetWorld();
    const glm::vec3 feet = GetTransform().WorldPosition();
    groundPoint_ = feet;
    const float reach = std::isfinite(reachBelowFeet) ? std::max(reachBelowFeet, 0.0f) : 0.0f;
    const float step = std::max(stepHeight, 0.0f);
    const float sensorRadius = SensorRadius();
    const float originHeight = SensorOriginHeight();
    const glm::vec3 origin = feet + kUp * originHeight;
    const Object* self = &GetObject();

    auto ground = SampleGround(feet, reach);
    const auto sphere = SphereCast(world, origin, sensorRadius, kDown, originHeight - sensorRadius + reach, groundMask,
                                   TriggerHits::Ignore, self);

    // The ray gives the height and face under the middle of the feet; the sphere finds an edge or
    // a step within sensorRadius when that is higher than what the ray sees (standing on an edge,
    // reaching a step).
    bool useSphere = false;
    if (sphere) {
        if (!ground) {
            useSphere = true;
        } else {
            const float cosAngle = std::max(ground->normal.y, 0.2f);
            // On a plain slope the sphere touches uphill of the ray by this much.
            const float slopeExcess = sensorRadius * (1.0f / cosAngle - 1.0f);
            useSphere = sphere->point.y > ground->point.y + slopeExcess + 0.02f;
        }
    }
    if (useSphere) {
        GroundSample edge{sphere->point, sphere->normal, sphere->object};
        // The sphere's normal at an edge leans outward; the face the character stands on is the
        // one just inside the edge, past the shape's rounded rim.
        glm::vec3 inward = sphere->point - (origin + kDown * sphere->distance);
        inward.y = 0.0f;
        const float len = glm::length(inward);
        if (len > 1e-6f) {
            const glm::vec3 inside = sphere->point + inward / len * kEdgeProbe;
            if (const auto face =
                    Raycast(world, inside + kUp * 0.1f, kDown, 0.2f, groundMask, TriggerHits::Ignore, self)) {
                edge.normal = face->normal;
                if (face->normal.y >= kFlatCos) edge.point.y = std::max(edge.point.y, face->point.y);
            }
        }
        ground = edge;
    }
    if (!ground) return;

    const float offset = ground->point.y - feet.y;
    if (offset > step + 1e-4f || offset < -reach - 1e-4f) return;
    grounded_ = true;
    groundPoint_ = ground->point;
    groundNormal_ = glm::length(ground->normal) > 1e-6f ? glm::normalize(ground->normal) : kUp;
    groundOffset_ = offset;
    groundObject_ = ground->object;
}

glm::vec3 Mover::GetGroundVelocity() const {
    const Object* ground = groundObject_.Get();
    const Rigidbody* body = ground ? ground->GetComponent<Rigidbody>() : nullptr;
    if (!grounded_ || !body || !body->isKinematic || !body->Enabled()) return glm::vec3(0.0f);
    const glm::vec3 linear = body->Velocity();
    const glm::vec3 angular = body->AngularVelocity();
    if (!std::isfinite(linear.x + linear.y + linear.z) || !std::isfinite(angular.x + angular.y + angular.z))
        return glm::vec3(0.0f);
    const float dt = StepSeconds();
    const float turn = glm::length(angular) * dt;
    if (turn < 1e-7f || dt <= 0.0f) return linear;
    // The body's mover has already put it where this step ends; the ground the check saw is where
    // the last step left it. Where the feet's point of the body goes is turned exactly (a linear
    // step outward would let the character drift off a turning platform).
    const glm::vec3 feet = GetTransform().WorldPosition();
    const glm::vec3 originNow = ground->GetTransform().WorldPosition();
    const glm::vec3 originBefore = originNow - linear * dt;
    const glm::quat rotation = glm::angleAxis(turn, angular / glm::length(angular));
    const glm::vec3 feetAfter = originNow + rotation * (feet - originBefore);
    return (feetAfter - feet) / dt;
}

void Mover::SetVelocity(const glm::vec3& velocity) {
    carried_ = glm::vec3(0.0f);
    FindParts();
    Rigidbody* body = body_.Get();
    if (!body || !Enabled() || body->isKinematic) return;
    glm::vec3 v = velocity;
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) v = glm::vec3(0.0f);
    // The simulation adds gravity × step to the velocity before moving the body; take it off in
    // advance so the step moves the body exactly at v.
    if (body->useGravity) {
        if (const PhysicsWorld* physics = PhysicsWorld::Of(GetWorld())) v -= physics->Gravity() * StepSeconds();
    }
    body->SetVelocity(v);
}

float Mover::SetVelocityOnGround(const glm::vec3& horizontalVelocity) {
    glm::vec3 v{horizontalVelocity.x, 0.0f, horizontalVelocity.z};
    float follow = 0.0f;
    if (grounded_ && Enabled()) {
        const float dt = StepSeconds();
        const glm::vec3 feet = GetTransform().WorldPosition();
        float target = groundPoint_.y;
        // Where this step's travel ends, so the feet arrive on the ground there (up a slope, down
        // a step) rather than one step late.
        const float reach = std::max(groundSnapDistance, 0.0f) - groundOffset_;
        if (const auto ahead = SampleGround(feet + v * dt, std::max(reach, 0.0f))) {
            const float rise = ahead->point.y - groundPoint_.y;
            if (rise <= std::max(stepHeight, 0.0f) - groundOffset_ + 1e-4f) {
                target = ahead->point.y;
                follow = rise / dt;
            }
        }
        v.y = (target - feet.y) / dt;
    }
    const glm::vec3 carried = GetGroundVelocity();
    SetVelocity(v + carried);
    carried_ = carried;
    return follow;
}

glm::vec3 Mover::GetBodyVelocity() const {
    const Rigidbody* body = Body();
    return body ? body->Velocity() : glm::vec3(0.0f);
}

}  // namespace echo
