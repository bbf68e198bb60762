#pragma once
// Puts the player character at the level's "PlayerStart" when the scene starts: the existing
// character (tag "Player") is moved there, keeping its identity; only when none exists is a copy
// of playerTemplate spawned.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class PlayerManager : public Component {
    ECHO_COMPONENT(PlayerManager)

    /// The player character to spawn when the scene has none (a template).
    Ref<Object> playerTemplate;

    /// Places or spawns the player; logs "PlayerStart object not found!" without a start, and does
    /// nothing (but log) in a scene without LevelSettings, whose character the run controller
    /// hides.
    void OnStart() override;
};

}  // namespace echo::game
