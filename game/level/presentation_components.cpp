/*
 * Makes eight component types known to the engine in one call, covering the character's animation,
 * sound and model choice as well as small scene helpers. It holds no state and only forwards each
 * type to RegisterComponent.
 */
#include "game/level/presentation_components.h"

#include "game/level/billboard.h"
#include "game/level/bob_this.h"
#include "game/level/char_changer.h"
#include "game/level/frame_limiter.h"
#include "game/level/player_anim.h"
#include "game/level/player_sound_controller.h"
#include "game/level/rotate_sprite.h"
#include "game/level/rotate_this.h"

namespace echo::game {

void RegisterPresentationComponents() {
    RegisterComponent<PlayerAnim>();
    RegisterComponent<PlayerSoundController>();
    RegisterComponent<CharChanger>();
    RegisterComponent<Billboard>();
    RegisterComponent<RotateThis>();
    RegisterComponent<BobThis>();
    RegisterComponent<RotateSprite>();
    RegisterComponent<FrameLimiter>();
}

}  // namespace echo::game
