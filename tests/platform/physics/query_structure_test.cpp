// Ghost-like bodies (kinematic, on a layer that touches nothing) and the flat ray structure over
// static colliders: rays, casts, velocities and triggers must come out as for any other collider.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/layers.h"
#include "platform/core/transform.h"
#include "platform/physics/ray_shapes.h"
#include "tests/platform/physics/physics_fixture.h"

namespace echo {
namespace {

using ::testing::ElementsAre;
using testing::PhysicsFixture;

constexpr int kQuietLayer = 9;  // touches no layer in these tests
constexpr std::uint32_t kEverything = kAllLayersMask;

// Adds kinematic capsule walkers and a downward ray to the fixture. Its constructor switches off
// every collision pair of the quiet layer, so tests that need contact must switch one back on.
class QueryStructureTest : public PhysicsFixture {
protected:
    QueryStructureTest() {
        for (int layer = 0; layer < kLayerCount; ++layer) physics.SetLayerCollision(kQuietLayer, layer, false);
    }
    /// A kinematic capsule standing with its feet at position.
    Rigidbody* Walker(const std::string& name, glm::vec3 position, int layer) {
        Object* o = Make(name, position);
        o->SetLayer(layer);
        auto* capsule = o->AddComponent<CapsuleCollider>();
        // Centre 1 and height 2 make the capsule span y 0 to 2 above the object's position.
        capsule->center = {0, 1, 0};
        capsule->radius = 0.35f;
        capsule->height = 2.0f;
        auto* body = o->AddComponent<Rigidbody>();
        body->isKinematic = true;
        return body;
    }
    // Starts 5 above the point and reaches 5 below it. A walker standing at the point is met after
    // 3, a floor with its top at y = 0 after 5.
    std::optional<RaycastHit> Down(glm::vec3 at, std::uint32_t mask = kEverything) {
        return physics.Raycast(at + glm::vec3(0, 5, 0), {0, -1, 0}, 10.0f, mask);
    }
};

TEST_F(QueryStructureTest, QuietBodyIsHitOnlyWhenItsLayerIsInTheMaskAndFollowsItsMoves) {
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    Rigidbody* ghost = Walker("Ghost", {0, 0, 0}, kQuietLayer);
    Step();
    auto hit = Down({0, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->Name(), "Ghost");
    // The ray starts at y = 5 and the capsule's top is at y = 2.
    EXPECT_NEAR(hit->distance, 3.0f, 1e-4f);
    // Masking out just the quiet layer lets the ray pass through the ghost to the floor beneath.
    EXPECT_EQ(Down({0, 0, 0}, ~(1u << kQuietLayer))->object->Name(), "Floor");

    // Small steps and a jump across the floor: rays follow either way.
    for (int i = 1; i <= 20; ++i) {
        ghost->GetTransform().SetWorldPosition({0.05f * static_cast<float>(i), 0, 0});
        Step();
        EXPECT_EQ(Down({0.05f * static_cast<float>(i), 0, 0})->object->Name(), "Ghost") << i;
    }
    ghost->GetTransform().SetWorldPosition({15, 0, 15});
    Step();
    // x = 1 is where the small steps ended, so this shows that the old place is empty after the
    // jump.
    EXPECT_EQ(Down({1, 0, 0})->object->Name(), "Floor");
    EXPECT_EQ(Down({15, 0, 15})->object->Name(), "Ghost");
    auto cast = physics.SphereCast({15, 5, 15}, 0.2f, {0, -1, 0}, 10.0f, kEverything);
    ASSERT_TRUE(cast);
    EXPECT_EQ(cast->object->Name(), "Ghost");
    // With the ghost masked out nothing is in reach: the sphere's lowest point starts at y = 4.8
    // and travels 4, stopping short of the floor. The ghost itself would have been met after 2.8.
    EXPECT_FALSE(physics.SphereCast({15, 5, 15}, 0.2f, {0, -1, 0}, 4.0f, ~(1u << kQuietLayer)));
    // The floor has a collider but no Rigidbody, so the quiet ghost is the one body counted.
    EXPECT_EQ(physics.BodyCount(), 1u);
}

// Both walkers follow the same unit circle, set 5 apart in z, with the same turn. The one on the
// quiet layer must report what the one on layer 0 reports.
TEST_F(QueryStructureTest, QuietBodyGetsTheSameVelocityAsASimulatedOne) {
    Rigidbody* quiet = Walker("Quiet", {0, 0, 0}, kQuietLayer);
    Rigidbody* simulated = Walker("Simulated", {0, 0, 5}, 0);
    for (int i = 1; i <= 30; ++i) {
        const float t = 0.07f * static_cast<float>(i);
        const glm::quat turn = glm::angleAxis(t, glm::vec3(0, 1, 0));
        quiet->GetTransform().SetWorldPosition({std::cos(t), 0, std::sin(t)});
        quiet->GetTransform().SetWorldRotation(turn);
        simulated->GetTransform().SetWorldPosition({std::cos(t), 0, 5 + std::sin(t)});
        simulated->GetTransform().SetWorldRotation(turn);
        if (i == 20) {
            // Resting for a step: no motion, no velocity.
            quiet->GetTransform().SetWorldPosition(quiet->GetTransform().WorldPosition());
        }
        Step();
        if (i == 20) continue;
        // Exact equality is possible for x and y because both walkers are given the same values
        // there. In z, 5 + sin(t) rounds differently from sin(t), so that component is left out.
        EXPECT_EQ(quiet->Velocity().x, simulated->Velocity().x) << i;
        EXPECT_EQ(quiet->Velocity().y, simulated->Velocity().y) << i;
        EXPECT_EQ(quiet->AngularVelocity(), simulated->AngularVelocity()) << i;
    }
    // Guards against both velocities being equal merely because they are zero. A turn of 0.07 in
    // 0.02 s on a circle of radius 1 gives a speed of about 3.5.
    EXPECT_GT(glm::length(quiet->Velocity()), 1.0f);
    Step();  // not moved: at rest
    EXPECT_EQ(quiet->Velocity(), glm::vec3(0.0f));
}

TEST_F(QueryStructureTest, QuietBodiesComingAndGoingAreStillFoundByRaysAndCasts) {
    Box("Floor", {0, -0.5f, 0}, {60, 1, 60});
    std::vector<Rigidbody*> ghosts;
    // Walkers stand 2 apart. A capsule radius of 0.35 plus the cast's 0.2 stays well below that,
    // so a neighbour cannot be hit by mistake.
    auto x = [](int i) { return 2.0f * static_cast<float>(i); };
    for (int i = 0; i < 11; ++i) ghosts.push_back(Walker("G" + std::to_string(i), {x(i), 0, 0}, kQuietLayer));
    // Checks each slot with a ray and a sphere cast. The expected name follows the walker's
    // current active state: its own name when active, otherwise the floor below. A failed ASSERT
    // leaves just this lambda, not the whole test.
    auto expectHits = [&](float z, const std::string& when) {
        for (int i = 0; i < 11; ++i) {
            const glm::vec3 at{x(i), 0, z};
            const bool active = ghosts[static_cast<std::size_t>(i)]->GetObject().ActiveInHierarchy();
            const std::string want = active ? "G" + std::to_string(i) : "Floor";
            auto ray = Down(at);
            ASSERT_TRUE(ray) << when << i;
            EXPECT_EQ(ray->object->Name(), want) << when << i;
            auto cast = physics.SphereCast(at + glm::vec3(0, 5, 0), 0.2f, {0, -1, 0}, 10.0f, kEverything);
            ASSERT_TRUE(cast) << when << i;
            EXPECT_EQ(cast->object->Name(), want) << when << i;
        }
    };
    Step();
    expectHits(0, "all ");
    // The first, a middle and the last one leave; the others take their places in the bounds.
    for (int i : {0, 5, 10}) ghosts[static_cast<std::size_t>(i)]->GetObject().SetActive(false);
    Step();
    expectHits(0, "three gone ");
    ghosts[5]->GetObject().SetActive(true);
    // The inactive walkers are moved too, so slots 0 and 10 must still show the floor at z = 3.
    for (int i = 0; i < 11; ++i) ghosts[static_cast<std::size_t>(i)]->GetTransform().SetWorldPosition({x(i), 0, 3});
    Step();
    expectHits(3, "moved ");
    // Of 11 walkers three were switched off and one came back, which leaves 9.
    EXPECT_EQ(physics.BodyCount(), 9u);
}

TEST_F(QueryStructureTest, ImpulseOnAQuietBodyAddsToTheVelocityOfItsLastStep) {
    Rigidbody* ghost = Walker("Ghost", {0, 0, 0}, kQuietLayer);
    Step();
    ghost->GetTransform().SetWorldPosition({0.1f, 0, 0});
    Step();
    // A move of 0.1 in one step of 0.02 s is a velocity of 5.
    EXPECT_NEAR(ghost->Velocity().x, 5.0f, 1e-4f);
    ghost->AddImpulse({0, 2, 0});
    // The impulse shows at once, without a Step, and leaves the x velocity from the last move as
    // it was.
    EXPECT_NEAR(ghost->Velocity().x, 5.0f, 1e-4f);
    EXPECT_EQ(ghost->Velocity().y, 2.0f);
}

TEST_F(QueryStructureTest, TurningTheLayerMatrixBackOnMakesTheBodyTouchAgain) {
    // The zone spans x -1 to 1 and y 0 to 2.
    Box("Zone", {0, 1, 0}, {2, 2, 2}, true);
    Object* zone = world.FindObject("Zone");
    Listen(*zone);
    // Starts at x = -4; 40 moves of 0.1 bring it to about 0, in the middle of the zone.
    Rigidbody* ghost = Walker("Ghost", {-4, 0, 0}, kQuietLayer);
    Rigidbody* ball = Ball("Ball", {3, 1, 0}, 0.5f);
    for (int i = 0; i < 40; ++i) {  // walks through the zone and into the ball: nothing happens
        ghost->GetTransform().Translate({0.1f, 0, 0});
        Step();
    }
    EXPECT_TRUE(lines.empty());
    // The ball has gravity off, so without contact it must stay exactly where it was made.
    EXPECT_EQ(ball->GetTransform().WorldPosition(), glm::vec3(3, 1, 0));

    // Layer 0 is the one changed, and both the zone and the ball are expected to react. The ghost
    // is then placed inside the zone again, and this time the enter event must come.
    physics.SetLayerCollision(kQuietLayer, 0, true);
    ghost->GetTransform().SetWorldPosition({0, 0, 0});
    Step();
    EXPECT_THAT(lines, ElementsAre("Zone enter Ghost"));
    // At x = 2.5 the capsule reaches to 2.85 while the ball's near side is at 2.5, so they overlap
    // by 0.35.
    ghost->GetTransform().SetWorldPosition({2.5f, 0, 0});  // into the ball: it is pushed away
    Step(3);
    EXPECT_GT(ball->GetTransform().WorldPosition().x, 3.0f);

    physics.SetLayerCollision(kQuietLayer, 0, false);
    ghost->GetTransform().SetWorldPosition({0, 0, 0});
    Step();
    // The leave belongs to the move to x = 2.5, beyond the zone's edge at 1. Coming back to the
    // centre with the pair switched off must not add a second enter.
    EXPECT_THAT(lines, ElementsAre("Zone enter Ghost", "Zone leave Ghost"));
    // A child on a touching layer is enough to bring the body back into the simulation.
    Object* hand = Make("Hand", {0, 1, 0});
    // The hand keeps the layer it was made with, as SetLayer is not called on it. The event names
    // the hand and not the ghost, since the body's own capsule is still on the quiet layer.
    hand->SetParent(&ghost->GetObject(), true);
    hand->AddComponent<SphereCollider>()->radius = 0.2f;
    Step();
    EXPECT_THAT(lines, ElementsAre("Zone enter Ghost", "Zone leave Ghost", "Zone enter Hand"));
}

TEST_F(QueryStructureTest, TriggerPartOfAQuietBodyFollowsIt) {
    Rigidbody* ghost = Walker("Ghost", {0, 0, 0}, kQuietLayer);
    Object* aura = Make("Aura", {0, 3, 0});
    aura->SetLayer(kQuietLayer);
    aura->SetParent(&ghost->GetObject(), true);
    auto* sphere = aura->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 0.5f;
    Step();
    ghost->GetTransform().SetWorldPosition({6, 0, 0});
    Step();
    // Passes TriggerHits::Hit so that the trigger sphere counts. Its top is at y = 3.5, which is
    // 6.5 below the ray's start and above the capsule's top at 2.
    auto hit = physics.Raycast({6, 10, 0}, {0, -1, 0}, 20.0f, kEverything, TriggerHits::Hit);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, sphere);
    EXPECT_NEAR(hit->distance, 6.5f, 1e-4f);
    // A look at the old place: 7.2 would have been enough to reach an aura left behind at x = 0.
    EXPECT_FALSE(physics.Raycast({0, 10, 0}, {0, -1, 0}, 7.2f, kEverything, TriggerHits::Hit));
}

// Two boxes share one place, so each ray meets both at the same distance. The tie must go to the
// one created first.
TEST_F(QueryStructureTest, EqualDistancesGoToTheEarlierCollider) {
    BoxCollider* first = Box("First", {0, 0, 0});
    BoxCollider* second = Box("Second", {0, 0, 0});
    Step();
    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f)->collider, first);
    EXPECT_EQ(physics.Raycast({0, 0, 5}, {0, 0, -1}, 10.0f)->collider, first);
    // Whatever the structure holds them in: moved away and back, the earlier one still wins.
    first->GetTransform().SetWorldPosition({30, 0, 0});
    Step();
    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f)->collider, second);
    first->GetTransform().SetWorldPosition({0, 0, 0});
    // The first box comes back to the place later than the second, yet it must win again. The tie
    // therefore cannot depend on when a collider was last put into the structure.
    Step();
    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f)->collider, first);
}

// The flat ray structure against every collider tested one by one, through builds, moves,
// removals and late additions.
TEST_F(QueryStructureTest, RaysMatchATestOfEveryColliderThroughMovesRemovalsAndAdditions) {
    // Fixed seeds make each run of a build use the same scene and the same rays, so a failure can
    // be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-20.0f, 20.0f);
    std::uniform_real_distribution<float> size(0.2f, 3.0f);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    std::vector<Collider*> all;
    // Appends to all in creation order, so the steps of 7 and 5 below pick fixed colliders. Every
    // third one is a sphere and the rest are boxes. Heights stay within -5 to 5, below the rays'
    // start at y = 6.
    auto add = [&](int i) {
        Object* o = Make("C" + std::to_string(i), {spread(random), spread(random) * 0.25f, spread(random)},
                         {size(random), size(random), size(random)});
        o->GetTransform().SetWorldRotation(glm::angleAxis(angle(random), glm::normalize(glm::vec3(0.3f, 1, 0.2f))));
        if (i % 3 == 0) {
            o->AddComponent<SphereCollider>()->radius = 0.4f;
            all.push_back(o->GetComponent<SphereCollider>());
        } else {
            all.push_back(o->AddComponent<BoxCollider>());
        }
    };
    for (int i = 0; i < 300; ++i) add(i);
    Step(5);  // built, and rebuilt once the broadphase settled

    // What the closest hit must be: every collider tested on its own, exactly.
    auto alone = [](const Collider& c, glm::vec3 from, glm::vec3 direction) -> std::optional<float> {
        const Transform& t = c.GetTransform();
        // Turning the ray back by the collider's rotation lets the shape be tested with its axes
        // aligned. Only rotation and position are undone, so the distance stays in world units;
        // scale goes into the shape's size instead.
        const glm::quat back = glm::inverse(t.WorldRotation());
        const glm::vec3 localFrom = back * (from - t.WorldPosition());
        const glm::vec3 localDirection = back * direction;
        const glm::vec3 scale = glm::abs(t.LossyScale());
        physics_detail::RayShapeHit hit;
        bool found = false;
        if (c.Shape() == ColliderShape::Sphere) {
            // A sphere stays round under uneven scale by taking the largest axis: radius 0.4 with
            // scale (1, 2, 3) counts as 1.2.
            const float radius = static_cast<const SphereCollider&>(c).radius * std::max({scale.x, scale.y, scale.z});
            found = physics_detail::RaySphere(localFrom, localDirection, 30.0f, radius, hit);
        } else {
            const glm::vec3 half = static_cast<const BoxCollider&>(c).size * scale * 0.5f;
            found = physics_detail::RayBox(localFrom, localDirection, 30.0f, half, hit);
        }
        if (!found) return std::nullopt;
        return hit.distance;
    };
    auto check = [&](const char* stage) {
        // Seeded anew on each call, so every stage is checked with the same 200 rays.
        std::mt19937 rays(11);
        int hits = 0;
        for (int r = 0; r < 200; ++r) {
            const glm::vec3 from(spread(rays), 6.0f, spread(rays));
            const glm::vec3 direction = glm::normalize(glm::vec3(spread(rays), -20.0f, spread(rays)));
            auto hit = physics.Raycast(from, direction, 30.0f, kEverything);
            float best = 30.0f, second = 30.0f;
            const Collider* expected = nullptr;
            for (const Collider* c : all) {
                // Deactivated colliders stay in all and are left out here, so the expected answer
                // follows the current scene.
                if (!c->InPhysicsWorld()) continue;
                const std::optional<float> d = alone(*c, from, direction);
                if (!d) continue;
                if (*d < best) {
                    // The former best becomes the runner-up, which keeps the gap between the two
                    // nearest hits known for the check below.
                    second = best;
                    best = *d;
                    expected = c;
                } else {
                    second = std::min(second, *d);
                }
            }
            ASSERT_EQ(hit.has_value(), expected != nullptr) << stage << " ray " << r;
            if (!expected) continue;
            ++hits;
            EXPECT_NEAR(hit->distance, best, 1e-4f) << stage << " ray " << r;
            // With two hits almost equally near, rounding may decide the winner. At 8.0000 and
            // 8.0005 either collider is accepted, and the distance alone is checked.
            if (second - best > 1e-3f) {
                EXPECT_EQ(hit->collider, expected) << stage << " ray " << r;
            }
        }
        EXPECT_GT(hits, 50) << stage;  // the rays do meet colliders
    };
    check("built");
    // Moves 43 of the 300 colliders by up to 4 in x and z and by 0.5 in y.
    for (std::size_t i = 0; i < all.size(); i += 7) {
        all[i]->GetTransform().Translate({spread(random) * 0.2f, 0.5f, spread(random) * 0.2f});
    }
    Step();
    check("moved");
    // Takes 60 colliders out: indices 1, 6 and so on up to 296. With the 10 added next, 250 remain
    // in play.
    for (std::size_t i = 1; i < all.size(); i += 5) all[i]->GetObject().SetActive(false);
    for (int i = 300; i < 310; ++i) add(i);  // a few: tested one by one until the next build
    Step();
    check("removed and added");
    for (int i = 310; i < 360; ++i) add(i);  // many: a new build
    Step();
    check("rebuilt");
}

}  // namespace
}  // namespace echo
