#include "platform/image/png_reader.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <zlib.h>

namespace echo {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kMaxSide = 4096;

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

struct Header {
    int width = 0, height = 0, channels = 0;
};

// Undoes the per-row filters in place; rows are stride bytes after their filter byte.
bool Unfilter(std::vector<std::uint8_t>& raw, int height, std::size_t stride, int bpp) {
    std::vector<std::uint8_t> previous(stride, 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &raw[static_cast<std::size_t>(y) * (stride + 1)];
        const std::uint8_t filter = row[0];
        std::uint8_t* px = row + 1;
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= static_cast<std::size_t>(bpp) ? px[i - bpp] : 0;
            const int b = previous[i];
            const int c = i >= static_cast<std::size_t>(bpp) ? previous[i - bpp] : 0;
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
                    add = (a + b) / 2;
                    break;
                case 4:
                    add = Paeth(a, b, c);
                    break;
                default:
                    return false;
            }
            px[i] = static_cast<std::uint8_t>(px[i] + add);
        }
        std::memcpy(previous.data(), px, stride);
    }
    return true;
}

Result<Header> ReadHeader(const std::uint8_t* data, std::uint32_t length) {
    if (length != 13)
        return Error{"PNG header chunk has the wrong size"};
    Header h;
    const std::uint32_t w = Be32(data), hgt = Be32(data + 4);
    const int depth = data[8], colour = data[9], interlace = data[12];
    if (w == 0 || hgt == 0 || w > kMaxSide || hgt > kMaxSide)
        return Error{"PNG size out of range"};
    if (depth != 8 || interlace != 0 || data[10] != 0 || data[11] != 0)
        return Error{"PNG format not supported (8-bit, no interlace only)"};
    switch (colour) {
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
            return Error{"PNG colour type not supported"};
    }
    h.width = static_cast<int>(w);
    h.height = static_cast<int>(hgt);
    return h;
}

RgbaImage Expand(const std::vector<std::uint8_t>& raw, const Header& h, std::size_t stride) {
    RgbaImage image;
    image.width = h.width;
    image.height = h.height;
    image.rgba.resize(static_cast<std::size_t>(h.width) * h.height * 4);
    for (int y = 0; y < h.height; ++y) {
        const std::uint8_t* src = &raw[static_cast<std::size_t>(y) * (stride + 1) + 1];
        std::uint8_t* dst = &image.rgba[static_cast<std::size_t>(y) * h.width * 4];
        for (int x = 0; x < h.width; ++x, src += h.channels, dst += 4) {
            const bool grey = h.channels <= 2;
            dst[0] = src[0];
            dst[1] = grey ? src[0] : src[1];
            dst[2] = grey ? src[0] : src[2];
            dst[3] = h.channels == 4 ? src[3] : h.channels == 2 ? src[1] : 255;
        }
    }
    return image;
}

}  // namespace

Result<RgbaImage> DecodePng(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return Error{"not a PNG file"};
    Header header;
    std::vector<std::uint8_t> compressed;
    bool sawHeader = false, sawEnd = false;
    std::size_t at = 8;
    while (!sawEnd) {
        if (bytes.size() - at < 12)
            return Error{"PNG file is truncated"};
        const std::uint32_t length = Be32(&bytes[at]);
        if (length > bytes.size() - at - 12)
            return Error{"PNG file is truncated"};
        const std::uint8_t* type = &bytes[at + 4];
        const std::uint8_t* data = &bytes[at + 8];
        const uLong crc = crc32(0L, type, static_cast<uInt>(length + 4));
        if (crc != Be32(data + length))
            return Error{"PNG chunk checksum does not match"};
        if (std::memcmp(type, "IHDR", 4) == 0) {
            Result<Header> read = ReadHeader(data, length);
            if (!read.ok())
                return read.error();
            header = read.value();
            sawHeader = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            compressed.insert(compressed.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            sawEnd = true;
        } else if ((type[0] & 0x20) == 0) {
            return Error{"PNG holds a chunk this reader does not know"};
        }
        at += 12 + length;
    }
    if (!sawHeader)
        return Error{"PNG file has no header"};
    const std::size_t stride = static_cast<std::size_t>(header.width) * header.channels;
    std::vector<std::uint8_t> raw((stride + 1) * header.height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, compressed.data(),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        rawSize != raw.size())
        return Error{"PNG pixel data is corrupt"};
    if (!Unfilter(raw, header.height, stride, header.channels))
        return Error{"PNG row filter is unknown"};
    return Expand(raw, header, stride);
}

Result<RgbaImage> ReadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error{"cannot open " + path};
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    Result<RgbaImage> image = DecodePng(bytes);
    if (!image.ok())
        return Error{path + ": " + image.error().message};
    return image;
}

}  // namespace echo
