// A picture standing in the world (a gate's filling ring) is placed where the camera sees it,
// sized by its distance; pictures on a canvas, behind the camera or switched off are not.

#include "game/main/world_images.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"

namespace echo::game {
namespace {

class WorldImagesTest : public ::testing::Test {
protected:
    WorldImagesTest() : world(&clock) {
        world.CreateScene("Test");
        Object* eye = world.CreateObject("Camera");
        camera = eye->AddComponent<Camera>();
        camera->fieldOfView = 60.0f;
        camera->aspect = 1280.0f / 720.0f;
    }
    Image* Picture(const char* name, glm::vec3 at, float scale = 1.0f) {
        Object* object = world.CreateObject(name);
        object->GetTransform().SetLocalPosition(at);
        object->GetTransform().SetLocalScale(glm::vec3(scale));
        return object->AddComponent<Image>();
    }
    ManualClock clock{0.016};
    World world;
    Camera* camera = nullptr;
};

TEST_F(WorldImagesTest, APictureAheadIsCentredAndShrinksWithDistance) {
    Image* near = Picture("Near", {0, 0, 5});
    Image* far = Picture("Far", {0, 0, 10}, 2.0f);
    const auto placed = ProjectWorldImages(world, *camera, 1280, 720);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].image, near);
    EXPECT_NEAR(placed[0].x + placed[0].w / 2, 640.0f, 0.01f);
    EXPECT_NEAR(placed[0].y + placed[0].h / 2, 360.0f, 0.01f);
    // One metre at five metres with a 60° view: 720 / (2·tan 30° · 5) pixels.
    const float expected = 720.0f / (2.0f * std::tan(glm::radians(30.0f)) * 5.0f);
    EXPECT_NEAR(placed[0].w, expected, 0.01f);
    EXPECT_FLOAT_EQ(placed[0].w, placed[0].h);
    // Twice as large, twice as far: the same size on the screen.
    EXPECT_EQ(placed[1].image, far);
    EXPECT_NEAR(placed[1].w, expected, 0.01f);
}

TEST_F(WorldImagesTest, ARightAndHigherPictureLandsRightAndUp) {
    Picture("Up", {1, 1, 5});
    const auto placed = ProjectWorldImages(world, *camera, 1280, 720);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_GT(placed[0].x + placed[0].w / 2, 640.0f);
    EXPECT_LT(placed[0].y + placed[0].h / 2, 360.0f);  // y points down on the screen
}

TEST_F(WorldImagesTest, CanvasBehindOffScreenAndDisabledPicturesAreLeftOut) {
    Object* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    Object* hud = world.CreateObject("HudPicture");
    hud->SetParent(canvas);
    hud->AddComponent<Image>();
    Picture("Behind", {0, 0, -5});
    Picture("FarLeft", {-100, 0, 5});
    Picture("Off", {0, 0, 5})->SetEnabled(false);
    EXPECT_TRUE(ProjectWorldImages(world, *camera, 1280, 720).empty());
    EXPECT_TRUE(ProjectWorldImages(world, *camera, 0, 0).empty());
}

}  // namespace
}  // namespace echo::game
