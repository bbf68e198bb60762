#pragma once
// A headless level for the level-play tests: a World on a ManualClock (0.016 s frames) with the
// physics attached, an input system whose state the test drives, a throw-away preferences store,
// captured log lines, and builders for the pieces of a level (platforms, the player rig, the
// managers). Objects go into one active scene named "Level1" unless the test names another.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/game_components.h"
#include "game/input/input_data.h"
#include "game/input/input_manager.h"
#include "game/level/game_manager.h"
#include "game/level/gui_manager.h"
#include "game/level/heart_manager.h"
#include "game/level/key_manager.h"
#include "game/level/level_settings.h"
#include "game/level/level_sonu.h"
#include "game/level/player_anim.h"
#include "game/level/player_game.h"
#include "game/level/raycast_check.h"
#include "game/level/star_manager.h"
#include "game/level/time_manager.h"
#include "game/shared/death_panel.h"
#include "game/shared/gen_avatar.h"
#include "game/shared/level_list.h"
#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/layers.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/movement/camera_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "tests/game/game_test_support.h"

namespace echo::game::test {

/// The parts of a player rig that tests reach for.
struct PlayerRig {
    Object* root = nullptr;  ///< tag "Player", layer "IgnoreRaycast", origin at the feet
    PlayerGame* game = nullptr;
    PlayerAnim* anim = nullptr;
    Rigidbody* body = nullptr;
    RaycastCheck* probe = nullptr;     ///< on child "Probe" at (0, 0.1, 0)
    Object* modelRoot = nullptr;       ///< child "ModelRoot"
    Object* cameraControls = nullptr;  ///< child "CameraControls" with the CameraController
    Camera* camera = nullptr;          ///< "CameraControls/CameraRoot/Camera" at (0, 0, -5)
};

/// The level's shared managers, all on one object "Managers" unless noted.
struct LevelManagers {
    Object* level = nullptr;  ///< "Level" with LevelSettings
    Object* start = nullptr;  ///< "PlayerStart"
    LevelSettings* settings = nullptr;
    StarManager* stars = nullptr;
    HeartManager* hearts = nullptr;
    KeyManager* keys = nullptr;
    TimeManager* timer = nullptr;
    InputManager* input = nullptr;
    GuiManager* gui = nullptr;
    GameManager* game = nullptr;
    DeathPanel* deathPanel = nullptr;
    GenAvatar* avatar = nullptr;
};

class LevelTestWorld : public ::testing::Test {
protected:
    LevelTestWorld() {
        RegisterGameComponents();
        physics.Attach(world);
        input.Attach(world);
    }
    ~LevelTestWorld() override {
        input.Detach();
        physics.Detach();
    }

    /// The active scene the builders fill (created on first use).
    Scene& LevelScene(std::string_view name = "Level1") {
        if (!scene) scene = &world.CreateScene(std::string(name));
        return *scene;
    }

    /// A static box of size scale centred at centre, with tag and layer (by name; "" = Default).
    Object* Platform(std::string_view name, glm::vec3 centre, glm::vec3 scale = {4.0f, 1.0f, 4.0f},
                     std::string_view tag = "", std::string_view layer = "") {
        Object* box = LevelScene().CreateObject(std::string(name));
        box->GetTransform().SetLocalPosition(centre);
        box->GetTransform().SetLocalScale(scale);
        box->SetTag(std::string(tag));
        if (!layer.empty()) box->SetLayer(LayerIndex(layer));
        box->AddComponent<BoxCollider>();
        return box;
    }

    /// The level object with LevelSettings and "PlayerStart" at start (created before the player
    /// so lookups find them).
    LevelManagers& Level(glm::vec3 start = {0.0f, 0.0f, 0.0f}, float yposDie = -30.0f) {
        m.start = LevelScene().CreateObject("PlayerStart");
        m.start->GetTransform().SetLocalPosition(start);
        m.level = LevelScene().CreateObject("Level");
        m.settings = m.level->AddComponent<LevelSettings>();
        m.settings->ypos_die = yposDie;
        return m;
    }

    /// The HUD and managers of the shared scene, on "Managers", with panels as plain children of
    /// "HUD" ("HUD/DieCanvas", "HUD/FinishCanvas", "HUD/SkipButton", "HUD/CheckpointImg", ...).
    LevelManagers& Managers() {
        Object* managers = LevelScene().CreateObject("Managers");
        m.stars = managers->AddComponent<StarManager>();
        m.hearts = managers->AddComponent<HeartManager>();
        m.keys = managers->AddComponent<KeyManager>();
        m.timer = managers->AddComponent<TimeManager>();
        managers->AddComponent<InputData>();
        m.input = managers->AddComponent<InputManager>();
        m.avatar = managers->AddComponent<GenAvatar>();
        m.game = managers->AddComponent<GameManager>();
        Object* hud = LevelScene().CreateObject("HUD");
        m.gui = hud->AddComponent<GuiManager>();
        auto panel = [&](const char* name) { return Ref<Object>(LevelScene().CreateObject(name, hud)); };
        m.gui->dieCanvas = panel("DieCanvas");
        m.gui->finishCanvas = panel("FinishCanvas");
        m.gui->skipButton = panel("SkipButton");
        m.gui->checkpointButton = panel("CheckpointButton");
        m.gui->nextLevelButton = panel("NextLevelButton");
        m.gui->kingPanel = panel("KingPanel");
        Object* marker = LevelScene().CreateObject("CheckpointImg", hud);
        marker->SetActive(false);
        m.gui->checkpointImg = Ref<Object>(marker);
        m.gui->skipButton->SetActive(false);
        Object* deaths = LevelScene().CreateObject("DeathPanel", hud);
        m.deathPanel = deaths->AddComponent<DeathPanel>();
        return m;
    }

    /// A level list with the given scene names (display names and pictures alike), given to the
    /// HUD and the finish.
    void UseLevelList(std::initializer_list<const char*> sceneNames) {
        auto list = std::make_shared<LevelList>();
        for (const char* name : sceneNames) {
            list->sceneNames.emplace_back(name);
            list->levelNames.emplace_back(name);
            list->levelSprites.emplace_back(name);
        }
        if (m.gui) m.gui->levelList = list;
        if (m.game) m.game->levelList = list;
    }

    /// The player rig at feet position (no movement controller: it falls and stands by physics).
    PlayerRig Player(glm::vec3 feet = {0.0f, 0.0f, 0.0f}) {
        PlayerRig rig;
        rig.root = LevelScene().CreateObject("Player");
        rig.root->SetTag("Player");
        rig.root->SetLayer(kIgnoreRaycastLayer);
        rig.root->GetTransform().SetLocalPosition(feet);
        rig.body = rig.root->AddComponent<Rigidbody>();
        rig.body->freezeRotation = true;
        auto* capsule = rig.root->AddComponent<CapsuleCollider>();
        capsule->center = {0.0f, 1.0f, 0.0f};
        capsule->height = 2.0f;
        capsule->radius = 0.35f;
        // The probe is created first so that, within a step, it looks before the controller
        // decides: lethal ground kills in the very step the probe finds it.
        Object* probe = LevelScene().CreateObject("Probe", rig.root);
        probe->SetLayer(kIgnoreRaycastLayer);
        probe->GetTransform().SetLocalPosition({0.0f, 0.1f, 0.0f});
        rig.probe = probe->AddComponent<RaycastCheck>();
        rig.game = rig.root->AddComponent<PlayerGame>();
        rig.anim = rig.root->AddComponent<PlayerAnim>();
        rig.game->rayCheck = Ref<RaycastCheck>(rig.probe);
        rig.modelRoot = LevelScene().CreateObject("ModelRoot", rig.root);
        rig.cameraControls = LevelScene().CreateObject("CameraControls", rig.root);
        rig.cameraControls->GetTransform().SetLocalPosition({0.0f, 1.6f, 0.0f});
        rig.cameraControls->AddComponent<CameraController>();
        Object* cameraRoot = LevelScene().CreateObject("CameraRoot", rig.cameraControls);
        Object* cameraObject = LevelScene().CreateObject("Camera", cameraRoot);
        cameraObject->GetTransform().SetLocalPosition({0.0f, 0.0f, -5.0f});
        rig.camera = cameraObject->AddComponent<Camera>();
        return rig;
    }

    /// Runs count frames of 0.016 s.
    void Frames(int count) {
        for (int k = 0; k < count; ++k) world.Frame();
    }
    /// Runs frames until at least seconds of game time have passed.
    void RunSeconds(double seconds) {
        const double until = world.GameTime() + seconds - 1e-9;
        while (world.GameTime() < until) world.Frame();
    }
    /// Runs frames until at least one more physics step has run.
    void NextPhysicsStep() {
        const auto before = world.PhysicsStepCount();
        while (world.PhysicsStepCount() == before) world.Frame();
    }

    LogCapture log;
    TempPreferences prefs;
    ManualClock clock{0.016};
    World world{&clock};
    // Declared after the world so they leave it first.
    PhysicsWorld physics;
    InputSystem input;
    Scene* scene = nullptr;
    LevelManagers m;
};

}  // namespace echo::game::test
