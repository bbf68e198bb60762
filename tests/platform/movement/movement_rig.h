#pragma once
// A headless world with physics, a small course built in code and the player rig the scenes use:
// root at the feet with body, capsule, Mover, WalkerController and a test input source; children
// "ModelRoot" (ModelTurner) and "CameraControls" (CameraController, test camera input) at head
// height, with "CameraRoot" / "Camera" (Camera, CameraDistanceRayCaster) 5 units behind.

#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/clock.h"
#include "platform/core/layers.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/movement/camera_controller.h"
#include "platform/movement/camera_distance_ray_caster.h"
#include "platform/movement/camera_input_source.h"
#include "platform/movement/character_input_source.h"
#include "platform/movement/model_turner.h"
#include "platform/movement/mover.h"
#include "platform/movement/walker_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"

namespace echo::testing {

/// Movement input the test sets directly.
class TestCharacterInput : public CharacterInputSource {
public:
    float horizontal = 0.0f;
    float vertical = 0.0f;
    bool jump = false;
    float GetHorizontalMovementInput() const override { return horizontal; }
    float GetVerticalMovementInput() const override { return vertical; }
    bool IsJumpKeyPressed() const override { return jump; }
};

/// Camera input the test sets directly.
class TestCameraInput : public CameraInputSource {
public:
    float horizontal = 0.0f;
    float vertical = 0.0f;
    float GetHorizontalCameraInput() const override { return horizontal; }
    float GetVerticalCameraInput() const override { return vertical; }
};

/// The world, its physics, the course and the player.
class MovementRig {
public:
    static constexpr double kFrame = 0.016;

    MovementRig() : clock_(kFrame), world_(&clock_) { physics_.Attach(world_); }
    ~MovementRig() { physics_.Detach(); }

    World& GetWorld() { return world_; }
    PhysicsWorld& Physics() { return physics_; }

    /// A static box centred at centre with full edge lengths size (rotation in Euler degrees).
    Object* AddBox(const std::string& name, glm::vec3 centre, glm::vec3 size,
                   glm::vec3 eulerDegrees = glm::vec3(0.0f)) {
        world_.BeginCreationBatch();
        Object* box = world_.CreateObject(name);
        box->GetTransform().SetLocalPosition(centre);
        box->GetTransform().SetLocalScale(size);
        box->GetTransform().SetLocalEulerAngles(eulerDegrees);
        box->AddComponent<BoxCollider>();
        world_.EndCreationBatch();
        return box;
    }

    /// The player with its feet at feet.
    void AddPlayer(glm::vec3 feet) {
        world_.BeginCreationBatch();
        player = world_.CreateObject("Player");
        player->SetTag("Player");
        player->SetLayer(kIgnoreRaycastLayer);
        player->GetTransform().SetLocalPosition(feet);
        body = player->AddComponent<Rigidbody>();
        body->freezeRotation = true;
        body->mass = 1.0f;
        capsule = player->AddComponent<CapsuleCollider>();
        capsule->center = glm::vec3(0.0f, 1.0f, 0.0f);
        capsule->height = 2.0f;
        capsule->radius = 0.35f;
        mover = player->AddComponent<Mover>();
        walker = player->AddComponent<WalkerController>();
        input = player->AddComponent<TestCharacterInput>();

        model = world_.CreateObject("ModelRoot");
        model->SetParent(player, false);
        turner = model->AddComponent<ModelTurner>();

        controls = world_.CreateObject("CameraControls");
        controls->SetParent(player, false);
        controls->GetTransform().SetLocalPosition(glm::vec3(0.0f, 1.6f, 0.0f));
        cameraController = controls->AddComponent<CameraController>();
        cameraInput = controls->AddComponent<TestCameraInput>();
        Object* root = world_.CreateObject("CameraRoot");
        root->SetParent(controls, false);
        cameraObject = world_.CreateObject("Camera");
        cameraObject->SetParent(root, false);
        cameraObject->GetTransform().SetLocalPosition(glm::vec3(0.0f, 0.0f, -5.0f));
        camera = cameraObject->AddComponent<Camera>();
        distance = cameraObject->AddComponent<CameraDistanceRayCaster>();
        for (Object* o : {player, model, controls, root, cameraObject}) o->SetLayer(kIgnoreRaycastLayer);
        world_.EndCreationBatch();
    }

    /// Runs frames for about seconds, calling each(frameIndex) after every frame.
    template <class F>
    void Run(double seconds, F&& each) {
        const int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) {
            world_.Frame();
            each(i);
        }
    }
    /// Runs frames for about seconds.
    void Run(double seconds) {
        Run(seconds, [](int) {});
    }

    glm::vec3 Feet() const { return player->GetTransform().WorldPosition(); }
    float HorizontalSpeed() const {
        const glm::vec3 v = body->Velocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }

    Object* player = nullptr;
    Rigidbody* body = nullptr;
    CapsuleCollider* capsule = nullptr;
    Mover* mover = nullptr;
    WalkerController* walker = nullptr;
    TestCharacterInput* input = nullptr;
    Object* model = nullptr;
    ModelTurner* turner = nullptr;
    Object* controls = nullptr;
    CameraController* cameraController = nullptr;
    TestCameraInput* cameraInput = nullptr;
    Object* cameraObject = nullptr;
    Camera* camera = nullptr;
    CameraDistanceRayCaster* distance = nullptr;

private:
    ManualClock clock_;
    World world_;
    PhysicsWorld physics_;
};

}  // namespace echo::testing
