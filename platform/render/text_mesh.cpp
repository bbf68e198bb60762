/*
 * Reflects the text component's fields and lists it by raw pointer in its world's RenderRegistry
 * between activation and deactivation, so each Add needs its matching Remove.
 */
#include "platform/render/text_mesh.h"

#include "platform/render/render_registry.h"

namespace echo {

ECHO_REFLECT(TextMesh, ECHO_FIELD(text), ECHO_FIELD(color), ECHO_FIELD(size), ECHO_FIELD(faceCamera),
             ECHO_FIELD(fadeStart), ECHO_FIELD(fadeEnd), ECHO_FIELD(fadeNear), ECHO_FIELD(declutter))

void TextMesh::OnActivate() {
    RenderRegistry& registry = RenderRegistry::Of(GetWorld());
    registry.Add(registry.texts, this);
}

void TextMesh::OnDeactivate() {
    RenderRegistry& registry = RenderRegistry::Of(GetWorld());
    registry.Remove(registry.texts, this);
}

}  // namespace echo
