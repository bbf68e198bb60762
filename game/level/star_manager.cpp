#include "game/level/star_manager.h"

#include <string>

namespace echo::game {

ECHO_REFLECT(StarManager, ECHO_FIELD(collectedStars), ECHO_FIELD(starText), ECHO_METHOD(StarGUI))

void StarManager::OnStart() {
    StarGUI();
}

void StarManager::StarGUI() {
    ++refreshes_;
    if (TextLabel* label = starText.Get())
        label->text = std::to_string(collectedStars);
}

}  // namespace echo::game
