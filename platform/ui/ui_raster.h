#pragma once
// Draws a UiDrawList on the CPU: for looking at the UI without a GPU (debug pictures, tests that
// sample pixels) and as the reference of what the renderer should show.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/png_writer.h"
#include "platform/ui/ui_draw_list.h"

namespace echo {

/// The CPU picture the UI is drawn into (PNG files through WritePng of platform/image).
using UiImage = RgbaImage;

/// Blends list's triangles over target (which must be list.width × list.height; it is resized and
/// filled with background when not), texture × vertex colour, straight alpha, batches in order.
void RasterizeUiDrawList(const UiDrawList& list, UiImage& target, std::uint32_t background = 0x303848ffu);

}  // namespace echo
