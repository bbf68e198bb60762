// PNG reading: our own writer's files, every row filter and colour kind a tool may write, and
// broken or unsupported files refused with a reason.

#include "platform/image/png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace echo {
namespace {

// PNG stores integers with the highest byte first, so 9000 (0x2328) is written as 00 00 23 28.
void Be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Appends one chunk: length, four-letter type, data, CRC. The length counts the data alone, while
// the CRC covers type and data, hence the + 4 and a start taken after the length.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    Be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Be32(out, static_cast<std::uint32_t>(crc32(0L, &out[start], static_cast<uInt>(data.size() + 4))));
}

// Picks whichever of left, above and upper left is nearest to a + b - c, with ties going to a,
// then b. For a = 10, b = 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and the
// result is 20.
int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A PNG of w×h pixels with channels bytes each (pixel(x, y, channel) gives them), every row
// written with the given filter, as other tools may write it.
std::vector<std::uint8_t> MakePng(int w, int h, int channels, int colourType, int filter,
                                  std::uint8_t (*pixel)(int, int, int)) {
    const std::size_t stride = static_cast<std::size_t>(w) * channels;
    // The row above the first one counts as zeros, which is how previous starts.
    std::vector<std::uint8_t> raw, previous(stride, 0), row(stride);
    for (int y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < stride; ++x)
            row[x] = pixel(static_cast<int>(x) / channels, y, static_cast<int>(x) % channels);
        raw.push_back(static_cast<std::uint8_t>(filter));
        for (std::size_t x = 0; x < stride; ++x) {
            // The left neighbour is the same channel of the previous pixel, so it lies channels
            // bytes back; the first pixel has none and uses 0.
            const int a = x >= static_cast<std::size_t>(channels) ? row[x - channels] : 0;
            const int b = previous[x];
            const int c = x >= static_cast<std::size_t>(channels) ? previous[x - channels] : 0;
            // The sum for filter 3 is made in int and cannot wrap: 200 and 100 average to 150. A
            // number outside 1 to 4 predicts 0 but is still written as the row's filter byte,
            // which the refusal test uses with 7.
            const int predicted = filter == 1   ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                  : filter == 4 ? Paeth(a, b, c)
                                                : 0;
            // The difference wraps modulo 256: 10 with a prediction of 20 is stored as 246, and
            // adding 20 again gives 10.
            raw.push_back(static_cast<std::uint8_t>(row[x] - predicted));
        }
        // Prediction works on unfiltered bytes, so the row is kept as it was before filtering.
        previous = row;
    }
    // compressBound gives the worst-case size; compress then puts the real size in packedSize, and
    // the buffer is trimmed to it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    packed.resize(packedSize);
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    Be32(header, static_cast<std::uint32_t>(w));
    Be32(header, static_cast<std::uint32_t>(h));
    // Bit depth 8, then the colour type, then zeros for compression method, filter method and no
    // interlacing.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(colourType), 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "tEXt", {'a', 0, 'b'});  // an ancillary chunk is skipped
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return png;
}

// Wraps modulo 256. The channel step of 53 gives the channels of a pixel different values, so
// swapped channels are noticed.
std::uint8_t Gradient(int x, int y, int channel) {
    return static_cast<std::uint8_t>(x * 37 + y * 91 + channel * 53);
}

TEST(PngReader, ReadsBackOurOwnWriter) {
    RgbaImage image;
    image.width = 5;
    image.height = 3;
    for (int k = 0; k < 5 * 3 * 4; ++k) image.rgba.push_back(static_cast<std::uint8_t>(k * 7));
    auto bytes = EncodePng(image);
    ASSERT_TRUE(bytes);
    auto read = DecodePng(*bytes);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->width, 5);
    EXPECT_EQ(read->height, 3);
    EXPECT_EQ(read->rgba, image.rgba);
}

TEST(PngReader, UndoesEveryFilterForEveryColourKind) {
    // The colour types are RGBA, RGB, grey, and grey with alpha, paired with their bytes per pixel
    // at depth 8. The two numbers must agree, or MakePng writes rows of the wrong length.
    struct Kind {
        int colourType, channels;
    } kinds[] = {{6, 4}, {2, 3}, {0, 1}, {4, 2}};
    for (const Kind& kind : kinds) {
        for (int filter = 0; filter <= 4; ++filter) {
            SCOPED_TRACE("colour type " + std::to_string(kind.colourType) + ", filter " + std::to_string(filter));
            auto read = DecodePng(MakePng(7, 4, kind.channels, kind.colourType, filter, Gradient));
            ASSERT_TRUE(read) << read.error().message;
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 7; ++x) {
                    const std::uint8_t* px = read->At(x, y);
                    // Grey is expected in all three colour channels. Alpha comes from the last
                    // source channel, index 1 or 3, and is 255 where the file has none.
                    const bool grey = kind.channels <= 2;
                    EXPECT_EQ(px[0], Gradient(x, y, 0));
                    EXPECT_EQ(px[1], Gradient(x, y, grey ? 0 : 1));
                    EXPECT_EQ(px[2], Gradient(x, y, grey ? 0 : 2));
                    const int alpha = kind.channels == 2 ? 1 : kind.channels == 4 ? 3 : -1;
                    EXPECT_EQ(px[3], alpha < 0 ? 255 : Gradient(x, y, alpha));
                }
            }
        }
    }
}

TEST(PngReader, RefusesBrokenAndUnsupportedFiles) {
    const std::vector<std::uint8_t> good = MakePng(4, 4, 4, 6, 0, Gradient);
    // Offsets count from the start of the file: 8 signature bytes, IHDR's length at 8, its type at
    // 12, its data at 16 and its CRC at 29 to 32. Changing byte 30 therefore hits the CRC.
    auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> copy = good;
        copy[at] = value;
        return copy;
    };
    // A cut at 20 ends right after the width. Taking 14 bytes off the end removes the whole
    // 12-byte IEND chunk and the last two bytes of IDAT's CRC.
    auto cut = [&](std::size_t size) {
        return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(size));
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"cut in the header", cut(20)},
        {"cut before the end", cut(good.size() - 14)},
        {"a CRC that does not match", changed(30, 0x00)},
        {"palette pictures", MakePng(2, 2, 1, 3, 0, Gradient)},
        {"a row filter that does not exist", MakePng(2, 2, 4, 6, 7, Gradient)},
        {"too wide",
         [] {
             std::vector<std::uint8_t> png = MakePng(1, 1, 4, 6, 0, Gradient);
             // Width 9000 in IHDR with its CRC made good again: the size check must refuse it.
             png[16] = 0;
             png[17] = 0;
             png[18] = 0x23;
             png[19] = 0x28;
             // The CRC runs over 17 bytes from offset 12: four of type and 13 of header data.
             // Without this update the file would be refused for its CRC and the width would not
             // be tested.
             const auto crc = static_cast<std::uint32_t>(crc32(0L, &png[12], 17));
             for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
             return png;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto read = DecodePng(c.bytes);
        ASSERT_FALSE(read);
        EXPECT_FALSE(read.error().message.empty());
    }
    // The error must name the path, so that a caller can tell which file failed.
    auto missing = ReadPng("/nonexistent/picture.png");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("/nonexistent/picture.png"), std::string::npos);
}

}  // namespace
}  // namespace echo
