// Rect layout: anchors, pivots and sizes inside the parent, canvas scaling to desktop and phone
// screens, rows and columns in sibling order, and the drawing order that hit tests follow.

#include "platform/ui/ui_layout.h"

#include <gtest/gtest.h>

#include "platform/ui/horizontal_row.h"
#include "tests/platform/ui/ui_test_world.h"

namespace echo::test {
namespace {

// Anchors and pivot are fractions of a rectangle, while position and size are in reference units
// and get multiplied by the scale. The expected rectangle is in screen pixels, as x, y, width,
// height.
struct AnchorCase {
    const char* what;
    glm::vec2 anchorMin, anchorMax, pivot, position, size;
    UiRect expected;  // inside a 400×200 parent at (100, 50), scale 2
};

TEST(RectTransform, PlacesByAnchorsPivotOffsetAndSize) {
    const UiRect parent{100, 50, 400, 200};
    // For the first row the anchor point is 100 + 0.5 * 400 = 300 across and 50 + 0.5 * 200 = 150
    // down. The size doubles to 100×40, and the centre pivot takes half of it off, giving 250,
    // 130. When the anchors differ, the size delta is added to the span between them: in the row
    // stretched both ways the width is 400 - 20 * 2 = 360.
    const AnchorCase cases[] = {
        {"centred fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 20}, {250, 130, 100, 40}},
        {"top-left corner, pivot top-left", {0, 0}, {0, 0}, {0, 0}, {10, 5}, {30, 10}, {120, 60, 60, 20}},
        {"bottom-right, pivot bottom-right, offset in",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -5},
         {30, 10},
         {420, 220, 60, 20}},
        {"stretch all, inset by size delta", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {120, 60, 360, 180}},
        {"stretch width, fixed height at top", {0, 0}, {1, 0}, {0.5f, 0}, {0, 4}, {0, 30}, {100, 58, 400, 60}},
        {"offset moves the pivot (y down)",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, 20},
         {10, 10},
         {310, 180, 20, 20}},
    };
    for (const AnchorCase& c : cases) {
        // Names the row in a failure message, since the same expectation runs for each case.
        SCOPED_TRACE(c.what);
        RectTransform rt;
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.position;
        rt.sizeDelta = c.size;
        EXPECT_EQ(rt.Compute(parent, 2.0f), c.expected);
    }
}

TEST(Canvas, ScalesTheReferenceToDesktopAndPhoneScreens) {
    Canvas canvas;  // 1280×720 reference, half width and half height
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(1280, 720), 1.0f);
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(2560, 1440), 2.0f);
    // A portrait phone: the geometric mean of 390/1280 and 844/720.
    EXPECT_NEAR(canvas.ScaleFactor(390, 844), std::sqrt((390.0f / 1280.0f) * (844.0f / 720.0f)), 1e-5f);
    // At 0 the width ratio alone decides, 390/1280 or about 0.305; at 1 the height ratio alone
    // does, 844/720 or about 1.172. The even blend above lands between them, at about 0.598.
    canvas.matchWidthOrHeight = 0.0f;
    EXPECT_NEAR(canvas.ScaleFactor(390, 844), 390.0f / 1280.0f, 1e-6f);
    canvas.matchWidthOrHeight = 1.0f;
    EXPECT_NEAR(canvas.ScaleFactor(390, 844), 844.0f / 720.0f, 1e-6f);
    // A minimised window or a broken reference never yields a zero or NaN scale.
    EXPECT_EQ(canvas.ScaleFactor(0, 0), 1.0f);
    // A zero reference width has no usable ratio, so the scale must fall back to 1.
    canvas.referenceResolution = {0.0f, 720.0f};
    EXPECT_EQ(canvas.ScaleFactor(1280, 720), 1.0f);
}

class LayoutTest : public UiWorld {};

TEST_F(LayoutTest, CanvasScaleAppliesToSizesAndOffsets) {
    Canvas* canvas = MakeCanvas();
    Object* corner = Rect(canvas->GetObject(), "Corner", {20, 16}, {200, 60});
    auto* rt = corner->GetComponent<RectTransform>();
    // Moves the anchor from the centre to the parent's top-left corner, so that anchoredPosition
    // reads as the offset of the rectangle's own top-left corner.
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    UiLayout layout;
    // The screen equals the reference here, so the scale is 1 and the expected numbers are the
    // reference units unchanged.
    LayoutUi(world, 1280, 720, layout);
    EXPECT_EQ(layout.Find(corner)->rect, (UiRect{20, 16, 200, 60}));
    LayoutUi(world, 390, 844, layout);
    const float s = canvas->ScaleFactor(390, 844);
    // The same layout object was filled again for the new screen, so the node is looked up afresh
    // instead of keeping a pointer from the earlier pass. With a scale near 0.598 the offset of 20
    // becomes about 12 pixels and the width of 200 about 120.
    const UiRect phone = layout.Find(corner)->rect;
    EXPECT_FLOAT_EQ(phone.x, 20 * s);
    EXPECT_FLOAT_EQ(phone.w, 200 * s);
    EXPECT_FLOAT_EQ(phone.h, 60 * s);
}

TEST_F(LayoutTest, RowLaysChildrenLeftToRightInSiblingOrder) {
    Canvas* canvas = MakeCanvas();
    // The width of 0 is a placeholder: fitWidth replaces it with the width of the content. With
    // the pivot at the left edge, the row then grows to the right and its left edge stays at 0.
    Object* row = Rect(canvas->GetObject(), "Row", {0, 0}, {0, 60});
    auto* rt = row->GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    auto* layoutRow = row->AddComponent<HorizontalRow>();
    layoutRow->spacing = 10;
    layoutRow->padding = 5;
    layoutRow->fitWidth = true;
    Object* a = Rect(*row, "A", {}, {40, 40});
    Object* b = Rect(*row, "B", {}, {20, 50});
    Object* hidden = Rect(*row, "Hidden", {}, {30, 30});
    Object* c = Rect(*row, "C", {}, {40, 40});
    hidden->SetActive(false);
    UiLayout layout;
    LayoutUi(world, 1280, 720, layout);
    // Hidden children take no room; the row fits its content plus padding.
    EXPECT_EQ(layout.Find(row)->rect, (UiRect{0, 0, 5 + 40 + 10 + 20 + 10 + 40 + 5, 60}));
    // Each x is the previous child's right edge plus the spacing: 5, then 5 + 40 + 10 = 55, then
    // 55 + 20 + 10 = 85. Vertically each child is centred in the 60 tall row, so a height of 40
    // gives y 10 and a height of 50 gives y 5.
    EXPECT_EQ(layout.Find(a)->rect, (UiRect{5, 10, 40, 40}));
    EXPECT_EQ(layout.Find(b)->rect, (UiRect{55, 5, 20, 50}));
    EXPECT_EQ(layout.Find(c)->rect, (UiRect{85, 10, 40, 40}));
    // An inactive object gets no node at all, so callers of Find must expect null.
    EXPECT_EQ(layout.Find(hidden), nullptr);

    // Moving a child to the front moves it to the left; an emptied row closes up to 0 wide.
    c->SetAsFirstSibling();
    LayoutUi(world, 1280, 720, layout);
    // The order is now C, A, B, which puts A at 5 + 40 + 10 = 55.
    EXPECT_EQ(layout.Find(c)->rect.x, 5.0f);
    EXPECT_EQ(layout.Find(a)->rect.x, 55.0f);
    for (Object* child : {a, b, c}) child->SetActive(false);
    LayoutUi(world, 1280, 720, layout);
    // With no visible child the padding is dropped too; otherwise the row would still be 5 + 5 =
    // 10 wide.
    EXPECT_EQ(layout.Find(row)->rect.w, 0.0f);
}

// The outer row can place its children only once the inner rows' fitted widths are known, because
// both inner rows start with a width of 0.
TEST_F(LayoutTest, RowOfRowsFollowsTheInnerRowsWidths) {
    Canvas* canvas = MakeCanvas();
    Object* outer = Rect(canvas->GetObject(), "Items", {0, 0}, {0, 40});
    auto* rt = outer->GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    outer->AddComponent<HorizontalRow>()->fitWidth = true;  // spacing 8
    Object* keys = Rect(*outer, "Keys", {}, {0, 40});
    Object* hearts = Rect(*outer, "Hearts", {}, {0, 40});
    for (Object* inner : {keys, hearts}) {
        auto* r = inner->AddComponent<HorizontalRow>();
        // Replaces the default spacing, so the two hearts touch and their row is 30 + 30 = 60
        // wide.
        r->spacing = 0;
        r->fitWidth = true;
    }
    Rect(*hearts, "Heart1", {}, {30, 30});
    Rect(*hearts, "Heart2", {}, {30, 30});
    UiLayout layout;
    LayoutUi(world, 1280, 720, layout);
    // No keys: the heart row starts right after an empty key row and its gap.
    EXPECT_EQ(layout.Find(keys)->rect.w, 0.0f);
    // An empty but active row still counts as a child, unlike a hidden one, so its gap stays: 0 +
    // 8 = 8.
    EXPECT_EQ(layout.Find(hearts)->rect, (UiRect{8, 0, 60, 40}));
    hearts->SetAsFirstSibling();
    LayoutUi(world, 1280, 720, layout);
    EXPECT_EQ(layout.Find(hearts)->rect.x, 0.0f);
    // The hearts now fill 0 to 60, and the gap of 8 puts the keys at 68.
    EXPECT_EQ(layout.Find(keys)->rect.x, 68.0f);
}

TEST_F(LayoutTest, ColumnStacksVisibleChildrenAndFitsItsCard) {
    Canvas* canvas = MakeCanvas();
    Object* panel = scene->CreateObject("Panel", &canvas->GetObject());  // no rect: fills the screen
    auto* column = panel->AddComponent<VerticalColumn>();
    column->spacing = 10;
    column->backgroundPadding = 20;
    // The size is far from the expected one, so the check on the card passes only if the column
    // has overwritten it.
    Object* card = Rect(*panel, "Card", {}, {999, 999});
    // Keeps the card out of the stack; as an ordinary child it would take up room and push the
    // title down.
    card->GetComponent<RectTransform>()->ignoreLayout = true;
    column->background = Ref<Object>(card);
    Object* title = Rect(*panel, "Title", {}, {300, 60});
    Object* optional = Rect(*panel, "Optional", {}, {200, 50});
    Object* last = Rect(*panel, "Last", {}, {200, 50});
    optional->SetActive(false);
    UiLayout layout;
    LayoutUi(world, 1280, 720, layout);
    // 60 + 10 + 50 = 120 tall, centred on the 720 screen.
    EXPECT_EQ(layout.Find(title)->rect, (UiRect{490, 300, 300, 60}));
    EXPECT_EQ(layout.Find(last)->rect, (UiRect{540, 370, 200, 50}));
    // The card surrounds the visible content, 300 wide by 120 tall, with 20 added on each side:
    // 340 by 160, starting at 470, 280.
    EXPECT_EQ(layout.Find(card)->rect, (UiRect{470, 280, 340, 160}));
    // The card draws first (its sibling place), under the column's children.
    EXPECT_LT(layout.Find(card) - layout.nodes.data(), layout.Find(title) - layout.nodes.data());
}

TEST_F(LayoutTest, CanvasesDrawBySortOrderAndInactiveOnesNotAtAll) {
    // Top is created before Bottom, so creation order alone would give the wrong result. Off has
    // the highest sort order, yet being inactive must keep it out.
    Canvas* top = MakeCanvas("Top", 5);
    Canvas* bottom = MakeCanvas("Bottom", 0);
    Canvas* off = MakeCanvas("Off", 9);
    off->GetObject().SetActive(false);
    Object* a = Rect(top->GetObject(), "A", {}, {10, 10});
    Object* b = Rect(bottom->GetObject(), "B", {}, {10, 10});
    Object* c = Rect(off->GetObject(), "C", {}, {10, 10});
    UiLayout layout;
    LayoutUi(world, 1280, 720, layout);
    // Both nodes must exist before their addresses are compared below, because a null pointer has
    // no place in the drawing order.
    ASSERT_NE(layout.Find(a), nullptr);
    ASSERT_NE(layout.Find(b), nullptr);
    EXPECT_EQ(layout.Find(c), nullptr);
    EXPECT_LT(layout.Find(b), layout.Find(a));
}

}  // namespace
}  // namespace echo::test
