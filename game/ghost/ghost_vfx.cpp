/*
 * Recolours a ghost's renderers as the player enters and leaves its trigger. Both events set
 * playerInside_ and call Apply, which blends from the colours CollectParts saved once, so repeated
 * switches do not build up tint.
 */
#include "game/ghost/ghost_vfx.h"

#include "platform/render/mesh_renderer.h"

namespace echo::game {

ECHO_REFLECT(GhostVfx, ECHO_FIELD(ghostModels), ECHO_FIELD(pbrMat), ECHO_FIELD(ghostMat))

namespace {

bool IsPlayer(const Object& other) {
    return other.Tag() == "Player";
}

}  // namespace

void GhostVfx::CollectParts() {
    collected_ = true;
    parts_.clear();
    for (const Ref<Object>& model : ghostModels) {
        // An unset model still gets an empty list, which keeps parts_ aligned with ghostModels.
        std::vector<Part>& parts = parts_.emplace_back();
        Object* object = model.Get();
        if (!object) continue;
        // Inactive parts too: the body not picked now keeps the same look should it show later.
        for (MeshRenderer* r : object->GetComponentsInChildren<MeshRenderer>(true))
            parts.push_back(Part{Ref<MeshRenderer>(r), r->color});
    }
}

void GhostVfx::Apply(const GhostMaterial& material) {
    // Must run before the first write below, or tinted colours would be saved as the parts' own.
    if (!collected_) CollectParts();
    const float k = material.tint.a;
    for (const std::vector<Part>& parts : parts_) {
        for (const Part& part : parts) {
            MeshRenderer* r = part.renderer.Get();
            if (!r) continue;
            // A base red of 0.15 with tint red 0.55 and tint alpha 0.5 gives 0.35.
            r->color = Color{part.base.r + (material.tint.r - part.base.r) * k,
                             part.base.g + (material.tint.g - part.base.g) * k,
                             part.base.b + (material.tint.b - part.base.b) * k, material.alpha};
            r->emission = material.emission;
            r->castShadows = material.castShadows;
        }
    }
}

void GhostVfx::OnStart() {
    // If the player entered before the start, the ghost look is kept.
    Apply(playerInside_ ? ghostMat : pbrMat);
}

void GhostVfx::OnTriggerEnter(Object& other) {
    if (!IsPlayer(other)) return;
    playerInside_ = true;
    Apply(ghostMat);
}

void GhostVfx::OnTriggerLeave(Object& other) {
    if (!IsPlayer(other)) return;
    playerInside_ = false;
    Apply(pbrMat);
}

}  // namespace echo::game
