// The draw list: every batch holds triangles and they follow one another in index order;
// canvases draw by sort order; what is hidden or filled to 0 draws nothing; text turns into
// glyph quads; pictures come from the atlas; and the CPU picture of a list shows what it holds.

#include "platform/ui/ui_draw_list.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_pictures.h"
#include "platform/ui/ui_raster.h"
#include "tests/platform/ui/ui_test_world.h"

namespace echo::test {
namespace {

class DrawListTest : public UiWorld {
protected:
    Image* AddImage(Object& parent, const std::string& name, glm::vec2 pos, glm::vec2 size,
                    const std::string& sprite = "") {
        Object* o = Rect(parent, name, pos, size);
        auto* image = o->AddComponent<Image>();
        image->sprite = sprite;
        return image;
    }
    void ExpectWellFormed(const UiDrawList& list) {
        std::uint32_t next = 0;
        for (const UiBatch& batch : list.batches) {
            EXPECT_GT(batch.indexCount, 0u);
            EXPECT_EQ(batch.indexCount % 3, 0u);
            EXPECT_EQ(batch.firstIndex, next);
            next = batch.firstIndex + batch.indexCount;
            ASSERT_NE(batch.texture, nullptr);
            EXPECT_EQ(batch.texture->rgba.size(),
                      static_cast<std::size_t>(batch.texture->width * batch.texture->height * 4));
        }
        EXPECT_EQ(next, list.indices.size());
        for (std::uint32_t index : list.indices) EXPECT_LT(index, list.vertices.size());
    }
    UiDrawList list;
};

TEST_F(DrawListTest, BatchesFollowCanvasOrderAndCoverEveryTriangle) {
    Canvas* hud = MakeCanvas("Hud", 1);
    Canvas* controls = MakeCanvas("Controls", 0);
    Image* red = AddImage(controls->GetObject(), "Red", {0, 0}, {100, 100});
    red->color = Color{1, 0, 0, 1};
    Image* blue = AddImage(hud->GetObject(), "Blue", {0, 0}, {50, 50}, "panel");
    blue->color = Color{0, 0, 1, 1};
    BuildUiDrawList(world, 1280, 720, list);
    EXPECT_EQ(list.width, 1280);
    EXPECT_EQ(list.height, 720);
    ASSERT_EQ(list.batches.size(), 2u);
    ExpectWellFormed(list);
    // The controls canvas (sort order 0) comes first: its first vertex is red.
    EXPECT_EQ(list.vertices[list.indices[list.batches[0].firstIndex]].r, 255);
    EXPECT_EQ(list.vertices[list.indices[list.batches[1].firstIndex]].b, 255);

    UiImage picture;
    RasterizeUiDrawList(list, picture, 0x000000ffu);
    EXPECT_EQ(picture.Pixel(640, 360), 0x0000ffffu);  // blue on top
    EXPECT_EQ(picture.Pixel(600, 360), 0xff0000ffu);  // red around it
    EXPECT_EQ(picture.Pixel(10, 10), 0x000000ffu);
    // The panel's rounded corner leaves the red behind it showing.
    EXPECT_EQ(picture.Pixel(616, 336), 0xff0000ffu);
}

TEST_F(DrawListTest, HiddenEmptyAndUnfilledElementsDrawNothing) {
    Canvas* canvas = MakeCanvas();
    Image* hidden = AddImage(canvas->GetObject(), "Hidden", {}, {100, 100});
    hidden->GetObject().SetActive(false);
    AddImage(canvas->GetObject(), "Empty", {}, {0, 100});
    AddImage(canvas->GetObject(), "Unfilled", {}, {100, 100})->fillAmount = 0.0f;
    AddImage(canvas->GetObject(), "Clear", {}, {100, 100})->color = Color{1, 1, 1, 0};
    Rect(canvas->GetObject(), "NoText", {}, {100, 100})->AddComponent<TextLabel>();
    BuildUiDrawList(world, 1280, 720, list);
    EXPECT_TRUE(list.batches.empty());
    EXPECT_TRUE(list.indices.empty());
    canvas->GetObject().SetActive(false);
    hidden->GetObject().SetActive(true);
    BuildUiDrawList(world, 1280, 720, list);
    EXPECT_TRUE(list.batches.empty());
}

TEST_F(DrawListTest, FillsCutThePicture) {
    Canvas* canvas = MakeCanvas();
    Image* bar = AddImage(canvas->GetObject(), "Bar", {0, 0}, {200, 20});
    bar->fillAmount = 0.25f;
    BuildUiDrawList(world, 1280, 720, list);
    ASSERT_EQ(list.vertices.size(), 4u);
    float right = 0;
    for (const UiVertex& v : list.vertices) right = std::max(right, v.x);
    EXPECT_FLOAT_EQ(right, 540.0f + 50.0f);

    bar->fillMethod = FillMethod::Radial;
    bar->sprite = "ring";
    bar->GetObject().GetComponent<RectTransform>()->sizeDelta = {100, 100};
    BuildUiDrawList(world, 1280, 720, list);
    ExpectWellFormed(list);
    UiImage picture;
    RasterizeUiDrawList(list, picture, 0x000000ffu);
    // A quarter turn clockwise from the top: the ring shows at the right, not at the left.
    EXPECT_GT(picture.Pixel(640 + 45, 360 - 10) & 0xff, 200u);
    EXPECT_EQ(picture.Pixel(640 - 45, 360 - 10), 0x000000ffu);
}

TEST_F(DrawListTest, TextDrawsGlyphsInsideItsRectangle) {
    Canvas* canvas = MakeCanvas();
    auto* label = Rect(canvas->GetObject(), "Label", {0, 0}, {400, 60})->AddComponent<TextLabel>();
    label->text = "00:45.000";
    label->fontSize = 40;
    BuildUiDrawList(world, 1280, 720, list);
    ExpectWellFormed(list);
    // One quad per visible glyph (nine characters, all with ink).
    EXPECT_EQ(list.indices.size(), 9u * 6u);
    for (const UiVertex& v : list.vertices) {
        EXPECT_GE(v.x, 440.0f);
        EXPECT_LE(v.x, 840.0f);
    }
    UiImage picture;
    RasterizeUiDrawList(list, picture, 0x000000ffu);
    int lit = 0;
    for (int x = 440; x < 840; ++x)
        for (int y = 330; y < 390; ++y) lit += (picture.Pixel(x, y) >> 24) > 128 ? 1 : 0;
    EXPECT_GT(lit, 300);

    // Wider text than the box shrinks with autoSize; wrapping breaks it into lines.
    label->text = "A rather long line of text";
    label->autoSize = true;
    BuildUiDrawList(world, 1280, 720, list);
    for (const UiVertex& v : list.vertices) {
        EXPECT_GE(v.x, 439.0f);
        EXPECT_LE(v.x, 841.0f);
    }
    label->autoSize = false;
    label->wrap = true;
    BuildUiDrawList(world, 1280, 720, list);
    float top = 1e9f, bottom = 0;
    for (const UiVertex& v : list.vertices) {
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
    }
    EXPECT_GT(bottom - top, 70.0f);  // two lines
}

TEST_F(DrawListTest, BrokenSizesDrawNothingAndNeverCrash) {
    Canvas* canvas = MakeCanvas();
    AddImage(canvas->GetObject(), "NaN", {0, 0}, {NAN, 10});
    AddImage(canvas->GetObject(), "Huge", {1e30f, 0}, {1e30f, 1e30f}, "panel");
    auto* label = Rect(canvas->GetObject(), "Label", {0, 0}, {100, 100})->AddComponent<TextLabel>();
    label->text = "x";
    label->fontSize = NAN;
    BuildUiDrawList(world, 1280, 720, list);
    ExpectWellFormed(list);
    UiImage picture;
    RasterizeUiDrawList(list, picture);
    BuildUiDrawList(world, 0, 0, list);  // a minimised window
    RasterizeUiDrawList(list, picture);
    EXPECT_EQ(picture.width, 0);
}

TEST_F(DrawListTest, MuchLargeTextGrowsTheAtlasAndEveryGlyphStillDraws) {
    // A phone at 3x density: many big labels, more glyph room than the first atlas holds.
    UiAtlas& atlas = UiAtlas::Shared();
    atlas.ClearGlyphs();
    (void)atlas.Sprite("white");  // the pictures are painted on first use
    Canvas* canvas = MakeCanvas();
    std::vector<TextLabel*> labels;
    for (int k = 0; k < 6; ++k) {
        auto* label = Rect(canvas->GetObject(), "Label" + std::to_string(k), {0.0f, -300.0f + 50.0f * k}, {1200, 48})
                          ->AddComponent<TextLabel>();
        label->text =
            "Level " + std::to_string(k) + " ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789";
        label->fontSize = 34 + 2 * k;  // each size is its own set of glyphs
        labels.push_back(label);
    }
    const int before = atlas.Height();
    ::testing::internal::CaptureStderr();
    BuildUiDrawList(world, 2560, 1440, list);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("too much distinct text"), std::string::npos) << log;
    ExpectWellFormed(list);
    EXPECT_GT(atlas.Height(), before);
    EXPECT_LE(atlas.Height(), UiAtlas::kMaxHeight);
    // Every quad's texture coordinates lie inside the grown atlas, and text was drawn.
    EXPECT_GT(list.indices.size(), 6u * 6u * 40u);
    for (const UiVertex& v : list.vertices) {
        EXPECT_GE(v.v, 0.0f);
        EXPECT_LE(v.v, 1.0f);
    }
    // The pictures kept their texels: the white texel still reads white.
    const glm::vec2 white = atlas.WhiteUv();
    const int x = static_cast<int>(white.x * UiAtlas::kSize), y = static_cast<int>(white.y * atlas.Height());
    EXPECT_EQ(atlas.Texture().rgba[(static_cast<std::size_t>(y) * UiAtlas::kSize + x) * 4 + 3], 255);
}

TEST(UiAtlas, NamedPicturesAndFlagPlaceholders) {
    UiAtlas& atlas = UiAtlas::Shared();
    const UiSprite star = atlas.Sprite("star_gold");
    EXPECT_LT(star.uvMin.x, star.uvMax.x);
    EXPECT_EQ(atlas.Sprite("panel").border > 0.0f, true);
    EXPECT_TRUE(atlas.Sprite("pill").pill);
    // Flags by code get their own stable picture; the same code gives the same place.
    const UiSprite tr = atlas.Sprite("Flags/tr");
    const UiSprite de = atlas.Sprite("Flags/de");
    EXPECT_NE(tr.uvMin, de.uvMin);
    EXPECT_EQ(atlas.Sprite("Flags/tr").uvMin, tr.uvMin);
    EXPECT_EQ(atlas.Sprite("tr").uvMin, tr.uvMin);
    EXPECT_FLOAT_EQ(tr.size.x / tr.size.y, 4.0f / 3.0f);
}

}  // namespace
}  // namespace echo::test
