/*
 * These tests drive whole Runs and act as the user while a Run is under way. `RunFrames` calls
 * `ProcessMessages` after a frame that lets the Run go on and once more after the Run's end; the
 * tests hook in there to press buttons, move sliders or start a nested Run. The stop request, the
 * frame limit and `FramesThisRun` belong to the simulation, so nested Runs share them.
 * `FrameNumber` is a separate count that goes on from Run to Run until a fill or a clear resets
 * it.
 */
#include <gtest/gtest.h>

#include "core/FrameRun.h"

#include <functional>
#include <vector>

#include "form/Counts.h"
#include "form/Drawing.h"
#include "form/FormHandlers.h"
#include "form/FormRun.h"
#include "form/FillButtons.h"
#include "support/MoveChecker.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

using testing::NewSimulation;

// A filled start-up world, as after the window's first showing.
std::unique_ptr<FormSimulation> StartUp(std::int64_t seed = 1)
{
    auto sim = NewSimulation(seed);
    // The fill has to come before the paint, so that the view already matches the world when a Run
    // starts.
    FillWorld(*sim);
    FormPaint(*sim);
    return sim;
}

// Calls `onYield` with the number of the yield (1, 2, ...) at every yield of the Run.
void OnYield(FormSimulation& sim, std::function<void(int)> onYield)
{
    // The counter lives inside the stored callback, so yields of nested Runs continue the same
    // numbering. Whatever `onYield` captures by reference must outlive the Run.
    sim.ProcessMessages = [onYield, n = 0]() mutable { onYield(++n); };
}

TEST(RunFrames, EndsAtTheFrameLimit)
{
    auto sim = StartUp();
    sim->FrameLimit = 100;
    // The limit applies to the frames of this Run, not to the frame number: 7 + 100 gives 107.
    sim->State.FrameNumber = 7;
    EXPECT_EQ(RunFrames(*sim), RunEnd::FrameLimit);
    EXPECT_EQ(sim->State.FrameNumber, 107);
    EXPECT_EQ(sim->Form.EditFrame, "107");
    EXPECT_EQ(sim->FramesThisRun, 100);
}

TEST(RunFrames, EndsAfterAFrameWithoutMove)
{
    struct Case {
        const char* name;
        std::function<void(FormSimulation&)> setUp;
    } cases[] = {
        { "a preference no Destination meets", [](FormSimulation& s) { MoveSlider(s, s.Form.TrackBarPreference, 9); } },
        { "no agents", [](FormSimulation& s) { EmptyWorld(s); } },
        { "no empty cell",
            [](FormSimulation& s) {
                testing::FillAll(s, CellMagenta);
                // The population is counted anew because `FillAll` changes the cells behind the
                // form's back.
                CountPopulation(s);
            } },
    };
    for (const auto& c : cases) {
        auto sim = StartUp();
        c.setUp(*sim);
        int yields = 0;
        OnYield(*sim, [&](int) { ++yields; });
        const auto before = testing::WorldHash(*sim);
        EXPECT_EQ(RunFrames(*sim), RunEnd::NoMove) << c.name;
        // The frame in which nothing moved still counts in the frame number.
        EXPECT_EQ(sim->State.FrameNumber, 1) << c.name;
        EXPECT_EQ(sim->Form.EditAllMoves, "0") << c.name;
        EXPECT_EQ(sim->Form.GroupBoxTotalNumbers, " Moves per Frame ") << c.name;
        EXPECT_EQ(yields, 1) << c.name << ": only the yield after the Run's end";
        EXPECT_EQ(testing::WorldHash(*sim), before) << c.name;
    }
}

TEST(RunFrames, StopEndsTheRunAtTheNextFrameStart)
{
    auto sim = StartUp();
    std::string movesOfFrame3;
    OnYield(*sim, [&](int n) {
        if (n == 3) {
            // The text is copied during the yield, because the box would change if another frame
            // ran after the stop.
            movesOfFrame3 = sim->Form.EditAllMoves.Text();
            ButtonStopClick(*sim);
        }
    });
    EXPECT_EQ(RunFrames(*sim), RunEnd::Stop);
    EXPECT_EQ(sim->State.FrameNumber, 3);
    EXPECT_EQ(sim->Form.EditAllMoves, movesOfFrame3) << "the last completed frame stays shown";
    // Without this check, a frame without moves would make the comparison above say little.
    EXPECT_NE(movesOfFrame3, "0");
}

TEST(RunFrames, StopPressedWhileIdleDoesNotStopTheNextRun)
{
    auto sim = StartUp();
    // Starting a Run discards an earlier stop request. If it were kept, the Run would end with
    // `RunEnd::Stop` at frame 0.
    ButtonStopClick(*sim);
    sim->FrameLimit = 5;
    EXPECT_EQ(RunFrames(*sim), RunEnd::FrameLimit);
    EXPECT_EQ(sim->State.FrameNumber, 5);
}

TEST(RunFrames, ANestedRunSharesTheFrameBudget)
{
    // The nested Run starts at the outer Run's first yield and ends at the limit: the outer Run
    // then ends at once.
    auto sim = StartUp();
    sim->FrameLimit = 10;
    int nestedEnds = 0;
    OnYield(*sim, [&](int n) {
        // The nested Run's yields are numbered from 2 on, so this branch is entered once and the
        // nesting stays one level deep.
        if (n == 1) {
            EXPECT_EQ(RunFrames(*sim), RunEnd::FrameLimit);
            ++nestedEnds;
        }
    });
    EXPECT_EQ(RunFrames(*sim), RunEnd::FrameLimit);
    EXPECT_EQ(nestedEnds, 1);
    // One outer frame and ten nested ones. The nested Run restarts the shared count, brings it to
    // the limit, and leaves the outer Run no frame to do.
    EXPECT_EQ(sim->State.FrameNumber, 11);
}

TEST(RunFrames, AStopInANestedRunEndsBothRuns)
{
    auto sim = StartUp();
    OnYield(*sim, [&](int n) {
        if (n == 1) RunFrames(*sim); // nested; its second yield is the outer counter's 3rd
        // Only the start of a Run clears the stop request. It therefore outlasts the nested Run
        // and ends the outer one too.
        if (n == 3) ButtonStopClick(*sim);
    });
    EXPECT_EQ(RunFrames(*sim), RunEnd::Stop);
    EXPECT_EQ(sim->State.FrameNumber, 3); // one outer frame and two nested ones
}

TEST(RunFrames, ANestedRunThatEndsWithoutAMoveLetsTheOuterRunCountOn)
{
    // The nested Run starts at the outer Run's first yield with a preference no Destination
    // meets, so it ends after one frame; its last yield puts the preference back, and the outer
    // Run goes on from the nested Run's count (0 frames completed) to its own limit.
    auto sim = StartUp();
    sim->FrameLimit = 10;
    OnYield(*sim, [&](int n) {
        if (n == 1) {
            MoveSlider(*sim, sim->Form.TrackBarPreference, 9);
            EXPECT_EQ(RunFrames(*sim), RunEnd::NoMove);
        }
        // Yield 2 is the nested Run's last. If the preference stayed at 9, the outer Run's next
        // frame would also be without a move and end it.
        if (n == 2) MoveSlider(*sim, sim->Form.TrackBarPreference, 3);
    });
    EXPECT_EQ(RunFrames(*sim), RunEnd::FrameLimit);
    // The outer Run counts its first frame only after the yield returns. The count goes from the
    // nested Run's 0 to 1, and nine more frames bring it to 10.
    EXPECT_EQ(sim->FramesThisRun, 10);
    EXPECT_EQ(sim->State.FrameNumber, 11) << "one outer frame, the nested frame, nine more outer frames";
}

TEST(RunFrames, WhatARuleSetsOutlivesTheRunUntilItIsReset)
{
    // Rule 4's shape stays after the Run until a shape button sets it again. (The thresholds of
    // rules 2 and 18 and rule 1's mobility last only for their frame: each frame starts again
    // from the settings.)
    const struct {
        const char* name;
        int rule;
        std::function<int(const FormSimulation&)> kept; // what the Run's last attempt left
        std::function<int(const FormSimulation&)> value;
        std::function<void(FormSimulation&)> reset;
        int afterReset;
    } cases[] = {
        { "rule 4 shape, then a shape button", 4,
            [](const FormSimulation& s) {
                // This repeats the rule's mapping from the last mover's type to a shape. Silver
                // would fall into the last branch with yellow, which is why the test asserts that
                // the last mover is not silver.
                return s.State.Carry.MoverType == CellCyan ? Moore : s.State.Carry.MoverType == CellMagenta ? Tong : VonNeumann;
            },
            [](const FormSimulation& s) { return s.State.Carry.NeighborhoodShape; }, [](FormSimulation& s) { SpeedButtonVonNeumannClick(s); },
            VonNeumann },
    };
    for (const auto& c : cases) {
        auto sim = StartUp();
        MoveSlider(*sim, sim->Form.TrackBarPreference, 7);
        sim->State.PlaneRed.fill(200);
        sim->State.PlaneGreen.fill(5);
        sim->Form.ComboBoxRulesIndex = c.rule;
        sim->FrameLimit = 3;
        RunFrames(*sim);
        ASSERT_NE(sim->State.Carry.MoverType, CellSilver) << "preset 0 has no silver";
        EXPECT_EQ(c.value(*sim), c.kept(*sim)) << c.name << ": kept after the Run";
        c.reset(*sim);
        EXPECT_EQ(c.value(*sim), c.afterReset) << c.name;
    }
}

TEST(RunFrames, SettingsChangedAtAYieldTakeEffectNextFrame)
{
    auto sim = StartUp();
    OnYield(*sim, [&](int n) {
        if (n == 1) {
            // The first frame has already run with the old preference. Frame 2 reads the form
            // again, finds 9 and ends the Run without a move.
            MoveSlider(*sim, sim->Form.TrackBarPreference, 9);
            SpeedButtonTongClick(*sim);
            sim->Form.RadioGroup1Index = 9;
            sim->Form.RadioGroupApplyToIndex = 1;
            sim->Form.ComboBoxRulesIndex = 0;
        }
    });
    EXPECT_EQ(RunFrames(*sim), RunEnd::NoMove);
    EXPECT_EQ(sim->State.FrameNumber, 2) << "preference 9 lets no move happen in the second frame";
    EXPECT_EQ(sim->Form.EditDestinationNeighbors, "9");
    const Settings taken = FormSettings(*sim);
    EXPECT_EQ(taken.preference, 9);
    EXPECT_EQ(taken.mobility, 9);
    EXPECT_EQ(taken.applyTo, 1);
    EXPECT_EQ(sim->State.Carry.NeighborhoodShape, Tong);
}

TEST(RunFrames, ALowerFrameLimitEndsTheRunAtTheNextTest)
{
    auto sim = StartUp();
    OnYield(*sim, [&](int n) {
        // The limit falls from 5000 to 100 when 150 frames are done. The Run ends only because its
        // test is for reaching or passing the limit; a test for equality would miss it.
        if (n == 150) SelectRunTo(*sim, 0); // "1c"
    });
    EXPECT_EQ(RunFrames(*sim), RunEnd::FrameLimit);
    EXPECT_EQ(sim->State.FrameNumber, 150);
    EXPECT_EQ(sim->FrameLimit, 100);
}

TEST(RunFrames, MovesKeepTheAgentsAndStayWithinTheAttempts)
{
    auto sim = StartUp(5);
    // Preset 3 has a share of all four colors, so the checker sees agents of each type.
    SelectFillPreset(*sim, 3);
    FillWorld(*sim);
    const auto before = testing::CodeCounts(*sim);
    testing::MoveChecker checker;
    // The frames are run one by one without `RunFrames`, so there are no yields and no frame
    // limit. The settings are read from the form for each frame, as in a Run.
    for (int frame = 0; frame < 20; ++frame) RunFrame(sim->State, FormSettings(*sim), checker);
    EXPECT_EQ(checker.frames, 20);
    // A move only swaps an agent with an empty cell, so the count of each code must be the same
    // after 20 frames.
    EXPECT_EQ(testing::CodeCounts(*sim), before);
}

// The view shows exactly the World, cell by cell.
bool ViewMatchesWorld(const FormSimulation& sim)
{
    for (int x = 0; x < kWorldSide; ++x) {
        for (int y = 0; y < kWorldSide; ++y) {
            const Rgb color = kCellColors[testing::CellAt(sim, x, y)];
            const PixelBuffer& view = sim.Form.PaintBox;
            // Two opposite corners stand for the whole square: cell (3, 4) is read at (6, 8) and
            // (7, 9).
            if (view.Pixel(2 * x, 2 * y) != color || view.Pixel(2 * x + 1, 2 * y + 1) != color) return false;
        }
    }
    return true;
}

TEST(RunFrames, AlwaysDrawsEveryMoveOtherwiseTheWorldAtTheEnd)
{
    for (bool always : { true, false }) {
        auto sim = StartUp();
        sim->Form.CheckBoxRenderEveryMove = always;
        sim->FrameLimit = 3;
        std::vector<bool> matches;
        OnYield(*sim, [&](int) { matches.push_back(ViewMatchesWorld(*sim)); });
        RunFrames(*sim);
        // Three frames give three yields and the end of the Run gives a fourth. The assertion also
        // protects the indexing below.
        ASSERT_EQ(matches.size(), 4u);
        // With the box unticked the view falls behind from the first frame on, since moves change
        // the world but not the picture.
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(matches[i], always) << "yield " << i;
        EXPECT_TRUE(matches[3]) << "redrawn by the end of the Run";
        EXPECT_TRUE(sim->Form.CheckBoxRenderEveryMove) << "the Run ticks \"Always\" again";
    }
}

TEST(RunFrames, AFillBetweenFramesRestartsTheFrameNumber)
{
    auto sim = StartUp();
    sim->FrameLimit = 4;
    OnYield(*sim, [&](int n) {
        // The fill sets the frame number back to 0 but not the Run's own count. Frames 3 and 4
        // still follow, and the number ends at 2.
        if (n == 2) ButtonFillWorldClick(*sim);
    });
    RunFrames(*sim);
    EXPECT_EQ(sim->State.FrameNumber, 2);
}

TEST(RunFrames, CountAgentsShowsTheCountsUntilTheNextFrame)
{
    auto sim = StartUp();
    // A limit of 2 leaves one frame after the yield, and that frame has to put the moves caption
    // back.
    sim->FrameLimit = 2;
    std::string captionAtYield;
    OnYield(*sim, [&](int n) {
        if (n == 1) {
            ButtonCountAgentsClick(*sim);
            EXPECT_EQ(sim->Form.GroupBoxTotalNumbers, " Current Population ");
            EXPECT_EQ(sim->Form.EditAllMoves, std::to_string(sim->State.Population));
        }
    });
    RunFrames(*sim);
    EXPECT_EQ(sim->Form.GroupBoxTotalNumbers, " Moves per Frame ");
}

TEST(RunFrames, SameSeedSameRun)
{
    // The seed determines both the filled world and the moves that follow, so equal seeds must
    // still agree after 30 frames.
    auto a = StartUp(42);
    auto b = StartUp(42);
    a->FrameLimit = b->FrameLimit = 30;
    RunFrames(*a);
    RunFrames(*b);
    EXPECT_EQ(testing::WorldHash(*a), testing::WorldHash(*b));
    auto c = StartUp(43);
    c->FrameLimit = 30;
    RunFrames(*c);
    EXPECT_NE(testing::WorldHash(*a), testing::WorldHash(*c));
}

TEST(MoveAgent, MovesCountsAndDraws)
{
    auto sim = NewSimulation();
    testing::SetCell(*sim, 3, 4, CellSilver);
    // The agent has to be in the picture beforehand; otherwise the black pixel at its old cell
    // would not show that `MoveAgent` erased it.
    RenderWorld(*sim);
    {
        FrameRun run(sim->State, FormSettings(*sim), &sim->Form.PaintBox);
        run.Home = { 3, 4 };
        run.Destination = { 199, 0 };
        run.MoverType = CellSilver;
        MoveAgent(run);
        // The array starts with cyan, so code 1 counts at index 0 and silver at index 3.
        EXPECT_EQ(run.MovesByType, (std::array<int, 4> { 0, 0, 0, 1 }));
        EXPECT_EQ(run.MovesAll, 1);
    }
    EXPECT_EQ(testing::CellAt(*sim, 199, 0), CellSilver);
    EXPECT_EQ(testing::CellAt(*sim, 3, 4), CellEmpty);
    // Cell (199, 0) covers pixels (398, 0) to (399, 1), and cell (3, 4) covers (6, 8) to (7, 9).
    EXPECT_EQ(sim->Form.PaintBox.Pixel(398, 1), clSilver);
    EXPECT_EQ(sim->Form.PaintBox.Pixel(7, 9), clBlack);
    // `Carry` is read after the block, when the `FrameRun` is gone. The move leaves the home cell
    // in place for whatever uses the state next.
    EXPECT_EQ(sim->State.Carry.Home, (Cell { 3, 4 })) << "the pair stays";
}

} // namespace
} // namespace quorvale
