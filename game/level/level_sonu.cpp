/*
 * Turns the player's entry into the finish volume into confetti and a finish signal.
 */
#include "game/level/level_sonu.h"

#include "platform/base/log.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(LevelSonu, ECHO_FIELD(confetti), ECHO_FIELD(confettiSpawn), ECHO_FIELD(confettiObject),
             ECHO_METHOD(DestroyConfetti))

Event<>& LevelSonu::OnLevelFinished() {
    // One event serves every LevelSonu and is built on first use, so handlers can subscribe before
    // a finish exists.
    static Event<> event;
    return event;
}

void LevelSonu::DestroyConfetti() {
    if (Object* spawned = confettiObject.Get()) GetWorld().Destroy(spawned);
}

void LevelSonu::OnTriggerEnter(Object& other) {
    if (!other.CompareTag("Player")) return;
    LogInfo("Oyuncu Level Sonu Trigger'ına girdi!");
    const Object* templ = confetti.Get();
    const Object* spawn = confettiSpawn.Get();
    if (templ) {
        // A new confetti replaces the remembered one; the old one keeps playing until it ends.
        const Transform& at = spawn ? spawn->GetTransform() : GetTransform();
        confettiObject = Ref<Object>(GetWorld().Instantiate(*templ, at.WorldPosition(), at.WorldRotation()));
    }
    // Raised with or without a confetti template, and after the spawn, so handlers find
    // confettiObject up to date.
    OnLevelFinished().Raise();
}

}  // namespace echo::game
