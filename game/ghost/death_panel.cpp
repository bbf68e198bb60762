#include "game/ghost/death_panel.h"

#include <algorithm>

#include "game/ghost/death_control_panel_item.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(DeathPanel, ECHO_FIELD(DestroyTime), ECHO_FIELD(panelItem))

void DeathPanel::OnStart() {
    // Lines placed in the scene for layout are not deaths.
    World& world = GetWorld();
    for (Object* child : GetObject().Children()) world.Destroy(child);
}

void DeathPanel::AddDeath(std::string name, std::string flag) {
    deaths_.push_back(Entry{std::move(name), std::move(flag)});
    const Object* templ = panelItem.Get();
    if (!templ) return;
    // The copy keeps the template's local placement under the panel and goes last among its lines.
    Ref<Object> line(GetWorld().Instantiate(*templ, &GetObject()));
    line->SetActive(true);
    if (auto* item = line->GetComponent<DeathControlPanelItem>()) {
        item->Fill(deaths_.back().name, deaths_.back().flag);
        item->StartDestroy(DestroyTime);
        return;
    }
    // A line the scene made without its item still goes after DestroyTime.
    CallLaterFn(
        [this, line] {
            if (Object* alive = line.Get()) GetWorld().Destroy(alive);
        },
        std::max(0.0f, DestroyTime));
}

}  // namespace echo::game
