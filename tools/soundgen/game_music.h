#pragma once
// The level music: a 16-bar loop at 120 beats per minute (32 s) with bass, pad, light drums and a
// melody. Every note, echo and reverb tail that runs past the loop's end is folded back onto its
// start, so the last sample leads into the first as smoothly as any two neighbouring samples.

#include <functional>

#include "tools/soundgen/synth.h"

namespace echo::soundgen {

/// Beats per minute of the music.
inline constexpr double kMusicTempo = 120.0;
/// Bars of four beats in one loop.
inline constexpr int kMusicBars = 16;

/// Length of one loop in samples.
int MusicLoopSamples();

/// Adds note × gain into loop from sample start on; what runs past the loop's end continues at
/// its beginning (loop not empty).
void AddToLoop(Signal& loop, const Signal& note, int start, float gain);

/// Runs a time-invariant effect (echo, reverb) as if the loop had already played once: the loop
/// is processed twice in a row and the second pass kept, so the tail from its end lands on its
/// start. The effect must return as many samples as it is given.
Signal LoopEffect(const Signal& loop, const std::function<Signal(const Signal&)>& effect);

/// The loop, raw (levels not yet set); exactly MusicLoopSamples() long.
Signal MakeGameMusic();

}  // namespace echo::soundgen
