#pragma once
// Two keyboard shortcuts: Q puts the player back at the start, E at the checkpoint saved last by
// the player's own probe. Neither touches death state, hearts, the timer or the collectibles.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class PlayerTeleport : public Component {
    ECHO_COMPONENT(PlayerTeleport)

    /// The shortcut component that first became active last.
    static Ref<PlayerTeleport> instance;

    /// Q: camera toward the start's forward at once, "ModelRoot" takes its rotation, the player goes
    /// to the start's position.
    void TeleportToStart();
    /// E: camera toward the checkpoint's forward at once, "ModelRoot" takes its rotation, the player
    /// goes 3 units above it; nothing when the probe never saved a checkpoint.
    void TeleportToCheckpoint();

    void OnCreate() override;
    void OnFrame() override;
};

}  // namespace echo::game
