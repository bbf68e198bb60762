#include "tools/levelshot/level_shot.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/main/runner_options.h"
#include "game/main/screenshot_runner.h"
#include "platform/core/layers.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/sky_settings.h"

namespace echo::levelshot {
namespace {

constexpr float kFieldOfView = 40.0f;  // degrees, vertical
constexpr float kMargin = 1.12f;       // room around the course

struct Bounds {
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{std::numeric_limits<float>::lowest()};
    bool Empty() const { return min.x > max.x; }
    void Add(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

/// The world box around every solid box collider of the scene: the course, not the scenery nor a
/// lake of lethal ground under it.
Bounds CourseBounds(const Scene& scene) {
    Bounds bounds;
    for (const auto& object : scene.Objects()) {
        if (object->CompareTag("zemin") || LayerName(object->Layer()) == "zemin") continue;
        for (BoxCollider* box : object->GetComponents<BoxCollider>()) {
            if (box->isTrigger) continue;
            const Transform& t = object->GetTransform();
            const glm::vec3 scale = t.LossyScale();
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec3 sign(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
                bounds.Add(t.WorldPosition() + t.WorldRotation() * ((box->center + 0.5f * box->size * sign) * scale));
            }
        }
    }
    return bounds;
}

/// A camera straight above the course that sees all of it, north (+Z) up.
void PlaceCamera(Scene& scene, const Bounds& course, float aspect) {
    Object* eye = scene.CreateObject("LevelShotCamera");
    auto* camera = eye->AddComponent<Camera>();
    camera->fieldOfView = kFieldOfView;
    camera->farClipPlane = 5000.0f;
    const float halfTan = std::tan(glm::radians(kFieldOfView) * 0.5f);
    const glm::vec3 size = course.max - course.min;
    const float reach = std::max(size.z * 0.5f / halfTan, size.x * 0.5f / (halfTan * aspect)) * kMargin;
    const glm::vec3 centre = (course.min + course.max) * 0.5f;
    eye->GetTransform().SetWorldPosition({centre.x, course.max.y + reach, centre.z});
    // Pitched down a quarter turn: forward is straight down and the picture's up is north.
    eye->GetTransform().SetLocalEulerAngles({90.0f, 0.0f, 0.0f});
}

/// From far above the level's fog would hide it, clouds and tower tops would stand in front of it
/// and the sun's shadow square would cover only a part of it: the map shows the course clear and
/// unshadowed.
void ClearTheView(World& world, Scene& level, float courseTop) {
    for (const auto& object : level.Objects())
        if (object->GetComponent<MeshRenderer>() && object->GetTransform().WorldPosition().y > courseTop + 3.0f)
            object->SetActive(false);
    for (SkySettings* sky : world.FindAll<SkySettings>()) {
        sky->fogStart = 4000.0f;
        sky->fogEnd = 5000.0f;
        // The world below, darkened, so the course stands out on the map.
        sky->groundColor =
            Color{sky->groundColor.r * 0.55f, sky->groundColor.g * 0.55f, sky->groundColor.b * 0.55f, 1.0f};
    }
    for (Light* light : world.FindAll<Light>()) light->shadows = false;
}

}  // namespace

Result<MapFrame> MapFrameOf(const Scene& level, float aspect) {
    const Bounds course = CourseBounds(level);
    if (course.Empty()) return Error{"scene " + level.Name() + " has no solid pieces to frame"};
    // As PlaceCamera frames it: the course's top lies reach below the eye.
    const float halfTan = std::tan(glm::radians(kFieldOfView) * 0.5f);
    const glm::vec3 size = course.max - course.min;
    const float reach = std::max(size.z * 0.5f / halfTan, size.x * 0.5f / (halfTan * aspect)) * kMargin;
    const glm::vec3 centre = (course.min + course.max) * 0.5f;
    const float halfZ = reach * halfTan, halfX = halfZ * aspect;
    return MapFrame{centre.x - halfX, centre.x + halfX, centre.z - halfZ, centre.z + halfZ};
}

Result<void> ShootLevel(const ShotRequest& request) {
    char folder[] = "/tmp/levelshot-XXXXXX";
    if (!mkdtemp(folder)) return Error{"cannot make a scratch data folder"};
    game::RunnerOptions options;
    options.scene = request.scene;
    options.screenshot = request.output;
    options.width = request.width;
    options.height = request.height;
    options.dataDir = folder;  // the run's preferences stay out of the player's folder
    int exitCode = 0;
    auto run = game::ScreenshotRun::Open(options, &exitCode);
    if (!run) {
        std::filesystem::remove_all(folder);
        return run.error();
    }
    World& world = (*run)->GetWorld();
    (*run)->AdvanceTo(0.05);  // the level has added "Game" and placed its pieces
    if (Scene* shared = world.FindScene("Game")) world.UnloadScene(*shared);
    Scene* level = world.FindScene(request.scene);
    Result<void> result = Ok();
    if (!level) {
        result = Error{"scene " + request.scene + " is not loaded"};
    } else if (Bounds course = CourseBounds(*level); course.Empty()) {
        result = Error{"scene " + request.scene + " has no solid pieces to frame"};
    } else {
        PlaceCamera(*level, course, float(request.width) / float(request.height));
        ClearTheView(world, *level, course.max.y);
        world.Frame();
        if (auto written = WritePng((*run)->Capture(), request.output); !written) result = written.error();
    }
    (*run)->Session().Finish();
    run->reset();
    std::filesystem::remove_all(folder);
    return result;
}

}  // namespace echo::levelshot
