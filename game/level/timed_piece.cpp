/*
 * Moves a piece by writing its root transform from PoseAt at a time counted in whole physics
 * steps. Start, step and restore all go through Place, which first turns the gap between the
 * present and the next pose into linear and angular velocity, then writes the pose. Those
 * velocities go to the rigidbody, if there is one, and feed PointVelocity. SweptBounds stands
 * apart: it evaluates poses without moving the piece.
 */
#include "game/level/timed_piece.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "game/level/player_game.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace echo::game {

namespace {

constexpr int kBoundsSamples = 200;

/// The solid boxes of root's hierarchy (active or not: a level's shape is what it holds).
void CollectBoxes(const Object& object, std::vector<const BoxCollider*>& out) {
    for (const auto& component : object.Components())
        if (const auto* box = dynamic_cast<const BoxCollider*>(component.get()); box && !box->isTrigger)
            out.push_back(box);
    for (const Object* child : object.Children()) CollectBoxes(*child, out);
}

}  // namespace

// The box starts inverted (lo 1e30, hi -1e30), so the first point sets both corners.
void PieceBounds::Add(const glm::vec3& p) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
}

PiecePose TimedPiece::StartPose() const {
    if (started_) return start_;
    return {GetTransform().WorldPosition(), GetTransform().WorldRotation()};
}

double TimedPiece::PieceTime() const {
    // Multiplying a whole count avoids the rounding drift of a running sum: 150 steps of 0.02 s
    // give 3 s.
    return static_cast<double>(steps_) * GetWorld().FixedDeltaTime();
}

void TimedPiece::OnStart() {
    if (!started_) {
        // Recorded before Place below moves the root, and once only, so a repeated start cannot
        // take a moved pose for the start.
        start_ = {GetTransform().WorldPosition(), GetTransform().WorldRotation()};
        started_ = true;
    }
    body_ = GetComponent<Rigidbody>();
    continueSubscription_ = ScopedSubscription(PlayerGame::OnPlayerContinue(), [this] { Restore(); });
    Place(PoseAt(0.0), true);
}

void TimedPiece::OnPhysicsStep() {
    ++steps_;
    const double t = PieceTime();
    BeforePlace(t);
    // Read after BeforePlace, so a teleport requested in that hook applies to this very step;
    // cleared at once, so it lasts for one placement.
    const bool teleport = teleportNext_;
    teleportNext_ = false;
    Place(PoseAt(t), teleport);
}

void TimedPiece::Restore() {
    if (!started_) return;
    steps_ = 0;
    teleportNext_ = false;
    // Runs before Place so that PoseAt(0.0) sees the piece's own state already cleared.
    OnRestore();
    Place(PoseAt(0.0), true);
}

void TimedPiece::Place(const PiecePose& pose, bool teleport) {
    Transform& t = GetTransform();
    const double dt = GetWorld().FixedDeltaTime();
    if (teleport || dt <= 0.0) {
        linear_ = glm::vec3(0.0f);
        angular_ = glm::vec3(0.0f);
    } else {
        const float inv = static_cast<float>(1.0 / dt);
        // Must precede the transform write below, which closes the gap: 0.1 m in a 0.02 s step is
        // 5 m/s.
        linear_ = (pose.position - t.WorldPosition()) * inv;
        // The turn from where the piece stands to where it goes, the short way round.
        glm::quat turn = pose.rotation * glm::inverse(t.WorldRotation());
        // q and -q are the same rotation; a negative w means more than half a turn, so 350 degrees
        // becomes 10 the other way.
        if (turn.w < 0.0f) turn = -turn;
        // Rounding can push w just past 1, where acos gives NaN.
        const float angle = 2.0f * std::acos(std::clamp(turn.w, -1.0f, 1.0f));
        const glm::vec3 axis(turn.x, turn.y, turn.z);
        const float axisLength = glm::length(axis);
        angular_ = axisLength > 1e-7f ? axis / axisLength * angle * inv : glm::vec3(0.0f);
    }
    // A piece at rest is not touched: physics and the renderer keep it with the still things.
    if (pose.position != t.WorldPosition() || pose.rotation != t.WorldRotation())
        t.SetWorldPositionAndRotation(pose.position, pose.rotation);
    // Set even when the pose is unchanged, so a piece that stops hands over zeros instead of
    // keeping its last speed.
    if (Rigidbody* body = body_.Get()) {
        body->SetVelocity(linear_);
        body->SetAngularVelocity(angular_);
    }
}

glm::vec3 TimedPiece::PointVelocity(const glm::vec3& point) const {
    return linear_ + glm::cross(angular_, point - GetTransform().WorldPosition());
}

PieceBounds TimedPiece::SweptBounds() const {
    PieceBounds bounds;
    std::vector<const BoxCollider*> boxes;
    CollectBoxes(GetObject(), boxes);
    const Transform& root = GetTransform();
    const PiecePose here{root.WorldPosition(), root.WorldRotation()};
    const glm::vec3 scale = root.LossyScale();
    // Each box in the root's own space (at its placement now), then at every sampled pose.
    const glm::mat4 toRoot = glm::inverse(glm::translate(glm::mat4(1.0f), here.position) *
                                          glm::mat4_cast(here.rotation) * glm::scale(glm::mat4(1.0f), scale));
    const double cycle = CycleSeconds();
    const int samples = cycle > 0.0 ? kBoundsSamples : 1;
    for (int k = 0; k < samples; ++k) {
        // The end of the cycle is left out because it repeats k = 0; a 4 s cycle is sampled every
        // 0.02 s.
        const PiecePose pose = cycle > 0.0 ? PoseAt(cycle * k / samples) : StartPose();
        const glm::mat4 rootAt = glm::translate(glm::mat4(1.0f), pose.position) * glm::mat4_cast(pose.rotation) *
                                 glm::scale(glm::mat4(1.0f), scale);
        for (const BoxCollider* box : boxes) {
            // Read right to left: box to world, world to root space, then out to the sampled pose.
            // Children keep their present offsets from the root.
            const glm::mat4 m = rootAt * toRoot * box->GetObject().GetTransform().LocalToWorld();
            for (int corner = 0; corner < 8; ++corner) {
                // Bits 0, 1 and 2 of corner pick the x, y and z sides: 5 is +x, -y, +z.
                const glm::vec3 local =
                    box->center +
                    0.5f * box->size * glm::vec3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
                bounds.Add(glm::vec3(m * glm::vec4(local, 1.0f)));
            }
        }
    }
    return bounds;
}

}  // namespace echo::game
