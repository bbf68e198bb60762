/*
 * Turns the player's entry into the volume into a flag on the gate and at most one sound, chosen
 * by the key count. turnEx carries the state between the two callbacks: an entry spends it and
 * leaving restores it. Keys are only read here, never taken.
 */
#include "game/level/gate_trigger.h"

#include "game/level/gate_door.h"
#include "game/level/key_manager.h"
#include "game/shared/audio_manager.h"
#include "platform/base/log.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(GateTrigger, ECHO_FIELD(gateDoor), ECHO_FIELD(keyManager), ECHO_FIELD(turnEx))

void GateTrigger::OnStart() {
    if (!keyManager) keyManager = GetWorld().Find<KeyManager>();
}

void GateTrigger::OnTriggerEnter(Object& other) {
    if (!other.CompareTag("Player")) return;
    if (!keyManager) keyManager = GetWorld().Find<KeyManager>();
    const KeyManager* keys = keyManager.Get();
    const int keyCount = keys ? keys->collectedKeys : 0;
    AudioManager* audio = AudioManager::i.Get();
    if (keyCount <= 0 && turnEx) {
        turnEx = false;
        if (audio) audio->SoundFx("doorlocked");
    }
    if (keyCount >= 1 && turnEx) {
        if (audio) audio->SoundFx("lockdoor");
        turnEx = false;
    }
    // Set whatever the key count and whether or not a sound played, so the gate can't take this
    // flag as proof of a key.
    if (GateDoor* gate = gateDoor.Get())
        gate->isPlayerInside = true;
    else
        LogWarning("GateTrigger has no gateDoor: " + GetObject().Name());
}

void GateTrigger::OnTriggerLeave(Object& other) {
    if (!other.CompareTag("Player")) return;
    turnEx = true;
    if (GateDoor* gate = gateDoor.Get()) gate->isPlayerInside = false;
}

}  // namespace echo::game
