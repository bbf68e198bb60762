#include "game/main/camera_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/glm.hpp>

#include "game/level/level_sonu.h"
#include "game/level/player_game.h"
#include "game/level/sight_lines.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_registry.h"

namespace echo::game {

namespace {

// The last metres next to the body are the body's own space (the ground under the feet).
constexpr float kBodySlack = 0.3f;
// More than this in one frame is not running: a portal, a respawn.
constexpr float kCutMetres = 2.0f;

bool InPicture(const glm::mat4& viewProjection, glm::vec3 point) {
    const glm::vec4 clip = viewProjection * glm::vec4(point, 1.0f);
    if (!(clip.w > 1e-4f)) return false;
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return std::abs(ndc.x) <= 1.0f && std::abs(ndc.y) <= 1.0f && ndc.z >= -1.0f && ndc.z <= 1.0f;
}

// The line from a past frame's camera to point, with the meshes see-through that were so in that
// frame's picture (the course's places as they are now).
bool ClearAsDrawn(World& world, const CameraReport::Shot& shot, glm::vec3 point, const Object& player) {
    for (const MeshRenderer* mesh : MeshesOnSegment(world, shot.eye, point, &player, SightBlockers::All, kBodySlack))
        if (std::find(shot.seeThrough.begin(), shot.seeThrough.end(), mesh) == shot.seeThrough.end()) return false;
    return true;
}

double Percent(std::int64_t part, std::int64_t whole) {
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 100.0;
}

}  // namespace

CameraReport::CameraReport(int width, int height)
    : aspect_(width > 0 && height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 16.0f / 9.0f) {}

void CameraReport::AfterFrame(World& world) {
    if (!subscribed_) {
        // The finish ends the part of the run that is measured (the dance turns the camera).
        finishedSubscription_ = ScopedSubscription(LevelSonu::OnLevelFinished(), [this] { finished_ = true; });
        subscribed_ = true;
    }
    PlayerGame* game = PlayerGame::Instance.Get();
    Camera* camera = world.Find<Camera>();
    if (finished_ || !game || !camera || game->isDead || game->isTeleport) {
        shots_.clear();  // the way ahead is measured within one stretch of play
        return;
    }
    Object& player = game->GetObject();
    if (camera->aspect == 1.0f) camera->aspect = aspect_;  // no window set it
    const double now = world.GameTime();
    const glm::vec3 eye = camera->GetTransform().WorldPosition();
    const glm::vec3 feet = player.GetTransform().WorldPosition();

    // A portal or a respawn cuts the run: the way ahead starts again from the new place.
    if (haveLast_ && glm::length(feet - lastFeet_) > kCutMetres) shots_.clear();
    lastFeet_ = feet;
    haveLast_ = true;
    ++frames_;
    bool seen = true;
    for (const glm::vec3& aim : BodySightPoints(feet))
        seen = seen && SegmentClear(world, eye, aim, &player, kBodySlack);
    if (seen) ++playerVisible_;

    // Frames kAheadSeconds back learn now whether where the player is now was in their picture.
    const glm::vec3 chest = BodySightPoints(feet)[1];
    while (!shots_.empty() && shots_.front().time <= now - kAheadSeconds + 1e-6) {
        const Shot& shot = shots_.front();
        ++aheadFrames_;
        if (InPicture(shot.viewProjection, chest) && ClearAsDrawn(world, shot, chest, player)) ++aheadVisible_;
        shots_.pop_front();
    }
    Shot shot{now, eye, camera->ProjectionMatrix() * camera->ViewMatrix(), {}};
    for (const MeshRenderer* mesh : RenderRegistry::Of(world).meshes)
        if (mesh->color.a < kOpaqueAlpha) shot.seeThrough.push_back(mesh);
    shots_.push_back(std::move(shot));
}

std::string CameraReport::Line() const {
    char text[96];
    std::snprintf(text, sizeof text, "camera: player visible %.1f%% of frames, ahead visible %.1f%%",
                  Percent(playerVisible_, frames_), Percent(aheadVisible_, aheadFrames_));
    return text;
}

}  // namespace echo::game
