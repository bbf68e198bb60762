#pragma once
// PNG files read into RGBA pictures (the level map's pictures): 8-bit grey, grey + alpha, RGB and
// RGBA, not interlaced, which is what our own writer and common tools produce.

#include <cstdint>
#include <span>
#include <string>

#include "platform/base/result.h"
#include "platform/image/png_writer.h"

namespace echo {

/// The largest width or height DecodePng accepts.
inline constexpr int kMaxPngSide = 8192;

/// The picture in the PNG bytes; an error saying why for anything else (a bad signature, a
/// broken chunk or CRC, an unsupported kind, a size above kMaxPngSide, short or corrupt data).
Result<RgbaImage> DecodePng(std::span<const std::uint8_t> bytes);
/// Reads and decodes the PNG file at path; an error naming the file when it fails.
Result<RgbaImage> ReadPng(const std::string& path);

}  // namespace echo
