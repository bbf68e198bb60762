#pragma once
// PNG files read back into RGBA pictures with zlib: the game's own generated pictures (flags).
// Reads 8-bit greyscale, RGB, grey + alpha and RGBA without interlace; anything else is an error.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/result.h"
#include "platform/image/png_writer.h"

namespace echo {

/// The picture held by the PNG bytes; an error saying what is wrong (bad signature, a truncated
/// or corrupt chunk, an unsupported format, pictures above 4096 pixels a side).
Result<RgbaImage> DecodePng(const std::vector<std::uint8_t>& bytes);
/// Reads and decodes the PNG file at path; errors name the file.
Result<RgbaImage> ReadPng(const std::string& path);

}  // namespace echo
