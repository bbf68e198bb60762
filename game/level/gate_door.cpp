/*
 * Polls once per frame whether the player is inside and a key is held, and builds up the wait from
 * frame times. Leaving clears the wait, while lacking a key only pauses it. OpenGate does the
 * lasting change, and its openGateTrue flag also steers later frames, since OnFrame keeps running
 * after the gate has opened.
 */
#include "game/level/gate_door.h"

#include <algorithm>

#include "game/level/gui_manager.h"
#include "game/level/key_manager.h"
#include "game/shared/audio_manager.h"
#include "platform/anim/animator.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/ui/image.h"

namespace echo::game {

ECHO_REFLECT(GateDoor, ECHO_FIELD(fillImg), ECHO_FIELD(waitTime), ECHO_FIELD(elapsedTime), ECHO_FIELD(isPlayerInside),
             ECHO_FIELD(openGateTrue), ECHO_FIELD(keyManager), ECHO_FIELD(guiManager), ECHO_METHOD(OpenGate))

void GateDoor::OnFrame() {
    Image* fill = fillImg.Get();
    if (!isPlayerInside) {
        elapsedTime = 0.0f;
        if (fill) fill->fillAmount = 0.0f;
        return;
    }
    if (!keyManager) keyManager = GetWorld().Find<KeyManager>();
    KeyManager* keys = keyManager.Get();
    if (!keys || keys->collectedKeys <= 0) {
        // No key: the HUD keeps asking for one (it ignores calls while the text shows); the wait
        // already done is kept.
        if (!guiManager) guiManager = GetWorld().Find<GuiManager>();
        // Opening may spend the last key while the player still stands here; the openGateTrue test
        // keeps the HUD from then asking for another.
        if (GuiManager* gui = guiManager.Get(); gui && !openGateTrue) gui->ShowNeedKeyText();
        return;
    }
    elapsedTime += static_cast<float>(GetWorld().FrameTime());
    // With a wait of 2 s, 0.5 s elapsed fills 0.25. A zero wait skips the division and opens in
    // the first frame with a key.
    const float fillAmount = waitTime > 0.0f ? std::clamp(elapsedTime / waitTime, 0.0f, 1.0f) : 1.0f;
    if (fill) fill->fillAmount = fillAmount;
    if (elapsedTime >= waitTime) OpenGate();
}

void GateDoor::OpenGate() {
    // OnFrame calls this again while the player stays inside with keys left; returning here keeps
    // a second key from being spent.
    if (openGateTrue) return;
    if (AudioManager* audio = AudioManager::i.Get()) audio->SoundFx("opendoor");
    LogInfo("kapi acildiii!!!");
    openGateTrue = true;
    if (!keyManager) keyManager = GetWorld().Find<KeyManager>();
    if (KeyManager* keys = keyManager.Get()) {
        --keys->collectedKeys;
        keys->KeyGUI();
    }
    if (Image* fill = fillImg.Get()) fill->GetObject().SetActive(false);
    Animator* animator = GetObject().GetComponent<Animator>();
    if (!animator) animator = GetObject().GetComponentInChildren<Animator>(true);
    if (animator)
        animator->SetEnabled(true);
    else
        LogWarning("gate has no Animator: " + GetObject().Name());
}

}  // namespace echo::game
