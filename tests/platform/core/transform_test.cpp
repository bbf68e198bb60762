/*
 * Pins down the conventions of transforms, layers and clocks by checking them against numbers
 * worked out by hand. Angles are in degrees, forward is +Z and up is +Y, and a child's world
 * values come from applying the parent's scale, rotation and position in that order. The transform
 * tests share a fixture that gives each of them a new World with one empty scene. The layer test
 * works on a table reached through free functions, so it resets that table before and after its
 * own definitions.
 */
#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/layers.h"
#include "platform/core/world.h"

namespace echo {
namespace {

// Compares by component with an absolute tolerance, since rotations computed in float leave tiny
// remainders where the exact result is 0.
void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class Transforms : public ::testing::Test {
protected:
    // The order of these members matters: world takes the clock's address and scene is a reference
    // obtained from world.
    ManualClock clock;
    World world{&clock};
    Scene& scene = world.CreateScene("S");
};

TEST_F(Transforms, WorldValuesFollowTheParentChain) {
    Object* parent = scene.CreateObject("P");
    Object* child = scene.CreateObject("C", parent);
    parent->GetTransform().SetLocalPosition({10, 0, 0});
    parent->GetTransform().SetLocalEulerAngles({0, 90, 0});
    parent->GetTransform().SetLocalScale({2, 2, 2});
    child->GetTransform().SetLocalPosition({0, 0, 1});
    // Turning 90 degrees about up takes forward (+Z) to +X.
    ExpectNear(parent->GetTransform().Forward(), {1, 0, 0});
    ExpectNear(parent->GetTransform().Right(), {0, 0, -1});
    // The child's local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by (10, 0,
    // 0), giving (12, 0, 0).
    ExpectNear(child->GetTransform().WorldPosition(), {12, 0, 0});
    ExpectNear(child->GetTransform().LossyScale(), {2, 2, 2});
    // The way back: (10, 4, 0) less the parent's position is (0, 4, 0), which a turn about up
    // leaves alone, and dividing by the scale 2 gives (0, 2, 0).
    child->GetTransform().SetWorldPosition({10, 4, 0});
    ExpectNear(child->GetTransform().LocalPosition(), {0, 2, 0});
    ExpectNear(child->GetTransform().InverseTransformPoint(child->GetTransform().TransformPoint({1, 2, 3})), {1, 2, 3});
}

TEST_F(Transforms, ReparentingKeepsWorldPlacementOrLocalValues) {
    Object* a = scene.CreateObject("A");
    Object* b = scene.CreateObject("B");
    a->GetTransform().SetLocalPosition({1, 1, 1});
    b->GetTransform().SetLocalPosition({5, 0, 0});
    b->GetTransform().SetLocalEulerAngles({0, 180, 0});
    // With true the world placement is kept and the local values are recomputed: under b, turned
    // by 180 degrees at (5, 0, 0), a's local position becomes (4, 1, -1).
    a->SetParent(b, true);
    ExpectNear(a->GetTransform().WorldPosition(), {1, 1, 1});
    ExpectNear(a->GetTransform().Forward(), {0, 0, 1});
    // With false the local values are kept and the object may jump in the world; without a parent,
    // world and local position are the same.
    a->SetParent(nullptr, false);
    ExpectNear(a->GetTransform().WorldPosition(), a->GetTransform().LocalPosition());
}

TEST_F(Transforms, EulerAnglesRoundTrip) {
    const glm::vec3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 270, 0}, {10, 20, 30}, {350, 45, 5}};
    for (const glm::vec3& e : cases) {
        const glm::vec3 back = EulerFromQuat(QuatFromEuler(e));
        const glm::quat q1 = QuatFromEuler(e);
        const glm::quat q2 = QuatFromEuler(back);
        // A quaternion and its negative are the same rotation, so the absolute value of the dot
        // product is what must be 1.
        EXPECT_NEAR(std::abs(glm::dot(q1, q2)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
        // Stricter than the check above: the same angles must come back, so 270 and 350 may not
        // return as -90 and -10.
        ExpectNear(back, e);
    }
}

TEST_F(Transforms, LookAtPointsForwardAtTheTarget) {
    Object* cam = scene.CreateObject("Cam");
    cam->GetTransform().SetWorldPosition({0, 0, -5});
    cam->GetTransform().LookAt({0, 0, 5});
    ExpectNear(cam->GetTransform().Forward(), {0, 0, 1});
    // The view direction is parallel to the usual up vector here, so up alone cannot settle the
    // rotation.
    cam->GetTransform().LookAt({0, 10, -5});  // straight up: still a valid rotation
    ExpectNear(cam->GetTransform().Forward(), {0, 1, 0});
    cam->GetTransform().LookAt({3, 0, -5});
    ExpectNear(cam->GetTransform().Forward(), {1, 0, 0});
    ExpectNear(cam->GetTransform().Up(), {0, 1, 0});
}

TEST(Layers, NamesAndMasks) {
    ResetLayers();
    EXPECT_EQ(LayerIndex("Default"), 0);
    EXPECT_EQ(LayerIndex("IgnoreRaycast"), kIgnoreRaycastLayer);
    EXPECT_EQ(LayerIndex("zemin"), -1);
    EXPECT_TRUE(DefineLayer(8, "zemin"));
    EXPECT_FALSE(DefineLayer(9, "zemin"));  // names are unique
    // Index 0 is already taken by "Default", and 32 in the next check lies past the last bit of a
    // 32-bit mask.
    EXPECT_FALSE(DefineLayer(0, "Other"));
    EXPECT_FALSE(DefineLayer(32, "Other"));
    EXPECT_EQ(LayerIndex("zemin"), 8);
    EXPECT_EQ(LayerName(8), "zemin");
    EXPECT_EQ(LayerName(40), "");
    // An unknown name adds no bit, so the mask is 1 + 256 = 257.
    EXPECT_EQ(LayerMask({"Default", "zemin", "unknown"}), (1u << 0) | (1u << 8));
    ResetLayers();
    EXPECT_EQ(LayerIndex("zemin"), -1);
}

TEST(Clocks, TicksAndSystemClock) {
    // A tick is 100 ns, 10,000,000 to the second: 0.016 s gives 160,000 ticks.
    EXPECT_EQ(SecondsToTicks(0.016), 160'000);
    EXPECT_DOUBLE_EQ(TicksToSeconds(15'000'000), 1.5);
    SystemClock system;
    // The first call has no earlier frame to measure from and returns exactly 0; the second may
    // also be 0 if the clock has not moved on.
    EXPECT_EQ(system.FrameDeltaSeconds(), 0.0);
    EXPECT_GE(system.FrameDeltaSeconds(), 0.0);
    // Some time after 2024-01-01.
    EXPECT_GT(system.NowTicks(), ManualClock::kDefaultStartTicks);
}

}  // namespace
}  // namespace echo
