#include "game/ghost/ghost_vfx.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/geometric.hpp>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"

namespace echo::game {

ECHO_REFLECT(GhostVfx, ECHO_FIELD(ghostModels), ECHO_FIELD(pbrMat), ECHO_FIELD(ghostMat),
             ECHO_FIELD(cameraFadeDistance), ECHO_FIELD(lowDetailDistance), ECHO_FIELD(detailDistance),
             ECHO_FIELD(crowdDistance), ECHO_FIELD(crowdSize))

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

// How many ghosts are on the course, counted once a frame for all of them.
std::size_t GhostsOnTheCourse(World& world) {
    static const World* of = nullptr;
    static std::uint64_t frame = 0;
    static std::size_t count = 0;
    if (of != &world || frame != world.FrameCount() + 1) {
        of = &world;
        frame = world.FrameCount() + 1;
        count = world.FindAll<GhostVfx>().size();
    }
    return count;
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
            const float area = size.x * size.y + size.y * size.z + size.z * size.x;
            parts.push_back(Part{Ref<MeshRenderer>(r), r->color, r->mesh, small, area});
            // The body's alpha is this component's (camera fade, overlap with the player): the
            // camera's see-through fade leaves it alone, and a crowd costs no sight tests.
            r->blocksSight = false;
        }
    }
    meanBase_.clear();
    for (const std::vector<Part>& parts : parts_) {
        // Weighted by each part's surface, so the torso counts more than an eye.
        Color mean{0.0f, 0.0f, 0.0f, 1.0f};
        float total = 0.0f;
        for (const Part& part : parts) total += part.area;
        for (const Part& part : parts) {
            const float share = total > 0.0f ? part.area / total : 0.0f;
            mean.r += part.base.r * share;
            mean.g += part.base.g * share;
            mean.b += part.base.b * share;
        }
        meanBase_.push_back(mean);
    }
}

MeshRenderer* GhostVfx::Figure() {
    if (MeshRenderer* figure = figure_.Get()) return figure;
    Object* object = GetWorld().CreateObject("Crowd figure");
    object->SetLayer(GetObject().Layer());
    object->SetParent(&GetObject(), false);
    // The figure is 1 tall around its middle: a 1.8 m body standing on the ghost's feet.
    object->GetTransform().SetLocalPosition({0.0f, 0.9f, 0.0f});
    object->GetTransform().SetLocalScale(glm::vec3(1.8f));
    MeshRenderer* figure = object->AddComponent<MeshRenderer>();
    figure->mesh = "figure_low";
    figure->blocksSight = false;
    figure->SetEnabled(asFigure_);
    figure_ = Ref<MeshRenderer>(figure);
    return figure;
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
    MeshRenderer* figure = figure_.Get();
    if (!figure) return;
    // The figure wears the shown model's mean colour (before one shows, the first one's with parts).
    const Color* mean = nullptr;
    for (std::size_t m = 0; m < ghostModels.size() && m < parts_.size(); ++m) {
        if (parts_[m].empty()) continue;
        const Object* model = ghostModels[m].Get();
        if (!mean || (model && model->ActiveInHierarchy())) mean = &meanBase_[m];
    }
    const Color base = mean ? *mean : Color{};
    figure->color = Color{base.r + (material.tint.r - base.r) * k, base.g + (material.tint.g - base.g) * k,
                          base.b + (material.tint.b - base.b) * k, material.alpha * fade};
    figure->emission = material.emission;
    figure->castShadows = material.castShadows;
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
    smallPartsShown_ = shown;
    ShowParts();
}

void GhostVfx::SetAsFigure(bool figure) {
    asFigure_ = figure;
    if (figure && !figure_) {
        Figure();
        Apply(playerInside_ ? ghostMat : pbrMat, fade_);
    }
    if (MeshRenderer* r = figure_.Get()) r->SetEnabled(figure);
    ShowParts();
}

void GhostVfx::ShowParts() {
    if (!collected_) CollectParts();
    for (const std::vector<Part>& parts : parts_)
        for (const Part& part : parts)
            if (MeshRenderer* r = part.renderer.Get()) r->SetEnabled(!asFigure_ && (smallPartsShown_ || !part.small));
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
    const bool crowd =
        crowdDistance > 0.0f && GhostsOnTheCourse(GetWorld()) >= static_cast<std::size_t>(std::max(crowdSize, 0));
    if (crowd && distance > crowdDistance + 0.5f && !asFigure_) SetAsFigure(true);
    if ((!crowd || distance < crowdDistance - 0.5f) && asFigure_) SetAsFigure(false);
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
