#pragma once
// The game's short sounds, each made from scratch by a fixed recipe. They come out raw (levels
// not yet set); the catalogue finishes them (DC, fades, peak level).

#include "tools/soundgen/synth.h"

namespace echo::soundgen {

/// A bright rising chime: four bell notes climbing a major chord.
Signal MakeCollect();
/// A mechanical slide: a motor hum under a rising whoosh, ending in a soft thunk.
Signal MakeOpenDoor();
/// A dull refusal: two low buzzes over a wooden clunk.
Signal MakeDoorLocked();
/// A key turning: two metallic clicks and a short ring.
Signal MakeLockDoor();
/// A falling tone that slides down two octaves and fades.
Signal MakeDead();
/// A whoosh through a sweeping filter with a shimmer of high partials.
Signal MakePortal();
/// A pleasant two-note rise (a fourth) on a soft mallet.
Signal MakeCheckpoint();
/// A short UI tick.
Signal MakeClick2();
/// A soft footstep thud; variant 1..4 changes the surface colour, weight and scuff.
Signal MakeFootstep(int variant);
/// A swimming stroke: a swirl of water with a few bubbles; variant 1..3.
Signal MakeSwim(int variant);
/// A short voiced "hup"; male is lower and darker.
Signal MakeJumpVoice(bool male);

}  // namespace echo::soundgen
