#include "game/menu/flag_canvas.h"

#include "game/preference_keys.h"

namespace echo::game {

std::string FlagCanvas::selectedFlag() {
    return ReadTextOrStoreDefault(kSelectedFlagKey, "goFlag");
}

void FlagCanvas::selectedFlag(std::string_view value) {
    StoreTextAndSave(kSelectedFlagKey, value);
}

}  // namespace echo::game
