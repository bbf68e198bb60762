// The player's camera keeps the player and the way in view: sight lines meet what is drawn in their
// way (boxes turned and scaled, the last stretch by the body left out, see-through meshes only when
// asked), a pole between the camera and the player fades and comes back once it is out of the way,
// and a run off to the side turns the picture (not the rig) while a run back toward the camera
// draws it back.

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "game/level/camera_see_through.h"
#include "game/level/camera_turn_lead.h"
#include "game/level/sight_lines.h"
#include "platform/core/clock.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/movement/camera_distance_ray_caster.h"
#include "platform/render/mesh_renderer.h"

namespace echo::game {
namespace {

class CameraSight : public ::testing::Test {
protected:
    MeshRenderer* Mesh(const char* name, glm::vec3 at, glm::vec3 scale, const char* shape = "box") {
        Object* object = world.CreateObject(name);
        object->GetTransform().SetLocalPosition(at);
        object->GetTransform().SetLocalScale(scale);
        MeshRenderer* mesh = object->AddComponent<MeshRenderer>();
        mesh->mesh = shape;
        return mesh;
    }
    ManualClock clock{0.016};
    World world{&clock};
};

TEST_F(CameraSight, SegmentsMeetTheMeshesInTheirWay) {
    MeshRenderer* pole = Mesh("Pole", {0.0f, 1.0f, 5.0f}, {0.2f, 1.0f, 0.2f}, "cylinder");  // 2 m tall
    MeshRenderer* bar = Mesh("Bar", {3.0f, 1.0f, 5.0f}, {4.0f, 0.2f, 0.2f});
    bar->GetObject().GetTransform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});  // now along Z
    const glm::vec3 eye(0.0f, 1.0f, 0.0f);
    struct Case {
        const char* what;
        glm::vec3 to;
        float slack;
        std::size_t met;
    };
    const Case cases[] = {
        {"through the pole", {0.0f, 1.0f, 10.0f}, 0.0f, 1},
        {"over the pole", {0.0f, 4.0f, 10.0f}, 0.0f, 0},
        {"stopping short of it", {0.0f, 1.0f, 4.8f}, 0.0f, 0},
        {"ending in it, the last stretch left out", {0.0f, 1.0f, 5.05f}, 0.3f, 0},
        {"ending in it", {0.0f, 1.0f, 5.05f}, 0.0f, 1},
        {"along the turned bar", {3.0f, 1.0f, 6.5f}, 0.0f, 1},
        {"short of the turned bar's end", {3.0f, 1.0f, 2.0f}, 0.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeshesOnSegment(world, eye, c.to, nullptr, SightBlockers::Opaque, c.slack).size(), c.met) << c.what;
    // A see-through mesh stops only the lines that ask for every mesh.
    pole->color.a = 0.3f;
    EXPECT_TRUE(SegmentClear(world, eye, {0.0f, 1.0f, 10.0f}, nullptr));
    EXPECT_EQ(MeshesOnSegment(world, eye, {0.0f, 1.0f, 10.0f}, nullptr, SightBlockers::All).size(), 1u);
    // The watched body's own meshes never block the line to it.
    pole->color.a = 1.0f;
    EXPECT_TRUE(SegmentClear(world, eye, {0.0f, 1.0f, 10.0f}, &pole->GetObject()));
    // A mesh that lets sight through is met by no line; a coarse capsule is as tall as a full one.
    pole->blocksSight = false;
    EXPECT_EQ(MeshesOnSegment(world, eye, {0.0f, 1.0f, 10.0f}, nullptr, SightBlockers::All).size(), 0u);
    pole->blocksSight = true;
    Mesh("LowPost", {-3.0f, 1.0f, 5.0f}, {0.2f, 1.0f, 0.2f}, "capsule_low");
    EXPECT_EQ(MeshesOnSegment(world, {-3.0f, 1.8f, 0.0f}, {-3.0f, 1.8f, 10.0f}, nullptr, SightBlockers::Opaque).size(),
              1u);
    // Several lines at once: each mesh met by any of them, once.
    EXPECT_EQ(MeshesOnSegments(world, eye, {{0.0f, 1.0f, 10.0f}, {0.0f, 1.1f, 10.0f}, {3.0f, 1.0f, 6.5f}}, nullptr,
                               SightBlockers::Opaque)
                  .size(),
              2u);
}

TEST_F(CameraSight, APoleInTheWayFadesAndComesBack) {
    Object* player = world.CreateObject("Player");
    player->SetTag("Player");
    player->GetTransform().SetLocalPosition({0.0f, 0.0f, 6.0f});
    Object* camera = world.CreateObject("Camera");
    camera->GetTransform().SetLocalPosition({0.0f, 1.5f, 0.0f});
    auto* seeThrough = camera->AddComponent<CameraSeeThrough>();
    MeshRenderer* pole = Mesh("Pole", {0.0f, 1.0f, 3.0f}, {0.2f, 1.0f, 0.2f}, "cylinder");
    MeshRenderer* side = Mesh("Far", {20.0f, 1.0f, 3.0f}, {0.2f, 1.0f, 0.2f}, "cylinder");
    world.Frame();
    // At once below the opaque line, then on to the faded alpha; what is out of the way stays.
    EXPECT_LT(pole->color.a, kOpaqueAlpha);
    for (int k = 0; k < 30; ++k) world.Frame();
    EXPECT_FLOAT_EQ(pole->color.a, seeThrough->fadedAlpha);
    EXPECT_FLOAT_EQ(side->color.a, 1.0f);
    // Out of the way (the player walks far off to the side), it fades back and is let go.
    player->GetTransform().SetLocalPosition({-30.0f, 0.0f, 30.0f});
    camera->GetTransform().SetLocalPosition({-30.0f, 1.5f, 24.0f});
    for (int k = 0; k < 60; ++k) world.Frame();
    EXPECT_FLOAT_EQ(pole->color.a, 1.0f);
    EXPECT_EQ(seeThrough->FadedCount(), 0u);
}

TEST_F(CameraSight, RunningSidewaysTurnsThePictureAndRunningBackDrawsItBack) {
    Object* player = world.CreateObject("Player");
    player->SetTag("Player");
    auto child = [&](const char* name, Object* parent) {
        Object* object = world.CreateObject(name);
        object->SetParent(parent, /*keepWorld=*/false);
        return object;
    };
    Object* pivot = child("CameraControls", player);
    Object* root = child("CameraRoot", pivot);
    auto* lead = root->AddComponent<CameraTurnLead>();
    Object* camera = child("Camera", root);
    camera->GetTransform().SetLocalPosition({0.0f, 2.0f, -5.0f});
    auto* caster = camera->AddComponent<CameraDistanceRayCaster>();
    auto runFor = [&](glm::vec3 velocity, int frames) {
        for (int k = 0; k < frames; ++k) {
            player->GetTransform().SetLocalPosition(player->GetTransform().LocalPosition() + velocity * 0.016f);
            world.Frame();
        }
    };
    runFor({6.0f, 0.0f, 0.0f}, 120);  // to the right of where the rig looks (+Z)
    EXPECT_GT(lead->LeadDegrees(), 0.5f * lead->maxLeadDegrees);
    EXPECT_LE(lead->LeadDegrees(), lead->maxLeadDegrees + 1e-3f);
    EXPECT_NEAR(pivot->GetTransform().Forward().z, 1.0f, 1e-5f) << "the rig, which movement follows, stays";
    EXPECT_NEAR(caster->distanceScale, 1.0f, 0.05f);
    runFor({0.0f, 0.0f, -6.0f}, 120);  // straight back toward the camera
    EXPECT_NEAR(lead->LeadDegrees(), 0.0f, 2.0f);
    EXPECT_NEAR(caster->distanceScale, 1.0f + lead->pullBackShare, 0.05f);
    runFor({0.0f, 0.0f, 0.0f}, 120);  // standing: straight ahead, as placed
    EXPECT_NEAR(lead->LeadDegrees(), 0.0f, 0.5f);
    EXPECT_NEAR(caster->distanceScale, 1.0f, 0.05f);
    // A portal's jump is not running.
    player->GetTransform().SetLocalPosition({500.0f, 0.0f, 0.0f});
    world.Frame();
    EXPECT_NEAR(lead->LeadDegrees(), 0.0f, 0.5f);
}

}  // namespace
}  // namespace echo::game
