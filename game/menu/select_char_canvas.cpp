#include "game/menu/select_char_canvas.h"

#include "game/preference_keys.h"

namespace echo::game {

std::string SelectCharCanvas::selectChar() {
    return ReadTextOrStoreDefault(kSelectCharKey, "male");
}

void SelectCharCanvas::selectChar(std::string_view value) {
    StoreTextAndSave(kSelectCharKey, value);
}

}  // namespace echo::game
