/*
 * Runs simulations with no window and checks that a copied state replays like its source, that a
 * run ends for the expected reason, and that observers and views are told what happened. A test
 * gets its state from Started and passes it to RunHeadless, which advances it and reports to a
 * Recorder. The state keeps its World and frame number from one call to the next, while a Recorder
 * piles up stats, so runs to be compared each get a fresh one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/RunObservers.h"
#include "core/SimState.h"
#include "core/WorldView.h"
#include "planes/BitmapPlanes.h"
#include "session/HeadlessRun.h"
#include "session/RunStart.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

// StartSimulation yields a failure or nothing, so EXPECT_FALSE means it worked. ASSERT_ macros
// need a function returning void; after a failed start the state is still returned.
std::unique_ptr<SimState> Started(const RunStart& start)
{
    auto state = std::make_unique<SimState>();
    LoadedBitmap noBitmap;
    EXPECT_FALSE(StartSimulation(*state, noBitmap, start));
    return state;
}

// The bitmap stays unset, so the World comes from the preset alone. `settings` goes into the start
// only; RunHeadless takes its own, and the tests pass equal ones to both.
RunStart StartOf(std::int64_t seed, int preset, const Settings& settings = {})
{
    RunStart start;
    start.seed = seed;
    start.world = FilledWorld { PresetFill { preset } };
    start.run = settings;
    return start;
}

// Keeps every frame's stats; stops after `stopAfter` frames, and may change the settings it
// is given after a chosen frame.
class Recorder final : public RunObserver {
public:
    void FrameDone(const SimState& state, const FrameStats& stats) override
    {
        frames.push_back(stats);
        // The state has already counted this frame when the observer is called; the first frame is
        // number 1.
        EXPECT_EQ(state.FrameNumber, stats.frame);
        if (onFrame) onFrame(stats.frame);
    }
    void Yield() override { ++yields; }
    // A `stopAfter` of 0 never asks for a stop, so the run ends by its limit or for lack of moves.
    bool StopRequested() override { return stopAfter > 0 && int(frames.size()) >= stopAfter; }

    std::vector<FrameStats> frames;
    int yields = 0;
    int stopAfter = 0;
    std::function<void(std::int64_t)> onFrame;
};

TEST(SimState, ACopyContinuesExactlyAsTheOriginal)
{
    // Under rule 4 the shape carries over between frames, and under rule 1 with a fixed
    // Destination the pair does: both must travel with the copy.
    for (const Settings& settings : { Settings { 0, 3, 0 }, Settings { 4, 2, 6 }, Settings { 2, 3, 3 } }) {
        auto original = Started(StartOf(7, 3, settings));
        Recorder upTo;
        RunHeadless(*original, settings, 5, upTo);
        // Copied mid-run, after up to five frames, so Carry and the frame number have had a chance
        // to leave their starting values.
        SimState copy = *original;
        Recorder a, b;
        RunHeadless(*original, settings, 8, a);
        RunHeadless(copy, settings, 8, b);
        EXPECT_EQ(testing::WorldHash(original->World), testing::WorldHash(copy.World)) << "rule " << settings.rule;
        EXPECT_EQ(original->FrameNumber, copy.FrameNumber);
        EXPECT_EQ(original->Carry, copy.Carry);
        ASSERT_EQ(a.frames.size(), b.frames.size());
        for (std::size_t k = 0; k < a.frames.size(); ++k) EXPECT_EQ(a.frames[k].movesByType, b.frames[k].movesByType) << "frame " << k;

        // A copy run under other settings goes its own way and leaves the original alone.
        SimState branch = *original;
        const std::uint64_t before = testing::WorldHash(original->World);
        Settings other = settings;
        other.preference = settings.preference + 2;
        Recorder c;
        RunHeadless(branch, other, 3, c);
        EXPECT_EQ(testing::WorldHash(original->World), before);
        EXPECT_NE(testing::WorldHash(branch.World), before);
    }
}

TEST(RunHeadless, EndsAtItsLimitWithoutAMoveOrWhenStopped)
{
    struct Case {
        const char* name;
        Settings settings;
        int limit;
        int stopAfter;
        RunEnd end;
        int frames; // frames run
    } cases[] = {
        { "limit", Settings {}, 6, 0, RunEnd::FrameLimit, 6 },
        { "no move: preference 9 under Moore", Settings { 0, 9 }, 50, 0, RunEnd::NoMove, 1 },
        { "stop after 2", Settings {}, 50, 2, RunEnd::Stop, 2 },
    };
    for (const Case& c : cases) {
        auto state = Started(StartOf(3, 0, c.settings));
        Recorder recorder;
        recorder.stopAfter = c.stopAfter;
        const RunOutcome outcome = RunHeadless(*state, c.settings, c.limit, recorder);
        EXPECT_EQ(outcome.end, c.end) << c.name;
        ASSERT_EQ(int(recorder.frames.size()), c.frames) << c.name;
        EXPECT_EQ(state->FrameNumber, c.frames) << c.name;
        // The last frame's moves, except after a stop; a yield after each frame that moved and
        // one after the Run.
        EXPECT_EQ(outcome.lastMoves, c.end == RunEnd::Stop ? 0 : recorder.frames.back().movesAll) << c.name;
        // Six frames to the limit give 6 - 0 + 1 = 7 yields, the single frame without a move 1 - 1
        // + 1 = 1, and the stop after two frames 2 - 0 + 1 = 3.
        EXPECT_EQ(recorder.yields, c.frames - (c.end == RunEnd::NoMove ? 1 : 0) + 1) << c.name;
        for (const FrameStats& f : recorder.frames) {
            EXPECT_EQ(f.movesAll, f.movesByType[0] + f.movesByType[1] + f.movesByType[2] + f.movesByType[3]) << c.name;
            EXPECT_EQ(f.attempts, state->Population) << c.name;
        }
    }
}

TEST(RunHeadless, SettingsChangedBetweenFramesTakeEffectAtTheNextFrame)
{
    Settings settings;
    auto state = Started(StartOf(3, 0, settings));
    Recorder recorder;
    recorder.onFrame = [&](std::int64_t frame) {
        if (frame == 2) settings.preference = 9; // no cell has 9 of 8 neighbors
    };
    // The lambda changes the very object passed here, so the test passes only if RunHeadless reads
    // the settings anew between frames instead of copying them at the start.
    const RunOutcome outcome = RunHeadless(*state, settings, 50, recorder);
    EXPECT_EQ(outcome.end, RunEnd::NoMove);
    ASSERT_EQ(recorder.frames.size(), 3u);
    // The change comes once frame 2 is done, so frames[1] still has moves; frame 3, at index 2, is
    // the first under preference 9.
    EXPECT_GT(recorder.frames[1].movesAll, 0);
    EXPECT_EQ(recorder.frames[2].movesAll, 0);
}

TEST(RunHeadless, ObserversHearEveryFrameInOrderAndAnyOfThemStops)
{
    auto state = Started(StartOf(5, 0));
    Recorder first, second;
    second.stopAfter = 3;
    // Only `second` asks for a stop, yet `first` must get the same three frames and no fourth,
    // well short of the limit of 10.
    testing::RunObservers both({ &first, &second });
    EXPECT_EQ(RunHeadless(*state, Settings {}, 10, both).end, RunEnd::Stop);
    ASSERT_EQ(first.frames.size(), 3u);
    ASSERT_EQ(second.frames.size(), 3u);
    EXPECT_EQ(first.yields, second.yields);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(first.frames[k].frame, second.frames[k].frame);
}

// A sink that hands a view sees every move drawn on it: the view after the frame is the World
// drawn whole.
TEST(RunFrame, TheMovesViewShowsEveryMoveAsItHappens)
{
    class Drawing final : public FrameSink {
    public:
        PixelBuffer* MovesView() override { return &view; }
        void FrameDone(const SimState&, const FrameStats&) override { }
        PixelBuffer view { kWorldViewSize, kWorldViewSize, clGray };
    } drawing;
    for (int mobility : { 0, 6 }) {
        Settings settings;
        settings.mobility = mobility;
        auto state = Started(StartOf(9, 3, settings));
        // The view has to hold the whole World first, as the frames below add only their moves to
        // it.
        DrawWorldView(drawing.view, state->World);
        // Frames without a move would let the comparison below pass with nothing drawn.
        for (int frame = 0; frame < 3; ++frame) ASSERT_GT(RunFrame(*state, settings, drawing).movesAll, 0);
        PixelBuffer whole(kWorldViewSize, kWorldViewSize, clGray);
        DrawWorldView(whole, state->World);
        for (int y = 0; y < kWorldViewSize; ++y)
            for (int x = 0; x < kWorldViewSize; ++x) ASSERT_EQ(drawing.view.Pixel(x, y), whole.Pixel(x, y)) << x << "," << y;
    }
}

} // namespace
} // namespace quorvale
