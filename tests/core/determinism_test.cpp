#include <gtest/gtest.h>

#include "form/FormRun.h"
#include "planes/BitmapPlanes.h"
#include "form/FillButtons.h"
#include "session/HeadlessRun.h"
#include "session/RunStart.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

// A fixed seed and frame count give the same World in every build, debug and optimised: the
// Run depends on nothing but its seed and settings. The cases take the search's three ways:
// the lists under "200", and under "5" in a full world and in a sparse one, where the trials
// between hits are counted.
TEST(Determinism, FixedSeedGivesAKnownWorld)
{
    struct Case {
        const char* name;
        std::array<int, 4> percent; // all 0: preset 0 or 3
        int preset, mobility;
        std::uint64_t hash;
    } cases[] = {
        { "preset 0 under 200", {}, 0, 0, 18286164584533185140ull },
        { "preset 3 under 5", {}, 3, 6, 5539598752014144211ull },
        { "2% agents under 3", { 1, 1, 0, 0 }, 0, 7, 591658117820050607ull },
    };
    for (const Case& c : cases) {
        // The window's way: its controls, its Run.
        auto sim = testing::NewSimulation(2026);
        if (c.percent[0] > 0) SetFillPercentages(*sim, c.percent[0], c.percent[1], c.percent[2], c.percent[3]);
        else SelectFillPreset(*sim, c.preset);
        FillWorld(*sim);
        sim->Form.RadioGroup1Index = c.mobility;
        sim->FrameLimit = 40;
        RunFrames(*sim);
        EXPECT_EQ(testing::WorldHash(*sim), c.hash) << c.name << ", in the window";

        // The command line's and Python's way: a start and a headless Run.
        RunStart start;
        start.seed = 2026;
        start.world = FilledWorld { c.percent[0] > 0 ? Fill(PercentFill { c.percent }) : Fill(PresetFill { c.preset }) };
        start.run.mobility = c.mobility;
        start.run.frames = 40;
        SimState state;
        LoadedBitmap noBitmap;
        ASSERT_FALSE(StartSimulation(state, noBitmap, start));
        RunObserver nobody;
        RunHeadless(state, start.run, start.run.frames, nobody);
        EXPECT_EQ(testing::WorldHash(state.World), c.hash) << c.name << ", headless";
    }
}

} // namespace
} // namespace quorvale
