#pragma once
// The level's finish sequence: on OnLevelFinished it shows the player as king, stores the records
// ("gamewin", "Star_", "Map_", "Best_"), freezes the character, turns the
// camera while it dances, and opens the finish panel three seconds later.

#include <memory>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

struct LevelList;
class GenAvatar;
class GuiManager;
class InputManager;

class GameManager : public Component {
    ECHO_COMPONENT(GameManager)

public:
    /// Order of the levels (an asset: "level_list.json").
    std::shared_ptr<LevelList> levelList;
    // Set in the scene (found by type when unset).
    Ref<InputManager> inputManager;
    Ref<GenAvatar> genAvatar;
    Ref<GuiManager> guiManager;

    /// Raised at each finish right after it is counted in "gamewin" (saved) and before the star and
    /// unlock records: the rating check listens (the menu's RateManager), so the level never calls up.
    static Event<>& OnLevelWinCounted();

    /// The finish: records, freeze, dance, finish panel in 3 s.
    void On_LevelFinished();
    /// Finds the GuiManager and opens its finish panel.
    void CallFinishCanvas();

    void OnActivate() override;
    void OnDeactivate() override;

private:
    // "gamewin" + 1, saved.
    void SaveLevelCompleted();
    ScopedSubscription finishedSubscription_;
};

}  // namespace echo::game
