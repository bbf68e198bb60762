#pragma once
// One tile of the level map: the level's picture, name, lock and stars, and a small button panel
// (play at once, or open the game-mode panel) that opens only for unlocked levels. A locked tile
// answers a press: its lock shakes and says which level's finish opens it.

#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace echo::game {

class MapCanvas;

class LevelItem : public Component {
    ECHO_COMPONENT(LevelItem)

    /// The level's scene name, set by the map.
    std::string sceneName;
    /// The level picture, set by the map.
    Ref<Image> levelImg;
    /// The level's display name, set by the map.
    Ref<TextLabel> levelText;
    /// The lock overlay: inactive in the template, shown for locked levels.
    Ref<Object> LockedObj;
    /// The tile's play and mode buttons: inactive in the template.
    Ref<Object> buttonPanel;
    /// The three star pictures, active and gray in the template.
    Ref<Image> star1;
    Ref<Image> star2;
    Ref<Image> star3;
    /// The card behind the picture; tinted per level so a tile without a picture still reads.
    Ref<Image> levelCard;
    /// The big level number on the card, shown where the level has no picture.
    Ref<TextLabel> levelNumberText;
    /// The level map, found when the tile is created.
    Ref<MapCanvas> mapCanvas;
    /// The line on the lock overlay that says which level opens this one (hidden until pressed).
    Ref<TextLabel> lockHint;
    /// How long a locked tile's lock shakes, seconds, and how far, reference units.
    float shakeSeconds = 0.4f;
    float shakeDistance = 10.0f;

    /// The tile's main button: closes every tile's button panel, then opens this one when the
    /// level is unlocked; on a locked level the lock shakes and says "Finish <previous level> to
    /// unlock".
    void On_ButtonPanel();
    /// The direct play button: "click2", closes every panel, loads the level when unlocked.
    void FastPlay();
    /// A mode button: opens the map's game-mode panel for this level titled
    /// "<name> (<Rt> Game)", rt with its first letter in upper case.
    void On_OpenGameModeCanvas(std::string rt);

    /// The text of a locked tile's hint: "Finish <name> to unlock" for the level before it in the
    /// list, or "Locked" for a level with none before it.
    std::string LockHintText() const;

    void OnCreate() override;
    void OnFrame() override;

private:
    float shakeLeft_ = 0.0f;  // seconds the lock still shakes
};

/// rt with its first character turned to upper case (ASCII letters; an empty word, or one that
/// starts with anything else, is left as it is).
std::string CapitaliseFirst(std::string rt);

}  // namespace echo::game
