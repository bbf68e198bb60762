/*
 * Keeps an active light listed in its world's RenderRegistry: activation adds this object to the
 * lights list, and deactivation takes it out of the same list.
 */
#include "platform/render/light.h"

#include "platform/render/render_registry.h"

namespace echo {

ECHO_REFLECT(Light, ECHO_FIELD(color), ECHO_FIELD(intensity), ECHO_FIELD(ambientColor), ECHO_FIELD(ambientIntensity),
             ECHO_FIELD(shadows))

void Light::OnActivate() {
    RenderRegistry& registry = RenderRegistry::Of(GetWorld());
    registry.Add(registry.lights, this);
}

void Light::OnDeactivate() {
    RenderRegistry& registry = RenderRegistry::Of(GetWorld());
    registry.Remove(registry.lights, this);
}

}  // namespace echo
