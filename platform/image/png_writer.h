#pragma once
// RGBA pictures in memory and PNG files written from them with zlib (screenshots, debug pictures).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace echo {

/// An RGBA8 image, rows top-down.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    /// The pixel at (x, y) from the top-left as {r, g, b, a}; asserts in range.
    const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    /// The pixel at (x, y) as 0xRRGGBBAA (0 outside the picture).
    std::uint32_t Pixel(int x, int y) const;
};

/// The bytes of a PNG file (8-bit RGBA, no interlace) holding image; an error for an empty image
/// or pixels that do not match the size.
Result<std::vector<std::uint8_t>> EncodePng(const RgbaImage& image);
/// Writes image to path as PNG, atomically (a temporary file renamed over path, so path holds the
/// old picture or the new, never part of one); an error naming the file when it cannot be written.
Result<void> WritePng(const RgbaImage& image, const std::string& path);
/// Turns an image upside down in place (GL reads rows bottom-up).
void FlipRows(RgbaImage& image);

}  // namespace echo
