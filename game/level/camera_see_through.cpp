#include "game/level/camera_see_through.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "game/level/sight_lines.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/movement/camera_distance_ray_caster.h"
#include "platform/render/mesh_renderer.h"

namespace echo::game {

ECHO_REFLECT(CameraSeeThrough, ECHO_FIELD(target), ECHO_FIELD(fadedAlpha), ECHO_FIELD(firstFadeAlpha),
             ECHO_FIELD(fadeSpeed), ECHO_FIELD(aheadSeconds), ECHO_FIELD(aheadDistance))

namespace {
// The last metres next to the body are the body's own space (the ground under the feet).
constexpr float kBodySlack = 0.3f;
}  // namespace

namespace {

// Whether anything is drawn on object or under it.
bool Drawn(const Object& object) {
    if (object.GetComponent<MeshRenderer>()) return true;
    for (const Object* child : object.Children())
        if (Drawn(*child)) return true;
    return false;
}

}  // namespace

void CameraSeeThrough::OnStart() {
    if (auto* caster = GetObject().GetComponent<CameraDistanceRayCaster>())
        caster->passThrough = [](const Object& hit) { return !Drawn(hit); };
}

Object* CameraSeeThrough::Target() {
    if (!target) target = Ref<Object>(GetWorld().FindWithTag("Player"));
    return target.Get();
}

void CameraSeeThrough::MarkInWay(MeshRenderer* mesh) {
    for (Faded& f : faded_)
        if (f.mesh.Get() == mesh) {
            f.inWay = true;
            mesh->color.a = std::min(mesh->color.a, firstFadeAlpha);  // back in the way while fading back
            return;
        }
    faded_.push_back({Ref<MeshRenderer>(mesh), mesh->color.a, true});
    mesh->color.a = std::min(mesh->color.a, firstFadeAlpha);
}

void CameraSeeThrough::OnLateFrame() {
    Object* player = Target();
    if (!player) return;
    World& world = GetWorld();
    const glm::vec3 eye = GetTransform().WorldPosition();
    const glm::vec3 feet = player->GetTransform().WorldPosition();
    const float dt = static_cast<float>(world.FrameTime());
    // Where the player is heading: this frame's movement carried on for aheadSeconds.
    const glm::vec3 velocity = haveLast_ && dt > 0.0f ? (feet - lastFeet_) / dt : glm::vec3(0.0f);
    lastFeet_ = feet;
    haveLast_ = true;

    for (Faded& f : faded_) f.inWay = false;
    std::vector<glm::vec3> aims = BodySightPoints(feet);
    const glm::vec3 chest = aims[1];
    // The way ahead: where this frame's movement leads, and a ring round the player as wide as
    // aheadSeconds of running, for the turns that the movement alone does not foresee.
    const float speed = glm::length(glm::vec2(velocity.x, velocity.z));
    if (std::isfinite(speed) && speed < 50.0f) {
        aims.push_back(chest + velocity * (aheadSeconds * 0.5f));
        aims.push_back(chest + velocity * aheadSeconds);
    }
    const float reach = std::max(std::isfinite(speed) && speed < 50.0f ? speed * aheadSeconds : 0.0f, aheadDistance);
    // Straight along the view, as far as a run's first second takes the player.
    glm::vec3 facing = GetTransform().Forward();
    facing.y = 0.0f;
    if (glm::length(facing) > 1e-4f)
        for (float metres : {3.0f, 6.0f, 9.0f}) aims.push_back(chest + glm::normalize(facing) * metres);
    constexpr int kRing = 16;
    for (int k = 0; k < kRing; ++k) {
        const float angle = 6.2831853f * static_cast<float>(k) / kRing;
        const glm::vec3 out(std::sin(angle), 0.0f, std::cos(angle));
        aims.push_back(chest + out * reach);
        aims.push_back(chest + out * (reach * 0.5f));
    }
    for (MeshRenderer* mesh : MeshesOnSegments(world, eye, aims, player, SightBlockers::All, kBodySlack))
        MarkInWay(mesh);

    const float step = std::max(fadeSpeed, 0.0f) * dt;
    std::erase_if(faded_, [&](Faded& f) {
        MeshRenderer* mesh = f.mesh.Get();
        if (!mesh) return true;
        const float goal = f.inWay ? std::min(f.originalAlpha, fadedAlpha) : f.originalAlpha;
        float& a = mesh->color.a;
        a = a < goal ? std::min(goal, a + step) : std::max(goal, a - step);
        return !f.inWay && a == f.originalAlpha;
    });
}

void CameraSeeThrough::OnDeactivate() {
    for (Faded& f : faded_)
        if (MeshRenderer* mesh = f.mesh.Get()) mesh->color.a = f.originalAlpha;
    faded_.clear();
    haveLast_ = false;
}

}  // namespace echo::game
