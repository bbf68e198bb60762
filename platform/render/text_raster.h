#pragma once
// Lines of text rasterised to pictures with SDL2_ttf and the DejaVu font.

#include <string>
#include <string_view>

#include "platform/render/picture_library.h"

namespace echo {

/// White text with a dark rim (3 pixels) on transparent; an empty picture when the font cannot be
/// opened (logged once) or the text is empty.
Picture RasteriseText(std::string_view utf8, int pixelHeight);

/// The font file used for text in the world.
std::string WorldFontPath();

}  // namespace echo
