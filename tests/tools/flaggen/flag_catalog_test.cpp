// The flags: enough countries, proper codes, pictures that differ and read as their country.

#include "tools/flaggen/flag_catalog.h"

#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/image/png_reader.h"

namespace echo::flaggen {
namespace {

// The colour at a point in flag units (x across 0..1.5, y down 0..1), as 0xRRGGBB.
std::uint32_t At(const RgbaImage& image, float x, float y) {
    // Scaling by width - 1 puts x = 1.5 on the last column instead of one past it; the cast rounds
    // down. The same holds for y and the last row.
    const int px = static_cast<int>(x / 1.5f * static_cast<float>(image.width - 1));
    const int py = static_cast<int>(y * static_cast<float>(image.height - 1));
    // The shift drops the alpha byte, leaving the three colour bytes.
    return image.Pixel(px, py) >> 8;
}

TEST(FlagCatalog, FortyOrMoreCountriesByLowerCaseIsoCodeInOrder) {
    const auto& flags = AllFlags();
    EXPECT_GE(flags.size(), 40u);
    std::set<std::string_view> codes;
    std::string_view previous;
    for (const FlagRecipe& f : flags) {
        // Stops the test on a wrong length, because the next check reads both characters by index.
        ASSERT_EQ(f.code.size(), 2u) << f.code;
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(f.code[0])) &&
                    std::islower(static_cast<unsigned char>(f.code[1])))
            << f.code;
        // Strictly less proves the order and rules out duplicate codes at once. The empty starting
        // value sorts before any code.
        EXPECT_LT(previous, f.code);
        previous = f.code;
        EXPECT_FALSE(f.country.empty());
        codes.insert(f.code);
    }
    // Compares addresses: FindFlag must return the catalog's own entry, not a copy of it.
    EXPECT_EQ(FindFlag("tr"),
              &*std::find_if(flags.begin(), flags.end(), [](const FlagRecipe& f) { return f.code == "tr"; }));
    EXPECT_EQ(FindFlag("xx"), nullptr);
}

TEST(FlagCatalog, EveryPictureIsOpaqueAndNoTwoAreAlike) {
    // The pixels as text: gcc 12 at -O3 reports a false -Wstringop-overread inside the ordering of
    // byte vectors.
    std::set<std::string> seen;
    for (const FlagRecipe& f : AllFlags()) {
        const RgbaImage image = PaintFlag(f);
        ASSERT_EQ(image.width, kFlagWidth);
        ASSERT_EQ(image.height, kFlagHeight);
        // Starts at byte 3 and steps by 4 to visit the alpha byte of each pixel.
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i], 255) << f.code;
        // insert reports false when the same bytes are already in the set. Only pictures equal in
        // every pixel count as alike; the size checks above make comparing bytes without
        // dimensions enough.
        EXPECT_TRUE(seen.insert(std::string(image.rgba.begin(), image.rgba.end())).second)
            << f.code << " looks like another flag";
    }
}

TEST(FlagCatalog, FlagsReadAsTheirCountry) {
    const struct {
        const char* code;
        float x, y;
        std::uint32_t colour;
    } points[] = {
        {"fr", 0.1f, 0.5f, 0x0038A8},  {"fr", 0.75f, 0.5f, 0xFFFFFF}, {"fr", 1.4f, 0.5f, 0xCE1126},
        {"de", 0.75f, 0.1f, 0x141414}, {"de", 0.75f, 0.9f, 0xFFCE00}, {"jp", 0.75f, 0.5f, 0xCE1126},
        {"jp", 0.1f, 0.1f, 0xFFFFFF},  {"se", 0.55f, 0.1f, 0xFFCE00}, {"se", 0.1f, 0.1f, 0x006AA7},
        {"ch", 0.75f, 0.5f, 0xFFFFFF}, {"ch", 0.1f, 0.1f, 0xCE1126},  {"cz", 0.05f, 0.5f, 0x0055A4},
        {"cz", 1.4f, 0.1f, 0xFFFFFF},  {"cz", 1.4f, 0.9f, 0xCE1126},  {"vn", 0.75f, 0.5f, 0xFCD116},
    };
    // The colours must match exactly, so a new point belongs well inside one area of colour, away
    // from its edges.
    for (const auto& p : points) {
        const FlagRecipe* recipe = FindFlag(p.code);
        ASSERT_NE(recipe, nullptr) << p.code;
        EXPECT_EQ(At(PaintFlag(*recipe), p.x, p.y), p.colour) << p.code << " at " << p.x << ", " << p.y;
    }
}

// Needs the pictures the build puts under ECHO_BINARY_DIR. Decoded pixels are compared rather than
// PNG bytes, so a change in compression alone does not fail the test.
TEST(GeneratedFlags, TheBuildPaintedEveryFlagIntoTheStreamingAssets) {
    for (const FlagRecipe& f : AllFlags()) {
        Result<RgbaImage> image =
            ReadPng(std::string(ECHO_BINARY_DIR) + "/assets/Flags/" + std::string(f.code) + ".png");
        ASSERT_TRUE(image.ok()) << image.error().message;
        EXPECT_EQ(image->rgba, PaintFlag(f).rgba) << f.code;
    }
}

}  // namespace
}  // namespace echo::flaggen
