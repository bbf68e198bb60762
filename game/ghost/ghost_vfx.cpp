#include "game/ghost/ghost_vfx.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"

namespace echo::game {

ECHO_REFLECT(GhostVfx, ECHO_FIELD(ghostModels), ECHO_FIELD(pbrMat), ECHO_FIELD(ghostMat),
             ECHO_FIELD(cameraFadeDistance), ECHO_FIELD(lowDetailDistance), ECHO_FIELD(detailDistance))

namespace {

// The camera every ghost fades against, looked for by one ghost at most twice a second of game
// time, so a crowd in a scene without a camera (tools, benches) does not search the scene each frame.
const Camera* SharedCamera(World& world) {
    static Ref<Camera> camera;
    static const World* of = nullptr;
    static double nextLookup = 0.0;
    // A new world (one may take a freed one's address) starts its game time again.
    if (of != &world || world.GameTime() + 0.5 < nextLookup) {
        of = &world;
        camera = Ref<Camera>();
        nextLookup = 0.0;
    }
    if (!camera && world.GameTime() >= nextLookup) {
        camera = Ref<Camera>(world.Find<Camera>());
        nextLookup = world.GameTime() + 0.5;
    }
    return camera.Get();
}

bool IsPlayer(const Object& other) {
    return other.Tag() == "Player";
}

}  // namespace

void GhostVfx::CollectParts() {
    collected_ = true;
    parts_.clear();
    for (const Ref<Object>& model : ghostModels) {
        std::vector<Part>& parts = parts_.emplace_back();
        Object* object = model.Get();
        if (!object) continue;
        // Inactive parts too: the body not picked now keeps the same look should it show later.
        for (MeshRenderer* r : object->GetComponentsInChildren<MeshRenderer>(true)) {
            const glm::vec3 size = r->GetTransform().LossyScale();
            const bool small = std::max({size.x, size.y, size.z}) <= kSmallPart;
            parts.push_back(Part{Ref<MeshRenderer>(r), r->color, r->mesh, small});
            // The body's alpha is this component's (camera fade, overlap with the player): the
            // camera's see-through fade leaves it alone, and a crowd costs no sight tests.
            r->blocksSight = false;
        }
    }
}

float GhostVfx::CameraFade(float distance, float fadeDistance) {
    if (!(fadeDistance > 0.0f)) return 1.0f;
    const float gone = fadeDistance / 3.0f;
    return std::clamp((distance - gone) / (fadeDistance - gone), 0.0f, 1.0f);
}

void GhostVfx::Apply(const GhostMaterial& material, float fade) {
    if (!collected_) CollectParts();
    const float k = material.tint.a;
    for (const std::vector<Part>& parts : parts_) {
        for (const Part& part : parts) {
            MeshRenderer* r = part.renderer.Get();
            if (!r) continue;
            r->color = Color{part.base.r + (material.tint.r - part.base.r) * k,
                             part.base.g + (material.tint.g - part.base.g) * k,
                             part.base.b + (material.tint.b - part.base.b) * k, material.alpha * fade};
            r->emission = material.emission;
            r->castShadows = material.castShadows;
        }
    }
}

void GhostVfx::OnStart() {
    Apply(playerInside_ ? ghostMat : pbrMat, fade_);
}

void GhostVfx::SetLowDetail(bool low) {
    if (!collected_) CollectParts();
    lowDetail_ = low;
    for (const std::vector<Part>& parts : parts_) {
        for (const Part& part : parts) {
            MeshRenderer* r = part.renderer.Get();
            if (!r) continue;
            const bool round = part.mesh == "sphere" || part.mesh == "capsule" || part.mesh == "cylinder";
            r->mesh = low && round ? part.mesh + "_low" : part.mesh;
        }
    }
}

void GhostVfx::SetSmallPartsShown(bool shown) {
    if (!collected_) CollectParts();
    smallPartsShown_ = shown;
    for (const std::vector<Part>& parts : parts_)
        for (const Part& part : parts)
            if (MeshRenderer* r = part.renderer.Get(); r && part.small) r->SetEnabled(shown);
}

void GhostVfx::OnLateFrame() {
    const Camera* camera = SharedCamera(GetWorld());
    if (!camera) return;
    // The body's middle, a metre above its feet.
    const glm::vec3 middle = GetTransform().WorldPosition() + glm::vec3(0.0f, 1.0f, 0.0f);
    const float distance = glm::distance(camera->GetTransform().WorldPosition(), middle);
    // A metre of slack, so a ghost at the edge does not switch shapes every frame.
    if (lowDetailDistance > 0.0f && distance > lowDetailDistance + 0.5f && !lowDetail_) SetLowDetail(true);
    if (distance < lowDetailDistance - 0.5f && lowDetail_) SetLowDetail(false);
    if (detailDistance > 0.0f && distance > detailDistance + 0.5f && smallPartsShown_) SetSmallPartsShown(false);
    if (distance < detailDistance - 0.5f && !smallPartsShown_) SetSmallPartsShown(true);
    // Steps of a tenth: the parts' materials change only when the look does.
    const float fade = std::round(CameraFade(distance, cameraFadeDistance) * 10.0f) / 10.0f;
    if (fade == fade_) return;
    fade_ = fade;
    Apply(playerInside_ ? ghostMat : pbrMat, fade_);
}

void GhostVfx::OnTriggerEnter(Object& other) {
    if (!IsPlayer(other)) return;
    playerInside_ = true;
    Apply(ghostMat, fade_);
}

void GhostVfx::OnTriggerLeave(Object& other) {
    if (!IsPlayer(other)) return;
    playerInside_ = false;
    Apply(pbrMat, fade_);
}

}  // namespace echo::game
