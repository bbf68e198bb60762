// The camera's view and projection: what lies ahead of it, to its right and above it lands where
// the picture shows it, and odd field values still give a usable matrix.

#include "platform/render/camera.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/world.h"

namespace echo {
namespace {

glm::vec3 ToScreen(const Camera& camera, glm::vec3 world) {
    const glm::vec4 clip = camera.ProjectionMatrix() * camera.ViewMatrix() * glm::vec4(world, 1.0f);
    return glm::vec3(clip) / clip.w;
}

TEST(CameraTest, PointsAheadRightAndAboveLandOnTheMatchingSideOfThePicture) {
    World world;
    Object* object = world.CreateObject("Camera");
    Camera* camera = object->AddComponent<Camera>();
    object->GetTransform().SetLocalPosition({0.0f, 1.0f, 0.0f});
    object->GetTransform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});  // looking along +X; right is -Z
    const glm::vec3 ahead = ToScreen(*camera, {5.0f, 1.0f, 0.0f});
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
    EXPECT_GT(ahead.z, -1.0f);
    EXPECT_LT(ahead.z, 1.0f);
    EXPECT_GT(ToScreen(*camera, {5.0f, 1.0f, -1.0f}).x, 0.0f) << "the camera's right is the picture's right";
    EXPECT_GT(ToScreen(*camera, {5.0f, 2.0f, 0.0f}).y, 0.0f) << "up is up";
    EXPECT_LT(ToScreen(*camera, {5.0f, 1.0f, 0.0f}).z, ToScreen(*camera, {50.0f, 1.0f, 0.0f}).z) << "depth grows";
    // The vertical field of view: a point at half the angle above the axis touches the top edge.
    const float half = glm::radians(camera->fieldOfView * 0.5f);
    EXPECT_NEAR(ToScreen(*camera, {5.0f, 1.0f + 5.0f * std::tan(half), 0.0f}).y, 1.0f, 1e-4f);
}

TEST(CameraTest, OddFieldValuesStillGiveAFiniteProjection) {
    World world;
    Camera* camera = world.CreateObject("Camera")->AddComponent<Camera>();
    const float cases[][3] = {{0.0f, 0.1f, 1000.0f}, {180.0f, 0.0f, 0.0f}, {60.0f, 5.0f, 1.0f}, {-10.0f, -1.0f, -1.0f}};
    for (const auto& c : cases) {
        camera->fieldOfView = c[0];
        camera->nearClipPlane = c[1];
        camera->farClipPlane = c[2];
        const glm::mat4 m = camera->ProjectionMatrix();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(m[i][j])) << c[0] << " " << c[1] << " " << c[2];
    }
}

TEST(CameraTest, NarrowPicturesSeeAsFarToTheSidesAsTheMinimumShape) {
    World world;
    Object* object = world.CreateObject("Camera");
    Camera* camera = object->AddComponent<Camera>();
    camera->fieldOfView = 75.0f;
    camera->minimumWidthAspect = 16.0f / 9.0f;
    const float halfWide = std::atan(std::tan(glm::radians(75.0f) * 0.5f) * 16.0f / 9.0f);
    struct Case {
        float aspect;
        float expectedRightEdgeX;  // where the 16:9 picture's right edge lands
    };
    // Upright and landscape phones and 16:9 keep the 16:9 width; a wider screen sees more.
    for (const Case c : {Case{390.0f / 844.0f, 1.0f}, Case{844.0f / 390.0f, 16.0f / 9.0f / (844.0f / 390.0f)},
                         Case{16.0f / 9.0f, 1.0f}, Case{1.0f, 1.0f}}) {
        camera->aspect = c.aspect;
        const glm::vec3 edge = ToScreen(*camera, {5.0f * std::tan(halfWide), 0.0f, 5.0f});
        EXPECT_NEAR(edge.x, c.expectedRightEdgeX, 1e-3f) << c.aspect;
        EXPECT_GE(camera->VerticalFieldOfView(c.aspect), 75.0f - 1e-3f);
    }
    // Upright, the vertical angle grows; with no minimum it stays.
    EXPECT_GT(camera->VerticalFieldOfView(390.0f / 844.0f), 110.0f);
    camera->minimumWidthAspect = 0.0f;
    EXPECT_FLOAT_EQ(camera->VerticalFieldOfView(390.0f / 844.0f), 75.0f);
    // A picked point through ScreenPointToRay agrees with the projection on a narrow screen.
    camera->minimumWidthAspect = 16.0f / 9.0f;
    camera->aspect = 390.0f / 844.0f;
    const Ray ray = ScreenPointToRay(*camera, {390.0f, 422.0f}, {390, 844});
    EXPECT_NEAR(ray.direction.x / ray.direction.z, std::tan(halfWide), 1e-3f);
}

}  // namespace
}  // namespace echo
