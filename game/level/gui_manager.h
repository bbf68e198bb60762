#pragma once
// The in-level HUD: the target time, the three short messages (checkpoint saved, heart lost, key
// needed), the checkpoint marker, the death panel (retry, checkpoint, skip, main menu), the finish
// panel (stars, best time, level line, retry, main menu, next level) and the king panel. It holds
// no game state beyond what is shown: the panels are scene objects switched on and off.

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {
class Image;
class TextLabel;
}  // namespace echo

namespace echo::game {

struct LevelList;
class HeartManager;
class InputManager;
class KeyManager;
class LevelSettings;
class MessageLane;
class PlayerGame;
class StarManager;
class TimeManager;

class GuiManager : public Component {
    ECHO_COMPONENT(GuiManager)

public:
    /// Order of the levels (an asset: "level_list.json").
    std::shared_ptr<LevelList> levelList;
    /// The death panel and the finish panel.
    Ref<Object> dieCanvas;
    Ref<Object> finishCanvas;
    /// Buttons (objects carrying a Button): death panel, finish panel, checkpoint and skip.
    Ref<Object> dieRetryButton;
    Ref<Object> dieMainMenuButton;
    Ref<Object> retryButton;
    Ref<Object> mainMenuButton;
    Ref<Object> nextLevelButton;
    Ref<Object> checkpointButton;
    Ref<Object> skipButton;
    /// Finish panel: this level and the next ("Level1 > Level2").
    Ref<TextLabel> currentNextLevelText;
    /// The three short messages (their objects are shown and hidden).
    Ref<TextLabel> checkpointSavedText;
    Ref<TextLabel> lostHeartText;
    Ref<TextLabel> needKeyText;
    /// The level's target time.
    Ref<TextLabel> starTargetText;
    /// Marker shown while a checkpoint is saved.
    Ref<Object> checkpointImg;
    // Peers, looked up by type when first active.
    Ref<PlayerGame> playerGame;
    Ref<LevelSettings> levelSettings;
    Ref<TimeManager> timeManager;
    Ref<StarManager> starManager;
    Ref<InputManager> inputManager;
    /// The level's heart and key managers (read by KeyManager).
    Ref<HeartManager> heartManager;
    Ref<KeyManager> keyManager;
    /// The three stars of the finish panel and the pictures they take.
    Ref<Image> finishStar1;
    Ref<Image> finishStar2;
    Ref<Image> finishStar3;
    std::string goldStar;
    std::string greyStar;
    /// Finish panel: "Best Time: mm:ss.fff".
    Ref<TextLabel> bestTimeText;
    /// The key-needed message is showing.
    bool needKeyBool = false;
    /// The king panel with nickname and flag.
    Ref<Object> kingPanel;
    Ref<TextLabel> kingNickText;
    Ref<Image> kingFlag;
    /// The HUD's message lane, which the three short messages share with posted ones (split times).
    Ref<MessageLane> messageLane;
    /// The key and heart rows, hidden while the finish panel is up.
    Ref<Object> itemRows;
    /// The ghosts' death list, hidden while the finish panel is up (optional).
    Ref<Object> deathList;
    /// The finish panel's title, and its button to the level map (shown after the last level).
    Ref<TextLabel> finishTitleText;
    Ref<Object> mapButton;
    /// The title of the finish panel after the list's last level, and after any other.
    std::string courseCompleteTitle = "Course complete!";
    std::string levelCompleteTitle = "Level complete!";

    /// Fills the king panel with name and flag and shows it (not while the finish panel is open).
    void ShowKing(std::string name, std::string flag);
    /// Shows the checkpoint message for 2 s; hides the heart and key messages.
    void ShowCheckpointText();
    /// Shows the heart message for 3 s; hides the checkpoint and key messages.
    void ShowHeartText();
    /// Shows the key message for 2 s unless it shows already; hides the other two.
    void ShowNeedKeyText();
    void HideCheckpointText();
    void HideHeartText();
    void HideNeedKeyText();
    /// Opens the finish panel: level line, best time, stars; after the list's last level it is the
    /// course-complete panel (its title, every level's stars and best times added up, the map
    /// button). Hides the checkpoint button, and the
    /// king panel, the key and heart rows and the message lane, which the panel's card would cover.
    void ShowFinishCanvas();
    /// OnPlayerDied: checkpoint button by the probe's checkpointActive, then the death panel.
    void On_PlayerDied();
    /// OnPlayerContinue: hides the death and finish panels; a crowned king and the item rows show again.
    void On_PlayerContinue();

    // Button handlers.
    void OnRetryButtonClick();
    void OnCheckpointClicked();
    void OnSkipButtonClick();
    void OnNextLevelClicked();
    void OnMainMenuButtonClick();
    /// The course-complete panel's map button: the menu, opening on the level map.
    void OnMapButtonClick();
    /// "★ X / Y  ·  all levels in mm:ss.fff": the list's stars earned of all there are and its best
    /// times added up (levels not finished yet count no time).
    std::string CourseTotalsText() const;
    /// True in the list's last level (listed, with no next level).
    bool IsLastLevel() const;

    void OnStart() override;
    void OnActivate() override;
    void OnDeactivate() override;

private:
    void WireButton(const Ref<Object>& button, void (GuiManager::*handler)());
    bool kingCrowned_ = false;  // a king was shown in this scene (it waits while the finish panel is up)
    ScopedSubscription diedSubscription_;
    ScopedSubscription continueSubscription_;
};

}  // namespace echo::game
