/*
 * Exposes the sprite component's fields to reflection and lists it in its world's RenderRegistry
 * between activation and deactivation.
 */
#include "platform/render/sprite_renderer.h"

#include "platform/render/render_registry.h"

namespace echo {

ECHO_REFLECT(SpriteRenderer, ECHO_FIELD(picture), ECHO_FIELD(color), ECHO_FIELD(size), ECHO_FIELD(faceCamera),
             ECHO_FIELD(fadeStart), ECHO_FIELD(fadeEnd), ECHO_FIELD(fadeNear), ECHO_FIELD(declutter))

void SpriteRenderer::OnActivate() {
    RenderRegistry& registry = RenderRegistry::Of(GetWorld());
    // Add skips a sprite already listed, so a repeated activation leaves one entry.
    registry.Add(registry.sprites, this);
}

void SpriteRenderer::OnDeactivate() {
    RenderRegistry& registry = RenderRegistry::Of(GetWorld());
    registry.Remove(registry.sprites, this);
}

}  // namespace echo
