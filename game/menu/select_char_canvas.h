#pragma once
// The character choice: the male and the female character, each shown either as the selected
// one or as the one not selected. The choice is stored under "SelectChar".

#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class SelectCharCanvas : public Component {
    ECHO_COMPONENT(SelectCharCanvas)

    /// The male and the female character shown as the selected one.
    Ref<Object> maleChar;
    Ref<Object> femaleChar;
    /// The male and the female character shown as the one not selected.
    Ref<Object> maleChar2;
    Ref<Object> femaleChar2;

    /// The stored "SelectChar" ("male" or "female" when written by the game); when absent or
    /// empty, "male", stored and saved first. Other texts come back unchanged.
    static std::string selectChar();
    /// Stores value under "SelectChar" and saves.
    static void selectChar(std::string_view value);

    /// Stores charValue as the chosen character and shows it.
    void On_SelectChar(std::string charValue);
    /// Shows the stored choice: "male" or "female"; any other value changes nothing.
    void CharChange();
};

}  // namespace echo::game
