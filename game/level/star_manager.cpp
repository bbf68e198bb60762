#include "game/level/star_manager.h"

#include <string>

#include "game/level/icon_row.h"
#include "platform/base/log.h"

namespace echo::game {

ECHO_REFLECT(StarManager, ECHO_FIELD(collectedStars), ECHO_FIELD(goldStarTemplate), ECHO_FIELD(silverStarTemplate),
             ECHO_FIELD(starPanel), ECHO_FIELD(starText), ECHO_METHOD(CollectStar), ECHO_METHOD(StarGUI))

void StarManager::OnStart() {
    StarGUI();
}

void StarManager::CollectStar() {
    ++collectedStars;
    LogInfo("Toplanan Yıldız Sayısı: " + std::to_string(collectedStars));
    StarGUI();
}

void StarManager::StarGUI() {
    ++refreshes_;
    if (TextLabel* label = starText.Get()) label->text = std::to_string(collectedStars);
    Object* panel = starPanel.Get();
    if (!panel) return;
    ClearIconRow(*panel);
    // Three places: gold up to the count, silver after; a count the row cannot show leaves it empty.
    if (collectedStars < 0 || collectedStars > 3) return;
    for (int place = 0; place < 3; ++place)
        AddIcon(*panel, place < collectedStars ? goldStarTemplate.Get() : silverStarTemplate.Get());
}

}  // namespace echo::game
