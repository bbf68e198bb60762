#include "game/level/player_teleport.h"

#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/quaternion.hpp>

#include "game/level/heart_manager.h"
#include "game/level/level_settings.h"
#include "game/level/level_sonu.h"
#include "game/level/player_game.h"
#include "platform/movement/camera_controller.h"
#include "tests/game/level/level_items_world.h"

namespace echo::game {
namespace {

using test::LevelItemsWorld;

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

glm::quat Yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), kUp);
}

// The player with its run controller, model and camera rig; a level with its start; the shortcuts.
class Shortcuts : public LevelItemsWorld {
protected:
    Shortcuts() {
        Object* level = scene->CreateObject("Level");
        start = scene->CreateObject("PlayerStart");
        Place(start, {5.0f, 1.0f, 5.0f});
        start->GetTransform().SetWorldRotation(Yaw(90.0f));
        level->AddComponent<LevelSettings>();
        hearts = scene->CreateObject("Managers")->AddComponent<HeartManager>();
        Pad("Ground", {0.0f, 0.0f, 0.0f});
        pad = Pad("Checkpoint", {-6.0f, 0.0f, 2.0f}, "checkpoint");
        pad->GetTransform().SetWorldRotation(Yaw(180.0f));
        player = Character({0.0f, 0.0f, 0.0f});
        model = scene->CreateObject("ModelRoot", player);
        Object* rig = scene->CreateObject("CameraControls", player);
        rig->GetTransform().SetLocalPosition({0.0f, 1.6f, 0.0f});
        camera = rig->AddComponent<CameraController>();
        playerGame = player->AddComponent<PlayerGame>();
        teleport = scene->CreateObject("Shortcuts")->AddComponent<PlayerTeleport>();
        Frames(1);
    }
    glm::vec3 Feet() const { return player->GetTransform().WorldPosition(); }
    static float Angle(glm::quat a, glm::quat b) { return glm::degrees(glm::angle(glm::inverse(a) * b)); }

    Object* start = nullptr;
    Object* pad = nullptr;
    Object* player = nullptr;
    Object* model = nullptr;
    CameraController* camera = nullptr;
    PlayerGame* playerGame = nullptr;
    PlayerTeleport* teleport = nullptr;
    HeartManager* hearts = nullptr;
};

TEST_F(Shortcuts, QPutsThePlayerAtTheStartFacingItsForward) {
    ASSERT_EQ(PlayerTeleport::instance.Get(), teleport);
    ASSERT_EQ(PlayerGame::Instance.Get(), playerGame);
    Place(player, {1.0f, 7.0f, -3.0f});
    Press(Key::Q);
    EXPECT_EQ(Feet(), glm::vec3(5.0f, 1.0f, 5.0f));
    EXPECT_LT(Angle(model->GetTransform().WorldRotation(), Yaw(90.0f)), 0.01f);
    EXPECT_NEAR(camera->Yaw(), 90.0f, 0.01f);
    EXPECT_FALSE(playerGame->isDead);
}

TEST_F(Shortcuts, EGoesThreeUnitsAboveTheCheckpointSavedInThisRunOnly) {
    // No checkpoint saved yet: E does nothing.
    Press(Key::E);
    EXPECT_EQ(Feet(), glm::vec3(0.0f, 0.0f, 0.0f));

    Place(player, {-6.0f, 0.0f, 2.0f});
    Frames(1);
    RaycastCheck* probe = ProbeOf(player);
    ASSERT_TRUE(probe->checkpointActive);
    Place(player, {0.0f, 0.0f, 0.0f});
    Frames(1);
    hearts->collectedHearts = 2;
    Press(Key::E);
    EXPECT_EQ(Feet(), glm::vec3(-6.0f, 2.5f, 2.0f));  // the pad's origin is 0.5 below its top
    EXPECT_LT(Angle(model->GetTransform().WorldRotation(), Yaw(180.0f)), 0.01f);
    EXPECT_NEAR(std::abs(camera->Yaw()), 180.0f, 0.01f);
    EXPECT_EQ(hearts->collectedHearts, 2);

    // A retry clears the saved state but keeps the object: the last run's checkpoint is no
    // shortcut in the new run (a jump there would make a short run a best time).
    probe->checkpointActive = false;
    probe->checkpointPosition = glm::vec3(0.0f);
    Place(player, {0.0f, 0.0f, 0.0f});
    Frames(1);
    Press(Key::E);
    EXPECT_EQ(Feet(), glm::vec3(0.0f, 0.0f, 0.0f));

    // Saved again in the new run: E leads there once more.
    Place(player, {-6.0f, 0.0f, 2.0f});
    Frames(1);
    ASSERT_TRUE(probe->checkpointActive);
    Place(player, {0.0f, 0.0f, 0.0f});
    Frames(1);
    Press(Key::E);
    EXPECT_EQ(Feet(), glm::vec3(-6.0f, 2.5f, 2.0f));
}

TEST_F(Shortcuts, QAndEDoNothingWhileDeadOrAfterTheFinish) {
    Place(player, {-6.0f, 0.0f, 2.0f});
    Frames(1);
    ASSERT_TRUE(ProbeOf(player)->checkpointActive);
    struct Case {
        const char* name;
        std::function<void()> into;  // puts the player in the state
    };
    const Case cases[] = {
        {"dead", [&] { playerGame->isDead = true; }},
        {"finished", [&] { LevelSonu::OnLevelFinished().Raise(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(player, {1.0f, 7.0f, -3.0f});
        c.into();
        for (Key key : {Key::Q, Key::E}) {
            Press(key);
            EXPECT_EQ(Feet(), glm::vec3(1.0f, 7.0f, -3.0f)) << KeyName(key);
        }
        // Back in play (a retry or a continue), both work again.
        playerGame->isDead = false;
        PlayerGame::OnPlayerContinue().Raise();
        Press(Key::Q);
        EXPECT_EQ(Feet(), glm::vec3(5.0f, 1.0f, 5.0f));
    }
}

TEST_F(Shortcuts, BothKeysInOneFrameEndAtTheCheckpoint) {
    Place(player, {-6.0f, 0.0f, 2.0f});
    Frames(1);
    taps.Queue(Key::Q, true);
    taps.Queue(Key::E, true);
    Frames(1);
    EXPECT_EQ(Feet(), glm::vec3(-6.0f, 2.5f, 2.0f));
}

}  // namespace
}  // namespace echo::game
