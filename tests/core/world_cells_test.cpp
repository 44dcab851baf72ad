/*
 * Checks that what the World keeps beside its cells (the lists of agents and empty cells, the
 * table of places and the wrapped margins) stays in step with them through fills, Runs, painting
 * and loads. FollowersMatchCells does the main comparison, and the tests add counts, list order
 * and margin reads of their own. MoveIf is held against Move on twin Worlds, and a frame of
 * RunFrames against single PerformAttempt calls. These comparisons need equal seeds and equal list
 * order, because a draw picks an agent or an empty cell by its place in the lists.
 */
#include <gtest/gtest.h>

#include "core/FrameRun.h"
#include "form/FormRun.h"

#include <functional>

#include "form/Counts.h"
#include "form/FormRun.h"
#include "planes/ColorPlanes.h"
#include "form/FillButtons.h"
#include "form/NibPainting.h"
#include "support/TempDir.h"
#include "support/Worlds.h"
#include "form/OpenButton.h"
#include "form/PlaneButtons.h"
#include "worldfile/WorldFile.h"

namespace quorvale {
namespace {

using testing::NewSimulation;

// The agent and empty cells as the lists give them, in list order.
std::pair<std::vector<Cell>, std::vector<Cell>> Lists(const WorldCells& w)
{
    std::vector<Cell> agents, empties;
    for (int k = 0; k < w.AgentCount(); ++k) agents.push_back(w.AgentCell(k));
    for (int k = 0; k < w.EmptyCount(); ++k) empties.push_back(w.EmptyCell(k));
    return { agents, empties };
}

TEST(WorldCells, EveryKindOfChangeKeepsTheListsAndTheMarginsCurrent)
{
    testing::TempDir dir;
    auto saved = NewSimulation(4);
    SelectFillPreset(*saved, 3);
    FillWorld(*saved);
    const std::string worldFile = dir.File("w.txt");
    ASSERT_EQ(SaveWorld(saved->State.World, worldFile), std::nullopt);

    const struct {
        const char* name;
        std::function<void(FormSimulation&)> change;
    } changes[] = {
        { "preset fill", [](FormSimulation& s) { FillWorld(s); } },
        { "percentage fill",
            [](FormSimulation& s) {
                SetFillPercentages(s, 10, 20, 5, 1);
                FillWorld(s);
            } },
        { "clear", [](FormSimulation& s) { EmptyWorld(s); } },
        { "a Run over the whole world",
            [](FormSimulation& s) {
                s.FrameLimit = 3;
                RunFrames(s);
            } },
        { "a Run under a radius",
            [](FormSimulation& s) {
                s.Form.RadioGroup1Index = 6;
                s.FrameLimit = 3;
                RunFrames(s);
            } },
        { "a Run whose mobility changes between frames",
            [](FormSimulation& s) {
                s.FrameLimit = 4;
                // Each yield flips the mobility between 0 and 8, so neighboring frames of this Run
                // differ in how they search, and the lists must stay right across each switch.
                s.ProcessMessages = [&s] { s.Form.RadioGroup1Index = s.Form.RadioGroup1Index == 0 ? 8 : 0; };
                RunFrames(s);
            } },
        { "painting across the edges",
            [](FormSimulation& s) {
                ShapeMouseUp(s, Swatch::White);
                s.NibSize = 4;
                PaintBoxMouseDown(s, 1, 1);
                PaintBoxMouseMove(s, 399, 200);
                ShapeMouseUp(s, Swatch::Black);
                PaintBoxMouseMove(s, 200, 399);
                ShapeMouseUp(s, Swatch::Yellow);
                PaintBoxMouseMove(s, 250, 250);
                PaintBoxMouseUp(s);
            } },
        { "painting right after a Run",
            [](FormSimulation& s) {
                s.FrameLimit = 2;
                RunFrames(s);
                ShapeMouseUp(s, Swatch::Cyan);
                PaintBoxMouseDown(s, 100, 100);
                PaintBoxMouseUp(s);
            } },
        { "opening a file", [&](FormSimulation& s) { ASSERT_EQ(OpenWorld(s, worldFile), std::nullopt); } },
        { "planes to World",
            [](FormSimulation& s) {
                for (int i = 0; i < kCellCount; i += 3)
                    s.State.PlaneRed[std::size_t(i)] = s.State.PlaneGreen[std::size_t(i)] = s.State.PlaneBlue[std::size_t(i)] = 255;
                PlanesToWorld(s);
            } },
    };
    for (const auto& c : changes) {
        auto sim = NewSimulation(7);
        FillWorld(*sim);
        // An ASSERT that fails inside a change leaves only that lambda, so the checks below still
        // run for the case.
        c.change(*sim);
        EXPECT_TRUE(sim->State.World.FollowersMatchCells()) << c.name;
        // Codes 1 to 4 are agents and 0 is empty. A cell with code 5 stands in neither list, so
        // the two counts need not add up to the number of cells.
        const auto counts = testing::CodeCounts(*sim);
        EXPECT_EQ(sim->State.World.AgentCount(), counts[1] + counts[2] + counts[3] + counts[4]) << c.name;
        EXPECT_EQ(sim->State.World.EmptyCount(), counts[0]) << c.name;
    }
}

TEST(WorldCells, TheMarginsHoldTheCellsTheTorusWrapsTo)
{
    auto sim = NewSimulation();
    const Cell corners[] = { { 0, 0 }, { 199, 0 }, { 0, 199 }, { 199, 199 }, { 1, 198 } };
    int code = CellCyan;
    // Five successive numbers modulo 5, plus 1, give the five cells five different codes, none of
    // them empty, so a margin copied from the wrong corner shows up.
    for (Cell c : corners) testing::SetCell(*sim, c.x, c.y, code++ % 5 + 1);
    for (Cell c : corners) {
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) {
                // Around gives a pointer to the cell itself, where one step in x is a whole Stride
                // and one in y is a single element. From (0, 0) with dx = -1 it reads the margin,
                // which must equal cell (199, 0). Offsets up to 2 need a margin at least two cells
                // wide.
                const Cell wrapped { WrapIndex(c.x + dx), WrapIndex(c.y + dy) };
                ASSERT_EQ(sim->State.World.Around(c)[dx * sim->State.World.Stride() + dy], sim->State.World.At(wrapped)) << c.x << "," << c.y;
            }
    }
}

TEST(WorldCells, AWholeReplacementListsTheCellsInOrder)
{
    // The order of the lists decides which cells a seed draws, so it must not depend on what
    // the World held before.
    WorldGrid cells;
    // As 7 leaves 1 when divided by 6, this runs through the codes 0 to 5 in turn: i = 8 gives 56
    // % 6 = 2.
    for (int i = 0; i < kCellCount; ++i) cells[std::size_t(i)] = std::uint8_t(i * 7 % 6);
    auto fresh = NewSimulation();
    fresh->State.World.Assign(cells);
    // The fill and five frames of moves leave this World with lists in another order, so Assign
    // has to build them anew rather than adjust them.
    auto used = NewSimulation(3);
    FillWorld(*used);
    used->FrameLimit = 5;
    RunFrames(*used);
    used->State.World.Assign(cells);
    EXPECT_TRUE(Lists(used->State.World) == Lists(fresh->State.World));
    const auto [agents, empties] = Lists(fresh->State.World);
    ASSERT_FALSE(agents.empty());
    // Strictly rising indexes also rule out a cell listed twice.
    for (std::size_t k = 1; k < agents.size(); ++k) ASSERT_LT(CellIndex(agents[k - 1]), CellIndex(agents[k]));
}

// MoveIf moves as Move does, or writes back what every place held; random sequences of both on
// twin Worlds, in either layout, with the table of places kept (each move looks Home up, as the
// radius search leaves it to) and paused (both places handed, as whole-world pairs have them).
TEST(WorldCells, MoveIfMovesAsMoveDoesOrLeavesTheWorldAsItWas)
{
    const auto walk = [](auto& a, auto& b, bool placesKept, const std::string& name) {
        RandomSource random(5);
        WorldGrid cells(a.Side());
        for (auto& cell : cells) cell = std::uint8_t(random.Below(kCodeCount));
        a.Assign(cells);
        b.Assign(cells);
        if (!placesKept) {
            a.PausePlaceUpkeep();
            b.PausePlaceUpkeep();
        }
        int moved = 0, stayed = 0;
        for (int step = 0; step < 3000; ++step) {
            // The places are drawn from the lists of the first World but used on both, which works
            // only while the twins' lists agree in order as well as in content.
            const int agent = int(random.Below(std::uint32_t(a.AgentCount()))), empty = int(random.Below(std::uint32_t(a.EmptyCount())));
            const Cell home = a.AgentCell(agent), destination = a.EmptyCell(empty);
            // With the table kept, the unknown place makes the move look Home up. With upkeep
            // paused the table cannot be relied on, so the place drawn from the list is handed
            // over.
            const int homePlace = placesKept ? kPlaceUnknown : agent;
            const bool moves = random.Below(3) == 0;
            a.MoveIf(moves, home, homePlace, destination, empty);
            if (moves) b.Move(home, homePlace, destination, empty);
            (moves ? moved : stayed) += 1;
            if (step % 100 == 0 || step < 50) {
                ASSERT_EQ(a.Grid(), b.Grid()) << name << ", step " << step;
                ASSERT_EQ(a.ListedCells(), b.ListedCells()) << name << ", step " << step;
                ASSERT_TRUE(a.FollowersMatchCells()) << name << ", step " << step;
            }
        }
        // Both outcomes must have come up, or one branch of MoveIf would go untested.
        EXPECT_GT(moved, 0);
        EXPECT_GT(stayed, 0);
        a.KeepPlaces();
        EXPECT_TRUE(a.FollowersMatchCells()) << name << ": the table of places made again";
    };
    for (const bool placesKept : { true, false }) {
        const std::string how = placesKept ? "places kept" : "places paused";
        FixedWorldCells fixedA, fixedB;
        walk(fixedA, fixedB, placesKept, "fixed, " + how);
        AnyWorldCells anyA(37), anyB(37);
        walk(anyA, anyB, placesKept, "side 37, " + how);
    }
}

TEST(WorldCells, AFrameRunsAsItsAttemptsOneByOne)
{
    // The Run's own loop over a frame's attempts gives what the attempts give one by one.
    for (int mobility : { 0, 1, 4 }) {
        auto run = NewSimulation(12);
        auto byHand = NewSimulation(12);
        for (FormSimulation* s : { run.get(), byHand.get() }) {
            FillWorld(*s);
            s->Form.RadioGroup1Index = mobility;
            s->Form.CheckBoxRenderEveryMove = false;
        }
        run->FrameLimit = 1;
        RunFrames(*run);
        // RunFrames advances the frame number itself; here it is done by hand, before the FrameRun
        // is built on the same state.
        ++byHand->State.FrameNumber;
        int movesByHand = 0;
        {
            FrameRun attempts(byHand->State, FormSettings(*byHand));
            // One attempt per agent makes a frame. The count is copied out because the FrameRun
            // ends with this block, before the Worlds are compared.
            for (int a = 0; a < byHand->State.Population; ++a) PerformAttempt(attempts);
            movesByHand = attempts.MovesAll;
        }
        EXPECT_EQ(testing::WorldHash(*run), testing::WorldHash(*byHand)) << "mobility " << mobility;
        EXPECT_EQ(run->MovesAll, movesByHand) << "mobility " << mobility;
    }
}

} // namespace
} // namespace quorvale
