#pragma once
// Registration of the character's presentation components (animation feed, own sounds, model
// choice) and the small scene utilities (billboard, rotators, frame limiter).

namespace echo::game {

/// Registers PlayerAnim, PlayerSoundController, CharChanger, Billboard, RotateThis, RotateSprite
/// and FrameLimiter by name (call once at start-up).
void RegisterPresentationComponents();

}  // namespace echo::game
