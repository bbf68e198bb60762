#pragma once
// The ground probe: on a child of a character, every physics step it casts a short ray straight
// down and reports what the character stands on (lethal ground, water, an ordinary platform). On
// the player's own probe (parent tagged "Player") it also saves checkpoints and performs portal
// jumps; a ghost's probe only keeps its own fields.

#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/schedule/routine.h"

namespace echo {
struct RaycastHit;
}

namespace echo::game {

class RaycastCheck : public Component {
    ECHO_COMPONENT(RaycastCheck)

    /// Direction of the ray in world space; its length is the ray's length (0.2 units).
    glm::vec3 dir{0.0f, -0.2f, 0.0f};
    /// The last ray hit something.
    bool raycastHit = false;
    /// The last ray hit an object tagged "water".
    bool raycastHitWater = false;
    /// The last ray hit lethal ground: tagged "zemin" or on the layer named "zemin".
    bool raycastHitZemin = false;
    /// The checkpoint object saved last; kept through a retry.
    Ref<Object> checkpoint;
    /// World position of the checkpoint saved last; zero again after a retry.
    glm::vec3 checkpointPosition{0.0f};
    /// World rotation of the checkpoint saved last; all zero at start, identity after a retry.
    glm::quat checkpointRotation{0.0f, 0.0f, 0.0f, 0.0f};
    /// A checkpoint was saved since the scene start or the last retry.
    bool checkpointActive = false;
    /// Portal cooldown in seconds of game time.
    float teleportDelay = 0.5f;
    /// False while the portal cooldown runs.
    bool canTeleport = true;
    /// Name of the object hit by the last ray that hit anything.
    std::string lastObjectName;
    /// Origin of the last untagged object a ray hit: where a heart puts the player back.
    glm::vec3 lastNormalPosition{0.0f};

    /// Casts the probe's ray and updates the flags; saves checkpoints and jumps portals for the
    /// player's probe. Called every physics step.
    void CheckRayCast();
    /// Raised when the player's probe saves a checkpoint, with the pad's world position.
    static Event<const glm::vec3&>& OnCheckpointSaved();
    /// Saves the hit checkpoint unless it is the one saved already (same position).
    void SaveCheckpoint(const RaycastHit& hit);
    /// Jumps the player to 1.5 units above the portal's exit when it has just arrived on the portal
    /// and the cooldown is over; always records the portal's name as the last object hit.
    void PlayerPortal(const RaycastHit& hit);
    /// The portal cooldown: canTeleport false for teleportDelay seconds of game time.
    Routine TeleportCooldown();

    /// The log text of a saved checkpoint: "Checkpoint [checkpointPosition: (x, y, z)
    /// checkpointRotation: (x, y, z, w)]", every number with two decimals.
    static std::string CheckpointLogLine(const glm::vec3& position, const glm::quat& rotation);

    void OnPhysicsStep() override;
    void OnDeactivate() override;

private:
    // True when the probe's parent is the player root (tag "Player").
    bool OnPlayer() const;
};

}  // namespace echo::game
