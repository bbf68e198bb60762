/*
 * Exposes the mesh component's fields to reflection and keeps it in its world's RenderRegistry
 * while active.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/render/render_registry.h"

namespace echo {

ECHO_REFLECT(MeshRenderer, ECHO_FIELD(mesh), ECHO_FIELD(color), ECHO_FIELD(texture), ECHO_FIELD(textureScale),
             ECHO_FIELD(castShadows), ECHO_FIELD(emission), ECHO_FIELD(blocksSight))

void MeshRenderer::OnActivate() {
    RenderRegistry& registry = RenderRegistry::Of(GetWorld());
    drawSerial_ = registry.NextSerial();
    registry.Add(registry.meshes, this);
}

void MeshRenderer::OnDeactivate() {
    RenderRegistry::Of(GetWorld()).Remove(RenderRegistry::Of(GetWorld()).meshes, this);
    // Can't match a live serial: NextSerial increments before returning, so serials start at 1.
    drawSerial_ = 0;
}

}  // namespace echo
