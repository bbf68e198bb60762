// The camera rig: turning with input and toward directions, the wall-avoiding camera distance,
// and the model turning toward the motion.

#include "platform/movement/camera_controller.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/component_registry.h"
#include "platform/core/reflect.h"
#include "platform/render/camera.h"
#include "tests/platform/movement/movement_rig.h"

namespace echo {
namespace {

using testing::MovementRig;

float YawOf(glm::vec3 forward) {
    return glm::degrees(std::atan2(forward.x, forward.z));
}

class CameraRigTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.AddBox("Floor", {0.0f, -0.5f, 0.0f}, {60.0f, 1.0f, 60.0f});
        rig.AddPlayer({0.0f, 0.0f, 0.0f});
        rig.Run(0.1);
    }
    MovementRig rig;
};

TEST_F(CameraRigTest, TurnTowardDirectionAtUnlimitedSpeedIsImmediate) {
    const glm::vec3 directions[] = {{1, 0, 0}, {0, 0, -1}, {-1, 0, 1}, {0.3f, 0, -0.9f}};
    for (const glm::vec3 dir : directions) {
        rig.cameraController->TurnTowardDirection(dir, CameraController::kUnlimitedSpeed);
        const glm::vec3 f = rig.cameraController->GetFacingDirection();
        EXPECT_NEAR(glm::dot(f, glm::normalize(dir)), 1.0f, 1e-5f) << "before any frame";
        rig.Run(0.05);
        EXPECT_NEAR(glm::dot(rig.cameraController->GetFacingDirection(), glm::normalize(dir)), 1.0f, 1e-5f)
            << "and it stays";
    }
    // Also while the controller is disabled (the finish turns the camera after disabling it).
    rig.cameraController->SetEnabled(false);
    rig.cameraController->TurnTowardDirection({0, 0, 1}, CameraController::kUnlimitedSpeed);
    EXPECT_NEAR(YawOf(rig.controls->GetTransform().Forward()), 0.0f, 1e-3f);
}

TEST_F(CameraRigTest, TurnTowardDirectionAtFiniteSpeedIsGradual) {
    rig.cameraController->TurnTowardDirection({1, 0, 0}, 90.0f);
    EXPECT_NEAR(YawOf(rig.cameraController->GetFacingDirection()), 0.0f, 1e-4f) << "nothing before a frame";
    rig.Run(0.48);  // 30 frames
    EXPECT_NEAR(YawOf(rig.cameraController->GetFacingDirection()), 90.0f * 0.48f, 0.1f);
    EXPECT_TRUE(rig.cameraController->IsTurning());
    rig.Run(0.6);
    EXPECT_NEAR(YawOf(rig.cameraController->GetFacingDirection()), 90.0f, 1e-3f);
    EXPECT_FALSE(rig.cameraController->IsTurning());
    // The shorter way round: from 90 to -135 turns through 180, not back through 0.
    rig.cameraController->TurnTowardDirection({-1, 0, -1}, 90.0f);
    rig.Run(0.16);
    EXPECT_GT(YawOf(rig.cameraController->GetFacingDirection()), 90.0f);
}

TEST_F(CameraRigTest, InputTurnsTheRigAndPitchStaysWithinTheLimits) {
    rig.cameraInput->horizontal = 1.0f;
    rig.Run(0.16);  // 10 frames × 250 °/s × 0.016 s
    EXPECT_NEAR(rig.cameraController->Yaw(), 40.0f, 1e-3f);
    rig.cameraInput->horizontal = 0.0f;
    rig.cameraInput->vertical = 5.0f;
    rig.Run(1.0);
    EXPECT_NEAR(rig.cameraController->Pitch(), 60.0f, 1e-4f);
    EXPECT_LT(rig.cameraController->GetFacingDirection().y, 0.0f) << "positive pitch looks down";
    rig.cameraInput->vertical = -5.0f;
    rig.Run(1.0);
    EXPECT_NEAR(rig.cameraController->Pitch(), -60.0f, 1e-4f);
    // Disabled, it no longer follows the input.
    rig.cameraController->SetEnabled(false);
    rig.cameraInput->horizontal = 1.0f;
    const float yaw = rig.cameraController->Yaw();
    rig.Run(0.2);
    EXPECT_EQ(rig.cameraController->Yaw(), yaw);
}

TEST_F(CameraRigTest, ARotationSetByTheGameIsKept) {
    rig.cameraController->TurnTowardDirection({1, 0, 0}, CameraController::kUnlimitedSpeed);
    rig.Run(0.05);
    rig.controls->GetTransform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    rig.Run(0.05);
    EXPECT_NEAR(YawOf(rig.cameraController->GetFacingDirection()), 0.0f, 1e-3f);
}

TEST_F(CameraRigTest, SteeringFollowsTheTurnedCamera) {
    rig.cameraController->TurnTowardDirection({-1, 0, 0}, CameraController::kUnlimitedSpeed);
    rig.input->vertical = 1.0f;
    rig.Run(0.3);
    EXPECT_LT(rig.body->Velocity().x, -6.9f);
}

TEST_F(CameraRigTest, ARigStopsFollowingABodyThatFallsBelowItsLowestHeight) {
    rig.cameraController->lowestHeight = -3.0f;
    // A fall past the floor's edge: the body goes on down, the rig waits at its lowest height.
    rig.player->GetTransform().SetWorldPosition({40.0f, -1.0f, 0.0f});
    rig.Run(0.05);
    EXPECT_NEAR(rig.controls->GetTransform().WorldPosition().y, rig.Feet().y + 1.6f,
                1e-4f);  // still on the body
    rig.player->GetTransform().SetWorldPosition({40.0f, -20.0f, 0.0f});
    rig.Run(0.05);
    const glm::vec3 pivot = rig.controls->GetTransform().WorldPosition();
    EXPECT_FLOAT_EQ(pivot.y, -3.0f);
    EXPECT_NEAR(pivot.x, 40.0f, 1e-4f);  // it still moves along with the body
    // Put back up (a retry), it follows at once from its place on the body.
    rig.player->GetTransform().SetWorldPosition({0.0f, 0.0f, 0.0f});
    rig.Run(0.05);
    EXPECT_NEAR(rig.controls->GetTransform().WorldPosition().y, rig.Feet().y + 1.6f, 1e-4f);
    EXPECT_NEAR(rig.controls->GetTransform().LocalPosition().y, 1.6f, 1e-4f);
}

TEST_F(CameraRigTest, CameraDistanceShrinksInFrontOfAWallAndComesBack) {
    rig.Run(0.1);
    EXPECT_NEAR(rig.distance->CurrentDistance(), 5.0f, 1e-4f) << "free: the wanted distance";
    // A wall 2 units behind the head: its face at z = -2.
    Object* wall = rig.AddBox("Wall", {0.0f, 2.0f, -2.5f}, {10.0f, 6.0f, 1.0f});
    rig.Run(0.016);
    const glm::vec3 cam = rig.cameraObject->GetTransform().WorldPosition();
    EXPECT_LT(rig.distance->CurrentDistance(), 2.0f);
    EXPECT_GE(cam.z, -2.0f + rig.distance->sphereRadius - 1e-3f) << "the camera never reaches into the wall";
    EXPECT_GT(rig.distance->CurrentDistance(), 1.4f) << "but stays as far out as it can";
    // Turned sideways the wall is out of the way again; the camera eases back out.
    rig.cameraController->TurnTowardDirection({1, 0, 0}, CameraController::kUnlimitedSpeed);
    rig.Run(0.016);
    EXPECT_LT(rig.distance->CurrentDistance(), 5.0f - 0.5f) << "eases out, not at once";
    rig.Run(1.0);
    EXPECT_NEAR(rig.distance->CurrentDistance(), 5.0f, 1e-3f);
    // Disabled, it leaves the camera where it is.
    rig.distance->SetEnabled(false);
    rig.cameraController->TurnTowardDirection({0, 0, 1}, CameraController::kUnlimitedSpeed);
    rig.Run(0.1);
    EXPECT_NEAR(rig.distance->CurrentDistance(), 5.0f, 1e-3f);
    (void)wall;
}

TEST_F(CameraRigTest, CollidersTheCameraMayPassDoNotPullItInAndADrawnOneBehindThemDoes) {
    rig.Run(0.1);
    // A thin guard wall 2 units behind the head, and a thick one 4 units behind.
    Object* guard = rig.AddBox("Guard", {0.0f, 2.0f, -2.05f}, {10.0f, 6.0f, 0.1f});
    rig.AddBox("Rock", {0.0f, 2.0f, -4.5f}, {10.0f, 6.0f, 1.0f});
    rig.distance->passThrough = [guard](const Object& hit) { return &hit == guard; };
    rig.Run(0.016);
    EXPECT_GT(rig.distance->CurrentDistance(), 3.0f) << "passes the guard";
    EXPECT_LT(rig.distance->CurrentDistance(), 4.0f) << "stops in front of the rock";
    // With the rule gone, the guard pulls the camera in again.
    rig.distance->passThrough = nullptr;
    rig.Run(0.016);
    EXPECT_LT(rig.distance->CurrentDistance(), 2.0f);
}

TEST_F(CameraRigTest, ADistanceScaleDrawsTheCameraBackAndIsStillCut) {
    rig.Run(0.1);
    rig.distance->distanceScale = 2.0f;
    rig.Run(1.0);
    EXPECT_NEAR(rig.distance->CurrentDistance(), 10.0f, 1e-3f);
    rig.AddBox("Wall", {0.0f, 2.0f, -8.5f}, {10.0f, 6.0f, 1.0f});
    rig.Run(0.016);
    EXPECT_LT(rig.distance->CurrentDistance(), 8.0f);
}

TEST_F(CameraRigTest, LookingUpKeepsTheCameraAboveTheFloor) {
    rig.cameraInput->vertical = -10.0f;  // tilt the view up: the camera swings down behind
    float lowest = 10.0f;
    rig.Run(0.5, [&](int) { lowest = std::min(lowest, rig.cameraObject->GetTransform().WorldPosition().y); });
    EXPECT_NEAR(rig.cameraController->Pitch(), -60.0f, 1e-4f);
    EXPECT_GE(lowest, rig.distance->sphereRadius - 1e-3f);
    EXPECT_LT(rig.distance->CurrentDistance(), 2.0f);
}

TEST_F(CameraRigTest, ModelTurnsTowardTheMotionAtItsTurnSpeed) {
    struct TurnCase {
        float horizontal, vertical;
        float expectedYaw;
    };
    const TurnCase cases[] = {{1, 0, 90}, {0, -1, 180}, {-1, 0, -90}, {0, 1, 0}};
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.expectedYaw);
        rig.input->horizontal = c.horizontal;
        rig.input->vertical = c.vertical;
        const float before = YawOf(rig.model->GetTransform().Forward());
        rig.Run(0.016 * 3);
        const float afterFew = YawOf(rig.model->GetTransform().Forward());
        float turned = std::fabs(afterFew - before);
        if (turned > 180.0f) turned = 360.0f - turned;
        EXPECT_LE(turned, 720.0f * 0.016f * 3 + 1e-2f) << "gradual";
        rig.Run(0.5);
        const float yaw = YawOf(rig.model->GetTransform().Forward());
        float error = std::fabs(yaw - c.expectedYaw);
        if (error > 180.0f) error = 360.0f - error;
        EXPECT_LT(error, 1e-2f);
    }
    // Standing still keeps the heading.
    rig.input->horizontal = 0.0f;
    rig.input->vertical = 0.0f;
    rig.Run(0.5);
    EXPECT_NEAR(YawOf(rig.model->GetTransform().Forward()), 0.0f, 1e-2f);
}

TEST(MovementRegistration, ComponentsAreKnownByName) {
    for (const char* name :
         {"Mover", "WalkerController", "CameraController", "CameraDistanceRayCaster", "ModelTurner", "Camera"}) {
        EXPECT_NE(FindComponentType(name), nullptr) << name;
    }
}

}  // namespace
}  // namespace echo
