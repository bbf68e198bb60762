#include "platform/image/png_reader.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

namespace echo {
namespace {

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& data) {
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBe32(out, static_cast<std::uint32_t>(
                     crc32(0L, &out[typeAt], static_cast<uInt>(data.size() + 4))));
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A PNG of the w×h picture with channels per pixel, row y filtered with filters[y % 5].
std::vector<std::uint8_t> MakePng(int w, int h, int channels, int colourType,
                                  const std::vector<std::uint8_t>& pixels,
                                  const std::vector<int>& filters, std::uint8_t depth = 8) {
    const std::size_t stride = static_cast<std::size_t>(w) * channels;
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        const int filter = filters[static_cast<std::size_t>(y) % filters.size()];
        raw.push_back(static_cast<std::uint8_t>(filter));
        for (std::size_t i = 0; i < stride; ++i) {
            const std::size_t at = y * stride + i;
            const int a = i >= static_cast<std::size_t>(channels) ? pixels[at - channels] : 0;
            const int b = y > 0 ? pixels[at - stride] : 0;
            const int c = y > 0 && i >= static_cast<std::size_t>(channels)
                              ? pixels[at - stride - channels]
                              : 0;
            const int predict[] = {0, a, b, (a + b) / 2, Paeth(a, b, c)};
            raw.push_back(
                static_cast<std::uint8_t>(pixels[at] - (filter < 5 ? predict[filter] : 0)));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBe32(header, static_cast<std::uint32_t>(w));
    PutBe32(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {depth, static_cast<std::uint8_t>(colourType), 0, 0, 0});
    PutChunk(file, "IHDR", header);
    PutChunk(file, "tEXt", {'a', 0, 'b'});  // an ancillary chunk is skipped
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", {});
    return file;
}

std::vector<std::uint8_t> Pattern(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 37 + i / 7 * 11) & 0xFF);
    return bytes;
}

TEST(PngReader, EveryRowFilterAndColourTypeReadsBackAsRgba) {
    const struct { int colourType, channels; } formats[] = {{6, 4}, {2, 3}, {0, 1}, {4, 2}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.colourType);
        const int w = 5, h = 10;
        const std::vector<std::uint8_t> pixels =
            Pattern(static_cast<std::size_t>(w * h * f.channels));
        Result<RgbaImage> image =
            DecodePng(MakePng(w, h, f.channels, f.colourType, pixels, {0, 1, 2, 3, 4}));
        ASSERT_TRUE(image.ok()) << image.error().message;
        ASSERT_EQ(image->width, w);
        ASSERT_EQ(image->height, h);
        for (int i = 0; i < w * h; ++i) {
            const std::uint8_t* src = &pixels[static_cast<std::size_t>(i * f.channels)];
            const std::uint8_t* px = &image->rgba[static_cast<std::size_t>(i) * 4];
            const bool grey = f.channels <= 2;
            ASSERT_EQ(px[0], src[0]) << i;
            ASSERT_EQ(px[1], grey ? src[0] : src[1]) << i;
            ASSERT_EQ(px[2], grey ? src[0] : src[2]) << i;
            ASSERT_EQ(px[3], f.channels == 4 ? src[3] : f.channels == 2 ? src[1] : 255) << i;
        }
    }
}

TEST(PngReader, WhatTheWriterWritesReadsBack) {
    RgbaImage picture;
    picture.width = 7;
    picture.height = 3;
    picture.rgba = Pattern(7 * 3 * 4);
    Result<std::vector<std::uint8_t>> bytes = EncodePng(picture);
    ASSERT_TRUE(bytes.ok());
    Result<RgbaImage> back = DecodePng(bytes.value());
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->rgba, picture.rgba);
}

TEST(PngReader, DamagedOrUnsupportedFilesAreErrors) {
    const std::vector<std::uint8_t> good = MakePng(2, 2, 4, 6, Pattern(16), {0});
    auto with = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"signature", with(1, 'X')},
        {"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 20)},
        {"checksum", with(good.size() - 30, 0x55)},
        {"16-bit", MakePng(2, 2, 4, 6, Pattern(16), {0}, 16)},
        {"palette", MakePng(2, 2, 1, 3, Pattern(4), {0})},
        {"filter 7", MakePng(2, 2, 4, 6, Pattern(16), {7})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Result<RgbaImage> image = DecodePng(c.bytes);
        EXPECT_FALSE(image.ok());
    }
    Result<RgbaImage> missing = ReadPng("/nonexistent/flag.png");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("/nonexistent/flag.png"), std::string::npos);
}

}  // namespace
}  // namespace echo
