#pragma once
// Two keyboard shortcuts: Q puts the player back at the start, E at the checkpoint the player's own
// probe saved in this run. Neither touches death state, hearts, the timer or the collectibles, and
// neither works while the player is dead or has finished (the panels offer retry and continue
// then).

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class PlayerTeleport : public Component {
    ECHO_COMPONENT(PlayerTeleport)

    /// The shortcut component that first became active last.
    static Ref<PlayerTeleport> instance;

    /// Q: camera toward the start's forward at once, "ModelRoot" takes its rotation, the player
    /// goes to the start's position.
    void TeleportToStart();
    /// E: camera toward the checkpoint's forward at once, "ModelRoot" takes its rotation, the
    /// player goes 3 units above it; nothing when the probe saved no checkpoint in this run (a
    /// retry forgets the last run's).
    void TeleportToCheckpoint();
    /// True while the shortcuts may move the player: alive and not past the finish.
    bool ShortcutsAllowed() const;

    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnFrame() override;

private:
    bool finished_ = false;  // the player reached the finish; a retry clears it
    ScopedSubscription finishedSubscription_;
    ScopedSubscription continueSubscription_;
};

}  // namespace echo::game
