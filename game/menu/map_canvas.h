#pragma once
// The level map: one tile per entry of the level list, in list order, each with the level's
// picture, name, lock and best stars, rebuilt from the preferences store every time the map shows.

#include <memory>
#include <string>
#include <vector>

#include "game/menu/game_mode_canvas.h"
#include "game/shared/level_list.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/ui/text_label.h"

namespace echo::game {

class MapCanvas : public Component {
    ECHO_COMPONENT(MapCanvas)

    /// The levels in map order (names, scenes, pictures).
    std::shared_ptr<LevelList> levelList;
    /// The tile template (a LevelItem); a copy is spawned per level.
    Ref<Object> levelObj;
    /// The container the tiles are placed under, in order.
    Ref<Object> mapContent;
    /// Picture of an earned star.
    std::string goldStarSprite = "star_gold";
    /// Picture of a star not earned (the tile template already carries it).
    std::string grayStarSprite = "star_silver";
    /// The tiles on the map, in level order; rebuilt by DisplayLevels.
    std::vector<Ref<Object>> levelItems;
    /// The game-mode panel of the same scene.
    Ref<GameModeCanvas> gameModeCanvas;
    /// Optional: shows the stars earned over all levels, "12 / 30".
    Ref<TextLabel> starsTotalText;

    /// Rebuilds every tile from the level list and the stored unlocks and stars.
    void DisplayLevels();
    /// Destroys every child of parentObject (hidden at once, gone at the end of the frame).
    void CleanContentUi(Object* parentObject);
    /// Deactivates the button panel of every tile on the map.
    void CloseButtonPanels();

    void OnActivate() override;

private:
    void FillTile(Object& tile, std::size_t index);
    void ShowStarsTotal(std::size_t levels);
};

}  // namespace echo::game
