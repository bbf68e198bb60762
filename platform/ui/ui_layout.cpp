/*
 * Turns a world's canvases into a flat list of pixel rectangles and answers pointer hits from it.
 * LayoutUi takes the enabled outermost canvases in sortOrder, and Builder::Visit walks each tree,
 * adding a parent before its children. A rectangle comes from the object's own anchors unless its
 * parent is a row, column or grid; then the parent works it out first and hands it down. Sizes
 * stay in reference units until multiplied by the scale. HitTestUi reads the finished list from
 * the back, so it depends on that order.
 */
#include "platform/ui/ui_layout.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/horizontal_row.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/toggle.h"

namespace echo {

namespace {

// Children that take part in layout: active, and not waiting to be destroyed (a cleared icon row
// shows its new icons only).
bool LaidOut(const Object& child) {
    if (!child.ActiveSelf() || child.IsDestroyed()) return false;
    const RectTransform* rt = child.GetComponent<RectTransform>();
    // A child without a RectTransform takes part. One with ignoreLayout is left out of the
    // parent's placing, but Visit still lays it out by its own anchors.
    return !(rt && rt->ignoreLayout);
}

// Declared early because ContentWidth and ChildWidth call each other: rows that fit their width
// can nest to any depth.
float ContentWidth(const Object& row, const HorizontalRow& layout);

// A child's width inside a row, in reference units.
float ChildWidth(const Object& child, float innerHeight) {
    // For a nested row that fits its content, sizeDelta.x is ignored.
    if (const HorizontalRow* row = child.GetComponent<HorizontalRow>(); row && row->fitWidth)
        return ContentWidth(child, *row);
    if (const RectTransform* rt = child.GetComponent<RectTransform>()) return rt->sizeDelta.x;
    // Without a RectTransform the child becomes a square as high as the row's inside.
    return innerHeight;
}

float ChildHeight(const Object& child, float innerHeight) {
    if (const RectTransform* rt = child.GetComponent<RectTransform>()) return rt->sizeDelta.y;
    return innerHeight;
}

// Reads sizeDelta.y rather than a laid-out rectangle, because a fitting row is measured before it
// has one. A height of 40 with padding 6 gives 28.
float InnerHeightUnits(const Object& row, const HorizontalRow& layout) {
    const RectTransform* rt = row.GetComponent<RectTransform>();
    const float h = rt ? rt->sizeDelta.y : 0.0f;
    return std::max(0.0f, h - 2.0f * layout.padding);
}

// Three children of 30 with spacing 5 and padding 4 need 90 + 10 + 8 = 108 units.
float ContentWidth(const Object& row, const HorizontalRow& layout) {
    float width = 0.0f;
    int count = 0;
    const float inner = InnerHeightUnits(row, layout);
    for (const Object* child : row.Children()) {
        if (!LaidOut(*child)) continue;
        width += ChildWidth(*child, inner);
        ++count;
    }
    // An empty row is 0 wide, without padding; LayRow relies on that to skip alignment.
    if (count == 0) return 0.0f;
    return width + layout.spacing * static_cast<float>(count - 1) + 2.0f * layout.padding;
}

class Builder {
public:
    explicit Builder(UiLayout& layout) : layout_(layout) {}

    // placed, when given, replaces the object's own anchors. An inactive or destroyed object drops
    // its whole subtree; one with neither placed nor a RectTransform covers its parent's
    // rectangle.
    void Visit(Object& object, const UiRect& parent, const Canvas& canvas, float scale, const UiRect* placed) {
        if (!object.ActiveInHierarchy() || object.IsDestroyed()) return;
        UiRect rect = parent;
        const HorizontalRow* row = object.GetComponent<HorizontalRow>();
        if (placed) {
            rect = *placed;
        } else if (const RectTransform* rt = object.GetComponent<RectTransform>()) {
            // Only the width comes from the content. The height follows the anchors: a span of 0.5
            // in a parent 200 high, plus sizeDelta.y 10 at scale 2, gives 120.
            if (row && row->fitWidth) {
                const glm::vec2 size(ContentWidth(object, *row) * scale,
                                     (rt->anchorMax.y - rt->anchorMin.y) * parent.h + rt->sizeDelta.y * scale);
                rect = rt->ComputeWithSize(parent, scale, size);
            } else {
                rect = rt->Compute(parent, scale);
            }
        }
        // Added before the children, so the parent draws beneath them and is hit-tested after
        // them.
        layout_.nodes.push_back(UiNode{&object, &canvas, rect, scale});
        const VerticalColumn* column = object.GetComponent<VerticalColumn>();
        const GridLayout* grid = object.GetComponent<GridLayout>();
        if (row || column || grid) {
            // Children outside the layout first keep their anchors; they draw in sibling order
            // with the rest, so lay out everything, then visit in order.
            std::vector<std::pair<Object*, UiRect>> placedChildren;
            float placedScale = scale;  // a grid that shrinks to fit draws its cells smaller
            // If an object holds several layouts, the row wins over the column and the column over
            // the grid.
            if (row)
                LayRow(object, *row, rect, scale, placedChildren);
            else if (column)
                LayColumn(object, *column, rect, scale, placedChildren);
            else
                placedScale = LayGrid(object, *grid, rect, scale, placedChildren);
            for (Object* child : std::vector<Object*>(object.Children())) {
                // Looked up by object, as placedChildren can be in another order (a column adds
                // its background last) and can lack some children.
                auto it = std::find_if(placedChildren.begin(), placedChildren.end(),
                                       [child](const auto& entry) { return entry.first == child; });
                const bool isPlaced = it != placedChildren.end();
                Visit(*child, rect, canvas, isPlaced ? placedScale : scale, isPlaced ? &it->second : nullptr);
            }
            return;
        }
        for (Object* child : object.Children()) Visit(*child, rect, canvas, scale, nullptr);
    }

private:
    using Placed = std::vector<std::pair<Object*, UiRect>>;

    static void LayRow(Object& object, const HorizontalRow& row, const UiRect& rect, float scale, Placed& placed) {
        const float pad = row.padding * scale;
        // Taken from the final rectangle, turned back into units, since anchors may have stretched
        // the row.
        const float innerUnits = std::max(0.0f, rect.h / scale - 2.0f * row.padding);
        float content = ContentWidth(object, row) * scale;
        float x = rect.x + pad;
        if (content > 0.0f) {
            // ContentWidth includes the padding, which is taken off here because free leaves it
            // out too. A row 200 wide with pad 10 and 120 of content has 60 free: Center shifts by
            // 30, Right by 60. Content that is too wide makes free negative, so it spills over
            // both sides or the left.
            content -= 2.0f * pad;
            const float free = rect.w - 2.0f * pad - content;
            if (row.alignment == RowAlignment::Center) x += free * 0.5f;
            if (row.alignment == RowAlignment::Right) x += free;
        }
        for (Object* child : object.Children()) {
            if (!LaidOut(*child)) continue;
            const float w = ChildWidth(*child, innerUnits) * scale;
            const float h = ChildHeight(*child, innerUnits) * scale;
            placed.emplace_back(child, UiRect{x, rect.y + (rect.h - h) * 0.5f, w, h});
            x += w + row.spacing * scale;
        }
    }

    // Works in two passes, since the block can only be centred vertically once its total height is
    // known.
    static void LayColumn(Object& object, const VerticalColumn& column, const UiRect& rect, float scale,
                          Placed& placed) {
        std::vector<std::pair<Object*, glm::vec2>> sizes;
        float total = 0.0f;
        for (Object* child : object.Children()) {
            if (!LaidOut(*child)) continue;
            // The background is sized from the other children at the end and must not add to their
            // height.
            if (child == column.background.Get()) continue;
            const RectTransform* rt = child->GetComponent<RectTransform>();
            const glm::vec2 size = rt ? rt->sizeDelta * scale : glm::vec2(rect.w, column.childHeight * scale);
            // A child without height gets no place and no spacing; Visit falls back on its
            // anchors.
            if (size.y <= 0.0f) continue;
            sizes.emplace_back(child, size);
            total += size.y;
        }
        // Also keeps the unsigned size() - 1 below from wrapping around.
        if (sizes.empty()) return;
        total += column.spacing * scale * static_cast<float>(sizes.size() - 1);
        float y = rect.y + (rect.h - total) * 0.5f;
        // Starts at the opposite edges, so the children's own extent sets both values.
        float left = rect.x + rect.w, right = rect.x;
        for (const auto& [child, size] : sizes) {
            float x = rect.x + (rect.w - size.x) * 0.5f;
            if (column.alignment == RowAlignment::Left) x = rect.x;
            if (column.alignment == RowAlignment::Right) x = rect.x + rect.w - size.x;
            placed.emplace_back(child, UiRect{x, y, size.x, size.y});
            left = std::min(left, x);
            right = std::max(right, x + size.x);
            y += size.y + column.spacing * scale;
        }
        Object* card = column.background.Get();
        // Visit looks up places for direct children only, so a background elsewhere in the tree is
        // not placed.
        if (card && card->Parent() == &object) {
            const float pad = column.backgroundPadding * scale;
            const float top = rect.y + (rect.h - total) * 0.5f;
            // Children spanning x from 100 to 300 with pad 10 give a card at 90 that is 220 wide.
            placed.emplace_back(card, UiRect{left - pad, top - pad, right - left + 2.0f * pad, total + 2.0f * pad});
        }
    }

    /// Places the grid's cells; returns the scale their contents are laid out at.
    static float LayGrid(Object& object, const GridLayout& grid, const UiRect& rect, float scale, Placed& placed) {
        std::vector<Object*> cells;
        for (Object* child : object.Children())
            if (LaidOut(*child)) cells.push_back(child);
        const int count = static_cast<int>(cells.size());
        const GridLayout::Fit fit = grid.FitIn(rect.w / scale, rect.h / scale, count);
        const int columns = fit.columns;
        // No cells are placed, so children fall back on their own anchors at the unchanged scale.
        if (columns <= 0) return scale;
        // Rounds up: 7 cells in 3 columns take (7 + 2) / 3 = 3 rows.
        const int rows = (count + columns - 1) / columns;
        const float cellScale = scale * fit.factor;
        const glm::vec2 cell = grid.cellSize * cellScale, gap = grid.spacing * cellScale;
        const float blockHeight = static_cast<float>(rows) * cell.y + static_cast<float>(rows - 1) * gap.y;
        const float top = rect.y + (rect.h - blockHeight) * 0.5f;
        for (int k = 0; k < count; ++k) {
            // The last row may be shorter and is centred by itself. With 7 cells of 40, gap 10 and
            // 3 columns in a width of 200, full rows are 140 wide and start at 30, while the last
            // cell is alone and starts at 80.
            const int rowIndex = k / columns, inRow = std::min(columns, count - rowIndex * columns);
            const float rowWidth = static_cast<float>(inRow) * cell.x + static_cast<float>(inRow - 1) * gap.x;
            const float x = rect.x + (rect.w - rowWidth) * 0.5f + static_cast<float>(k % columns) * (cell.x + gap.x);
            const float y = top + static_cast<float>(rowIndex) * (cell.y + gap.y);
            placed.emplace_back(cells[static_cast<std::size_t>(k)], UiRect{x, y, cell.x, cell.y});
        }
        // Visit passes this on to the cells, so their contents shrink along with them.
        return cellScale;
    }

    UiLayout& layout_;
};

// Controls take hits whatever their Image says; other objects need raycastTarget.
bool TakesHits(const Object& object) {
    if (object.GetComponent<Button>() || object.GetComponent<Toggle>() || object.GetComponent<InputField>())
        return true;
    const Image* image = object.GetComponent<Image>();
    return image && image->raycastTarget;
}

}  // namespace

// The pointer goes into nodes, so it is good only until the list is next changed.
const UiNode* UiLayout::Find(const Object* object) const {
    for (const UiNode& node : nodes)
        if (node.object == object) return &node;
    return nullptr;
}

void LayoutUi(World& world, int width, int height, UiLayout& layout) {
    layout.width = width;
    layout.height = height;
    layout.nodes.clear();
    std::vector<Canvas*> canvases;
    for (Canvas* canvas : world.FindAll<Canvas>()) {
        // A canvas inside another canvas is part of the outer one's tree.
        const Object* parent = canvas->GetObject().Parent();
        if (parent && parent->GetComponentInParent<Canvas>()) continue;
        if (!canvas->Enabled()) continue;
        canvases.push_back(canvas);
    }
    // Stable, so canvases with equal sortOrder keep the order FindAll gave them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    Builder builder(layout);
    for (Canvas* canvas : canvases) {
        const float scale = canvas->ScaleFactor(width, height);
        const UiRect screen{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
        Object& root = canvas->GetObject();
        // The canvas object itself spans the screen; its RectTransform, if any, is ignored.
        layout.nodes.push_back(UiNode{&root, canvas, screen, scale});
        // Starts at the children because the root's node is already in the list. A row, column or
        // grid on the canvas object itself has no effect, as only Visit looks for them.
        for (Object* child : root.Children()) builder.Visit(*child, screen, *canvas, scale, nullptr);
    }
}

// Objects that take no hits are passed over and do not shield what lies beneath. Only an object's
// own rectangle counts, so a child reaching outside its parent can still be hit there.
Object* HitTestUi(const UiLayout& layout, glm::vec2 pixel) {
    for (auto it = layout.nodes.rbegin(); it != layout.nodes.rend(); ++it) {
        if (!it->rect.Contains(pixel)) continue;
        if (TakesHits(*it->object)) return it->object;
    }
    return nullptr;
}

// Lays out the whole world anew on each call, so the answer reflects the current state but costs a
// full walk.
bool IsPointerOverUi(World& world, glm::vec2 pixel) {
    const glm::ivec2 screen = Input(world).ScreenSize();
    UiLayout layout;
    LayoutUi(world, screen.x, screen.y, layout);
    return HitTestUi(layout, pixel) != nullptr;
}

}  // namespace echo
