// The run controller through a headless level: death on lethal ground and below the death
// height, the heart rescue and its grace second, retry, checkpoint continue, the skip button and
// the order of the steps that the two events show.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/level/level_test_world.h"

namespace echo::game::test {
namespace {

// Tests drive the run controller from outside: they build a level, change what the controller
// reads (hearts, death height, position), advance the world by steps or frames and then look at
// the rig, the managers and the log. BuildLevel or Player must fill rig before Teleport,
// StepUntilZemin or Feet is used, since these go straight through its pointers.
class PlayerGameTest : public LevelTestWorld {
protected:
    /// A level with managers, a start at the origin and the player standing on an untagged
    /// platform "Ground" (top at y = 0).
    void BuildLevel(float yposDie = -30.0f) {
        // The default death height of -30 lies far below the platform, so a test that wants a
        // death by height raises m.settings->ypos_die later.
        Level({0.0f, 0.0f, 0.0f}, yposDie);
        Managers();
        Platform("Ground", {0.0f, -0.5f, 0.0f});
        rig = Player({0.0f, 0.0f, 0.0f});
    }
    /// Puts the player (at rest) with its feet at feet.
    void Teleport(glm::vec3 feet) {
        rig.root->GetTransform().SetWorldPosition(feet);
        // Without this, speed gathered before the move would carry over to the new place.
        rig.body->SetVelocity(glm::vec3(0.0f));
    }
    /// Steps until the probe reports lethal ground (at most 50 steps).
    bool StepUntilZemin() {
        // Returning straight after the step that hit lets the caller check what happened in that
        // very step. The limit keeps a probe that finds nothing from hanging the test.
        for (int k = 0; k < 50; ++k) {
            NextPhysicsStep();
            if (rig.probe->raycastHitZemin) return true;
        }
        return false;
    }
    glm::vec3 Feet() const { return rig.root->GetTransform().WorldPosition(); }

    PlayerRig rig;
};

// One way of marking a platform as lethal. name becomes the test's suffix; tag and layer go to
// Platform unchanged.
struct LethalCase {
    const char* name;
    const char* tag;
    const char* layer;
};

class LethalGroundTest : public PlayerGameTest, public ::testing::WithParamInterface<LethalCase> {};

TEST_P(LethalGroundTest, NoHeartDiesInTheStepTheProbeFindsIt) {
    BuildLevel();
    Platform("Lava", {10.0f, -0.5f, 0.0f}, {4.0f, 1.0f, 4.0f}, GetParam().tag, GetParam().layer);
    // The player first spends ten frames on "Ground" and must still be alive, so the death below
    // can be put down to the lava.
    Frames(10);
    ASSERT_FALSE(rig.game->isDead);
    Teleport({10.0f, 0.0f, 0.0f});
    ASSERT_TRUE(StepUntilZemin());
    // No step is run between the probe's hit and this check, so a death that came one step late
    // would fail here.
    EXPECT_TRUE(rig.game->isDead);
    EXPECT_EQ(rig.game->totalDie, 1);
    EXPECT_TRUE(log.Has("zemin ray hit"));
    EXPECT_EQ(rig.anim->LastPlayedState(), "Die");
    EXPECT_TRUE(m.gui->dieCanvas->ActiveSelf());
    ASSERT_EQ(m.deathPanel->Deaths().size(), 1u);
}

// The generator returns the name field because test suffixes must be unique and made of plain
// letters and digits.
INSTANTIATE_TEST_SUITE_P(ByTagAndLayer, LethalGroundTest,
                         ::testing::Values(LethalCase{"Tag", "zemin", ""}, LethalCase{"Layer", "", "zemin"},
                                           LethalCase{"Both", "zemin", "zemin"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PlayerGameTest, HeartPutsThePlayerAboveTheLastPlatformWithAGraceSecond) {
    BuildLevel();
    Platform("Lava", {10.0f, -0.5f, 0.0f}, {4.0f, 1.0f, 4.0f}, "zemin");
    Frames(10);
    // One heart is the sole difference from the lethal ground case above, and it turns the death
    // into a rescue.
    m.hearts->collectedHearts = 1;
    Teleport({10.0f, 0.0f, 0.0f});
    ASSERT_TRUE(StepUntilZemin());
    // The rescue happened in this step: 1.5 above the origin of "Ground" (0, -0.5, 0).
    EXPECT_FALSE(rig.game->isDead);
    EXPECT_TRUE(rig.game->isTeleport);
    EXPECT_EQ(m.hearts->collectedHearts, 0);
    EXPECT_TRUE(log.Has("1 can yandi player isinlandi"));
    EXPECT_NEAR(Feet().x, 0.0f, 1e-4);
    // The height is -0.5 + 1.5 = 1.0. It gets a wider tolerance than x and z, so a small drop
    // within the step still passes.
    EXPECT_NEAR(Feet().y, 1.0f, 0.02);
    EXPECT_NEAR(Feet().z, 0.0f, 1e-4);

    // Within the grace second neither death nor rescue, even below the death height.
    m.settings->ypos_die = 50.0f;
    // The two runs lie on either side of the grace second: 0.9 s is still inside it, 0.9 + 0.2 =
    // 1.1 s is past it. Neither check falls on the boundary, where rounding of the frame times
    // would matter.
    RunSeconds(0.9);
    EXPECT_FALSE(rig.game->isDead);
    EXPECT_TRUE(rig.game->isTeleport);
    // When it ends, still below the death height and no heart left: death.
    RunSeconds(0.2);
    EXPECT_TRUE(rig.game->isDead);
    EXPECT_TRUE(log.Has("levelSettings.ypos_die hit"));
}

TEST_F(PlayerGameTest, SecondRescueWhenTheGraceEndsWithAHeartLeft) {
    BuildLevel();
    Frames(5);
    m.hearts->collectedHearts = 2;
    m.settings->ypos_die = 50.0f;  // every height is below it now
    // The first heart goes in the first step below the height, 2 to 1. The rescue puts the player
    // near y = 1, still below 50, so the next check after the grace has to spend another.
    NextPhysicsStep();
    EXPECT_EQ(m.hearts->collectedHearts, 1);
    RunSeconds(0.95);
    EXPECT_EQ(m.hearts->collectedHearts, 1);
    // 0.95 + 0.1 = 1.05 s passes the end of the first grace but stays well within the second, so
    // the player is alive with no hearts left.
    RunSeconds(0.1);
    EXPECT_EQ(m.hearts->collectedHearts, 0);
    EXPECT_FALSE(rig.game->isDead);
    EXPECT_EQ(log.Count("1 can yandi player isinlandi"), 2);
}

// The player starts on the lava, so no harmless platform has been stood on. The start lies at (5,
// 0, 5) to tell a rescue to the world origin from one to the level's start.
TEST_F(PlayerGameTest, RescueWithoutAnyEarlierPlatformGoesToOneAndAHalfAboveTheOrigin) {
    Level({5.0f, 0.0f, 5.0f});
    Managers();
    Platform("Lava", {5.0f, -0.5f, 5.0f}, {4.0f, 1.0f, 4.0f}, "zemin");
    rig = Player({5.0f, 0.0f, 5.0f});
    m.hearts->collectedHearts = 1;
    ASSERT_TRUE(StepUntilZemin());
    EXPECT_NEAR(Feet().x, 0.0f, 1e-4);
    EXPECT_NEAR(Feet().y, 1.5f, 0.02);
    EXPECT_NEAR(Feet().z, 0.0f, 1e-4);
    EXPECT_EQ(m.hearts->collectedHearts, 0);
}

TEST_F(PlayerGameTest, HeightExactlyAtTheDeathHeightIsSafe) {
    struct Case {
        float feet;
        bool dies;
    };
    // The comparison is strict: -30 is not below -30 and survives, while a thousandth lower dies.
    const Case cases[] = {{-30.0f, false}, {-29.999f, false}, {-30.001f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feet);
        // Each case unloads its scene at the end of the loop, so the old pointer is dropped before
        // a scene with a new name is made.
        scene = nullptr;
        LevelScene(std::string("Height") + std::to_string(c.feet));
        Level({0.0f, 0.0f, 0.0f}, -30.0f);
        Managers();
        rig = Player({0.0f, c.feet, 0.0f});
        rig.body->isKinematic = true;  // stays exactly where it is put
        Frames(3);
        EXPECT_EQ(rig.game->isDead, c.dies);
        world.UnloadScene(*scene);
        Frames(1);
    }
}

TEST_F(PlayerGameTest, DeathStepsHaveRunWhenOnPlayerDiedIsRaised) {
    BuildLevel();
    prefs.Store().SetString("PlayerNick", "Ayse");
    prefs.Store().SetString("SelectedFlag", "tr");
    Frames(3);
    m.avatar->flags = {"de", "tr"};
    m.timer->StartTimer();
    std::vector<std::string> seen;
    // The handler captures locals by reference. The subscription is declared after seen and so
    // ends before it is destroyed.
    ScopedSubscription died(PlayerGame::OnPlayerDied(), [&] {
        // This is recorded first because a failing ASSERT_EQ further down leaves just the lambda,
        // not the test.
        seen.push_back("died");
        EXPECT_TRUE(rig.game->isDead);
        EXPECT_EQ(rig.game->totalDie, 1);
        EXPECT_TRUE(m.timer->stopTimer);
        EXPECT_EQ(rig.anim->LastPlayedState(), "Die");
        EXPECT_TRUE(m.gui->dieCanvas->ActiveSelf());  // the HUD subscribed first
        ASSERT_EQ(m.deathPanel->Deaths().size(), 1u);
        EXPECT_EQ(m.deathPanel->Deaths()[0].name, "Ayse");
        EXPECT_EQ(m.deathPanel->Deaths()[0].flag, "tr");
    });
    m.settings->ypos_die = 50.0f;
    NextPhysicsStep();
    // This catches an event that was not raised, in which case the checks in the handler would not
    // have run, as well as one raised twice.
    EXPECT_EQ(seen, std::vector<std::string>{"died"});
    // Dead: the checks stop, no second death.
    RunSeconds(0.5);
    EXPECT_EQ(rig.game->totalDie, 1);
}

TEST_F(PlayerGameTest, RetryRestoresTheRunAndRaisesOnPlayerContinueMidway) {
    BuildLevel();
    Object* pad = Platform("Pad", {20.0f, -0.5f, 0.0f}, {4.0f, 1.0f, 4.0f}, "checkpoint");
    Frames(3);
    Teleport({20.0f, 0.0f, 0.0f});
    RunSeconds(0.1);
    ASSERT_TRUE(rig.probe->checkpointActive);
    ASSERT_TRUE(m.gui->checkpointImg->ActiveSelf());
    // Stars and keys get values that differ from those after a retry, so the reset shows. Hearts
    // must be 0, or the fall below the death height would end in a rescue instead of a death.
    m.stars->collectedStars = 3;
    m.keys->collectedKeys = 2;
    m.hearts->collectedHearts = 0;
    m.timer->timerReached = true;
    m.input->firstInput = true;
    m.settings->ypos_die = 50.0f;
    NextPhysicsStep();
    ASSERT_TRUE(rig.game->isDead);
    // The start at y = 0 is below 50, so leaving the height raised would kill the player again
    // soon after the retry.
    m.settings->ypos_die = -30.0f;

    bool continued = false;
    ScopedSubscription sub(PlayerGame::OnPlayerContinue(), [&] {
        continued = true;
        // Raised after the respawns and before the probe and the counters are reset.
        EXPECT_TRUE(m.settings->stars.empty());
        EXPECT_EQ(rig.probe->checkpointPosition, pad->GetTransform().WorldPosition());
        EXPECT_EQ(m.stars->collectedStars, 3);
        EXPECT_FALSE(m.gui->dieCanvas->ActiveSelf());  // the HUD hid its panels first
    });
    rig.game->On_RetryPlayer();
    // No frame has run since the call, so the event is raised inside On_RetryPlayer itself.
    EXPECT_TRUE(continued);
    EXPECT_FALSE(m.timer->timerReached);
    EXPECT_FALSE(rig.probe->checkpointActive);
    // Position and rotation go back to zero and identity, but the reference to the pad stays. A
    // set checkpoint therefore doesn't mean an active one; checkpointActive decides that.
    EXPECT_EQ(rig.probe->checkpointPosition, glm::vec3(0.0f));
    EXPECT_EQ(rig.probe->checkpointRotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(rig.probe->checkpoint.Get(), pad);  // kept
    // Stars go from 3 to 1, not to 0, whereas keys go from 2 to 0.
    EXPECT_EQ(m.stars->collectedStars, 1);
    EXPECT_EQ(m.hearts->collectedHearts, 0);
    EXPECT_EQ(m.keys->collectedKeys, 0);
    EXPECT_FALSE(m.gui->checkpointImg->ActiveSelf());
    EXPECT_FALSE(m.input->firstInput);
    EXPECT_EQ(rig.anim->LastPlayedState(), "Run");
    EXPECT_FLOAT_EQ(rig.camera->fieldOfView, 75.0f);
    // Exact equality works because no physics step has moved the body since it was put back.
    EXPECT_EQ(Feet(), glm::vec3(0.0f));
    // A retry keeps the death count, which the skip button relies on.
    EXPECT_EQ(rig.game->totalDie, 1);
    // Still dead for 0.1 s: lethal height now does nothing.
    m.settings->ypos_die = 50.0f;
    NextPhysicsStep();
    EXPECT_EQ(rig.game->totalDie, 1);
    // Together with the single step before, this passes the 0.1 s, and the height that was ignored
    // now kills.
    RunSeconds(0.12);
    EXPECT_EQ(rig.game->totalDie, 2);
}

TEST_F(PlayerGameTest, CheckpointContinueKeepsTheClockAndGoesThreeAboveThePad) {
    BuildLevel();
    Object* pad = Platform("Pad", {20.0f, -0.5f, 0.0f}, {4.0f, 1.0f, 4.0f}, "checkpoint");
    // The turned pad makes its rotation differ from the identity, so the rotation check below can
    // tell whether it was taken over.
    pad->GetTransform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    Frames(3);
    m.timer->StartTimer();
    const int64_t started = m.timer->dt_start;
    Teleport({20.0f, 0.0f, 0.0f});
    RunSeconds(0.1);
    ASSERT_TRUE(rig.probe->checkpointActive);
    m.stars->collectedStars = 2;
    m.settings->ypos_die = 50.0f;
    NextPhysicsStep();
    ASSERT_TRUE(rig.game->isDead);
    m.settings->ypos_die = -30.0f;
    ASSERT_TRUE(m.gui->checkpointButton->ActiveSelf());
    RunSeconds(2.0);  // time on the death panel counts

    rig.game->On_CheckpointSpawn();
    EXPECT_FALSE(m.timer->stopTimer);
    EXPECT_EQ(m.timer->dt_start, started);
    EXPECT_EQ(m.stars->collectedStars, 2);
    EXPECT_NEAR(Feet().x, 20.0f, 1e-4);
    // The pad's origin is at -0.5, so three above it is 2.5; the pad's top doesn't count.
    EXPECT_NEAR(Feet().y, 2.5f, 1e-4);
    EXPECT_FALSE(m.gui->dieCanvas->ActiveSelf());
    const glm::quat padRotation = pad->GetTransform().WorldRotation();
    // A quaternion and its negative are the same rotation, so the absolute dot product is 1 when
    // both agree.
    EXPECT_NEAR(std::abs(glm::dot(rig.modelRoot->GetTransform().WorldRotation(), padRotation)), 1.0f, 1e-4);
    Frames(1);
    // A clock restarted by the continue would show about one frame here, not more than two
    // seconds.
    EXPECT_GT(m.timer->Diff().count(), 2 * kTicksPerSecond);
}

// The order of sceneNames matters: "Level1" followed by another name offers the skip, while
// "Level1" at the end or absent from the list does not, however many deaths there are.
struct SkipCase {
    const char* name;
    std::vector<const char*> sceneNames;
    int deaths;
    bool skipShown;
};

class SkipButtonTest : public PlayerGameTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipButtonTest, ShowsFromTheThirdDeathWhenANextLevelExists) {
    BuildLevel();
    const SkipCase& c = GetParam();
    auto list = std::make_shared<LevelList>();
    for (const char* name : c.sceneNames) list->sceneNames.emplace_back(name);
    m.gui->levelList = list;
    Frames(3);
    for (int k = 0; k < c.deaths; ++k) {
        m.settings->ypos_die = 50.0f;
        NextPhysicsStep();
        ASSERT_TRUE(rig.game->isDead);
        m.settings->ypos_die = -30.0f;
        rig.game->On_RetryPlayer();
        // The wait must outlast the 0.1 s in which the player still counts as dead after a retry.
        // Otherwise the next round's isDead check would pass on the old death and totalDie would
        // fall behind.
        RunSeconds(0.15);
    }
    EXPECT_EQ(rig.game->totalDie, c.deaths);
    EXPECT_EQ(m.gui->skipButton->ActiveSelf(), c.skipShown);
}

INSTANTIATE_TEST_SUITE_P(Deaths, SkipButtonTest,
                         ::testing::Values(SkipCase{"TwoDeaths", {"Level1", "Level2"}, 2, false},
                                           SkipCase{"ThreeDeaths", {"Level1", "Level2"}, 3, true},
                                           SkipCase{"FourDeaths", {"Level1", "Level2"}, 4, true},
                                           SkipCase{"LastLevel", {"Level0", "Level1"}, 3, false},
                                           SkipCase{"NotListed", {"Level2", "Level3"}, 3, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PlayerGameTest, WithoutLevelSettingsTheControllerSwitchesItselfOff) {
    Managers();
    // At y = -100 the player would be far below the usual death height, so staying alive shows
    // that the height check did not run.
    rig = Player({0.0f, -100.0f, 0.0f});
    Frames(3);
    EXPECT_TRUE(log.Has("level settings not found for PlayerGame"));
    EXPECT_FALSE(rig.root->ActiveSelf());
    EXPECT_FALSE(rig.game->isDead);
    EXPECT_TRUE(log.Has("Level settings not found for GuiManager"));
}

TEST_F(PlayerGameTest, MissingFinishModelAndCameraRigAreSkipped) {
    Level();
    m.hearts = nullptr;
    Object* lone = LevelScene().CreateObject("Lone");
    lone->SetTag("Player");
    // The object has a tag and the controller but gets no body, model, animation or camera here,
    // and Managers is not called. The calls below must therefore cope with absent partners, and
    // with no death or checkpoint having come first.
    auto* controller = lone->AddComponent<PlayerGame>();
    Frames(2);
    controller->CameraRotate180();
    controller->CameraRotateReset();
    controller->CameraFovExtend();
    controller->Dance();
    controller->On_RetryPlayer();
    controller->On_CheckpointSpawn();
    controller->TeleportLastPos();
    Frames(2);
    // With no platform stood on, the teleport goes to the origin plus 1.5. The lone object was
    // given no body to fall with, so the position is exact even after two frames.
    EXPECT_EQ(lone->GetTransform().WorldPosition(), glm::vec3(0.0f, 1.5f, 0.0f));
}

}  // namespace
}  // namespace echo::game::test
