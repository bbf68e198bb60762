#pragma once
// Draws a UiDrawList on the CPU: for looking at the UI without a GPU (debug pictures, tests that
// sample pixels) and as the reference of what the renderer should show.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/result.h"
#include "platform/ui/ui_draw_list.h"

namespace echo {

/// An RGBA8 picture, rows top-down.
struct UiImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    /// The pixel at (x, y) as 0xRRGGBBAA (0 outside).
    std::uint32_t Pixel(int x, int y) const;
};

/// Blends list's triangles over target (which must be list.width × list.height; it is resized and
/// filled with background when not), texture × vertex colour, straight alpha, batches in order.
void RasterizeUiDrawList(const UiDrawList& list, UiImage& target, std::uint32_t background = 0x303848ffu);

/// Writes image as a PNG file.
Result<void> WritePng(const std::string& path, const UiImage& image);

}  // namespace echo
