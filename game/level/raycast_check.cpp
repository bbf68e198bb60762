/*
 * Casts one ray per physics step and turns what it hits into ground flags and remembered facts,
 * such as the last object's name and the position of the last untagged object. When the probe
 * hangs directly under the player, a hit can also save a checkpoint or send the player through a
 * portal. The order inside CheckRayCast matters: the portal step compares the new hit with
 * lastObjectName, so that name is overwritten only afterwards. A cooldown routine shuts the
 * portals for a while after a teleport.
 */
#include "game/level/raycast_check.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtx/norm.hpp>

#include "game/level/gui_manager.h"
#include "game/level/portal_cube.h"
#include "game/shared/audio_manager.h"
#include "platform/base/log.h"
#include "platform/core/layers.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"

namespace echo::game {

ECHO_REFLECT(RaycastCheck, ECHO_FIELD(dir), ECHO_FIELD(raycastHit), ECHO_FIELD(raycastHitWater),
             ECHO_FIELD(raycastHitZemin), ECHO_FIELD(checkpoint), ECHO_FIELD(checkpointPosition),
             ECHO_FIELD(checkpointRotation), ECHO_FIELD(checkpointActive), ECHO_FIELD(teleportDelay),
             ECHO_FIELD(canTeleport), ECHO_FIELD(lastObjectName), ECHO_FIELD(lastNormalPosition),
             ECHO_METHOD(CheckRayCast))

namespace {

// A saved checkpoint is "the same" when it lies closer than 0.00001 units.
constexpr float kSameCheckpointDistanceSq = 1e-10f;
// Portals put the player this far above their exit.
constexpr float kPortalExitHeight = 1.5f;

// One number with two decimals; a value that rounds to zero is written "0.00", never "-0.00".
std::string Number(float value) {
    // The largest float needs 39 digits before the point; with sign, point, two decimals and the
    // terminator that makes 44 characters, so 48 are enough.
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    std::string out = text;
    if (out == "-0.00") out = "0.00";
    return out;
}

}  // namespace

std::string RaycastCheck::CheckpointLogLine(const glm::vec3& position, const glm::quat& rotation) {
    return "Checkpoint [checkpointPosition: (" + Number(position.x) + ", " + Number(position.y) + ", " +
           Number(position.z) + ") checkpointRotation: (" + Number(rotation.x) + ", " + Number(rotation.y) + ", " +
           Number(rotation.z) + ", " + Number(rotation.w) + ")]";
}

void RaycastCheck::OnPhysicsStep() {
    CheckRayCast();
}

// Looks at the direct parent only. A probe placed elsewhere still updates its flags but saves no
// checkpoint and uses no portal.
bool RaycastCheck::OnPlayer() const {
    const Object* parent = GetObject().Parent();
    return parent && parent->CompareTag("Player");
}

void RaycastCheck::CheckRayCast() {
    // dir carries both direction and reach: (0, -2, 0) looks 2 units down. It is not turned by the
    // probe's own rotation. A zero or non-finite length cannot be normalised and counts as a miss.
    const float length = glm::length(dir);
    std::optional<RaycastHit> hit;
    if (length > 0.0f && std::isfinite(length))
        hit = Raycast(GetWorld(), GetTransform().WorldPosition(), dir / length, length);
    // A miss clears the flags but keeps lastObjectName and lastNormalPosition, so jumping on a
    // portal and landing on it again is no new entry, and a rescue still has a place to go while
    // the player falls.
    if (!hit || !hit->object) {
        raycastHit = false;
        raycastHitWater = false;
        raycastHitZemin = false;
        return;
    }
    Object& object = *hit->object;
    raycastHit = true;
    raycastHitZemin = object.CompareTag("zemin") || LayerName(object.Layer()) == "zemin";
    raycastHitWater = object.CompareTag("water");
    if (object.CompareTag("checkpoint") && OnPlayer()) SaveCheckpoint(*hit);
    if (object.CompareTag("portal") && OnPlayer()) PlayerPortal(*hit);
    // Tagged objects such as water, portals and checkpoints are left out, so they do not become
    // the rescue place. The object's own position is stored, not the point the ray hit.
    if (object.Tag().empty()) lastNormalPosition = object.GetTransform().WorldPosition();
    lastObjectName = object.Name();
}

Event<const glm::vec3&>& RaycastCheck::OnCheckpointSaved() {
    // One event shared by all probes, built on first use, so a handler can subscribe before any
    // probe exists.
    static Event<const glm::vec3&> event;
    return event;
}

void RaycastCheck::SaveCheckpoint(const RaycastHit& hit) {
    const Transform& pad = hit.object->GetTransform();
    const glm::vec3 position = pad.WorldPosition();
    // Standing on a checkpoint hits it on every step; this keeps the text, sound and event from
    // repeating. Squared distances are compared, 1e-10 being 0.00001 squared.
    if (glm::distance2(position, checkpointPosition) < kSameCheckpointDistanceSq) return;
    checkpointPosition = position;
    checkpointRotation = pad.WorldRotation();
    checkpoint = hit.object;
    checkpointActive = true;
    if (GuiManager* gui = GetWorld().Find<GuiManager>()) {
        gui->ShowCheckpointText();
        if (Object* marker = gui->checkpointImg.Get()) marker->SetActive(true);
    } else {
        LogWarning("GuiManager not found for RaycastCheck");
    }
    if (AudioManager* audio = AudioManager::i.Get()) audio->SoundFx("checkpoint");
    LogInfo(CheckpointLogLine(checkpointPosition, checkpointRotation));
    // Raised last, so handlers that read the probe find the new checkpoint already stored.
    OnCheckpointSaved().Raise(checkpointPosition);
}

void RaycastCheck::PlayerPortal(const RaycastHit& hit) {
    const Object& portal = *hit.object;
    // Only a change of object counts as entering. If the exit lies on a second portal, its name
    // differs but the cooldown refuses the jump; the name is then recorded, so the player stays
    // there until the probe has hit something else and the portal again. Names are compared, so
    // portals sharing a name count as one.
    if (lastObjectName != portal.Name()) {
        LogInfo("portal check: " + lastObjectName);
        if (canTeleport) {
            LogInfo("portal TRUE !!!");
            Object* player = GetWorld().FindWithTag("Player");
            const PortalCube* cube = portal.GetComponent<PortalCube>();
            const Object* exit = cube ? cube->portalExit.Get() : nullptr;
            if (!exit) {
                LogWarning("portal has no exit: " + portal.Name());
            } else if (player) {
                player->GetTransform().SetWorldPosition(exit->GetTransform().WorldPosition() +
                                                        glm::vec3(0.0f, kPortalExitHeight, 0.0f));
                // Started only after a real move; a portal without an exit leaves the others open.
                StartRoutine(TeleportCooldown());
                if (AudioManager* audio = AudioManager::i.Get()) audio->SoundFx("portal");
            }
        }
    }
    lastObjectName = portal.Name();
}

Routine RaycastCheck::TeleportCooldown() {
    canTeleport = false;
    co_await Seconds(teleportDelay);
    canTeleport = true;
}

void RaycastCheck::OnDeactivate() {
    // A routine ends with its object's deactivation; a cooldown cut short must not leave the portals
    // shut for the rest of the run.
    canTeleport = true;
}

}  // namespace echo::game
