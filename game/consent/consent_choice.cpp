/*
 * Converts the consent choice to and from text, with both functions using the same spellings so
 * that a stored choice reads back unchanged.
 */
#include "game/consent/consent_choice.h"

namespace echo::game {

std::string_view ConsentChoiceName(ConsentChoice choice) {
    switch (choice) {
        case ConsentChoice::Accept:
            return "Accept";
        case ConsentChoice::Deny:
            return "Deny";
        case ConsentChoice::Unset:
            break;
    }
    // Also covers a number cast to the enum that matches no named value.
    return "Unset";
}

ConsentChoice ConsentChoiceFromText(std::string_view text) {
    // Case matters: "accept" gives Unset.
    if (text == "Accept") return ConsentChoice::Accept;
    if (text == "Deny") return ConsentChoice::Deny;
    return ConsentChoice::Unset;
}

}  // namespace echo::game
