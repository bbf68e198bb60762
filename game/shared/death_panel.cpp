#include "game/shared/death_panel.h"

#include <algorithm>

#include "game/shared/death_control_panel_item.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(DeathPanel, ECHO_FIELD(DestroyTime), ECHO_FIELD(panelItem))

void DeathPanel::OnStart() {
    // Lines placed in the scene for layout are not deaths.
    World& world = GetWorld();
    for (Object* child : GetObject().Children()) world.Destroy(child);
}

void DeathPanel::AddDeath(std::string name, std::string flag) {
    // Many ghosts dying in a long race must not grow the list for the life of the scene.
    if (deaths_.size() >= kMaxKeptDeaths) deaths_.erase(deaths_.begin());
    deaths_.push_back(Entry{std::move(name), std::move(flag)});
    // Nor stack more lines than the panel has room for: the oldest shown goes first.
    std::erase_if(lines_, [](const Ref<Object>& shown) { return !shown; });
    while (lines_.size() >= kMaxShownLines) {
        if (Object* oldest = lines_.front().Get()) GetWorld().Destroy(oldest);
        lines_.erase(lines_.begin());
    }
    const Object* templ = panelItem.Get();
    if (!templ) return;
    // The copy keeps the template's local placement under the panel and goes last among its lines.
    Ref<Object> line(GetWorld().Instantiate(*templ, &GetObject()));
    lines_.push_back(line);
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
