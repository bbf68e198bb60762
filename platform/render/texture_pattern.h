#pragma once
// The surface patterns a MeshRenderer can name. The shader draws them from world coordinates, so
// they need no texture memory and stay even on stretched boxes.

#include <cstdint>
#include <optional>
#include <string_view>

namespace echo {

/// A procedural surface pattern.
enum class TexturePattern : std::uint8_t {
    None,     ///< "": plain colour
    Checker,  ///< "checker": two-tone squares, one per 1/textureScale units
    Grid,     ///< "grid": thin darker lines on the colour, like tiles
    Stripes,  ///< "stripes": diagonal bands (hazards, lava)
    Noise,    ///< "noise": soft mottled variation (water, grass)
};

/// The pattern called name, or nothing for an unknown name.
std::optional<TexturePattern> TexturePatternFromName(std::string_view name);

}  // namespace echo
