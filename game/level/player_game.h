#pragma once
// The player's run controller, on the player root object (tag "Player"). Every physics step it
// checks lethal ground and the death height: with a heart left it puts the player back 1.5 units
// above the last ordinary platform, otherwise the player dies. It carries out retry (from the
// start, level restored) and checkpoint continue, raises OnPlayerDied / OnPlayerContinue, and
// offers the switches the finish uses (timer, camera and player control, field of view, turn).

#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {
class CameraController;
class CameraDistanceRayCaster;
class CameraInputSource;
class Mover;
class Rigidbody;
class WalkerController;
}  // namespace echo

namespace echo::game {

class DeathPanel;
class GenAvatar;
class GuiManager;
class HeartManager;
class InputManager;
class KeyManager;
class LevelSettings;
class LevelSonu;
class PlayerAnim;
class RaycastCheck;
class StarManager;
class TimeManager;

class PlayerGame : public Component {
    ECHO_COMPONENT(PlayerGame)

public:
    /// The controller that became active last (set when first active).
    static Ref<PlayerGame> Instance;

    /// The player's ground probe; set in the scene (found in the children when unset).
    Ref<RaycastCheck> rayCheck;

    // Movement package and body, looked up when first active.
    Ref<Mover> mover;
    Ref<WalkerController> walkerController;
    Ref<CameraDistanceRayCaster> cameraDistanceRayCaster;
    Ref<CameraController> cameraController;
    Ref<CameraInputSource> cameraInput;
    Ref<Rigidbody> rb;

    // Peers, looked up by type when first active.
    Ref<PlayerAnim> playerAnim;
    Ref<GenAvatar> genAvatar;
    Ref<DeathPanel> deathPanel;
    Ref<InputManager> inputManager;
    Ref<LevelSettings> levelSettings;
    Ref<StarManager> starManager;
    Ref<HeartManager> heartManager;
    Ref<KeyManager> keyManager;
    Ref<LevelSonu> levelSonu;
    Ref<TimeManager> timeManager;
    Ref<GuiManager> guiManager;

    /// Set at death; cleared 0.1 s after a retry or a continue. While set no checks run.
    bool isDead = false;
    /// Set just before a heart rescue; cleared 1 s later. While set no death or rescue happens.
    bool isTeleport = false;
    /// Deaths since the scene was loaded; a retry keeps it.
    int32_t totalDie = 0;

    /// Raised as the last step of every death.
    static Event<>& OnPlayerDied();
    /// Raised by retry and by checkpoint continue.
    static Event<>& OnPlayerContinue();
    /// Raised by a checkpoint continue only, after the player stands on the checkpoint.
    static Event<>& OnPlayerCheckpointContinue();

    /// Back to the start with the level restored (HUD retry buttons).
    void On_RetryPlayer();
    /// Continue from the saved checkpoint, clock still running (HUD checkpoint button).
    void On_CheckpointSpawn();
    /// Heart rescue: 1.5 units above the probe's last untagged object, one heart spent.
    void TeleportLastPos();
    /// Stops / starts / continues the level's TimeManager (found by type).
    void TimerStop();
    void TimerStart();
    void TimerContinue();
    /// Disables / enables the camera distance ray caster, the camera controller and the camera input.
    void DisableCameraControl();
    void EnableCameraControl();
    /// Disables the mover and walker controller and zeroes the body's velocities.
    void DisablePlayerControl();
    /// Enables the mover and walker controller (velocities untouched).
    void EnablePlayerControl();
    /// Field of view of the first camera: 100 degrees (finish) / 75 degrees (retry).
    void CameraFovExtend();
    void CameraFovReset();
    /// Turns the camera at once to face against the forward direction of "LevelSonu".
    void CameraRotate180();
    /// Sets the rotation of "CameraControls" to identity.
    void CameraRotateReset();
    /// Plays the dance.
    void Dance();

    void OnStart() override;
    void OnPhysicsStep() override;

private:
    void Die();
    void ReSpawn();
    void CheckPointRespawn();
    void IsDeadReset();
    void IsLastTeleportReset();
    // The flag picture for the stored "SelectedFlag" through the generator ("" without one).
    std::string PlayerFlag() const;
};

}  // namespace echo::game
