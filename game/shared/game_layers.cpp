/*
 * Gives four fixed physics layer slots the names by which scenes refer to them.
 */
#include "game/shared/game_layers.h"

#include "platform/core/layers.h"

namespace echo::game {

void DefineGameLayers() {
    DefineLayer(kWaterLayer, "water");
    DefineLayer(kUiLayer, "UI");
    DefineLayer(kZeminLayer, "zemin");
    DefineLayer(kGhostLayer, "Ghost");
}

}  // namespace echo::game
