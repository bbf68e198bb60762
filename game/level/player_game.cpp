/*
 * Decides when the player dies or is rescued, and puts the run back in order afterwards. Each
 * physics step compares the ground probe and the player's height with the hearts held, and either
 * ends the run or spends a heart on a jump back to the last platform. After a death, a retry
 * clears the run and returns to the start, while a continue keeps what was collected and returns
 * to the checkpoint. Two flags hold these checks off, one from death until shortly after the
 * return and one after a rescue, and delayed calls clear them.
 */
#include "game/level/player_game.h"

#include <glm/gtc/quaternion.hpp>

#include "game/input/input_manager.h"
#include "game/level/gui_manager.h"
#include "game/level/heart_manager.h"
#include "game/level/key_manager.h"
#include "game/level/level_settings.h"
#include "game/level/level_sonu.h"
#include "game/level/player_anim.h"
#include "game/level/raycast_check.h"
#include "game/level/star_manager.h"
#include "game/level/time_manager.h"
#include "game/shared/audio_manager.h"
#include "game/shared/death_panel.h"
#include "game/shared/gen_avatar.h"
#include "game/shared/level_list.h"
#include "game/shared/preference_keys.h"
#include "game/shared/world_preferences.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/movement/camera_controller.h"
#include "platform/movement/camera_distance_ray_caster.h"
#include "platform/movement/camera_input_source.h"
#include "platform/movement/mover.h"
#include "platform/movement/walker_controller.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

ECHO_REFLECT(PlayerGame, ECHO_FIELD(rayCheck), ECHO_FIELD(isDead), ECHO_FIELD(isTeleport), ECHO_FIELD(totalDie),
             ECHO_METHOD(On_RetryPlayer), ECHO_METHOD(On_CheckpointSpawn), ECHO_METHOD(TeleportLastPos),
             ECHO_METHOD(TimerStop), ECHO_METHOD(TimerStart), ECHO_METHOD(TimerContinue),
             ECHO_METHOD(DisableCameraControl), ECHO_METHOD(EnableCameraControl), ECHO_METHOD(DisablePlayerControl),
             ECHO_METHOD(EnablePlayerControl), ECHO_METHOD(CameraFovExtend), ECHO_METHOD(CameraFovReset),
             ECHO_METHOD(CameraRotate180), ECHO_METHOD(CameraRotateReset), ECHO_METHOD(Dance), ECHO_METHOD(IsDeadReset),
             ECHO_METHOD(IsLastTeleportReset))

Ref<PlayerGame> PlayerGame::Instance;

namespace {

constexpr float kRescueHeight = 1.5f;      // a heart puts the player back this far above the platform
constexpr float kCheckpointHeight = 3.0f;  // a continue drops the player this far above the pad
constexpr float kFinishFov = 100.0f;
constexpr float kRunFov = 75.0f;
constexpr glm::vec3 kWorldUp{0.0f, 1.0f, 0.0f};

// The first T in the player's own hierarchy, else the first in the loaded scenes: the player's
// movement parts sit on the rig, and ghosts must never be picked before it.
template <class T>
T* FindOwnFirst(const Object& self) {
    if (T* own = self.GetComponentInChildren<T>()) return own;
    return self.GetWorld().Find<T>();
}

void PlaySound(std::string_view name) {
    if (AudioManager* audio = AudioManager::i.Get()) audio->SoundFx(name);
}

}  // namespace

// The event is a function-local static: it is made on first use, shared by every PlayerGame and
// outlives them all, so a subscription is not dropped when a player object goes away.
Event<>& PlayerGame::OnPlayerDied() {
    static Event<> event;
    return event;
}

Event<>& PlayerGame::OnPlayerContinue() {
    static Event<> event;
    return event;
}

Event<>& PlayerGame::OnPlayerCheckpointContinue() {
    static Event<> event;
    return event;
}

// Looks up the player's own parts in its hierarchy first and the level's managers across the
// loaded scenes. Any of these may be missing, so later code tests each reference before using it;
// only the level settings are required.
void PlayerGame::OnStart() {
    Instance = Ref<PlayerGame>(this);
    World& world = GetWorld();
    const Object& self = GetObject();
    mover = Ref<Mover>(FindOwnFirst<Mover>(self));
    walkerController = Ref<WalkerController>(FindOwnFirst<WalkerController>(self));
    playerAnim = Ref<PlayerAnim>(FindOwnFirst<PlayerAnim>(self));
    genAvatar = Ref<GenAvatar>(world.Find<GenAvatar>());
    deathPanel = Ref<DeathPanel>(world.Find<DeathPanel>());
    inputManager = Ref<InputManager>(world.Find<InputManager>());
    cameraDistanceRayCaster = Ref<CameraDistanceRayCaster>(FindOwnFirst<CameraDistanceRayCaster>(self));
    cameraController = Ref<CameraController>(FindOwnFirst<CameraController>(self));
    cameraInput = Ref<CameraInputSource>(FindOwnFirst<CameraInputSource>(self));
    levelSettings = Ref<LevelSettings>(world.Find<LevelSettings>());
    starManager = Ref<StarManager>(world.Find<StarManager>());
    heartManager = Ref<HeartManager>(world.Find<HeartManager>());
    keyManager = Ref<KeyManager>(world.Find<KeyManager>());
    levelSonu = Ref<LevelSonu>(world.Find<LevelSonu>());
    timeManager = Ref<TimeManager>(world.Find<TimeManager>());
    guiManager = Ref<GuiManager>(world.Find<GuiManager>());
    rb = Ref<Rigidbody>(self.GetComponent<Rigidbody>());
    // A probe that was already assigned is kept; the search only fills an empty reference.
    if (!rayCheck) rayCheck = Ref<RaycastCheck>(self.GetComponentInChildren<RaycastCheck>());
    // Without settings there is no death height to check against, so the whole object is switched
    // off. Instance is already set by then.
    if (!levelSettings) {
        LogWarning("level settings not found for PlayerGame");
        GetObject().SetActive(false);
        return;
    }
    // A fall past the death height is not followed: the rig stays at the height it has on a body
    // standing at the death height, and the body drops away below.
    if (CameraController* camera = cameraController.Get()) {
        const Object* rig = &camera->GetObject();
        float above = 0.0f;
        // Sums the local heights from the rig up to, but not including, the player. With a rig at
        // 0.5 under a pivot at 1.5, above is 2, and a death height of -10 gives a lowest camera
        // height of -8.
        for (const Object* o = rig; o && o != &GetObject(); o = o->Parent())
            above += o->GetTransform().LocalPosition().y;
        camera->lowestHeight = levelSettings->ypos_die + above;
    }
}

// Runs two tests, a forbidden surface under the probe and a fall below the death height, each
// ending in a death with no hearts or a rescue with at least one. The swimming flag is refreshed
// even while the player is dead.
void PlayerGame::OnPhysicsStep() {
    const LevelSettings* settings = levelSettings.Get();
    const RaycastCheck* probe = rayCheck.Get();
    if (!isDead && settings) {
        const HeartManager* heartsHeld = heartManager.Get();
        // A level without a heart manager counts as holding no hearts, so every hit is a death.
        const int32_t hearts = heartsHeld ? heartsHeld->collectedHearts : 0;
        if (probe && probe->raycastHitZemin) {
            if (hearts <= 0 && !isTeleport) {
                LogInfo("zemin ray hit");
                Die();
            } else if (hearts >= 1 && !isTeleport) {
                LogInfo("1 can yandi player isinlandi");
                // Set before the rescue, because while it is true neither test can act. A probe
                // that still reports the old hit on the next steps therefore costs no second
                // heart.
                isTeleport = true;
                TeleportLastPos();
            }
        }
        // Hearts and the height are read again: the rescue above spent a heart and moved the
        // player.
        const int32_t heartsNow = heartsHeld ? heartsHeld->collectedHearts : 0;
        // isDead is tested again since the probe test may just have called Die; without this, one
        // fall could count as two deaths.
        if (!isDead && GetTransform().WorldPosition().y < settings->ypos_die) {
            if (heartsNow <= 0 && !isTeleport) {
                LogInfo("levelSettings.ypos_die hit");
                Die();
            } else if (heartsNow >= 1 && !isTeleport) {
                LogInfo("1 can yandi player isinlandi");
                isTeleport = true;
                TeleportLastPos();
            }
        }
    }
    if (PlayerAnim* anim = playerAnim.Get()) anim->isSwimming = probe && probe->raycastHitWater;
}

// Spends a heart without checking that one is held, and does not set isTeleport itself.
// OnPhysicsStep does both beforehand; with zero hearts the count would drop to -1.
void PlayerGame::TeleportLastPos() {
    const RaycastCheck* probe = rayCheck.Get();
    const glm::vec3 platform = probe ? probe->lastNormalPosition : glm::vec3(0.0f);
    // A last platform position at height 4 puts the player at 5.5. Without a probe the world
    // origin stands in for the platform.
    GetTransform().SetWorldPosition(platform + kRescueHeight * kWorldUp);
    if (HeartManager* hearts = heartManager.Get()) {
        hearts->collectedHearts -= 1;
        hearts->HeartGUI();
    }
    if (GuiManager* gui = guiManager.Get()) gui->ShowHeartText();
    // Gives one second in which no surface or fall can cost another heart or kill.
    CallLater(&PlayerGame::IsLastTeleportReset, 1.0);
    PlaySound("portal");
}

// Gives an empty string when the scenes hold no GenAvatar to translate the stored choice.
std::string PlayerGame::PlayerFlag() const {
    const std::string stored = PreferencesOf(GetWorld()).GetString(kSelectedFlagKey);
    const GenAvatar* generator = genAvatar.Get();
    return generator ? generator->getFlagSpriteFromName(stored) : std::string();
}

// Ends the run but leaves the camera working, since only the player's movement is disabled. It
// must run once per death, because each call adds a panel entry and raises totalDie; the isDead
// test in OnPhysicsStep sees to that.
void PlayerGame::Die() {
    if (DeathPanel* panel = deathPanel.Get())
        panel->AddDeath(PreferencesOf(GetWorld()).GetString(kPlayerNickKey), PlayerFlag());
    if (InputManager* input = inputManager.Get()) input->SetAllChildrenActive(false);
    ++totalDie;
    // Neither a retry nor a continue resets totalDie, so the deaths add up across attempts. From a
    // count of three the skip button is offered, provided the level list has a next level to skip
    // to.
    if (totalDie >= 3) {
        GuiManager* gui = guiManager.Get();
        if (gui && gui->levelList && gui->levelList->GetNextLevel(GetWorld())) {
            if (Object* skip = gui->skipButton.Get()) skip->SetActive(true);
        }
    }
    PlaySound("dead");
    isDead = true;
    DisablePlayerControl();
    TimerStop();
    if (PlayerAnim* anim = playerAnim.Get()) anim->Die();
    // Raised last, so listeners find isDead set, the controls off and the timer stopped.
    OnPlayerDied().Raise();
}

// Starts the run afresh: pickups and gates are respawned, the counters reset and the checkpoint
// forgotten. On_CheckpointSpawn is the counterpart that keeps all of these.
void PlayerGame::On_RetryPlayer() {
    if (TimeManager* timer = timeManager.Get()) timer->timerReached = false;
    if (RaycastCheck* probe = rayCheck.Get()) probe->checkpointActive = false;
    CameraFovReset();
    EnableCameraControl();
    EnablePlayerControl();
    if (PlayerAnim* anim = playerAnim.Get()) anim->Run();
    if (LevelSettings* settings = levelSettings.Get()) {
        settings->RespawnStars();
        settings->RespawnHearts();
        settings->RespawnKeys();
        settings->RespawnGates();
    }
    // Listeners run here before the counters are reset and before the player is moved. In
    // On_CheckpointSpawn the same event comes after the move, so a listener cannot rely on the
    // player's position.
    OnPlayerContinue().Raise();
    if (RaycastCheck* probe = rayCheck.Get()) {
        probe->checkpointPosition = glm::vec3(0.0f);
        probe->checkpointRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    if (StarManager* starsHeld = starManager.Get()) {
        starsHeld->collectedStars = 1;
        starsHeld->StarGUI();
    }
    if (HeartManager* hearts = heartManager.Get()) {
        hearts->collectedHearts = 0;
        hearts->HeartGUI();
    }
    if (KeyManager* keysHeld = keyManager.Get()) {
        keysHeld->collectedKeys = 0;
        keysHeld->KeyGUI();
    }
    if (GuiManager* gui = guiManager.Get()) {
        if (Object* marker = gui->checkpointImg.Get()) marker->SetActive(false);
    }
    if (LevelSonu* finish = levelSonu.Get()) finish->DestroyConfetti();
    // isDead stays set for another tenth of a second, so a probe result left from the place of
    // death cannot kill the player again just after the move.
    CallLater(&PlayerGame::IsDeadReset, 0.1);
    ReSpawn();
    if (InputManager* input = GetWorld().Find<InputManager>()) input->firstInput = false;
    if (TimeManager* timer = timeManager.Get()) timer->RefreshUITextTime();
}

namespace {
// The player's own model root (a direct child), else the first one in the scenes.
Object* FindModelRoot(const Object& self) {
    if (Object* own = self.FindChild("ModelRoot")) return own;
    return self.GetWorld().FindObject("ModelRoot");
}
}  // namespace

// Input is switched back on before the start is looked for, so a level without one leaves the
// player where it is but still with its controls.
void PlayerGame::ReSpawn() {
    World& world = GetWorld();
    if (InputManager* input = inputManager.Get()) input->SetAllChildrenActive(true);
    Object* modelRoot = FindModelRoot(GetObject());
    CameraController* camera = FindOwnFirst<CameraController>(GetObject());
    const LevelSettings* settings = world.Find<LevelSettings>();
    const Object* start = settings ? settings->playerStart.Get() : nullptr;
    if (!start) {
        LogWarning("PlayerGame: no PlayerStart to respawn at");
        return;
    }
    const Transform& at = start->GetTransform();
    if (camera) camera->TurnTowardDirection(at.Forward(), CameraController::kUnlimitedSpeed);
    // The heading is given to the model and the camera separately; the player's own transform only
    // receives a position.
    if (modelRoot) modelRoot->GetTransform().SetWorldRotation(at.WorldRotation());
    GetTransform().SetWorldPosition(at.WorldPosition());
}

// Resumes the stopped clock instead of resetting it, and leaves stars, hearts and keys alone. It
// raises the general continue event and then the checkpoint one, so listeners that must tell a
// continue from a retry need the second.
void PlayerGame::On_CheckpointSpawn() {
    TimerContinue();
    EnableCameraControl();
    EnablePlayerControl();
    if (PlayerAnim* anim = playerAnim.Get()) anim->Run();
    CheckPointRespawn();
    OnPlayerContinue().Raise();
    OnPlayerCheckpointContinue().Raise();
    CallLater(&PlayerGame::IsDeadReset, 0.1);
}

// Places the player by the pad object's present pose, not by the checkpointPosition kept on the
// probe.
void PlayerGame::CheckPointRespawn() {
    if (InputManager* input = inputManager.Get()) input->SetAllChildrenActive(true);
    Object* modelRoot = FindModelRoot(GetObject());
    CameraController* camera = FindOwnFirst<CameraController>(GetObject());
    const RaycastCheck* probe = GetObject().GetComponentInChildren<RaycastCheck>();
    const Object* pad = probe ? probe->checkpoint.Get() : nullptr;
    if (!pad) {
        // The HUD offers the continue only with a saved checkpoint; a pad gone since stays put.
        LogWarning("PlayerGame: no checkpoint to continue from");
        return;
    }
    const Transform& at = pad->GetTransform();
    if (camera) camera->TurnTowardDirection(at.Forward(), CameraController::kUnlimitedSpeed);
    if (modelRoot) modelRoot->GetTransform().SetWorldRotation(at.WorldRotation());
    // A pad at height 2 drops the player from height 5.
    GetTransform().SetWorldPosition(at.WorldPosition() + kCheckpointHeight * kWorldUp);
}

// Reached through the delayed calls of a retry or a continue; from then on OnPhysicsStep can kill
// the player again.
void PlayerGame::IsDeadReset() {
    isDead = false;
}

void PlayerGame::IsLastTeleportReset() {
    isTeleport = false;
}

// The timer methods look the manager up on each call instead of using the stored reference, so
// they also work before OnStart has run.
void PlayerGame::TimerStop() {
    if (TimeManager* timer = GetWorld().Find<TimeManager>()) timer->StopTimer();
}

void PlayerGame::TimerStart() {
    if (TimeManager* timer = GetWorld().Find<TimeManager>()) timer->StartTimer();
}

void PlayerGame::TimerContinue() {
    if (TimeManager* timer = GetWorld().Find<TimeManager>()) timer->ContinueTimer();
}

void PlayerGame::DisableCameraControl() {
    if (CameraDistanceRayCaster* caster = cameraDistanceRayCaster.Get()) caster->SetEnabled(false);
    if (CameraController* camera = cameraController.Get()) camera->SetEnabled(false);
    if (CameraInputSource* look = cameraInput.Get()) look->SetEnabled(false);
}

// Both a retry and a continue call this although Die leaves the camera on, which also undoes a
// DisableCameraControl made at another point of the run.
void PlayerGame::EnableCameraControl() {
    if (CameraDistanceRayCaster* caster = cameraDistanceRayCaster.Get()) caster->SetEnabled(true);
    if (CameraController* camera = cameraController.Get()) camera->SetEnabled(true);
    if (CameraInputSource* look = cameraInput.Get()) look->SetEnabled(true);
}

void PlayerGame::DisablePlayerControl() {
    if (Mover* move = mover.Get()) move->SetEnabled(false);
    if (WalkerController* walker = walkerController.Get()) walker->SetEnabled(false);
    // With the mover and walker off, nothing here would brake the body, so its speed and spin are
    // cleared or it would drift on after death.
    if (Rigidbody* body = rb.Get()) {
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocity(glm::vec3(0.0f));
    }
}

void PlayerGame::EnablePlayerControl() {
    if (Mover* move = mover.Get()) move->SetEnabled(true);
    if (WalkerController* walker = walkerController.Get()) walker->SetEnabled(true);
}

// The wide view stays until CameraFovReset. A retry calls that, a continue does not.
void PlayerGame::CameraFovExtend() {
    if (Camera* camera = GetWorld().Find<Camera>()) camera->fieldOfView = kFinishFov;
}

void PlayerGame::CameraFovReset() {
    if (Camera* camera = GetWorld().Find<Camera>()) camera->fieldOfView = kRunFov;
}

void PlayerGame::CameraRotate180() {
    const Object* finish = GetWorld().FindObject("LevelSonu");
    CameraController* camera = cameraController.Get();
    if (!finish || !camera) return;
    // Turns the camera against the finish's forward: a finish facing (0, 0, 1) leaves it looking
    // along (0, 0, -1).
    camera->TurnTowardDirection(-finish->GetTransform().Forward(), CameraController::kUnlimitedSpeed);
}

void PlayerGame::CameraRotateReset() {
    // Sets the world rotation to identity (glm takes w first), whatever the rig's parents are
    // turned to.
    if (Object* rig = GetWorld().FindObject("CameraControls"))
        rig->GetTransform().SetWorldRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void PlayerGame::Dance() {
    if (PlayerAnim* anim = playerAnim.Get()) anim->Dance();
}

}  // namespace echo::game
