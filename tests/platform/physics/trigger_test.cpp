/*
 * Checks which enter and leave events triggers send, to whom and in what order. Objects passed to
 * Listen write a line such as "Zone enter Ball" into the fixture's shared list, with the object
 * that was told first and the other one second. Tests move, switch off, resize or destroy one
 * side, step the world, and compare that list with the expected one. Since the list keeps growing
 * within a test, the tables clear it between their phases. An overlap belongs to a pair of
 * colliders, so an object with two colliders gives two sets of events.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/physics/physics_fixture.h"

namespace echo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::PhysicsFixture;
using Lines = std::vector<std::string>;

class TriggerTest : public PhysicsFixture {
protected:
    /// A trigger box "Zone" of the given size at the origin, listening.
    BoxCollider* Zone(glm::vec3 size = {2, 2, 2}) {
        BoxCollider* zone = Box("Zone", {0, 0, 0}, glm::vec3(1.0f), true);
        // The object keeps scale 1 and the size is set on the collider, so the zone reaches half
        // of this value to each side of the origin.
        zone->size = size;
        Listen(zone->GetObject());
        return zone;
    }
};

// One flight past the zone. An enter or leave appears twice in the expected lines, once from each
// side, because both objects listen.
struct CrossingCase {
    const char* name;
    glm::vec3 zoneSize;
    float radius;
    glm::vec3 start;
    glm::vec3 velocity;
    int steps;
    Lines expected;
};

TEST_F(TriggerTest, CrossingsGiveExactlyOneEnterAndOneLeave) {
    // The slow ball covers 2 * 4 s = 8 units, from x = -3 to 5, right through. The fast one moves
    // 100 * 0.02 = 2 units per step, from -1 to 1, and is never inside the thin zone at the end of
    // a step. The near miss passes the zone's edge 0.2 away on both y and z: about 0.28 in all,
    // more than the radius of 0.25, though the bounding boxes do overlap.
    const CrossingCase cases[] = {
        {"slow walk through",
         {2, 2, 2},
         0.25f,
         {-3, 0, 0},
         {2, 0, 0},
         200,
         {"Zone enter Ball", "Ball enter Zone", "Zone leave Ball", "Ball leave Zone"}},
        {"fast pass in one step",
         {0.2f, 2, 2},
         0.1f,
         {-1, 0, 0},
         {100, 0, 0},
         3,
         {"Zone enter Ball", "Ball enter Zone", "Zone leave Ball", "Ball leave Zone"}},
        {"grazing near miss", {2, 2, 2}, 0.25f, {-3, 1.2f, 1.2f}, {2, 0, 0}, 200, {}},
        {"stays inside", {2, 2, 2}, 0.25f, {0, 0, 0}, {0, 0, 0}, 100, {"Zone enter Ball", "Ball enter Zone"}},
    };
    for (const CrossingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the previous row's objects may have written lines, which must not count for
        // this one.
        lines.clear();
        BoxCollider* zone = Zone(c.zoneSize);
        Rigidbody* ball = Ball("Ball", c.start, c.radius);
        Listen(ball->GetObject());
        ball->SetVelocity(c.velocity);
        Step(c.steps);
        // Compares the whole list, so a repeated enter, a missing leave or a changed order all
        // fail.
        EXPECT_EQ(lines, c.expected);
        world.DestroyImmediate(&zone->GetObject());
        world.DestroyImmediate(&ball->GetObject());
    }
}

TEST_F(TriggerTest, FastPassEntersAndLeavesInTheSameStep) {
    Zone({0.2f, 2, 2});
    Rigidbody* ball = Ball("Ball", {-1, 0, 0}, 0.1f);
    ball->SetVelocity({100, 0, 0});
    // A single step carries the ball from -1 to about 1. Both events have to come from the path
    // swept in between, since neither end of it touches the zone.
    Step();
    // Only the zone listens here, so each event gives one line.
    EXPECT_THAT(lines, ElementsAre("Zone enter Ball", "Zone leave Ball"));
    // The trigger reports the ball but must not slow or stop it.
    EXPECT_GT(ball->GetTransform().WorldPosition().x, 0.5f);
}

TEST_F(TriggerTest, KinematicBodyMovedByItsTransformPassesThrough) {
    Zone();
    Object* ghost = Make("Ghost", {-3, 0, 0});
    auto* capsule = ghost->AddComponent<CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 1.8f;
    ghost->AddComponent<Rigidbody>()->isKinematic = true;
    Listen(*ghost);
    for (int i = 0; i < 120; ++i) {
        // The body is moved through its transform alone: 120 * 0.05 = 6 units, from x = -3 to 3.
        ghost->GetTransform().Translate({0.05f, 0, 0});
        Step();
    }
    EXPECT_THAT(lines, ElementsAre("Zone enter Ghost", "Ghost enter Zone", "Zone leave Ghost", "Ghost leave Zone"));
    // The velocity of a kinematic body is derived from how far its transform moved: 0.05 / 0.02 =
    // 2.5 m/s.
    EXPECT_NEAR(ghost->GetComponent<Rigidbody>()->Velocity().x, 2.5f, 1e-3f);
}

TEST_F(TriggerTest, LeavingWithoutMovingStillGivesTheLeave) {
    struct Case {
        const char* name;
        // The change made while the ball rests inside the zone. The world is passed in for the row
        // that destroys an object.
        std::function<void(World&, Rigidbody& ball, BoxCollider& zone)> act;
        Lines expected;
    };
    // Who hears the leave depends on what is still active. A deactivated or destroyed object gets
    // no event, so only the other side is told. If just a component is disabled, its object still
    // listens and both sides are told. Disabling the body ends the pair too, although the sphere
    // collider itself stays enabled.
    const Case cases[] = {
        {"ball deactivated",
         [](World&, Rigidbody& b, BoxCollider&) { b.GetObject().SetActive(false); },
         {"Zone leave Ball"}},
        {"ball destroyed",
         [](World& w, Rigidbody& b, BoxCollider&) { w.Destroy(&b.GetObject()); },
         {"Zone leave Ball"}},
        {"ball collider disabled",
         [](World&, Rigidbody& b, BoxCollider&) { b.GetComponent<SphereCollider>()->SetEnabled(false); },
         {"Zone leave Ball", "Ball leave Zone"}},
        {"ball body disabled",
         [](World&, Rigidbody& b, BoxCollider&) { b.SetEnabled(false); },
         {"Zone leave Ball", "Ball leave Zone"}},
        {"zone deactivated",
         [](World&, Rigidbody&, BoxCollider& z) { z.GetObject().SetActive(false); },
         {"Ball leave Zone"}},
        {"zone disabled",
         [](World&, Rigidbody&, BoxCollider& z) { z.SetEnabled(false); },
         {"Zone leave Ball", "Ball leave Zone"}},
        {"zone moved away",
         [](World&, Rigidbody&, BoxCollider& z) {
             // With half width 1 the zone now starts at x = 9, far from the ball at the origin.
             // The ball itself never moves.
             z.GetTransform().SetWorldPosition({10, 0, 0});
         },
         {"Zone leave Ball", "Ball leave Zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCollider* zone = Zone();
        Rigidbody* ball = Ball("Ball", {0, 0, 0}, 0.25f);
        Listen(ball->GetObject());
        Step(3);
        // A fatal check: without an open pair the leave below would prove nothing.
        ASSERT_THAT(lines, ElementsAre("Zone enter Ball", "Ball enter Zone"));
        lines.clear();
        // One row destroys the ball during the test, after which the pointer must not be used. The
        // weak reference is taken beforehand and does not keep the object alive.
        const std::weak_ptr<LifeToken> ballLife = ball->GetObject().Life();
        c.act(world, *ball, *zone);
        Step(3);
        EXPECT_EQ(lines, c.expected);
        lines.clear();
        world.DestroyImmediate(&zone->GetObject());
        // Destroys the ball only if the row has not already done so.
        if (auto life = ballLife.lock(); life && life->Alive()) world.DestroyImmediate(&ball->GetObject());
        // Lets events caused by the clean-up come out now, so that the clear below removes them
        // before the next row checks its enter lines.
        Step();
        lines.clear();
    }
}

TEST_F(TriggerTest, StaticCollidersNeverTriggerEachOther) {
    Zone();
    // Lies in the middle of the zone, but neither object has a rigidbody, and without one on
    // either side no pair is formed.
    Box("Crate", {0, 0, 0});
    Listen(*world.FindObject("Crate"));
    Step(5);
    EXPECT_THAT(lines, IsEmpty());
}

TEST_F(TriggerTest, LayerMatrixDecidesWhichLayersTrigger) {
    BoxCollider* zone = Zone();
    Rigidbody* ball = Ball("Ball", {0, 0, 0}, 0.25f);
    ball->GetObject().SetLayer(9);
    physics.SetLayerCollision(9, 0, false);
    // Set as (9, 0) and read as (0, 9): the order of the two layers does not matter.
    EXPECT_FALSE(physics.LayersCollide(0, 9));
    Step(3);
    EXPECT_THAT(lines, IsEmpty());
    // The ball has been inside all along. Allowing the pair of layers is enough to give the enter,
    // with no movement needed.
    physics.SetLayerCollision(0, 9, true);
    Step(2);
    EXPECT_THAT(lines, ElementsAre("Zone enter Ball"));
    // Changing a layer during an overlap ends it as well: the zone is now on layer 4, which does
    // not meet layer 9.
    zone->GetObject().SetLayer(4);
    physics.SetLayerCollision(4, 9, false);
    Step(2);
    EXPECT_THAT(lines, ElementsAre("Zone enter Ball", "Zone leave Ball"));
}

TEST_F(TriggerTest, EventsReachTheRigidbodyObjectOfAChildCollider) {
    Zone();
    Object* player = Make("Player", {0, 3, 0});
    player->AddComponent<Rigidbody>()->useGravity = false;
    Object* feet = world.CreateObject("Feet");
    feet->SetParent(player, false);
    // Puts the feet at the origin, inside the zone, while the player's own position stays 3 above
    // it.
    feet->GetTransform().SetLocalPosition({0, -3, 0});
    feet->AddComponent<SphereCollider>()->radius = 0.2f;
    Listen(*player);
    Listen(*feet);
    Step(2);
    // One pair gives three lines. The zone is told about the child that owns the collider, then
    // the child hears of the zone, and after it the object that holds the rigidbody.
    EXPECT_THAT(lines, ElementsAre("Zone enter Feet", "Feet enter Zone", "Player enter Zone"));
}

// Collects itself on entry, like a star.
class SwitchOffOnEnter final : public Component {
public:
    // Points at the test's own list and has to be set before the first event arrives, since the
    // handler uses it unchecked.
    std::vector<std::string>* lines = nullptr;
    void OnTriggerEnter(Object& other) override {
        lines->push_back(GetObject().Name() + " collected by " + other.Name());
        // Switches its own object off in the middle of event delivery, while the ball has yet to
        // be told about the same enter.
        GetObject().SetActive(false);
    }
};

TEST_F(TriggerTest, TriggerSwitchedOffInItsEnterGivesTheOtherSideEnterThenLeave) {
    BoxCollider* star = Box("Star", {0, 0, 0}, glm::vec3(1.0f), true);
    star->GetObject().AddComponent<SwitchOffOnEnter>()->lines = &lines;
    Rigidbody* ball = Ball("Ball", {-2, 0, 0}, 0.25f);
    Listen(ball->GetObject());
    ball->SetVelocity({3, 0, 0});
    // 3 m/s for 1.2 s takes the ball from x = -2 to 1.6, past where the star was.
    Step(60);
    // The ball still gets its enter after the star has gone, followed by the matching leave, so
    // code on the ball's side that counts overlaps stays balanced.
    EXPECT_THAT(lines, ElementsAre("Star collected by Ball", "Ball enter Star", "Ball leave Star"));
}

TEST_F(TriggerTest, MovingTriggerOnABodyMeetsStaticColliders) {
    Box("Wall", {0, 0, 0});
    Listen(*world.FindObject("Wall"));
    Object* sensor = Make("Sensor", {-3, 0, 0});
    sensor->AddComponent<SphereCollider>()->isTrigger = true;
    auto* body = sensor->AddComponent<Rigidbody>();
    // The rigidbody on the sensor is what lets it meet the wall, which has none. Kinematic, it
    // follows the transform and does not fall.
    body->isKinematic = true;
    Listen(*sensor);
    for (int i = 0; i < 120; ++i) {
        sensor->GetTransform().Translate({0.05f, 0, 0});
        Step();
    }
    // The trigger's side is told first, as in the other tests, even though here the trigger is the
    // one that moves.
    EXPECT_THAT(lines, ElementsAre("Sensor enter Wall", "Wall enter Sensor", "Sensor leave Wall", "Wall leave Sensor"));
}

}  // namespace
}  // namespace echo

namespace echo {
namespace {

// A body's collider resized at run time (a character controller lifting its capsule) rebuilds the
// shape: trigger tests must use the new one, never the freed old one.
TEST_F(TriggerTest, ColliderResizedWhileTouchingTriggersUsesItsNewShape) {
    Zone({2, 2, 2});
    Rigidbody* ball = Ball("Ball", {-3, 0, 0}, 0.25f);
    Listen(ball->GetObject());
    auto* sphere = ball->GetObject().GetComponent<SphereCollider>();
    ball->useGravity = false;
    ball->SetVelocity({2, 0, 0});
    for (int i = 0; i < 200; ++i) {
        // Two sizes in turn, so the shape differs from the one of the step before throughout the
        // approach, the overlap and the exit.
        sphere->radius = (i % 2 == 0) ? 0.3f : 0.25f;
        Step();
    }
    // The steady resizing must not split the crossing into several. The ball goes from x = -3 to 5
    // and gives one enter and one leave per side.
    EXPECT_EQ(lines, (Lines{"Zone enter Ball", "Ball enter Zone", "Zone leave Ball", "Ball leave Zone"}));
}

// Standing still inside a trigger while a collider of either side is rebuilt (resized, recentred,
// a new material): the pair stays as it is; only a shape that really stops overlapping leaves.
TEST_F(TriggerTest, ColliderRebuiltWhileStandingInsideKeepsItsPair) {
    struct Case {
        const char* name;
        std::function<void(Object& ball, BoxCollider& zone)> act;
        Lines expected;
    };
    // In the rows that expect nothing, both colliders still overlap the zone after the change. The
    // lifted capsule, for example, has its lower end at 1.175 - 0.825 = 0.35 above the object, or
    // y = -0.55, well inside. In the last row the zone ends at 0.1 while the capsule begins at x =
    // 0.7 - 0.3 = 0.4, so both pairs end and give four lines.
    const Case cases[] = {
        {"ball's sphere grows", [](Object& b, BoxCollider&) { b.GetComponent<SphereCollider>()->radius = 0.4f; }, {}},
        {"ball's sphere moves its centre",
         [](Object& b, BoxCollider&) {
             b.GetComponent<SphereCollider>()->center = {0, 0.2f, 0};
         },
         {}},
        {"ball's friction changes",
         [](Object& b, BoxCollider&) { b.GetComponent<SphereCollider>()->friction = 0.0f; },
         {}},
        {"ball's capsule is lifted",
         [](Object& b, BoxCollider&) {
             auto* capsule = b.GetComponent<CapsuleCollider>();
             capsule->height = 1.65f;
             capsule->center.y = 1.175f;
         },
         {}},
        {"zone grows",
         [](Object&, BoxCollider& z) {
             z.size = {3, 3, 3};
         },
         {}},
        {"zone shrinks away from the ball",
         [](Object&, BoxCollider& z) {
             z.size = {0.2f, 0.2f, 0.2f};
         },
         {"Zone leave Ball", "Ball leave Zone", "Zone leave Ball", "Ball leave Zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCollider* zone = Zone();
        // Off centre on purpose: the sphere sits near the zone's lower side and the capsule rises
        // above it, so both overlap the zone yet lie clear of its middle.
        Object* ball = Make("Ball", {0.7f, -0.9f, 0});
        ball->AddComponent<SphereCollider>()->radius = 0.25f;
        auto* capsule = ball->AddComponent<CapsuleCollider>();
        capsule->radius = 0.3f;
        capsule->height = 2.0f;
        capsule->center = {0, 1, 0};
        ball->AddComponent<Rigidbody>()->useGravity = false;
        Listen(*ball);
        Step(3);
        // Both the sphere and the capsule are inside: two pairs.
        ASSERT_THAT(lines, ElementsAre("Zone enter Ball", "Ball enter Zone", "Zone enter Ball", "Ball enter Zone"));
        // From here on the list holds only what the change itself causes.
        lines.clear();
        c.act(*ball, *zone);
        Step(3);
        EXPECT_EQ(lines, c.expected);
        lines.clear();
        world.DestroyImmediate(&zone->GetObject());
        world.DestroyImmediate(ball);
        // Gives late events from the clean-up a step to arrive before the list is emptied for the
        // next row.
        Step();
        lines.clear();
    }
}

// Every kind of collider rebuilt every step while pairs come and go: a solid and a trigger part of
// a moving body, a standalone trigger and a standalone solid, some switching between solid and
// trigger. Nothing may test a freed shape (the sanitizer build checks it).
TEST_F(TriggerTest, CollidersRebuiltEveryStepNeverUseFreedShapes) {
    BoxCollider* zone = Zone();
    BoxCollider* wall = Box("Wall", {1.5f, 0, 0});
    Object* player = Make("Player", {-3, 0, 0});
    auto* capsule = player->AddComponent<CapsuleCollider>();
    auto* body = player->AddComponent<Rigidbody>();
    body->useGravity = false;
    // Keeps the three parts of the body upright, so the path depends only on the positions set in
    // the loop.
    body->freezeRotation = true;
    Object* sensor = world.CreateObject("Sensor");
    sensor->SetParent(player, false);
    auto* sensorSphere = sensor->AddComponent<SphereCollider>();
    sensorSphere->isTrigger = true;
    Object* feet = world.CreateObject("Feet");
    feet->SetParent(player, false);
    auto* feetBox = feet->AddComponent<BoxCollider>();
    Listen(*sensor);
    Listen(*feet);
    for (int i = 0; i < 150; ++i) {
        // Cycles through 0, 0.05 and 0.1, so consecutive steps never have the same sizes and the
        // shapes keep being rebuilt.
        const float wobble = (i % 3) * 0.05f;
        capsule->height = 1.6f + wobble;
        capsule->center.y = 0.8f + wobble;
        sensorSphere->radius = 0.3f + wobble;
        feetBox->size = glm::vec3(0.4f + wobble);
        // Solid for four steps out of seven and a trigger for three. The switch falls at different
        // sizes and places along the way because 7 and 3 share no factor.
        feetBox->isTrigger = (i % 7) < 3;
        zone->size = glm::vec3(2.0f + wobble);
        wall->size = glm::vec3(0.5f + wobble);
        // Starts by switching the sensor off at step 0 and flips it every 11 steps, so pairs also
        // begin and end without any movement across an edge.
        if (i % 11 == 0) sensorSphere->SetEnabled(!sensorSphere->Enabled());
        // Placed by hand each step, from x = -3 to about 2.96, so the body crosses both the zone
        // and the wall whatever the contacts do to it.
        player->GetTransform().SetWorldPosition({-3.0f + 0.04f * static_cast<float>(i), 0, 0});
        Step();
        (void)physics.Raycast({-4, 0.5f, 0}, {1, 0, 0}, 10.0f);
    }
    // Without this the loop below would pass on an empty list.
    EXPECT_FALSE(lines.empty());
    // Every enter has its leave or is still open, never two enters of the same pair in a row.
    std::map<std::string, int> open;
    for (const std::string& line : lines) {
        // The spaces around the word keep it from matching inside an object's name.
        const bool enter = line.find(" enter ") != std::string::npos;
        std::string pair = line;
        // Both words are 7 characters long with their spaces. "Zone enter Feet" and "Zone leave
        // Feet" both become "Zone Feet" and share one counter, while "Feet Zone" has its own.
        pair.replace(pair.find(enter ? " enter " : " leave "), 7, " ");
        // A new key starts at 0, so the counter is 1 while the pair is open and 0 once it is
        // closed.
        open[pair] += enter ? 1 : -1;
        // Checked after each line: -1 would be a leave without an enter, 2 a second enter before
        // the leave. A pair may still be open at the end.
        EXPECT_GE(open[pair], 0) << line;
        EXPECT_LE(open[pair], 1) << line;
    }
}

}  // namespace
}  // namespace echo
