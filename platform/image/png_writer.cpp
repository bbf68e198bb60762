/*
 * Turns RGBA pictures in memory into PNG bytes and files. EncodePng checks the picture, filters
 * its rows into one buffer, compresses that with zlib and wraps the result in three chunks through
 * PutChunk, which uses PutBe32 for every multi-byte number. WritePng encodes first and touches the
 * disk only when that worked. No state is kept between calls.
 */
#include "platform/image/png_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "platform/base/atomic_file.h"

namespace echo {

// Each byte is widened to 32 bits before its shift, so a red of 128 or more cannot run into a sign
// bit; {255, 128, 0, 255} gives 0xFF8000FF.
std::uint32_t RgbaImage::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const std::uint8_t* p = At(x, y);
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

namespace {

// PNG stores its integers with the highest byte first, whatever the machine's own order; 258 goes
// out as 0, 0, 1, 2.
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// A chunk: length, type, data, and the CRC over type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t size) {
    PutBe32(out, static_cast<std::uint32_t>(size));
    // Taken after the length was written, so the CRC below starts at the type; its size + 4 bytes
    // are the type and the data.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(size + 4));
    PutBe32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

Result<std::vector<std::uint8_t>> EncodePng(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0) return Error{"empty image"};
    // Widened before multiplying, so the byte counts are not computed in int.
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    if (image.rgba.size() != row * static_cast<std::size_t>(image.height))
        return Error{"image pixels do not match its size"};

    // Each row gets filter byte 1 ("sub": each byte minus the one a pixel to the left), which
    // makes flat sky and panels compress well for little work.
    std::vector<std::uint8_t> raw((row + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* dst = &raw[static_cast<std::size_t>(y) * (row + 1)];
        const std::uint8_t* src = &image.rgba[static_cast<std::size_t>(y) * row];
        dst[0] = 1;
        // The difference wraps modulo 256, which a decoder undoes by adding modulo 256: 3 after
        // 250 is stored as 9, and 250 + 9 wraps back to 3. The first pixel has no left neighbour
        // and is stored as it is.
        for (std::size_t k = 0; k < row; ++k)
            dst[1 + k] = static_cast<std::uint8_t>(src[k] - (k >= 4 ? src[k - 4] : 0));
    }
    // Goes into compress2 as the buffer's capacity and comes back as the bytes used, hence the
    // resize afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return Error{"zlib could not compress the image"};
    packed.resize(packedSize);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    PutBe32(header, static_cast<std::uint32_t>(image.width));
    PutBe32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
    PutChunk(out, "IHDR", header.data(), header.size());
    PutChunk(out, "IDAT", packed.data(), packed.size());
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}

Result<void> WritePng(const RgbaImage& image, const std::string& path) {
    auto bytes = EncodePng(image);
    if (!bytes) return Error{path + ": " + bytes.error().message};
    // A reader (a test, a viewer) never sees half a picture, and a failed write keeps the old one.
    AtomicWriteOptions options;
    options.uniqueTemporary = true;
    // Only a view of the encoded bytes, so bytes must stay alive until the write returns.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (auto written = WriteFileAtomically(path, text, options); !written)
        return Error{path + ": cannot write: " + written.error().message};
    return {};
}

void FlipRows(RgbaImage& image) {
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    // The two rows move towards each other and stop when they meet, so the middle row of an odd
    // height stays put: with 3 rows only 0 and 2 are swapped. Pixels must already match width and
    // height.
    for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image.rgba.begin() + static_cast<std::ptrdiff_t>(top * row),
                         image.rgba.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                         image.rgba.begin() + static_cast<std::ptrdiff_t>(bottom * row));
}

}  // namespace echo
