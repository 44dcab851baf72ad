#include <gtest/gtest.h>

#include "core/RunLoop.h"
#include "population/Fill.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

// A fixed seed and frame count give the same World in every build, debug and optimised: the
// Run depends on nothing but its seed and settings.
TEST(Determinism, FixedSeedGivesAKnownWorld)
{
    struct Case {
        int preset, mobility;
        std::uint64_t hash;
    } cases[] = {
        { 0, 0, 4193028385168780304ull },
        { 3, 6, 13771118298452151477ull },
    };
    for (const Case& c : cases) {
        auto sim = testing::NewSimulation(2026);
        SelectFillPreset(*sim, c.preset);
        FillWorld(*sim);
        sim->Form.RadioGroup1Index = c.mobility;
        sim->FrameLimit = 40;
        RunFrames(*sim);
        EXPECT_EQ(testing::WorldHash(*sim), c.hash) << "preset " << c.preset << " mobility " << c.mobility;
    }
}

} // namespace
} // namespace quorvale
