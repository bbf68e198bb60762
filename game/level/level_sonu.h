#pragma once
// The level's finish ("LevelSonu", Turkish for level end): a trigger volume that, when the player
// enters it, spawns the confetti and raises the process-wide OnLevelFinished.

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo::game {

class LevelSonu : public Component {
    ECHO_COMPONENT(LevelSonu)

    /// The confetti effect to spawn (a template).
    Ref<Object> confetti;
    /// Its position and rotation place the confetti.
    Ref<Object> confettiSpawn;
    /// The confetti spawned last; none at first.
    Ref<Object> confettiObject;

    /// Raised (main thread, synchronously) each time the player enters the finish.
    static Event<>& OnLevelFinished();

    /// Destroys confettiObject; nothing when there is none.
    void DestroyConfetti();

    /// The player (tag "Player") entering: log, confetti, OnLevelFinished; others are ignored.
    void OnTriggerEnter(Object& other) override;
};

}  // namespace echo::game
