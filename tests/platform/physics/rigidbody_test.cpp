/*
 * Runs the simulation for fixed numbers of steps and checks where bodies end up, how fast they
 * move and what their contacts do. Tests place colliders and rigidbodies through the fixture, set
 * velocities, forces or transforms, step, then read the result back from the transform and the
 * body. One step is 0.02 s, so 50 steps make one second, and the expected numbers rest on that.
 * The pile test builds worlds of its own to compare two separate runs, and the last test loads its
 * objects from scene text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/core/scene_file.h"
#include "tests/platform/physics/physics_fixture.h"

namespace echo {
namespace {

using testing::PhysicsFixture;

class RigidbodyTest : public PhysicsFixture {
protected:
    /// The player's shape: feet at the origin, a 2-unit capsule above them, rotation locked.
    Rigidbody* Player(glm::vec3 feet) {
        Object* o = Make("Player", feet);
        auto* capsule = o->AddComponent<CapsuleCollider>();
        // Half the height of 2 puts the capsule's lowest point at the object's origin. A resting
        // player's y is therefore the height of the ground under it.
        capsule->center = {0, 1, 0};
        capsule->height = 2.0f;
        capsule->radius = 0.35f;
        auto* body = o->AddComponent<Rigidbody>();
        body->freezeRotation = true;
        return body;
    }
};

TEST_F(RigidbodyTest, FallsAndLandsOnABox) {
    Box("Floor", {0, 0, 0}, {4, 1, 4});
    Rigidbody* ball = Ball("Ball", {0, 5, 0}, 0.5f, true);
    Step(10);
    // After 10 steps, 0.2 s, the ball is still in the air. The loose bound shows that gravity acts
    // without fixing its exact strength.
    EXPECT_LT(ball->Velocity().y, -1.5f);
    EXPECT_LT(ball->GetTransform().WorldPosition().y, 5.0f);
    Step(150);
    // The floor's top at 0.5 plus the radius of 0.5. The tolerance leaves room for a small overlap
    // in the resting contact.
    EXPECT_NEAR(ball->GetTransform().WorldPosition().y, 1.0f, 0.03f);
    EXPECT_NEAR(ball->Velocity().y, 0.0f, 0.05f);
    // The floor has a collider but no rigidbody, so it does not count as a body.
    EXPECT_EQ(physics.BodyCount(), 1u);
}

TEST_F(RigidbodyTest, FastFallDoesNotTunnelThroughAThinPlatform) {
    struct Case {
        const char* name;
        bool continuous;
        float speed;
    };
    // At 30 m/s a step covers 0.6 units and at 60 m/s 1.2, both far more than the platform's
    // thickness of 0.2. Two rows leave continuousCollision off, so a fast fall has to be caught
    // without the flag too.
    const Case cases[] = {{"30 m/s", false, 30.0f}, {"60 m/s", false, 60.0f}, {"30 m/s swept always", true, 30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCollider* platform = Box("Platform", {0, 0, 0}, {4, 0.2f, 4});
        Rigidbody* player = Player({0, 3.05f, 0});
        player->continuousCollision = c.continuous;
        player->SetVelocity({0, -c.speed, 0});
        Step(60);
        // The platform's top is at 0.1, where the feet have to rest. A body that got through would
        // be far below after 60 steps.
        EXPECT_NEAR(player->GetTransform().WorldPosition().y, 0.1f, 0.05f);
        // Both objects go before the next row, which places a new pair at the same spots.
        world.DestroyImmediate(&platform->GetObject());
        world.DestroyImmediate(&player->GetObject());
    }
}

TEST_F(RigidbodyTest, LockedRotationStaysPutUnderTorquesAndTiltedContacts) {
    Object* slope = &Box("Slope", {0, 0, 0}, {6, 1, 6})->GetObject();
    slope->GetTransform().SetEulerAngles({0, 0, 25});
    Rigidbody* player = Player({0, 3, 0});
    // The lock has to absorb a spin set directly as well as the turning force of landing on the
    // slope.
    player->SetAngularVelocity({5, 0, 3});
    Step(100);
    const glm::quat q = player->GetTransform().WorldRotation();
    // w is the cosine of half the angle, so a magnitude of 1 means no rotation. The absolute value
    // is needed because q and -q are the same rotation.
    EXPECT_NEAR(std::abs(q.w), 1.0f, 1e-5f);
    EXPECT_EQ(player->AngularVelocity(), glm::vec3(0.0f));

    // The same drop without the lock tips over.
    Rigidbody* loose = Player({0.5f, 3, 2});
    loose->freezeRotation = false;
    Step(100);
    // 0.999 corresponds to a turn of about 5 degrees, so this asks for a clear tilt and not just
    // jitter.
    EXPECT_LT(std::abs(loose->GetTransform().WorldRotation().w), 0.999f);
}

TEST_F(RigidbodyTest, VelocitySetAndReadBack) {
    Rigidbody* ball = Ball("Ball", {0, 0, 0}, 0.5f);
    ball->SetVelocity({1, 0, -2});
    EXPECT_EQ(ball->Velocity(), glm::vec3(1, 0, -2));
    // One second at (1, 0, -2) m/s, so the distance moved equals the velocity.
    Step(50);
    const glm::vec3 p = ball->GetTransform().WorldPosition();
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.z, -2.0f, 1e-4f);
    EXPECT_NEAR(ball->Velocity().x, 1.0f, 1e-5f);
    // The impulse changes the velocity at once: the next line reads z = -2 + 2 = 0 without a step.
    // x is now 3.
    ball->AddImpulse({2, 0, 2});  // mass 1: +2 m/s
    EXPECT_NEAR(ball->Velocity().z, 0.0f, 1e-5f);
    // The new mass has to count for an impulse given right after it, before a step has run: -6 / 2
    // = -3 takes x from 3 to 0.
    ball->mass = 2.0f;
    ball->AddImpulse({-6, 0, 0});  // mass 2: -3 m/s
    Step();
    EXPECT_NEAR(ball->Velocity().x, 0.0f, 1e-4f);
    ball->AddForce({0, 0, 100});  // one step: 100 N / 2 kg * 0.02 s = 1 m/s
    Step();
    EXPECT_NEAR(ball->Velocity().z, 1.0f, 1e-3f);
    Step();
    EXPECT_NEAR(ball->Velocity().z, 1.0f, 1e-3f);  // forces last one step
}

TEST_F(RigidbodyTest, TeleportIsPickedUpBeforeTheNextStepAndKeepsTheVelocity) {
    Rigidbody* ball = Ball("Ball", {0, 0, 0}, 0.5f);
    ball->SetVelocity({2, 0, 0});
    Step(5);
    // Writing the transform of a dynamic body moves it, though the simulation otherwise drives
    // that transform. The new place is taken over before the step, which then adds 2 * 0.02 = 0.04
    // to x.
    ball->GetTransform().SetWorldPosition({10, 4, 0});
    Step();
    const glm::vec3 p = ball->GetTransform().WorldPosition();
    EXPECT_NEAR(p.x, 10.04f, 1e-4f);
    EXPECT_NEAR(p.y, 4.0f, 1e-5f);
    EXPECT_NEAR(ball->Velocity().x, 2.0f, 1e-5f);
}

TEST_F(RigidbodyTest, GravityCanBeSwitchedOffAndChanged) {
    Rigidbody* floating = Ball("Floating", {0, 0, 0}, 0.5f, false);
    Rigidbody* falling = Ball("Falling", {5, 0, 0}, 0.5f, true);
    physics.SetGravity({0, -20, 0});
    EXPECT_EQ(physics.Gravity(), glm::vec3(0, -20, 0));
    Step(10);
    // Compared exactly, since a body without gravity or contacts must not drift at all.
    EXPECT_EQ(floating->GetTransform().WorldPosition().y, 0.0f);
    // 10 steps of 0.02 s at -20 give -4 m/s.
    EXPECT_NEAR(falling->Velocity().y, -4.0f, 1e-3f);
}

TEST_F(RigidbodyTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    Object* pusher = Make("Pusher", {-2, 0, 0});
    pusher->AddComponent<BoxCollider>();
    // A kinematic body is driven by its transform: the loop moves it, and contact with the ball
    // must not push it back.
    pusher->AddComponent<Rigidbody>()->isKinematic = true;
    Rigidbody* ball = Ball("Ball", {0, 0, 0}, 0.5f);
    for (int i = 0; i < 50; ++i) {
        // 0.04 per step is 2 m/s. After 50 steps the box has gone from x = -2 to 0.
        pusher->GetTransform().Translate({0.04f, 0, 0});
        Step();
    }
    EXPECT_NEAR(pusher->GetTransform().WorldPosition().x, 0.0f, 1e-4f);  // not moved by anything else
    EXPECT_NEAR(pusher->GetTransform().WorldPosition().y, 0.0f, 1e-6f);
    // The box's front face ends at 0.5, and the ball's radius of 0.5 puts its centre near 1. The
    // bound allows for some overlap.
    EXPECT_GT(ball->GetTransform().WorldPosition().x, 0.9f);
}

TEST_F(RigidbodyTest, LayerMatrixDecidesContacts) {
    Box("Floor", {0, 0, 0}, {4, 1, 4});
    Rigidbody* ghost = Ball("Ghost", {0, 2, 0}, 0.4f, true);
    ghost->GetObject().SetLayer(9);
    // The same kind of ball on the default layer, 1.4 units away so the two never touch at the
    // start. It shows that the floor still holds what the matrix allows.
    Rigidbody* solid = Ball("Solid", {1, 2, 1}, 0.4f, true);
    physics.SetLayerCollision(9, 0, false);
    Step(100);
    // The ghost has fallen through the floor, whose underside is at -0.5.
    EXPECT_LT(ghost->GetTransform().WorldPosition().y, -2.0f);
    EXPECT_NEAR(solid->GetTransform().WorldPosition().y, 0.9f, 0.03f);
}

TEST_F(RigidbodyTest, CompoundBodyFromChildColliders) {
    Box("Floor", {0, 0, 0}, {10, 1, 10});
    Object* cart = Make("Cart", {0, 3, 0});
    // The two wheels stand in one line along x, so without the lock the cart could tip over around
    // them.
    cart->AddComponent<Rigidbody>()->freezeRotation = true;
    for (float x : {-1.0f, 1.0f}) {
        Object* wheel = world.CreateObject("Wheel");
        wheel->SetParent(cart, false);
        wheel->GetTransform().SetLocalPosition({x, -0.5f, 0});
        // The wheels have no rigidbody of their own. Their colliders become parts of the cart's
        // body, and the pair carries it.
        wheel->AddComponent<SphereCollider>()->radius = 0.25f;
    }
    Step(150);
    // Resting on both wheels: the wheels' bottoms on the floor top.
    EXPECT_NEAR(cart->GetTransform().WorldPosition().y, 0.5f + 0.25f + 0.5f, 0.03f);
    // A child keeps its local offset while the body moves: 1.25 - 0.5 = 0.75, which is floor top
    // plus wheel radius.
    EXPECT_NEAR(cart->Child(0)->GetTransform().WorldPosition().y, 0.75f, 0.03f);
}

// Simulates a falling heap in a world of its own and returns the final state as plain numbers.
// Clock, world and physics are all local, so nothing carries over from one call to the next.
std::vector<float> RunPile() {
    ManualClock clock{0.02};
    // The world keeps using the clock by address, so the clock is declared first. Locals are
    // destroyed in reverse order, which takes down the physics before the world and the world
    // before the clock.
    World world{&clock};
    PhysicsWorld physics;
    physics.Attach(world);
    Object* floor = world.CreateObject("Floor");
    floor->GetTransform().SetLocalScale({10, 1, 10});
    floor->AddComponent<BoxCollider>();
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 12; ++i) {
        Object* o = world.CreateObject("Body");
        // Small repeating offsets in x and z and a rising tilt make the bodies strike each other
        // unevenly, so that many contacts are solved.
        o->GetTransform().SetWorldPosition(
            {0.3f * static_cast<float>(i % 3), 1.5f + 0.9f * static_cast<float>(i), 0.2f * static_cast<float>(i % 2)});
        o->GetTransform().SetEulerAngles({7.0f * static_cast<float>(i), 13.0f * static_cast<float>(i), 0});
        // Odd numbers become boxes and even ones capsules, six of each, so contacts between unlike
        // shapes occur as well.
        if (i % 2) {
            o->AddComponent<BoxCollider>()->size = {0.8f, 0.5f, 0.6f};
        } else {
            o->AddComponent<CapsuleCollider>()->radius = 0.3f;
        }
        bodies.push_back(o->AddComponent<Rigidbody>());
    }
    for (int i = 0; i < 200; ++i) world.Frame();
    std::vector<float> state;
    for (Rigidbody* b : bodies) {
        const glm::vec3 p = b->GetTransform().WorldPosition();
        const glm::quat q = b->GetTransform().WorldRotation();
        const glm::vec3 v = b->Velocity();
        // Ten floats per body in creation order, 120 in all. A fixed order is needed for the two
        // runs to be compared position by position.
        state.insert(state.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z, v.x, v.y, v.z});
    }
    return state;
}

TEST(PhysicsDeterminism, TwoIdenticalRunsAreEqualToTheBit) {
    const std::vector<float> first = RunPile();
    const std::vector<float> second = RunPile();
    ASSERT_EQ(first.size(), second.size());
    // Compares bytes rather than values. This would tell 0 from -0, and it needs no tolerance that
    // could hide a small difference between the runs.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST_F(RigidbodyTest, SceneFilesNameThePhysicsComponents) {
    // The scene text below names components by these strings, so the lookup has to know them
    // before loading can work.
    for (const char* name : {"BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "Rigidbody"}) {
        EXPECT_NE(FindComponentType(name), nullptr) << name;
    }
    Scene& scene = world.CreateScene("Level");
    // The floor's box is 2 high and centred at -0.5, so it reaches from -1.5 to 0.5. The ball's
    // top is at 3 + 0.25 = 3.25.
    const char* text = R"({"objects": [
        {"name": "Floor", "transform": {"scale": [4, 1, 4]},
         "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 1], "center": [0, -0.5, 0]}}]},
        {"name": "Ball", "transform": {"position": [0, 3, 0]},
         "components": [{"type": "SphereCollider", "fields": {"radius": 0.25, "isTrigger": false}},
                        {"type": "Rigidbody", "fields": {"mass": 2, "useGravity": false, "freezeRotation": true}}]}
    ]})";
    ASSERT_TRUE(LoadSceneText(world, scene, text, "Level.json").ok());
    auto hit = physics.Raycast({0, 10, 0}, {0, -1, 0}, 20.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->Name(), "Ball");
    // 10 - 3.25. A radius left at another value would change this number.
    EXPECT_NEAR(hit->distance, 6.75f, 1e-3f);
    // At x = 1 the ray passes the ball, which ends at 0.25, and reaches the floor's top at 0.5
    // after 9.5.
    auto floorHit = physics.Raycast({1, 10, 0}, {0, -1, 0}, 20.0f);
    ASSERT_TRUE(floorHit);
    EXPECT_NEAR(floorHit->distance, 9.5f, 1e-3f);
    EXPECT_EQ(world.FindObject("Ball")->GetComponent<Rigidbody>()->mass, 2.0f);
}

}  // namespace
}  // namespace echo
