#include "game/level/player_teleport.h"

#include <glm/vec3.hpp>

#include "game/level/level_settings.h"
#include "game/level/level_sonu.h"
#include "game/level/player_game.h"
#include "game/level/raycast_check.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/movement/camera_controller.h"

namespace echo::game {

ECHO_REFLECT(PlayerTeleport, ECHO_METHOD(TeleportToStart), ECHO_METHOD(TeleportToCheckpoint))

Ref<PlayerTeleport> PlayerTeleport::instance;

namespace {

// The checkpoint shortcut puts the player this far above the checkpoint object.
constexpr float kCheckpointHeight = 3.0f;

// Turns the camera toward direction at once, turns the model to rotation and puts the player at
// position; each part whose object is missing is skipped.
void PlacePlayer(World& world, Object& player, const Transform& target, glm::vec3 position) {
    if (CameraController* camera = world.Find<CameraController>())
        camera->TurnTowardDirection(target.Forward(), CameraController::kUnlimitedSpeed);
    if (Object* model = world.FindObject("ModelRoot")) model->GetTransform().SetWorldRotation(target.WorldRotation());
    player.GetTransform().SetWorldPosition(position);
}

}  // namespace

void PlayerTeleport::OnCreate() {
    instance = this;
}

void PlayerTeleport::OnActivate() {
    finishedSubscription_ = ScopedSubscription(LevelSonu::OnLevelFinished(), [this] { finished_ = true; });
    continueSubscription_ = ScopedSubscription(PlayerGame::OnPlayerContinue(), [this] { finished_ = false; });
}

void PlayerTeleport::OnDeactivate() {
    finishedSubscription_.Reset();
    continueSubscription_.Reset();
}

bool PlayerTeleport::ShortcutsAllowed() const {
    const PlayerGame* playerGame = PlayerGame::Instance.Get();
    return playerGame && !playerGame->isDead && !finished_;
}

void PlayerTeleport::OnFrame() {
    const InputState& input = Input(GetWorld());
    // Under the death or finish panel the body must stay where it fell or finished.
    if (!ShortcutsAllowed()) return;
    if (input.GetKeyDown(Key::Q)) TeleportToStart();
    if (input.GetKeyDown(Key::E)) TeleportToCheckpoint();
}

void PlayerTeleport::TeleportToStart() {
    World& world = GetWorld();
    PlayerGame* playerGame = PlayerGame::Instance.Get();
    LevelSettings* settings = world.Find<LevelSettings>();
    const Object* start = settings ? settings->playerStart.Get() : nullptr;
    if (!playerGame || !start) {
        LogWarning("PlayerTeleport: no player or no start to go back to");
        return;
    }
    PlacePlayer(world, playerGame->GetObject(), start->GetTransform(), start->GetTransform().WorldPosition());
}

void PlayerTeleport::TeleportToCheckpoint() {
    PlayerGame* playerGame = PlayerGame::Instance.Get();
    if (!playerGame) return;
    Object& player = playerGame->GetObject();
    // The player's own probe; the checkpoint it saved last stays after a retry.
    const RaycastCheck* probe = player.GetComponentInChildren<RaycastCheck>();
    // A retry clears checkpointActive: the last run's checkpoint is no shortcut for this one.
    const Object* pad = probe && probe->checkpointActive ? probe->checkpoint.Get() : nullptr;
    if (!pad) return;
    PlacePlayer(GetWorld(), player, pad->GetTransform(),
                pad->GetTransform().WorldPosition() + glm::vec3(0.0f, kCheckpointHeight, 0.0f));
}

}  // namespace echo::game
