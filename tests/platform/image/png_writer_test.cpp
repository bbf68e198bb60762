/*
 * Small generated pictures go through EncodePng or WritePng and come back through a decoder
 * written here, so the tests compare pixels and not the exact bytes of the file. Gradient makes
 * the input, and DecodeOurPng walks the chunks and inflates them with zlib. The tests that write
 * pictures successfully work in the system's temporary folder and remove what they made at the
 * end.
 */
#include "platform/image/png_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <zlib.h>

namespace echo {
namespace {

// PNG stores integers high byte first: 0, 0, 1, 2 gives 258. Each byte is widened before its shift
// because a promoted signed int could overflow at 24 bits.
std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Reads back what EncodePng wrote: checks the chunks' CRCs, inflates IDAT and undoes the filters
// (only "none" and "sub", the ones the writer may use).
RgbaImage DecodeOurPng(const std::vector<std::uint8_t>& file) {
    RgbaImage image;
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(file.size() > 8 && std::equal(signature, signature + 8, file.begin()));
    std::vector<std::uint8_t> packed;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so even an empty one
    // takes 12 bytes. The CRC covers type and data but not the length.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = Be32(&file[at]);
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const std::uint8_t* data = &file[at + 8];
        const auto crc = static_cast<std::uint32_t>(crc32(0L, &file[at + 4], length + 4));
        EXPECT_EQ(crc, Be32(data + length)) << type;
        if (type == "IHDR") {
            image.width = static_cast<int>(Be32(data));
            image.height = static_cast<int>(Be32(data + 4));
            EXPECT_EQ(data[8], 8);
            EXPECT_EQ(data[9], 6);
        } else if (type == "IDAT") {
            // IDAT chunks are pieces of one zlib stream, so they are joined in order before
            // inflating.
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    // Each row starts with a filter byte: a 7 by 3 image inflates to (28 + 1) * 3 = 87 bytes.
    std::vector<std::uint8_t> raw((row + 1) * image.height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    EXPECT_EQ(rawSize, raw.size());
    image.rgba.resize(row * image.height);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = &raw[y * (row + 1)];
        std::uint8_t* dst = &image.rgba[y * row];
        EXPECT_LE(src[0], 1);
        // Filter 1 stores the difference from the same channel of the pixel to the left, which dst
        // already holds decoded. The cast wraps the sum at 256: a stored 250 after 10 gives 4.
        for (std::size_t k = 0; k < row; ++k)
            dst[k] = static_cast<std::uint8_t>(src[1 + k] + (src[0] == 1 && k >= 4 ? dst[k - 4] : 0));
    }
    return image;
}

// Red follows the column and green the row, so misplaced pixels show up. Values wrap: x = 7 gives
// red 259 - 256 = 3.
RgbaImage Gradient(int w, int h) {
    RgbaImage image{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 37);
            p[1] = static_cast<std::uint8_t>(y * 91);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 13);
            p[3] = static_cast<std::uint8_t>(255 - x);
        }
    return image;
}

TEST(PngWriterTest, EncodedImagesDecodeToTheSamePixels) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{64, 48}}) {
        const RgbaImage image = Gradient(w, h);
        auto png = EncodePng(image);
        ASSERT_TRUE(png.ok());
        const RgbaImage back = DecodeOurPng(*png);
        EXPECT_EQ(back.width, w);
        EXPECT_EQ(back.height, h);
        EXPECT_EQ(back.rgba, image.rgba);
    }
}

TEST(PngWriterTest, BadImagesAndUnwritablePathsAreErrors) {
    EXPECT_FALSE(EncodePng(RgbaImage{}).ok());
    // Two by two pixels need 16 bytes, and only 3 are given.
    EXPECT_FALSE(EncodePng(RgbaImage{2, 2, std::vector<std::uint8_t>(3)}).ok());
    auto written = WritePng(Gradient(2, 2), "/nonexistent-folder/shot.png");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().message.find("/nonexistent-folder/shot.png"), std::string::npos);
}

TEST(PngWriterTest, WritesTheFileAndFlipsRows) {
    RgbaImage image = Gradient(3, 4);
    const RgbaImage original = image;
    FlipRows(image);
    // Green depends on the row alone: row 3 holds 273 - 256 = 17, row 0 holds 0.
    EXPECT_EQ(image.At(1, 0)[1], original.At(1, 3)[1]);
    FlipRows(image);
    EXPECT_EQ(image.rgba, original.rgba);

    const auto path = std::filesystem::temp_directory_path() / "echo_png_writer_test.png";
    ASSERT_TRUE(WritePng(image, path.string()).ok());
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(DecodeOurPng(bytes).rgba, image.rgba);
    std::filesystem::remove(path);
}

TEST(PngWriterTest, ReplacesAnOldPictureWholeAndLeavesNoTemporary) {
    const auto folder = std::filesystem::temp_directory_path() / "echo_png_replace_test";
    // Leftovers of an aborted run would upset the entry count at the end.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto path = folder / "shot.png";
    // The unnamed stream closes at the end of this statement, so the old bytes are written out
    // before WritePng runs.
    std::ofstream(path, std::ios::binary) << std::string(100000, 'x');  // longer than the new file
    ASSERT_TRUE(WritePng(Gradient(3, 2), path.string()).ok());
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(DecodeOurPng(bytes).rgba, Gradient(3, 2).rgba);
    // A picture that cannot be encoded leaves the file as it was.
    EXPECT_FALSE(WritePng(RgbaImage{2, 2, std::vector<std::uint8_t>(3)}, path.string()).ok());
    EXPECT_EQ(std::filesystem::file_size(path), bytes.size());
    // One entry means shot.png alone, after both the successful write and the refused one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace echo
