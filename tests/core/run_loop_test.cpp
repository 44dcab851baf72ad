/*
 * Drives whole Runs without a window and checks how they end, what the form shows and which
 * settings outlive them. StartUp builds a filled, painted world, and OnYield hooks
 * ProcessMessages, through which a test acts as a user would while RunFrames is still at work. A
 * completed frame is followed by one yield and the Run's end by one more, so a Run of 3 frames
 * yields 4 times. The frame count and the stop request sit in the Simulation, so a nested Run
 * shares them with the outer one. The last test calls MoveAgent alone, with its input fields set
 * by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/Counts.h"
#include "core/Drawing.h"
#include "core/FormHandlers.h"
#include "core/RunLoop.h"
#include "population/Fill.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

using testing::NewSimulation;

// A filled start-up world, as after the window's first showing.
std::unique_ptr<Simulation> StartUp(std::int64_t seed = 1)
{
    auto sim = NewSimulation(seed);
    FillWorld(*sim);
    FormPaint(*sim);
    return sim;
}

// Calls `onYield` with the number of the yield (1, 2, ...) at every yield of the Run.
void OnYield(Simulation& sim, std::function<void(int)> onYield)
{
    // The counter lives in the callback, not in the Run, so the yields of a nested Run and the
    // closing yield of each Run go on with the same count.
    sim.ProcessMessages = [onYield, n = 0]() mutable { onYield(++n); };
}

TEST(RunFrames, EndsAtTheFrameLimit)
{
    auto sim = StartUp();
    sim->FrameLimit = 100;
    // Starting from 7 tells the two counts apart: the limit is held against the frames of this Run
    // (100), while FrameNumber goes on from where it stood, 7 + 100 = 107.
    sim->FrameNumber = 7;
    EXPECT_EQ(RunFrames(*sim), RunEnd::FrameLimit);
    EXPECT_EQ(sim->FrameNumber, 107);
    EXPECT_EQ(sim->Form.EditFrame, "107");
    EXPECT_EQ(sim->FramesThisRun, 100);
}

TEST(RunFrames, EndsAfterAFrameWithoutMove)
{
    struct Case {
        const char* name;
        std::function<void(Simulation&)> setUp;
    } cases[] = {
        { "a preference no Destination meets", [](Simulation& s) { MoveSlider(s, s.Form.TrackBarPreference, 9); } },
        { "no agents", [](Simulation& s) { EmptyWorld(s); } },
        { "no empty cell",
            [](Simulation& s) {
                testing::FillAll(s, CellMagenta);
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
        EXPECT_EQ(sim->FrameNumber, 1) << c.name;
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
            // Taken at the click, since the Run goes on to its next frame start before it ends.
            // Frame 4 must not begin, or it would replace the text of frame 3.
            movesOfFrame3 = sim->Form.EditAllMoves.Text();
            ButtonStopClick(*sim);
        }
    });
    EXPECT_EQ(RunFrames(*sim), RunEnd::Stop);
    EXPECT_EQ(sim->FrameNumber, 3);
    EXPECT_EQ(sim->Form.EditAllMoves, movesOfFrame3) << "the last completed frame stays shown";
    EXPECT_NE(movesOfFrame3, "0");
}

TEST(RunFrames, StopPressedWhileIdleDoesNotStopTheNextRun)
{
    auto sim = StartUp();
    ButtonStopClick(*sim);
    sim->FrameLimit = 5;
    EXPECT_EQ(RunFrames(*sim), RunEnd::FrameLimit);
    EXPECT_EQ(sim->FrameNumber, 5);
}

TEST(RunFrames, ANestedRunSharesTheFrameBudget)
{
    // The nested Run starts at the outer Run's first yield and ends at the limit: the outer Run
    // then ends at once.
    auto sim = StartUp();
    // Frame 1 is the outer Run's. The nested Run starts the count again at 0 and completes frames
    // 2 to 11; back in the outer Run the shared count has reached the limit, so no twelfth frame
    // starts.
    sim->FrameLimit = 10;
    int nestedEnds = 0;
    OnYield(*sim, [&](int n) {
        if (n == 1) {
            EXPECT_EQ(RunFrames(*sim), RunEnd::FrameLimit);
            ++nestedEnds;
        }
    });
    EXPECT_EQ(RunFrames(*sim), RunEnd::FrameLimit);
    EXPECT_EQ(nestedEnds, 1);
    EXPECT_EQ(sim->FrameNumber, 11);
}

TEST(RunFrames, AStopInANestedRunEndsBothRuns)
{
    auto sim = StartUp();
    OnYield(*sim, [&](int n) {
        if (n == 1) RunFrames(*sim); // nested; its second yield is the outer counter's 3rd
        if (n == 3) ButtonStopClick(*sim);
    });
    // The stop request has to survive the end of the nested Run, or the outer Run would go on.
    // Yields 2 and 3 follow the nested frames, so the click at yield 3 keeps both Runs from
    // starting frame 4.
    EXPECT_EQ(RunFrames(*sim), RunEnd::Stop);
    EXPECT_EQ(sim->FrameNumber, 3); // one outer frame and two nested ones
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
        if (n == 2) MoveSlider(*sim, sim->Form.TrackBarPreference, 3);
    });
    EXPECT_EQ(RunFrames(*sim), RunEnd::FrameLimit);
    // The outer Run's first frame is counted only after its yield returns, on top of the nested
    // Run's 0, so the sum is 0 + 1 + 9 = 10.
    EXPECT_EQ(sim->FramesThisRun, 10);
    EXPECT_EQ(sim->FrameNumber, 11) << "one outer frame, the nested frame, nine more outer frames";
}

TEST(RunFrames, WhatARuleSetsOutlivesTheRunUntilItIsReset)
{
    // Rule 4's shape and the thresholds of rules 2 and 18 stay after the Run; a shape button or
    // the next frame start sets them again. Rule 1's mobility returns to the radio group's item
    // at the next frame start.
    const struct {
        const char* name;
        int rule;
        // Worked out from MoverType after the Run, because the value depends on which agent tried
        // last, and that is not known beforehand.
        std::function<int(const Simulation&)> kept; // what the Run's last attempt left
        std::function<int(const Simulation&)> value;
        std::function<void(Simulation&)> reset;
        int afterReset;
    } cases[] = {
        { "rule 4 shape, then a shape button", 4,
            [](const Simulation& s) { return s.MoverType == CellCyan   ? Moore
                                          : s.MoverType == CellMagenta ? Tong
                                                                       : VonNeumann; },
            [](const Simulation& s) { return s.NeighborhoodShape; }, [](Simulation& s) { SpeedButtonVonNeumannClick(s); }, VonNeumann },
        { "rule 2 threshold, then a frame start", 2,
            [](const Simulation& s) { return s.MoverType == CellCyan   ? 5
                                          : s.MoverType == CellMagenta ? 3
                                                                       : 0; },
            [](const Simulation& s) { return s.Preference; },
            [](Simulation& s) {
                // With rule 2 still selected, the new frame would set the threshold again. The 7
                // comes from the slider set before the Run and differs from 5, 3 and 0, the values
                // the rule can leave.
                s.Form.ComboBoxRulesIndex = 0;
                s.FrameLimit = 1;
                RunFrames(s);
            },
            7 },
        { "rule 18 threshold, then the slider", 18, [](const Simulation&) { return 200 / 52; }, [](const Simulation& s) { return s.Preference; },
            [](Simulation& s) { MoveSlider(s, s.Form.TrackBarPreference, 6); }, 6 },
        { "rule 1 mobility, then a frame start", 1, [](const Simulation&) { return 5; }, [](const Simulation& s) { return s.MobilityIndex; },
            [](Simulation& s) {
                s.Form.ComboBoxRulesIndex = 0;
                s.FrameLimit = 1;
                RunFrames(s);
            },
            0 },
    };
    for (const auto& c : cases) {
        auto sim = StartUp();
        MoveSlider(*sim, sim->Form.TrackBarPreference, 7);
        // Uniform planes make the result the same whichever cell an attempt reads. With red at
        // 200, rule 18 leaves 200 / 52 = 3 in whole numbers, which differs from the slider's 7
        // before and 6 after.
        sim->PlaneRed.fill(200);
        sim->PlaneGreen.fill(5);
        sim->Form.ComboBoxRulesIndex = c.rule;
        sim->FrameLimit = 3;
        RunFrames(*sim);
        ASSERT_NE(sim->MoverType, CellSilver) << "preset 0 has no silver";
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
            MoveSlider(*sim, sim->Form.TrackBarPreference, 9);
            SpeedButtonTongClick(*sim);
            sim->Form.RadioGroup1Index = 9;
            sim->Form.RadioGroupApplyToIndex = 1;
            sim->Form.ComboBoxRulesIndex = 0;
        }
    });
    EXPECT_EQ(RunFrames(*sim), RunEnd::NoMove);
    EXPECT_EQ(sim->FrameNumber, 2) << "preference 9 lets no move happen in the second frame";
    EXPECT_EQ(sim->Form.EditDestinationNeighbors, "9");
    EXPECT_EQ(sim->Preference, 9);
    EXPECT_EQ(sim->MobilityIndex, 9);
    EXPECT_EQ(sim->ApplyTo, 1);
    EXPECT_EQ(sim->NeighborhoodShape, Tong);
}

TEST(RunFrames, ALowerFrameLimitEndsTheRunAtTheNextTest)
{
    auto sim = StartUp();
    OnYield(*sim, [&](int n) {
        // The count already stands at 150 when the limit drops to 100, so the Run ends only if its
        // test is for reaching or passing the limit; a test for equality would let it run on.
        if (n == 150) SelectRunTo(*sim, 0); // "1c"
    });
    EXPECT_EQ(RunFrames(*sim), RunEnd::FrameLimit);
    EXPECT_EQ(sim->FrameNumber, 150);
    EXPECT_EQ(sim->FrameLimit, 100);
}

TEST(RunFrames, MovesKeepTheAgentsAndStayWithinTheAttempts)
{
    auto sim = StartUp(5);
    SelectFillPreset(*sim, 3);
    FillWorld(*sim);
    const auto before = testing::CodeCounts(*sim);
    sim->FrameLimit = 20;
    // Checked from within the Run, because the counters hold the moves of one frame. A frame makes
    // one attempt per agent, so MovesAll cannot exceed Population.
    sim->FrameShown = [&] {
        const auto& m = sim->MovesByType;
        EXPECT_EQ(m[0] + m[1] + m[2] + m[3], sim->MovesAll);
        EXPECT_LE(sim->MovesAll, sim->Population);
    };
    RunFrames(*sim);
    EXPECT_EQ(testing::CodeCounts(*sim), before);
}

// The view shows exactly the World, cell by cell.
bool ViewMatchesWorld(const Simulation& sim)
{
    // A cell covers 2 x 2 pixels, so cell (199, 0) takes x 398 to 399 and y 0 to 1. The two
    // opposite corners of each block are compared.
    for (int x = 0; x < kWorldSide; ++x) {
        for (int y = 0; y < kWorldSide; ++y) {
            const Rgb color = kCellColors[testing::CellAt(sim, x, y)];
            const PixelBuffer& view = sim.Form.PaintBox;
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
        ASSERT_EQ(matches.size(), 4u);
        // With the box off the view has to lag behind the World: a match at one of these yields
        // would fail the test just as a mismatch does with the box on.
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
        // The fill sets FrameNumber back to 0 after frame 2 but leaves the Run's own count alone,
        // so two more frames complete the limit of 4 and the number ends at 2.
        if (n == 2) ButtonFillWorldClick(*sim);
    });
    RunFrames(*sim);
    EXPECT_EQ(sim->FrameNumber, 2);
}

TEST(RunFrames, CountAgentsShowsTheCountsUntilTheNextFrame)
{
    auto sim = StartUp();
    sim->FrameLimit = 2;
    std::string captionAtYield;
    OnYield(*sim, [&](int n) {
        if (n == 1) {
            ButtonCountAgentsClick(*sim);
            EXPECT_EQ(sim->Form.GroupBoxTotalNumbers, " Current Population ");
            EXPECT_EQ(sim->Form.EditAllMoves, std::to_string(sim->Population));
        }
    });
    RunFrames(*sim);
    EXPECT_EQ(sim->Form.GroupBoxTotalNumbers, " Moves per Frame ");
}

TEST(RunFrames, SameSeedSameRun)
{
    auto a = StartUp(42);
    auto b = StartUp(42);
    a->FrameLimit = b->FrameLimit = 30;
    RunFrames(*a);
    RunFrames(*b);
    EXPECT_EQ(testing::WorldHash(*a), testing::WorldHash(*b));
    // Another seed has to give another hash; otherwise the equality above could hold for any two
    // Runs.
    auto c = StartUp(43);
    c->FrameLimit = 30;
    RunFrames(*c);
    EXPECT_NE(testing::WorldHash(*a), testing::WorldHash(*c));
}

TEST(MoveAgent, MovesCountsAndDraws)
{
    auto sim = NewSimulation();
    testing::SetCell(*sim, 3, 4, CellSilver);
    // The view must show the silver agent first, or the black pixel expected at Home below could
    // be there without MoveAgent having erased anything.
    RenderWorld(*sim);
    sim->Home = { 3, 4 };
    sim->Destination = { 199, 0 };
    sim->MoverType = CellSilver;
    MoveAgent(*sim);
    EXPECT_EQ(testing::CellAt(*sim, 199, 0), CellSilver);
    EXPECT_EQ(testing::CellAt(*sim, 3, 4), CellEmpty);
    EXPECT_EQ(sim->MovesByType, (std::array<int, 4> { 0, 0, 0, 1 }));
    EXPECT_EQ(sim->MovesAll, 1);
    EXPECT_EQ(sim->Form.PaintBox.Pixel(398, 1), clSilver);
    EXPECT_EQ(sim->Form.PaintBox.Pixel(7, 9), clBlack);
    EXPECT_EQ(sim->Home, (Cell { 3, 4 })) << "the pair stays";
}

} // namespace
} // namespace quorvale
