/*
 * Puts characters on tagged and layered pads, steps frames and checks what the ground probe under
 * their feet records and sets off: ground flags, a saved checkpoint and portal jumps. StandOn
 * moves the player to a pad's top and runs one frame, so each call gives the probe one look at new
 * ground. What the probe remembers carries over: the last object's name, the saved checkpoint and
 * the canTeleport cooldown decide what the next step does. The order of StandOn calls is therefore
 * part of each scenario, and side effects are read back from the log, the sound counts and the
 * HUD.
 */
#include "game/level/raycast_check.h"

#include <gtest/gtest.h>

#include <string>

#include <glm/gtc/quaternion.hpp>

#include "game/level/portal_cube.h"
#include "tests/game/level/level_items_world.h"

namespace echo::game {
namespace {

using test::LevelItemsWorld;

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

// The player starts at the origin with no pad under it, and no frame runs here. Tests add their
// ground first, so the probe's first look already sees the finished scene.
class ProbeWorld : public LevelItemsWorld {
protected:
    ProbeWorld() {
        gui = Hud();
        player = Character({0.0f, 0.0f, 0.0f});
        probe = ProbeOf(player);
    }

    /// Puts the player's feet on top of pad (the pad's top is 0.5 above its centre).
    void StandOn(const Object* pad) {
        // The feet land exactly on the surface, so a ray starting 0.1 above them meets the pad
        // halfway along its 0.2 length. One frame is enough for the probe to notice a change of
        // ground; further frames show what staying there does.
        Place(player, pad->GetTransform().WorldPosition() + glm::vec3(0.0f, 0.5f, 0.0f));
        Frames(1);
    }
    /// A portal pad whose exit marker (no collider) stands at exitPosition.
    Object* Portal(std::string name, glm::vec3 top, glm::vec3 exitPosition) {
        // name is moved into the pad here, so the exit's name has to come from portal->Name().
        // Reading the parameter again would use a moved-from string.
        Object* portal = Pad(std::move(name), top, "portal");
        Object* exit = scene->CreateObject(portal->Name() + "Exit");
        Place(exit, exitPosition);
        // The exit is linked by pointer and not looked up by name, so two portals with the same
        // name can still lead to different places.
        portal->AddComponent<PortalCube>()->portalExit = exit;
        return portal;
    }
    glm::vec3 Feet() const { return player->GetTransform().WorldPosition(); }

    GuiManager* gui = nullptr;
    Object* player = nullptr;
    RaycastCheck* probe = nullptr;
};

// What the probe reports for each kind of ground under it.
struct GroundCase {
    // Becomes the suffix of the generated test name, so it must be unique and made of letters,
    // digits or underscores.
    const char* what;
    const char* tag;
    const char* layer;  // "" = Default
    // Expected when either the tag or the layer is zemin; the two are checked independently, so
    // water on that layer sets both flags.
    bool zemin;
    bool water;
    // Depends on the tag alone: untagged ground qualifies even on the zemin layer, and a tag
    // unrelated to water or zemin still rules it out.
    bool becomesLastNormal;
};

class ProbeGround : public ProbeWorld, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(ProbeGround, ReportsWhatItStandsOn) {
    const GroundCase& c = GetParam();
    const int layer = c.layer[0] ? LayerIndex(c.layer) : kDefaultLayer;
    // Stops the case before a negative layer index could reach the pad.
    ASSERT_GE(layer, 0);
    // Placed away from the origin so that a recorded position can be told apart from the untouched
    // zero default. With its top at y = 1 the origin is at y = 0.5, which is the height expected
    // below.
    Object* ground = Pad("Ground", {4.0f, 1.0f, 2.0f}, c.tag, layer);
    StandOn(ground);
    EXPECT_TRUE(probe->raycastHit);
    EXPECT_EQ(probe->raycastHitZemin, c.zemin);
    EXPECT_EQ(probe->raycastHitWater, c.water);
    EXPECT_EQ(probe->lastObjectName, "Ground");
    // The heart target is the object's origin, not the point the ray met.
    EXPECT_EQ(probe->lastNormalPosition, c.becomesLastNormal ? glm::vec3(4.0f, 0.5f, 2.0f) : glm::vec3(0.0f));
    EXPECT_FALSE(probe->checkpointActive);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProbeGround,
                         ::testing::Values(GroundCase{"platform", "", "", false, false, true},
                                           GroundCase{"zeminTag", "zemin", "", true, false, false},
                                           GroundCase{"zeminLayerUntagged", "", "zemin", true, false, true},
                                           GroundCase{"zeminTagAndLayer", "zemin", "zemin", true, false, false},
                                           GroundCase{"water", "water", "", false, true, false},
                                           GroundCase{"waterOnZeminLayer", "water", "zemin", true, true, false},
                                           GroundCase{"otherTag", "yildiz", "", false, false, false}),
                         [](const ::testing::TestParamInfo<GroundCase>& p) { return std::string(p.param.what); });

TEST_F(ProbeWorld, NothingInReachClearsTheFlagsButKeepsWhatWasSeen) {
    // Untagged but on the zemin layer, so one step sets the flag and the last normal position
    // together, and the miss below can show that only the flag is dropped.
    Object* lava = Pad("Lava", {0.0f, 0.0f, 0.0f}, "", LayerIndex("zemin"));
    StandOn(lava);
    ASSERT_TRUE(probe->raycastHitZemin);
    // 0.2 units of ray from 0.1 above the feet: ground 0.11 below the feet is out of reach.
    Place(player, {0.0f, 0.11f, 0.0f});
    Frames(1);
    // The flags describe the current frame, while the name and position are history. The portal
    // check needs that history: it compares the new ground with the last object seen, even after
    // time in the air.
    EXPECT_FALSE(probe->raycastHit);
    EXPECT_FALSE(probe->raycastHitZemin);
    EXPECT_FALSE(probe->raycastHitWater);
    EXPECT_EQ(probe->lastObjectName, "Lava");
    EXPECT_EQ(probe->lastNormalPosition, glm::vec3(0.0f, -0.5f, 0.0f));
    // 0.09 below is in reach.
    Place(player, {0.0f, 0.09f, 0.0f});
    Frames(1);
    EXPECT_TRUE(probe->raycastHitZemin);
}

TEST_F(ProbeWorld, TheProbeSkipsTriggersAndIgnoreRaycastObjects) {
    Object* ground = Pad("Ground", {0.0f, 0.0f, 0.0f});
    // Trigger and Hidden both lie between the ground's top at 0 and the ray's start at 0.1, so a
    // probe that failed to skip them would meet them before Ground. Both carry the zemin tag,
    // which makes such a hit show up in the flag as well as in the name.
    Object* trigger = Box("Trigger", {0.0f, 0.03f, 0.0f}, "zemin", kDefaultLayer, {1.0f, 0.02f, 1.0f});
    trigger->GetComponent<BoxCollider>()->isTrigger = true;
    Object* hidden = Pad("Hidden", {0.0f, 0.05f, 0.0f}, "zemin", kIgnoreRaycastLayer);
    (void)hidden;
    StandOn(ground);
    EXPECT_TRUE(probe->raycastHit);
    EXPECT_FALSE(probe->raycastHitZemin);
    EXPECT_EQ(probe->lastObjectName, "Ground");
    // Queries that hit triggers (the global setting) see the trigger volume first.
    physics.SetQueriesHitTriggers(true);
    Frames(1);
    EXPECT_TRUE(probe->raycastHitZemin);
    // Hidden's top is at 0.05, in reach of the same ray, yet Trigger is the one reported: the
    // setting opens the query to triggers but not to the ignored layer.
    EXPECT_EQ(probe->lastObjectName, "Trigger");
}

TEST_F(ProbeWorld, StandingStillOnACheckpointSavesItOnce) {
    Object* pad = Pad("CheckpointA", {2.0f, 0.0f, 0.0f}, "checkpoint");
    // A quarter turn about the vertical gives y = w = sin 45° = 0.707, which the log line shows as
    // (0.00, 0.71, 0.00, 0.71).
    pad->GetTransform().SetWorldRotation(glm::angleAxis(glm::radians(90.0f), kUp));
    StandOn(pad);
    // With the frame inside StandOn this makes 31 frames on the same pad, but the log line and the
    // sound must each appear once.
    Frames(30);
    EXPECT_TRUE(probe->checkpointActive);
    EXPECT_EQ(probe->checkpoint.Get(), pad);
    EXPECT_EQ(probe->checkpointPosition, glm::vec3(2.0f, -0.5f, 0.0f));
    EXPECT_EQ(probe->checkpointRotation, pad->GetTransform().WorldRotation());
    EXPECT_EQ(log.Count("Checkpoint [checkpointPosition: (2.00, -0.50, 0.00) checkpointRotation: "
                        "(0.00, 0.71, 0.00, 0.71)]"),
              1);
    EXPECT_EQ(Plays("checkpoint"), 1);
    EXPECT_TRUE(gui->checkpointImg->ActiveSelf());
    EXPECT_TRUE(gui->checkpointSavedText->GetObject().ActiveSelf());
    EXPECT_EQ(probe->lastNormalPosition, glm::vec3(0.0f));  // a checkpoint is tagged
}

// A save happens when the checkpoint differs from the one currently saved, not when it is visited
// for the first time. A, B, A therefore gives three saves, two of them for A, and the extra frames
// on each pad add none.
TEST_F(ProbeWorld, CheckpointAThenBThenAgainASavesThreeTimes) {
    Object* a = Pad("A", {0.0f, 0.0f, 0.0f}, "checkpoint");
    Object* b = Pad("B", {5.0f, 0.0f, 0.0f}, "checkpoint");
    StandOn(a);
    StandOn(b);
    Frames(3);
    StandOn(a);
    Frames(3);
    EXPECT_EQ(log.Count("Checkpoint [checkpointPosition: (0.00, -0.50, 0.00) checkpointRotation: "
                        "(0.00, 0.00, 0.00, 1.00)]"),
              2);
    EXPECT_EQ(log.Count("Checkpoint [checkpointPosition: (5.00, -0.50, 0.00) checkpointRotation: "
                        "(0.00, 0.00, 0.00, 1.00)]"),
              1);
    EXPECT_EQ(Plays("checkpoint"), 3);
    EXPECT_EQ(probe->checkpoint.Get(), a);
}

// Fixes the exact text that the checkpoint tests count in the log, so a change of spacing,
// precision or component order here breaks those too.
TEST(CheckpointLogLine, WritesTwoDecimalsAndQuaternionsAsXyzw) {
    EXPECT_EQ(RaycastCheck::CheckpointLogLine({1.0f, 2.0f, 3.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)),
              "Checkpoint [checkpointPosition: (1.00, 2.00, 3.00) checkpointRotation: (0.00, 0.00, 0.00, 1.00)]");
    // glm::quat takes w first; the line writes x, y, z, w. Tiny negatives never read "-0.00".
    EXPECT_EQ(
        RaycastCheck::CheckpointLogLine({-12.345f, -0.001f, 1234.5f}, glm::quat(0.5f, -0.5f, 0.25f, -0.126f)),
        "Checkpoint [checkpointPosition: (-12.35, 0.00, 1234.50) checkpointRotation: (-0.50, 0.25, -0.13, 0.50)]");
}

TEST_F(ProbeWorld, LandingOnAPortalJumpsOnceToOneAndAHalfAboveItsExit) {
    Object* start = Pad("Start", {0.0f, 0.0f, 0.0f});
    Object* portal = Portal("PortalA", {3.0f, 0.0f, 0.0f}, {20.0f, 4.0f, -3.0f});
    // Gives the probe a last object other than the portal; arriving means a change of name, here
    // from Start to PortalA.
    StandOn(start);
    const glm::quat turned = glm::angleAxis(glm::radians(30.0f), kUp);
    // Turned before the jump to show that only the position is replaced. The exit at y = 4 puts
    // the feet at 4 + 1.5 = 5.5.
    player->GetTransform().SetWorldRotation(turned);
    StandOn(portal);
    EXPECT_EQ(Feet(), glm::vec3(20.0f, 5.5f, -3.0f));
    // The rotation is left alone (up to the physics' float round trip).
    EXPECT_LT(glm::angle(glm::inverse(turned) * player->GetTransform().WorldRotation()), 1e-4f);
    EXPECT_TRUE(log.Has("portal check: Start"));
    EXPECT_EQ(log.Count("portal TRUE !!!"), 1);
    EXPECT_EQ(Plays("portal"), 1);
    EXPECT_FALSE(probe->canTeleport);
    EXPECT_EQ(probe->lastObjectName, "PortalA");
    // Forty frames outlast the 0.5 s cooldown. Nothing lies under the exit, so no new ground is
    // seen and the portals open again without a second jump.
    Frames(40);
    EXPECT_TRUE(probe->canTeleport);
    EXPECT_EQ(Feet(), glm::vec3(20.0f, 5.5f, -3.0f));
    EXPECT_EQ(log.Count("portal TRUE !!!"), 1);
}

TEST_F(ProbeWorld, AnExitOverAnotherPortalJumpsOnlyOnce) {
    Object* start = Pad("Start", {0.0f, 0.0f, 0.0f});
    // The exit is at -1.5 so that the 1.5 added by the jump puts the feet at exactly 0, on top of
    // PortalB.
    Object* a = Portal("PortalA", {3.0f, 0.0f, 0.0f}, {10.0f, -1.5f, 0.0f});
    Portal("PortalB", {10.0f, 0.0f, 0.0f}, {-20.0f, 0.0f, 0.0f});
    StandOn(start);
    StandOn(a);
    ASSERT_EQ(Feet(), glm::vec3(10.0f, 0.0f, 0.0f));  // on top of B
    // The probe now sees PortalB while the cooldown runs. It logs the check and records the name
    // but does not jump, and that recorded name is what keeps the player there afterwards.
    Frames(1);
    EXPECT_TRUE(log.Has("portal check: PortalA"));
    EXPECT_EQ(probe->lastObjectName, "PortalB");
    // After the cooldown the last object hit is B itself: staying there never jumps.
    Frames(40);
    EXPECT_TRUE(probe->canTeleport);
    EXPECT_EQ(Feet(), glm::vec3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(log.Count("portal TRUE !!!"), 1);
    EXPECT_EQ(Plays("portal"), 1);
}

TEST_F(ProbeWorld, ArrivingDuringTheCooldownNeverJumpsUntilThePlayerStepsOffAndOn) {
    Object* start = Pad("Start", {0.0f, 0.0f, 0.0f});
    Object* landing = Pad("Landing", {30.0f, 0.0f, 0.0f});
    Object* a = Portal("PortalA", {3.0f, 0.0f, 0.0f}, {30.0f, -1.5f, 0.0f});
    Object* c = Portal("PortalC", {33.0f, 0.0f, 0.0f}, {-40.0f, 0.0f, 0.0f});
    StandOn(start);
    StandOn(a);
    ASSERT_EQ(Feet(), glm::vec3(30.0f, 0.0f, 0.0f));
    // Records Landing as the last object, so the step onto PortalC is a real change of ground and
    // only the cooldown holds the jump back.
    StandOn(landing);
    StandOn(c);  // well within the 0.5 s
    EXPECT_EQ(Feet(), glm::vec3(33.0f, 0.0f, 0.0f));
    Frames(40);
    EXPECT_TRUE(probe->canTeleport);
    EXPECT_EQ(Feet(), glm::vec3(33.0f, 0.0f, 0.0f));
    EXPECT_EQ(log.Count("portal TRUE !!!"), 1);
    // Stepping off replaces PortalC as the last object. With the cooldown over, the return counts
    // as a new arrival and leads to y = 0 + 1.5 at PortalC's exit.
    StandOn(landing);
    StandOn(c);
    EXPECT_EQ(Feet(), glm::vec3(-40.0f, 1.5f, 0.0f));
    EXPECT_EQ(log.Count("portal TRUE !!!"), 2);
    EXPECT_EQ(Plays("portal"), 2);
}

// Arrival is judged by name, not by object, so moving between two portals called Twin looks like
// staying on one. The comparison comes before the log line, which is why not even a check is
// written.
TEST_F(ProbeWorld, StepsBetweenTwoPortalsOfTheSameNameNeverJump) {
    Object* first = Portal("Twin", {0.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 0.0f});
    Object* second = Portal("Twin", {1.0f, 0.0f, 0.0f}, {60.0f, 0.0f, 0.0f});
    // With any other name here the first step would count as an arrival and jump to (50, 1.5, 0).
    probe->lastObjectName = "Twin";  // arrived on the first one earlier
    StandOn(first);
    StandOn(second);
    StandOn(first);
    EXPECT_EQ(Feet(), glm::vec3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(log.HasSubstring("portal check"));
    EXPECT_EQ(Plays("portal"), 0);
}

TEST_F(ProbeWorld, APortalWithoutCubeOrExitOnlyKeepsTheNames) {
    Object* start = Pad("Start", {0.0f, 0.0f, 0.0f});
    Object* bare = Pad("Bare", {3.0f, 0.0f, 0.0f}, "portal");
    Object* noExit = Pad("NoExit", {6.0f, 0.0f, 0.0f}, "portal");
    // The exit stays unset, the second way a portal can lead nowhere; Bare has no PortalCube at
    // all. Both are logged and remembered, but neither starts the cooldown or plays the sound.
    noExit->AddComponent<PortalCube>();
    StandOn(start);
    StandOn(bare);
    EXPECT_EQ(Feet(), glm::vec3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(probe->lastObjectName, "Bare");
    StandOn(noExit);
    EXPECT_EQ(Feet(), glm::vec3(6.0f, 0.0f, 0.0f));
    EXPECT_EQ(probe->lastObjectName, "NoExit");
    EXPECT_TRUE(log.Has("portal check: Start"));
    EXPECT_TRUE(log.Has("portal check: Bare"));
    EXPECT_TRUE(probe->canTeleport);
    EXPECT_EQ(Plays("portal"), 0);
}

TEST_F(ProbeWorld, AGhostsProbeChangesNothingOutsideItsOwnFields) {
    Object* ghost = Character({0.0f, 0.0f, 0.0f}, "", "Ghost");
    RaycastCheck* ghostProbe = ProbeOf(ghost);
    // Keeps the player's own probe off these pads; otherwise it could save the checkpoint or jump,
    // and the log and sound checks could not be blamed on the ghost.
    Place(player, {-50.0f, 0.0f, 0.0f});  // the player hangs in the air far away
    Object* checkpoint = Pad("Checkpoint", {0.0f, 0.0f, 0.0f}, "checkpoint");
    Object* portal = Portal("Portal", {3.0f, 0.0f, 0.0f}, {90.0f, 0.0f, 0.0f});
    Object* pool = Pad("Pool", {6.0f, 0.0f, 0.0f}, "water");
    // The order matters: the ghost reaches the portal with Checkpoint as its last object, a change
    // of name that would make the player jump. It ends on the pool, whose water flag shows that
    // its probe was working throughout.
    for (Object* ground : {checkpoint, portal, pool}) {
        Place(ghost, ground->GetTransform().WorldPosition() + glm::vec3(0.0f, 0.5f, 0.0f));
        Frames(3);
        EXPECT_EQ(ghostProbe->lastObjectName, ground->Name());
    }
    EXPECT_TRUE(ghostProbe->raycastHitWater);
    EXPECT_FALSE(ghostProbe->checkpointActive);
    EXPECT_TRUE(ghostProbe->canTeleport);
    EXPECT_EQ(Feet(), glm::vec3(-50.0f, 0.0f, 0.0f));
    EXPECT_EQ(ghost->GetTransform().WorldPosition(), glm::vec3(6.0f, 0.0f, 0.0f));
    EXPECT_FALSE(probe->checkpointActive);
    EXPECT_FALSE(log.HasSubstring("Checkpoint ["));
    EXPECT_FALSE(log.HasSubstring("portal"));
    EXPECT_FALSE(gui->checkpointImg->ActiveSelf());
    EXPECT_EQ(Plays("checkpoint"), 0);
    EXPECT_EQ(Plays("portal"), 0);
}

TEST_F(ProbeWorld, ACooldownCutShortByDeactivationDoesNotShutThePortals) {
    Object* start = Pad("Start", {0.0f, 0.0f, 0.0f});
    Object* portal = Portal("PortalA", {3.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f});
    StandOn(start);
    StandOn(portal);
    // Confirms that the cooldown is running when the player is deactivated; without it the check
    // at the end would prove nothing.
    ASSERT_FALSE(probe->canTeleport);
    player->SetActive(false);
    Frames(40);
    player->SetActive(true);
    // Read with no frame after reactivation, so the flag may not depend on a wait that resumes
    // with the object.
    EXPECT_TRUE(probe->canTeleport);
}

}  // namespace
}  // namespace echo::game
