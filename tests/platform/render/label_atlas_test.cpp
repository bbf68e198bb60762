// The one page every world label lives in: cells found again by key, pixels and gutters where the
// texture coordinates say, a full page packed again around the labels of this frame, and labels
// that cannot go in.

#include "platform/render/label_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace echo {
namespace {

// A w × h picture of one colour whose red channel says which picture it is.
Picture Solid(int w, int h, std::uint8_t id) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t k = 0; k < p.rgba.size(); k += 4) {
        p.rgba[k] = id;
        p.rgba[k + 1] = 10;
        p.rgba[k + 2] = 20;
        p.rgba[k + 3] = 255;
    }
    return p;
}

const std::uint8_t* PixelAt(const LabelAtlas& atlas, int x, int y) {
    return &atlas.Pixels()[(static_cast<std::size_t>(y) * atlas.Width() + x) * 4];
}

// The page pixel in cell at its picture pixel (px, py).
const std::uint8_t* CellPixel(const LabelAtlas& atlas, LabelCellId cell, int px, int py) {
    const glm::vec4 uv = atlas.Uv(cell);
    return PixelAt(atlas, static_cast<int>(uv.x * static_cast<float>(atlas.Width())) + px,
                   static_cast<int>(uv.y * static_cast<float>(atlas.Height())) + py);
}

TEST(LabelAtlasTest, AddedPicturesAreFoundAgainWithTheirPixelsAndEdgeRepeatingGutters) {
    LabelAtlas atlas(256, 128, 4);
    const LabelCellId a = atlas.Add("t:SilentFox", Solid(40, 12, 1), 1);
    const LabelCellId b = atlas.Add("p:tr", Solid(30, 20, 2), 1);
    ASSERT_NE(a, kNoCell);
    ASSERT_NE(b, kNoCell);
    EXPECT_NE(a, b);
    EXPECT_EQ(atlas.Find("t:SilentFox", 2), a);
    EXPECT_EQ(atlas.Find("t:Other", 2), kNoCell);
    EXPECT_EQ(atlas.Size(a), glm::ivec2(40, 12));
    EXPECT_EQ(atlas.CellCount(), 2u);

    const glm::vec4 uv = atlas.Uv(b);
    EXPECT_FLOAT_EQ((uv.z - uv.x) * 256.0f, 30.0f);
    EXPECT_FLOAT_EQ((uv.w - uv.y) * 128.0f, 20.0f);
    struct Case {
        LabelCellId cell;
        int x, y;
        std::uint8_t red;
        const char* what;
    } cases[] = {
        {a, 0, 0, 1, "first pixel"},     {a, 39, 11, 1, "last pixel"},  {b, 15, 10, 2, "middle"},
        {a, -4, 5, 1, "left gutter"},    {a, 43, 5, 1, "right gutter"}, {b, 5, -4, 2, "top gutter"},
        {b, 29, 23, 2, "bottom gutter"},
    };
    for (const Case& c : cases) EXPECT_EQ(CellPixel(atlas, c.cell, c.x, c.y)[0], c.red) << c.what;
    // The rows written wait for the upload.
    EXPECT_LT(atlas.ChangedFrom(), atlas.ChangedTo());
    atlas.ClearChanged();
    EXPECT_EQ(atlas.ChangedFrom(), atlas.ChangedTo());
}

TEST(LabelAtlasTest, AFullPageKeepsTheLabelsOfThisFrameAndDropsTheOthers) {
    // 100 × 40 with 2-pixel gutters: three 28 × 14 cells in a row, two rows.
    LabelAtlas atlas(100, 40, 2);
    for (int k = 0; k < 6; ++k)
        ASSERT_NE(atlas.Add("t:" + std::to_string(k), Solid(28, 14, static_cast<std::uint8_t>(k + 1)), 1), kNoCell);
    EXPECT_EQ(atlas.Repacks(), 0u);
    // Frame 2 uses two of them, then needs a new one: the four unused ones go.
    const LabelCellId kept1 = atlas.Find("t:1", 2);
    const LabelCellId kept4 = atlas.Find("t:4", 2);
    const LabelCellId added = atlas.Add("t:new", Solid(28, 14, 99), 2);
    ASSERT_NE(added, kNoCell);
    EXPECT_EQ(atlas.Repacks(), 1u);
    EXPECT_EQ(atlas.CellCount(), 3u);
    EXPECT_EQ(atlas.Find("t:0", 2), kNoCell);
    // The kept cells keep their numbers and their pictures, wherever they moved to.
    EXPECT_EQ(atlas.Find("t:1", 2), kept1);
    EXPECT_EQ(atlas.Find("t:4", 2), kept4);
    EXPECT_EQ(CellPixel(atlas, kept1, 3, 3)[0], 2);
    EXPECT_EQ(CellPixel(atlas, kept4, 27, 13)[0], 5);
    EXPECT_EQ(CellPixel(atlas, added, 0, 0)[0], 99);
    EXPECT_EQ(atlas.ChangedFrom(), 0);
    EXPECT_EQ(atlas.ChangedTo(), 40);
}

TEST(LabelAtlasTest, LabelsThatCannotGoInAreRefused) {
    struct Case {
        Picture picture;
        const char* what;
    } cases[] = {
        {Picture{}, "empty picture"},
        {Solid(97, 10, 1), "wider than the page with its gutters"},
        {Solid(10, 37, 1), "taller than the page with its gutters"},
        {Picture{4, 4, {1, 2, 3}, 0}, "fewer pixels than its size says"},
    };
    for (const Case& c : cases) {
        LabelAtlas atlas(100, 40, 2);
        EXPECT_EQ(atlas.Add("t:x", c.picture, 1), kNoCell) << c.what;
        EXPECT_EQ(atlas.Find("t:x", 1), kNoCell) << c.what;
    }
    // A page full of this frame's labels refuses one more and keeps what it has.
    LabelAtlas atlas(100, 40, 2);
    for (int k = 0; k < 6; ++k) ASSERT_NE(atlas.Add("t:" + std::to_string(k), Solid(28, 14, 1), 1), kNoCell);
    EXPECT_EQ(atlas.Add("t:more", Solid(28, 14, 1), 1), kNoCell);
    EXPECT_EQ(atlas.CellCount(), 6u);
}

TEST(LabelAtlasTest, AddingAKeyAgainReplacesItsPicture) {
    LabelAtlas atlas(128, 64, 2);
    const LabelCellId first = atlas.Add("p:flag", Solid(10, 10, 1), 1);
    const LabelCellId second = atlas.Add("p:flag", Solid(12, 8, 2), 1);
    ASSERT_NE(second, kNoCell);
    EXPECT_EQ(atlas.Find("p:flag", 1), second);
    EXPECT_EQ(atlas.Size(second), glm::ivec2(12, 8));
    EXPECT_EQ(CellPixel(atlas, second, 0, 0)[0], 2);
    EXPECT_EQ(atlas.CellCount(), 1u);
    (void)first;
}

TEST(LabelAtlasTest, HalvingAveragesEachTwoByTwoBlockPerChannel) {
    // 4 × 2 pixels: two blocks; channels averaged apart and rounded to nearest.
    const std::vector<std::uint8_t> rgba = {
        0, 10, 255, 255, 4, 10, 255, 255, 100, 0, 0, 1, 200, 0, 0, 0,  // top row
        0, 10, 255, 255, 5, 11, 255, 255, 100, 0, 0, 2, 200, 0, 0, 0,  // bottom row
    };
    const std::vector<std::uint8_t> half = HalveRgba(rgba.data(), 4, 2);
    const std::vector<std::uint8_t> expected = {2, 10, 255, 255, 150, 0, 0, 1};
    EXPECT_EQ(half, expected);
    // A band of a page halves to the same rows as the whole page's level does there.
    std::vector<std::uint8_t> page(16 * 8 * 4);
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 37 % 251);
    const std::vector<std::uint8_t> whole = HalveRgba(page.data(), 16, 8);
    const std::vector<std::uint8_t> band = HalveRgba(page.data() + 4 * 16 * 4, 16, 4);
    EXPECT_TRUE(std::equal(band.begin(), band.end(), whole.begin() + 2 * 8 * 4));
}

}  // namespace
}  // namespace echo
