// The grid layout: as many columns as fit (at most maxColumns), rows centred, the block centred;
// a grid that shrinks to fit draws its cells and their contents smaller instead of running over.

#include "platform/ui/grid_layout.h"

#include <gtest/gtest.h>

#include "platform/ui/ui_layout.h"
#include "tests/platform/ui/ui_test_world.h"

namespace echo::test {
namespace {

TEST(GridLayoutColumns, FitTheWidthUpToTheLimit) {
    GridLayout grid;
    grid.cellSize = {100, 50};
    grid.spacing = {10, 10};
    struct Case {
        float width;
        int count, maxColumns, columns;
    } cases[] = {
        {560, 10, 0, 5}, {540, 10, 0, 5}, {539, 10, 0, 4}, {560, 10, 3, 3},
        {50, 10, 0, 1},  {560, 2, 0, 2},  {560, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        grid.maxColumns = c.maxColumns;
        EXPECT_EQ(grid.Columns(c.width, c.count), c.columns);
    }
}

TEST(GridLayoutColumns, AShrinkingGridKeepsTheColumnsThatLeaveTheLargestCells) {
    GridLayout grid;
    grid.cellSize = {100, 100};
    grid.spacing = {0, 0};
    grid.shrinkToFit = true;
    struct Case {
        const char* name;
        float width, height;
        int count, maxColumns, columns;
        float factor;
    } cases[] = {
        {"fits as it is", 300, 300, 6, 0, 3, 1.0f},
        {"too low: more columns", 600, 150, 6, 0, 6, 1.0f},
        {"too low with at most 3 columns: smaller", 600, 150, 6, 3, 3, 0.75f},
        {"too narrow and too low", 150, 150, 4, 0, 2, 0.75f},
        {"no cells", 100, 100, 0, 0, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.maxColumns = c.maxColumns;
        const GridLayout::Fit fit = grid.FitIn(c.width, c.height, c.count);
        EXPECT_EQ(fit.columns, c.columns);
        EXPECT_FLOAT_EQ(fit.factor, c.factor);
    }
    // Without shrinkToFit the grid keeps its cells and runs over.
    grid.shrinkToFit = false;
    grid.maxColumns = 3;
    EXPECT_FLOAT_EQ(grid.FitIn(600, 150, 6).factor, 1.0f);
}

class GridLayoutTest : public UiWorld {};

TEST_F(GridLayoutTest, AShrunkGridLaysItsCellsContentsOutAtTheSmallerScale) {
    Canvas* canvas = MakeCanvas();
    Object* grid = Rect(canvas->GetObject(), "Grid", {0, 0}, {200, 100});
    auto* layout = grid->AddComponent<GridLayout>();
    layout->cellSize = {100, 100};
    layout->spacing = {0, 0};
    layout->maxColumns = 1;
    layout->shrinkToFit = true;
    Object* first = Rect(*grid, "First", {0, 0}, {10, 10});
    Rect(*grid, "Second", {0, 0}, {10, 10});
    Object* inside = Rect(*first, "Inside", {0, 0}, {40, 40});
    UiLayout ui;
    LayoutUi(world, 1280, 720, ui);
    // Two rows of 100 in 100 units: cells of 50, centred; their contents at half the scale.
    EXPECT_EQ(ui.Find(first)->rect, (UiRect{615, 310, 50, 50}));
    EXPECT_FLOAT_EQ(ui.Find(inside)->scale, 0.5f);
    EXPECT_FLOAT_EQ(ui.Find(inside)->rect.w, 20.0f);
}

TEST_F(GridLayoutTest, PlacesCellsInRowsWithTheLastRowCentred) {
    Canvas* canvas = MakeCanvas();
    Object* grid = Rect(canvas->GetObject(), "Grid", {0, 0}, {340, 400});
    auto* layout = grid->AddComponent<GridLayout>();
    layout->cellSize = {100, 80};
    layout->spacing = {20, 20};
    std::vector<Object*> cells;
    for (int k = 0; k < 5; ++k) cells.push_back(Rect(*grid, "Cell" + std::to_string(k), {0, 0}, {10, 10}));
    cells[4]->SetActive(false);  // inactive children take no cell
    UiLayout ui;
    LayoutUi(world, 1280, 720, ui);
    auto at = [&](int k) { return ui.Find(cells[static_cast<std::size_t>(k)])->rect; };
    // The grid spans x 470..810, y 160..560; three columns; two rows (180 high) centred: top 270.
    EXPECT_EQ(at(0), (UiRect{470, 270, 100, 80}));
    EXPECT_EQ(at(2), (UiRect{710, 270, 100, 80}));
    EXPECT_EQ(at(3), (UiRect{590, 370, 100, 80}));
    EXPECT_EQ(ui.Find(cells[4]), nullptr);
}

}  // namespace
}  // namespace echo::test
