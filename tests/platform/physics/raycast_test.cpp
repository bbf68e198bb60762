/*
 * Casts rays and swept spheres at colliders in known places and compares the hit's distance,
 * point, normal, collider and object with values worked out by hand. The tests build objects
 * through the shared fixture, query its physics world directly, and run a step only where the
 * result depends on one. New colliders and switched-off ones show up in the next query, while a
 * moved static collider keeps its old place until a step or an explicit sync. GoogleTest builds a
 * new fixture for each test, so objects need clearing away only between the rows of a table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/core/layers.h"
#include "platform/core/transform.h"
#include "tests/platform/physics/physics_fixture.h"

namespace echo {
namespace {

using testing::PhysicsFixture;

class RaycastTest : public PhysicsFixture {};

// One row of the shape table. The direction has to be unit length here, because the expected point
// is computed as origin + direction * distance and the normal is compared with it by a dot
// product.
struct ShapeCase {
    const char* name;
    // Returns the new collider so that the test can compare it with the one reported in the hit.
    std::function<Collider*(Object&)> add;  // adds the collider to an object at the origin
    glm::vec3 scale;
    glm::vec3 origin;
    glm::vec3 direction;
    // Measured in world units after scaling, from the ray's origin to the first surface it meets.
    float distance;  // expected distance to the surface
};

// Size and center are in the object's local space, so the object's scale applies to both. They are
// assigned after the component has been added, so the physics shape has to follow fields that are
// set late.
Collider* AddBox(Object& o, glm::vec3 size, glm::vec3 center = glm::vec3(0.0f)) {
    auto* box = o.AddComponent<BoxCollider>();
    box->size = size;
    box->center = center;
    return box;
}
Collider* AddSphere(Object& o, float radius) {
    auto* sphere = o.AddComponent<SphereCollider>();
    sphere->radius = radius;
    return sphere;
}
// The height is the full height with both caps: radius 0.5 and height 2 reach from y = -1 to y = 1
// and leave a straight part from -0.5 to 0.5.
Collider* AddCapsule(Object& o, float radius, float height) {
    auto* capsule = o.AddComponent<CapsuleCollider>();
    capsule->radius = radius;
    capsule->height = height;
    return capsule;
}
// A flat 2 by 2 square in the plane y = 0. It has no thickness, so a ray from y = 5 meets it at
// exactly 5.
Collider* AddQuad(Object& o) {
    auto* mesh = o.AddComponent<MeshCollider>();
    mesh->vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    // Both triangles are wound so that their edge cross product points up: for 0, 2, 1 it is
    // (2,0,2) x (2,0,0) = (0,4,0). The rays in the table come from that side.
    mesh->triangles = {0, 2, 1, 0, 3, 2};
    return mesh;
}

TEST_F(RaycastTest, EveryShapeAndScaleIsHitAtItsSurface) {
    const glm::vec3 down(0, -1, 0);
    // Each distance is the origin's coordinate minus the scaled extent along the ray. A sphere
    // takes its largest scale axis, so radius 0.5 at scale (1,3,1) becomes 1.5 and 5 - 1.5 = 3.5.
    // A capsule stretches its height with y and its radius with x and z: at (1,2,1) the top is at
    // 2, and at (2,1,2) the side is at 1. The last quad ray, at (2.5, -2.5), would miss the
    // unscaled square, which ends at 1.
    const ShapeCase cases[] = {
        {"unit box",
         [](Object& o) {
             return AddBox(o, {1, 1, 1});
         },
         {1, 1, 1},
         {0, 5, 0},
         down,
         4.5f},
        {"thin scaled platform",
         [](Object& o) {
             // Scale 0.2 leaves a half height of 0.1, so the top is 4.9 below the origin. The ray
             // at x = 0.9 hits only because the scaled half width is 1 instead of 0.5.
             return AddBox(o, {1, 1, 1});
         },
         {2, 0.2f, 2},
         {0.9f, 5, 0},
         down,
         4.9f},
        {"box size and center",
         [](Object& o) {
             // The center lifts the box to y = 1 and the half height adds 0.5, which puts the top
             // at 1.5 and the distance at 5 - 1.5 = 3.5.
             return AddBox(o, {2, 1, 1}, {0, 1, 0});
         },
         {1, 1, 1},
         {0, 5, 0},
         down,
         3.5f},
        {"box center scaled",
         [](Object& o) {
             // The scale moves the center as well as stretching the box: center 1 * 2 = 2, half
             // height 0.5 * 2 = 1, top at 3, distance 2. Scaling the size alone would give a top
             // at 2 and a distance of 3.
             return AddBox(o, {1, 1, 1}, {0, 1, 0});
         },
         {1, 2, 1},
         {0, 5, 0},
         down,
         2.0f},
        {"box from the side",
         [](Object& o) {
             // Scale 3 on x gives a half width of 1.5, so a ray from x = 5 travels 3.5.
             return AddBox(o, {1, 1, 1});
         },
         {3, 1, 1},
         {5, 0, 0},
         {-1, 0, 0},
         3.5f},
        {"sphere", [](Object& o) { return AddSphere(o, 0.5f); }, {1, 1, 1}, {0, 5, 0}, down, 4.5f},
        {"sphere scaled", [](Object& o) { return AddSphere(o, 0.5f); }, {2, 2, 2}, {0, 5, 0}, down, 4.0f},
        {"sphere largest axis", [](Object& o) { return AddSphere(o, 0.5f); }, {1, 3, 1}, {0, 5, 0}, down, 3.5f},
        {"capsule top", [](Object& o) { return AddCapsule(o, 0.5f, 2.0f); }, {1, 1, 1}, {0, 5, 0}, down, 4.0f},
        {"capsule side",
         [](Object& o) { return AddCapsule(o, 0.5f, 2.0f); },
         {1, 1, 1},
         {5, 0.2f, 0},
         {-1, 0, 0},
         4.5f},
        {"capsule stretched", [](Object& o) { return AddCapsule(o, 0.5f, 2.0f); }, {1, 2, 1}, {0, 5, 0}, down, 3.0f},
        {"capsule wide", [](Object& o) { return AddCapsule(o, 0.5f, 2.0f); }, {2, 1, 2}, {5, 0, 0}, {-1, 0, 0}, 4.0f},
        {"mesh quad", [](Object& o) { return AddQuad(o); }, {1, 1, 1}, {0.5f, 5, 0.5f}, down, 5.0f},
        {"mesh quad scaled", [](Object& o) { return AddQuad(o); }, {3, 1, 3}, {2.5f, 5, -2.5f}, down, 5.0f},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The object stays at the origin, so the scale is the one part of its transform that
        // varies between rows.
        Object* o = Make(c.name, glm::vec3(0.0f), c.scale);
        Collider* collider = c.add(*o);
        // The factor 3 shows that the length of the direction changes neither the reach nor the
        // reported distance. No step runs between adding the collider and this cast, so a query
        // has to see new colliders by itself.
        auto hit = physics.Raycast(c.origin, c.direction * 3.0f, 10.0f);  // direction need not be unit
        // A fatal assertion, because the lines below dereference the hit.
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->collider, collider);
        EXPECT_EQ(hit->object, o);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        const glm::vec3 expectedPoint = c.origin + c.direction * c.distance;
        EXPECT_NEAR(glm::length(hit->point - expectedPoint), 0.0f, 1e-3f);
        // The absolute value accepts a normal on either side of the surface. Its sign is checked
        // separately in the next test.
        EXPECT_NEAR(std::abs(glm::dot(hit->normal, c.direction)), 1.0f, 1e-3f);
        // Just short of the surface: nothing.
        EXPECT_FALSE(physics.Raycast(c.origin, c.direction, c.distance - 0.01f).has_value());
        // The next row uses the same spot at the origin. A shape left behind could be hit first
        // and give the wrong distance or collider.
        world.DestroyImmediate(o);
    }
}

TEST_F(RaycastTest, NormalPointsBackTowardTheRay) {
    Box("Floor", {0, 0, 0});
    auto hit = physics.Raycast({0, 3, 0}, {0, -1, 0}, 10.0f);
    ASSERT_TRUE(hit);
    // The ray travels down, so a normal facing it has y = +1. Here the sign counts.
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
}

TEST_F(RaycastTest, ReturnsTheClosestHitWhateverTheCreationOrder) {
    // The farther box is created first, so returning the first collider found would fail. Its top
    // is at distance 4.5, the near one's at 2.5.
    Box("Far", {0, 0, 0});
    Box("Near", {0, 2, 0});
    // Spans y = 5.5 to 6.5, just above the origin at 5. It is nearer than either of the others but
    // lies against the ray's direction.
    Box("Behind", {0, 6, 0});  // behind the origin
    auto hit = physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->Name(), "Near");
    EXPECT_NEAR(hit->distance, 2.5f, 1e-4f);
}

TEST_F(RaycastTest, MissesOutsideTheShapeAndBeyondTheLength) {
    Box("Box", {0, 0, 0});
    // The box ends at x = 0.5, so a vertical ray at 0.6 passes beside it.
    EXPECT_FALSE(physics.Raycast({0.6f, 5, 0}, {0, -1, 0}, 10.0f));
    EXPECT_FALSE(physics.Raycast({0, 5, 0}, {0, 1, 0}, 10.0f));
    // The top face is 4.5 away, a little more than this length.
    EXPECT_FALSE(physics.Raycast({0, 5, 0}, {0, -1, 0}, 4.4f));
    EXPECT_FALSE(physics.Raycast({0, 5, 0}, {0, 0, 0}, 10.0f));  // no direction
    // A length of zero or less finds nothing, and neither does an origin that is not a number.
    // Such input gives an empty result instead of an error.
    EXPECT_FALSE(physics.Raycast({0, 5, 0}, {0, -1, 0}, 0.0f));
    EXPECT_FALSE(physics.Raycast({0, 5, 0}, {0, -1, 0}, -1.0f));
    EXPECT_FALSE(physics.Raycast({NAN, 5, 0}, {0, -1, 0}, 10.0f));
}

TEST_F(RaycastTest, LayerMaskSkipsLayersAndTheDefaultSkipsIgnoreRaycast) {
    BoxCollider* top = Box("Top", {0, 2, 0});
    Box("Bottom", {0, 0, 0});
    top->GetObject().SetLayer(8);
    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f)->object->Name(), "Top");
    // The mask has one bit per layer, so clearing bit 8 looks through the upper box and setting
    // bit 8 alone finds nothing else.
    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f, ~(1u << 8))->object->Name(), "Bottom");
    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f, 1u << 8)->object->Name(), "Top");

    // The default mask leaves this layer out. The all-layers mask still includes it, so a caller
    // can reach such objects by asking.
    top->GetObject().SetLayer(kIgnoreRaycastLayer);
    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f)->object->Name(), "Bottom");
    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f, kAllLayersMask)->object->Name(), "Top");
}

TEST_F(RaycastTest, TriggersAreSkippedUnlessTheSettingOrTheQuerySaysOtherwise) {
    // The trigger lies above the solid box on the same line, so the name of the hit object tells
    // whether triggers were counted.
    Box("Trigger", {0, 2, 0}, glm::vec3(1.0f), true);
    Box("Solid", {0, 0, 0});
    struct Case {
        bool global;
        TriggerHits query;
        const char* expected;
    };
    // The global setting matters only when the query says UseGlobalSetting. An explicit Hit or
    // Ignore wins over it in both states.
    const Case cases[] = {
        {false, TriggerHits::UseGlobalSetting, "Solid"},
        {false, TriggerHits::Hit, "Trigger"},
        {false, TriggerHits::Ignore, "Solid"},
        {true, TriggerHits::UseGlobalSetting, "Trigger"},
        {true, TriggerHits::Ignore, "Solid"},
        {true, TriggerHits::Hit, "Trigger"},
    };
    for (const Case& c : cases) {
        // Set in each row, since the value stays in the physics world from one row to the next.
        physics.SetQueriesHitTriggers(c.global);
        EXPECT_EQ(physics.QueriesHitTriggers(), c.global);
        auto hit = physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f, kDefaultRaycastMask, c.query);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->object->Name(), c.expected) << c.global << " " << static_cast<int>(c.query);
        // Sphere casts have to follow the same trigger rules as rays. The radius is small enough
        // for the first contact to be the upper box's top.
        auto sphereHit = physics.SphereCast({0, 5, 0}, 0.2f, {0, -1, 0}, 10.0f, kDefaultRaycastMask, c.query);
        ASSERT_TRUE(sphereHit);
        EXPECT_EQ(sphereHit->object->Name(), c.expected);
    }
}

TEST_F(RaycastTest, IgnoreSkipsTheObjectAndItsChildren) {
    Object* player = Make("Player", {0, 2, 0});
    player->AddComponent<BoxCollider>();
    Object* feet = world.CreateObject("Feet");
    feet->SetParent(player, false);
    // From top to bottom the ray meets the player's box (top at 2.5), the feet (top at 1.2) and
    // the ground (top at -2.5).
    feet->GetTransform().SetLocalPosition({0, -1, 0});
    feet->AddComponent<SphereCollider>()->radius = 0.2f;
    Box("Ground", {0, -3, 0});

    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 20.0f)->object->Name(), "Player");
    // Ignoring the player also drops the feet below it. If only the player's own collider were
    // skipped, the hit would be "Feet".
    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 20.0f, kDefaultRaycastMask, TriggerHits::UseGlobalSetting, player)
                  ->object->Name(),
              "Ground");
    // The rule runs downward only: ignoring a child leaves its parent hittable.
    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 20.0f, kDefaultRaycastMask, TriggerHits::UseGlobalSetting, feet)
                  ->object->Name(),
              "Player");
}

TEST_F(RaycastTest, HitObjectIsTheRigidbodysObjectForItsChildColliders) {
    Object* body = Make("Body", {0, 0, 0});
    auto* rb = body->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    Object* upper = world.CreateObject("Upper");
    upper->SetParent(body, false);
    upper->GetTransform().SetLocalPosition({0, 1, 0});
    auto* upperBox = upper->AddComponent<BoxCollider>();
    Object* lower = world.CreateObject("Lower");
    lower->SetParent(body, false);
    lower->GetTransform().SetLocalPosition({3, 0, 0});
    auto* lowerBox = lower->AddComponent<BoxCollider>();

    auto top = physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->collider, upperBox);
    // The hit names two things: the collider is the exact child shape that was struck, and the
    // object is the owner of the rigidbody it belongs to.
    EXPECT_EQ(top->object, body);
    // The upper box is centred at y = 1, so its top is at 1.5 and the ray from 5 travels 3.5.
    EXPECT_NEAR(top->distance, 3.5f, 1e-4f);
    auto side = physics.Raycast({3, 5, 0}, {0, -1, 0}, 10.0f);
    ASSERT_TRUE(side);
    EXPECT_EQ(side->collider, lowerBox);
    EXPECT_EQ(side->object, body);
    EXPECT_EQ(lowerBox->AttachedRigidbody(), rb);
}

TEST_F(RaycastTest, DisabledAndInactiveCollidersAreNotHit) {
    BoxCollider* top = Box("Top", {0, 2, 0});
    Box("Bottom", {0, 0, 0});
    // Switching off shows in the very next query without a step. Switching on again is followed by
    // a step before it is checked.
    top->SetEnabled(false);
    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f)->object->Name(), "Bottom");
    top->SetEnabled(true);
    Step();
    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f)->object->Name(), "Top");
    top->GetObject().SetActive(false);
    EXPECT_EQ(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f)->object->Name(), "Bottom");
    // An inactive object's collider leaves the count, so only the bottom box remains.
    EXPECT_EQ(physics.ColliderCount(), 1u);
}

TEST_F(RaycastTest, MovedStaticCollidersArePickedUpAtTheNextStep) {
    BoxCollider* box = Box("Box", {0, 0, 0});
    Step();
    // Writing the transform does not move the physics shape by itself. Until the next step the ray
    // still meets the old top at 0.5, a distance of 4.5.
    box->GetTransform().SetWorldPosition({0, 2, 0});
    EXPECT_NEAR(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f)->distance, 4.5f, 1e-4f);  // until the step
    Step();
    EXPECT_NEAR(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f)->distance, 2.5f, 1e-4f);
    // Scale 3 gives a half height of 1.5 around y = 2, so the top is at 3.5 and the distance is
    // 1.5. The sync applies this without advancing time.
    box->GetTransform().SetLocalScale({1, 3, 1});
    physics.SyncTransforms();
    EXPECT_NEAR(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f)->distance, 1.5f, 1e-4f);
    // A third of a unit times the scale of 3 is one unit again, which brings the top back to 2.5.
    box->size = {1, 1.0f / 3.0f, 1};  // field changes count too
    Step();
    EXPECT_NEAR(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f)->distance, 2.5f, 1e-4f);
}

TEST_F(RaycastTest, SphereCastFindsTheSurfaceUnderTheSphere) {
    Box("Floor", {0, 0, 0}, {4, 1, 4});
    Box("Wall", {0, 3, 3});
    auto hit = physics.SphereCast({0, 5, 0}, 0.5f, {0, -1, 0}, 10.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->Name(), "Floor");
    // The distance is how far the sphere's centre travels, not the gap to the surface: the centre
    // stops at 0.5 + 0.5 = 1, which is 4 below the start. The hit point lies on the floor itself
    // at y = 0.5.
    EXPECT_NEAR(hit->distance, 4.0f, 1e-3f);
    EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);
    // A sphere passing beside the wall's edge hits it though its centre line misses.
    auto side = physics.SphereCast({0.8f, 3.8f, 0}, 0.5f, {0, 0, 1}, 10.0f);
    // The wall's edge runs at x = 0.5, y = 3.5. The centre line is 0.3 away on both axes, about
    // 0.42 in all, which is less than the radius of 0.5.
    ASSERT_TRUE(side);
    EXPECT_EQ(side->object->Name(), "Wall");
    // Contact needs 4.0 of travel, so 3.9 stops just before the floor.
    EXPECT_FALSE(physics.SphereCast({0, 5, 0}, 0.5f, {0, -1, 0}, 3.9f));
}

TEST_F(RaycastTest, WorldQueriesWithoutPhysicsFindNothing) {
    Box("Box", {0, 0, 0});
    // The free functions take the World and reach its attached physics. This first cast shows that
    // the box can be hit, so the misses below come from detaching.
    EXPECT_TRUE(Raycast(world, {0, 5, 0}, {0, -1, 0}, 10.0f));
    physics.Detach();
    EXPECT_EQ(PhysicsWorld::Of(world), nullptr);
    EXPECT_FALSE(Raycast(world, {0, 5, 0}, {0, -1, 0}, 10.0f));
    EXPECT_FALSE(SphereCast(world, {0, 5, 0}, 0.2f, {0, -1, 0}, 10.0f));
}

TEST_F(RaycastTest, CollidersMadeBeforeAttachJoinWhenAttached) {
    // The fixture arrives attached, so the test has to detach before it can make a collider that
    // no physics world knows.
    physics.Detach();
    Box("Early", {0, 0, 0});
    EXPECT_EQ(physics.ColliderCount(), 0u);
    // Attaching picks up the colliders already in the world, and the ray below finds the box
    // without a step.
    physics.Attach(world);
    EXPECT_EQ(PhysicsWorld::Of(world), &physics);
    auto hit = physics.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object->Name(), "Early");
    EXPECT_EQ(physics.ColliderCount(), 1u);
}

}  // namespace
}  // namespace echo
