#include "game/shared/death_control_panel_item.h"

#include <algorithm>

#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(DeathControlPanelItem, ECHO_FIELD(nickText), ECHO_FIELD(playerFlag), ECHO_METHOD(DestroyLine))

void DeathControlPanelItem::Fill(const std::string& name, const std::string& flag) {
    if (TextLabel* label = nickText.Get()) label->text = name;
    if (Image* image = playerFlag.Get()) {
        image->sprite = flag;
        // No picture would draw a blank box: the line then shows the name alone.
        image->GetObject().SetActive(!flag.empty());
    }
}

void DeathControlPanelItem::StartDestroy(float seconds) {
    CallLater(&DeathControlPanelItem::DestroyLine, std::max(0.0f, seconds));
}

void DeathControlPanelItem::DestroyLine() {
    GetWorld().Destroy(&GetObject());
}

}  // namespace echo::game
