#pragma once
// Every clip the game plays, by file name, with the recipe that makes it and the level it is
// finished to. The game's sound folder holds exactly these files, "<name>.wav".

#include <string>
#include <string_view>
#include <vector>

#include "tools/soundgen/synth.h"

namespace echo::soundgen {

struct ClipRecipe {
    /// The clip's name: the file is "<name>.wav" and scenes name the clip by it.
    const char* name;
    /// Peak level in dBFS after finishing.
    double peakDb;
    /// True for the music loop: no fades, so its end still joins its start.
    bool loops;
};

/// All clips, in the order they are written.
const std::vector<ClipRecipe>& AllClips();

/// The finished clip called name (DC removed, edges faded unless it loops, peak set); empty for
/// an unknown name.
Signal MakeFinishedClip(std::string_view name);

}  // namespace echo::soundgen
