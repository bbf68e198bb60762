#pragma once
// The flags the game ships: one recipe per country, named by its lower-case ISO 3166 code, each
// drawn from stripes, crosses, discs, stars and triangles so it reads at 64 pixels.

#include <string_view>
#include <vector>

#include "platform/image/png_writer.h"
#include "tools/flaggen/flag_painter.h"

namespace echo::flaggen {

/// Width and height of a generated flag picture (3:2).
inline constexpr int kFlagWidth = 120;
inline constexpr int kFlagHeight = 80;

/// One flag: its code (the picture's file name), the country, and how to paint it.
struct FlagRecipe {
    std::string_view code;
    std::string_view country;
    void (*paint)(FlagPainter&);
};

/// Every flag, sorted by code.
const std::vector<FlagRecipe>& AllFlags();
/// The flag of code, or nullptr.
const FlagRecipe* FindFlag(std::string_view code);
/// The picture of recipe at kFlagWidth × kFlagHeight.
RgbaImage PaintFlag(const FlagRecipe& recipe);

}  // namespace echo::flaggen
