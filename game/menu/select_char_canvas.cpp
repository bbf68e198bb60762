/*
 * Stores the chosen character and shows the objects that belong to it. A selection is written
 * first and CharChange then reads it back, so the display follows the store; the menu also calls
 * CharChange on creation to restore the choice.
 */
#include "game/menu/select_char_canvas.h"

#include "game/shared/preference_keys.h"

namespace echo::game {

ECHO_REFLECT(SelectCharCanvas, ECHO_FIELD(maleChar), ECHO_FIELD(femaleChar), ECHO_FIELD(maleChar2),
             ECHO_FIELD(femaleChar2), ECHO_METHOD(On_SelectChar), ECHO_METHOD(CharChange))

std::string SelectCharCanvas::selectChar() {
    return ReadTextOrStoreDefault(kSelectCharKey, "male");
}

void SelectCharCanvas::selectChar(std::string_view value) {
    StoreTextAndSave(kSelectCharKey, value);
}

void SelectCharCanvas::On_SelectChar(std::string charValue) {
    selectChar(charValue);
    CharChange();
}

void SelectCharCanvas::CharChange() {
    const std::string value = selectChar();
    // An unknown stored text leaves all four objects as they are.
    if (value != "male" && value != "female") return;
    const bool male = value == "male";
    // For "male", maleChar and femaleChar2 show and the other two hide; "female" swaps the pairs.
    for (auto [object, shown] : {std::pair{maleChar.Get(), male}, std::pair{femaleChar2.Get(), male},
                                 std::pair{femaleChar.Get(), !male}, std::pair{maleChar2.Get(), !male}})
        if (object) object->SetActive(shown);
}

}  // namespace echo::game
