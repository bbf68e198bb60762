// The grid layout: as many columns as fit (at most maxColumns), rows centred, the block centred.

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

class GridLayoutTest : public UiWorld {};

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
