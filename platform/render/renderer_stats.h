#pragma once
// What the last frame cost the renderer, for the frame bench and logs.

#include <cstddef>

namespace echo {

/// Counts of the last rendered frame.
struct RendererStats {
    std::size_t drawCalls = 0;
    std::size_t instances = 0;
    std::size_t staticRebuilds = 0;  ///< since start
    std::size_t uiBatches = 0;
    std::size_t labels = 0;  ///< texts and sprites drawn in the world
};

}  // namespace echo
