/*
 * Decodes 8-bit, non-interlaced grey and true-colour PNG data, with or without alpha, into RGBA
 * pixels. DecodePng walks the chunks, checking bounds and CRC, takes the layout from the header
 * and joins the compressed pieces. After inflating them it runs Unfilter and then ToRgba, in that
 * order, because the pixel bytes mean nothing until the filters are undone. Both rely on the
 * buffer having exactly the size derived from the header. Failures come back as an Error, to which
 * ReadPng adds the path.
 */
#include "platform/image/png_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace echo {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Each byte is widened before shifting, so a high first byte cannot shift into the sign bit of an
// int. Bytes 00 00 01 2C give 300.
std::uint32_t BigEndian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For a=10, b=20, c=12 the
// estimate is 18, the distances are 8, 2 and 6, and b is returned.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

struct Header {
    int width = 0, height = 0, channels = 0;
};

Result<Header> ReadHeader(const std::uint8_t* data, std::uint32_t length) {
    if (length != 13) return Error{"bad IHDR chunk"};
    Header h;
    const std::uint32_t w = BigEndian(data), hgt = BigEndian(data + 4);
    // Checked while still unsigned, so the casts to int and the later size products start from
    // bounded values.
    if (w == 0 || hgt == 0 || w > kMaxPngSide || hgt > kMaxPngSide) return Error{"picture size out of range"};
    h.width = static_cast<int>(w);
    h.height = static_cast<int>(hgt);
    const std::uint8_t depth = data[8], type = data[9], interlace = data[12];
    if (depth != 8) return Error{"only 8-bit PNG pictures are read"};
    if (interlace != 0) return Error{"interlaced PNG pictures are not read"};
    // Maps the colour type to bytes per pixel, which equals the channel count at 8 bits. Palette
    // pictures (type 3) end in the default error.
    switch (type) {
        case 0:
            h.channels = 1;
            break;
        case 2:
            h.channels = 3;
            break;
        case 4:
            h.channels = 2;
            break;
        case 6:
            h.channels = 4;
            break;
        default:
            return Error{"PNG colour type " + std::to_string(type) + " is not read"};
    }
    return h;
}

// Undoes the per-row filters in place; rows are 1 filter byte + stride bytes.
Result<void> Unfilter(std::vector<std::uint8_t>& raw, const Header& h) {
    const std::size_t stride = static_cast<std::size_t>(h.width) * h.channels;
    const int bpp = h.channels;
    // The row above the first one counts as zeros.
    std::vector<std::uint8_t> previous(stride, 0);
    for (int y = 0; y < h.height; ++y) {
        std::uint8_t* row = &raw[static_cast<std::size_t>(y) * (stride + 1)];
        const std::uint8_t filter = row[0];
        std::uint8_t* px = row + 1;
        for (std::size_t x = 0; x < stride; ++x) {
            // px[x - bpp] has already been restored, as the filter needs, so the loop must run
            // left to right.
            const int a = x >= static_cast<std::size_t>(bpp) ? px[x - bpp] : 0;
            const int b = previous[x];
            const int c = x >= static_cast<std::size_t>(bpp) ? previous[x - bpp] : 0;
            int add = 0;
            switch (filter) {
                case 0:
                    break;
                case 1:
                    add = a;
                    break;
                case 2:
                    add = b;
                    break;
                case 3:
                    // The sum is taken in int and does not wrap: 255 and 254 average to 254.
                    add = (a + b) / 2;
                    break;
                case 4:
                    add = Paeth(a, b, c);
                    break;
                default:
                    return Error{"bad PNG row filter"};
            }
            // The cast wraps modulo 256, as the format requires: 200 + 100 is stored as 44.
            px[x] = static_cast<std::uint8_t>(px[x] + add);
        }
        std::memcpy(previous.data(), px, stride);
    }
    return {};
}

RgbaImage ToRgba(const std::vector<std::uint8_t>& raw, const Header& h) {
    RgbaImage image;
    image.width = h.width;
    image.height = h.height;
    image.rgba.resize(static_cast<std::size_t>(h.width) * h.height * 4);
    const std::size_t stride = static_cast<std::size_t>(h.width) * h.channels;
    for (int y = 0; y < h.height; ++y) {
        // The extra 1 skips the row's filter byte, which Unfilter leaves in place.
        const std::uint8_t* src = &raw[static_cast<std::size_t>(y) * (stride + 1) + 1];
        std::uint8_t* dst = &image.rgba[static_cast<std::size_t>(y) * h.width * 4];
        for (int x = 0; x < h.width; ++x, src += h.channels, dst += 4) {
            const bool grey = h.channels <= 2;
            dst[0] = src[0];
            dst[1] = grey ? src[0] : src[1];
            dst[2] = grey ? src[0] : src[2];
            // Alpha is the last channel of 2- and 4-channel pixels; others become opaque.
            dst[3] = h.channels == 2 ? src[1] : h.channels == 4 ? src[3] : 255;
        }
    }
    return image;
}

}  // namespace

Result<RgbaImage> DecodePng(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return Error{"not a PNG file"};
    std::size_t pos = 8;
    Header header;
    bool haveHeader = false, ended = false;
    std::vector<std::uint8_t> compressed;
    while (!ended) {
        // A chunk has 12 bytes besides its data: length, type and CRC, 4 each. The checks here and
        // below keep pos within bytes.size(), so the subtraction cannot underflow.
        if (bytes.size() - pos < 12) return Error{"PNG file cut short"};
        const std::uint32_t length = BigEndian(&bytes[pos]);
        if (length > bytes.size() - pos - 12) return Error{"PNG chunk runs past the end"};
        const std::uint8_t* type = &bytes[pos + 4];
        const std::uint8_t* data = type + 4;
        // The CRC covers the type and the data but not the length field.
        const uLong crc = crc32(0L, type, length + 4);
        if (crc != BigEndian(data + length)) return Error{"PNG chunk CRC mismatch"};
        if (std::memcmp(type, "IHDR", 4) == 0) {
            auto read = ReadHeader(data, length);
            if (!read) return read.error();
            header = *read;
            haveHeader = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // One zlib stream may be split across IDAT chunks at any byte, so the pieces are
            // joined before inflating.
            compressed.insert(compressed.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        } else if ((type[0] & 0x20) == 0) {
            // A capital first letter marks a chunk needed to show the picture, so an unknown one
            // is refused. Lower-case ones such as tEXt are skipped.
            return Error{"PNG chunk " + std::string(reinterpret_cast<const char*>(type), 4) + " is not read"};
        }
        pos += 12 + length;
    }
    if (!haveHeader) return Error{"PNG file without a header"};
    // One filter byte is added per row: 100 by 50 pixels with 3 channels need 50 * (300 + 1) =
    // 15050 bytes.
    const std::size_t expected =
        static_cast<std::size_t>(header.height) * (static_cast<std::size_t>(header.width) * header.channels + 1);
    std::vector<std::uint8_t> raw(expected);
    // Goes in as the buffer's capacity and comes back as the bytes written, so short data is
    // caught by the comparison.
    uLongf size = static_cast<uLongf>(expected);
    if (uncompress(raw.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK ||
        size != expected)
        return Error{"PNG picture data is corrupt or short"};
    if (auto unfiltered = Unfilter(raw, header); !unfiltered) return unfiltered.error();
    return ToRgba(raw, header);
}

Result<RgbaImage> ReadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{"cannot open " + path};
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = DecodePng(bytes);
    if (!decoded) return Error{path + ": " + decoded.error().message};
    return decoded;
}

}  // namespace echo
