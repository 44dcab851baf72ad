/*
 * These tests press, drag and release the mouse over the world view and compare the painted cells
 * with an expected block. Handlers take pixels, and two pixels make one cell. `ShapeMouseUp` picks
 * the color and the nib slider the size; a press then starts painting, moves go on with it, and
 * the release ends it and refreshes the counts.
 */
#include <gtest/gtest.h>

#include <set>

#include "form/FormHandlers.h"
#include "form/NibPainting.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

using testing::CellAt;
using testing::NewSimulation;

using CellSet = std::set<std::pair<int, int>>;

// The whole grid is scanned, so a stray cell outside the expected block fails the comparison as
// well.
CellSet CellsWith(const FormSimulation& sim, int code)
{
    CellSet cells;
    for (int x = 0; x < kWorldSide; ++x)
        for (int y = 0; y < kWorldSide; ++y)
            if (CellAt(sim, x, y) == code) cells.insert({ x, y });
    return cells;
}

// Both ends are included: `Block(9, 10, 9, 10)` holds four cells.
CellSet Block(int x1, int x2, int y1, int y2)
{
    CellSet cells;
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y) cells.insert({ x, y });
    return cells;
}

TEST(NibPainting, AClickPaintsThePointersCellAndTheSquare)
{
    // A nib of size s at cell c covers c - (s - 1) to c + (s - 2) in both directions, cut off at
    // the grid's edges. Size 3 at cell 10 gives 8 to 11, and size 10 at cell 100 gives 91 to 108.
    // For size 1 that range is empty, so only the pointer's own cell is painted. Pixel -1 counts
    // as cell 0 because halving rounds toward zero.
    struct Case {
        const char* name;
        int size;
        int px, py; // pixel
        CellSet painted;
    } cases[] = {
        { "size 1 paints one cell", 1, 21, 20, Block(10, 10, 10, 10) },
        { "size 2 reaches up and left", 2, 20, 21, Block(9, 10, 9, 10) },
        { "size 3", 3, 20, 20, Block(8, 11, 8, 11) },
        { "size 10 is 18 cells wide", 10, 200, 200, Block(91, 108, 91, 108) },
        { "clipped at the top-left, no wrap", 3, 0, 0, Block(0, 1, 0, 1) },
        { "clipped at the bottom-right", 3, 399, 399, Block(197, 199, 197, 199) },
        { "pixel -1 is still cell 0", 1, -1, -1, Block(0, 0, 0, 0) },
    };
    for (const Case& c : cases) {
        auto sim = NewSimulation();
        MoveSlider(*sim, sim->Form.TrackBarNib, c.size);
        ShapeMouseUp(*sim, Swatch::Yellow);
        PaintBoxMouseDown(*sim, c.px, c.py);
        EXPECT_EQ(CellsWith(*sim, CellYellow), c.painted) << c.name;
        for (auto [x, y] : c.painted) EXPECT_EQ(sim->Form.PaintBox.Pixel(2 * x + 1, 2 * y + 1), clYellow) << c.name;
        PaintBoxMouseUp(*sim);
    }
}

TEST(NibPainting, ADragOffTheRightEdgePaintsWhatIsLeftInside)
{
    auto sim = NewSimulation();
    MoveSlider(*sim, sim->Form.TrackBarNib, 3);
    ShapeMouseUp(*sim, Swatch::Cyan);
    PaintBoxMouseDown(*sim, 300, 100); // cell (150, 50)
    // The press has already painted around (150, 50). Emptying the world leaves only what the next
    // move paints.
    testing::FillAll(*sim, CellEmpty);
    // Size 3 at column 200 covers 198 to 201, of which 198 and 199 are inside. Column 201 still
    // reaches 199, while column 202 starts at 200 and paints nothing.
    PaintBoxMouseMove(*sim, 400, 100); // cell 200: columns 198 and 199
    EXPECT_EQ(CellsWith(*sim, CellCyan), Block(198, 199, 48, 51));
    testing::FillAll(*sim, CellEmpty);
    PaintBoxMouseMove(*sim, 402, 100); // cell 201: column 199
    EXPECT_EQ(CellsWith(*sim, CellCyan), Block(199, 199, 48, 51));
    testing::FillAll(*sim, CellEmpty);
    PaintBoxMouseMove(*sim, 404, 100); // cell 202: nothing
    EXPECT_TRUE(CellsWith(*sim, CellCyan).empty());

    // The button is still held down, so this move does try to paint; the pointer's own cell simply
    // lies off the grid.
    MoveSlider(*sim, sim->Form.TrackBarNib, 1);
    PaintBoxMouseMove(*sim, 400, 100);
    EXPECT_TRUE(CellsWith(*sim, CellCyan).empty()) << "size 1 paints nothing off the grid";
}

TEST(NibPainting, BackOnThePressedCellOnlyThatCellIsPainted)
{
    auto sim = NewSimulation();
    MoveSlider(*sim, sim->Form.TrackBarNib, 3);
    ShapeMouseUp(*sim, Swatch::Magenta);
    PaintBoxMouseDown(*sim, 100, 100); // cell (50, 50)
    testing::FillAll(*sim, CellEmpty);
    // Pixels 100 and 101 both halve to 50, so the pointer is still on the pressed cell.
    PaintBoxMouseMove(*sim, 101, 101); // same cell
    EXPECT_EQ(CellsWith(*sim, CellMagenta), Block(50, 50, 50, 50));
    // The pointer is now on cell (51, 50) and the square covers columns 49 to 52 and rows 48 to
    // 51. That includes the cell painted before, so the total is 16 and not 17.
    PaintBoxMouseMove(*sim, 102, 100); // next cell: the square again
    EXPECT_EQ(CellsWith(*sim, CellMagenta).size(), 16u);
}

TEST(NibPainting, MovesWithoutAPressAndAfterTheReleasePaintNothing)
{
    auto sim = NewSimulation();
    PaintBoxMouseMove(*sim, 50, 50);
    EXPECT_EQ(CellsWith(*sim, CellBarrier).size(), 0u);
    PaintBoxMouseDown(*sim, 50, 50);
    PaintBoxMouseUp(*sim);
    PaintBoxMouseMove(*sim, 80, 80);
    EXPECT_EQ(CellsWith(*sim, CellBarrier), Block(25, 25, 25, 25)) << "the start-up nib is the barrier";
}

TEST(NibPainting, CountsRefreshOnlyAtTheRelease)
{
    auto sim = NewSimulation();
    MoveSlider(*sim, sim->Form.TrackBarNib, 2);
    ShapeMouseUp(*sim, Swatch::Gray);
    // Size 2 paints four cells around (10, 10) and four around (30, 30). The blocks do not
    // overlap, which makes 8 agents.
    PaintBoxMouseDown(*sim, 20, 20);
    PaintBoxMouseMove(*sim, 60, 60);
    EXPECT_EQ(sim->State.Population, 0);
    PaintBoxMouseUp(*sim);
    EXPECT_EQ(sim->State.Population, 8);
    EXPECT_EQ(sim->Form.EditPopulation, "8");
    EXPECT_EQ(sim->Form.EditSilverMoves, "8");
    EXPECT_EQ(sim->Form.GroupBoxTotalNumbers, " Current Population ");
}

TEST(NibPainting, SwatchesChooseCodeAndColors)
{
    const struct {
        Swatch swatch;
        int code;
        Rgb color, text;
    } cases[] = {
        { Swatch::Cyan, CellCyan, clAqua, clBlack },
        { Swatch::Magenta, CellMagenta, clFuchsia, clBlack },
        { Swatch::Yellow, CellYellow, clYellow, clBlack },
        { Swatch::Gray, CellSilver, clSilver, clBlack },
        { Swatch::Black, CellEmpty, clBlack, clWhite },
        { Swatch::White, CellBarrier, clWhite, clBlack },
    };
    // One simulation serves all cases, so each choice has to replace everything the one before it
    // set.
    auto sim = NewSimulation();
    for (const auto& c : cases) {
        ShapeMouseUp(*sim, c.swatch);
        EXPECT_EQ(sim->NibCode, c.code);
        EXPECT_EQ(sim->NibColor, c.color);
        EXPECT_EQ(sim->Form.EditNibColor, c.color);
        EXPECT_EQ(sim->Form.ShapeDrawColor, c.color);
        EXPECT_EQ(sim->Form.EditNibFontColor, c.text);
    }
}

} // namespace
} // namespace quorvale
