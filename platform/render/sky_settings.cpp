/*
 * Keeps this component in its world's registry between activation and deactivation; new entries go
 * last, so the sky that has been active longest stays at the front.
 */
#include "platform/render/sky_settings.h"

#include "platform/render/render_registry.h"

namespace echo {

ECHO_REFLECT(SkySettings, ECHO_FIELD(zenithColor), ECHO_FIELD(horizonColor), ECHO_FIELD(groundColor),
             ECHO_FIELD(fogStart), ECHO_FIELD(fogEnd))

void SkySettings::OnActivate() {
    RenderRegistry& registry = RenderRegistry::Of(GetWorld());
    registry.Add(registry.skies, this);
}

void SkySettings::OnDeactivate() {
    RenderRegistry& registry = RenderRegistry::Of(GetWorld());
    registry.Remove(registry.skies, this);
}

}  // namespace echo
