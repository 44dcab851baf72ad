#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Rules.h"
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

// A scene of the engine, pinned: its World and its random state after its frames.
struct Scene {
    std::string name;
    int side, preset, rule, applyTo, mobility, frames;
    std::uint64_t hash;
};

std::uint64_t SceneHash(const Scene& c)
{
    RunStart start;
    start.seed = 2027;
    start.side = c.side;
    start.world = FilledWorld { PresetFill { c.preset } };
    start.run.rule = c.rule;
    start.run.preference = 4;
    start.run.applyTo = c.applyTo;
    start.run.mobility = c.mobility;
    start.run.frames = c.frames;
    auto state = std::make_unique<SimState>();
    LoadedBitmap noBitmap;
    EXPECT_FALSE(StartSimulation(*state, noBitmap, start));
    RunObserver nobody;
    RunHeadless(*state, start.run, start.run.frames, nobody);
    std::uint64_t hash = testing::WorldHash(state->World);
    for (const std::uint64_t word : state->Random.State()) hash = (hash ^ word) * 0x100000001B3ull;
    return hash;
}

// Every rule on both sides of its test, a radius item and Worlds of side 1000, each pinned by a
// hash of the World and the random state it leaves: a change of the engine that changes any Run
// shows here, in every build.
TEST(Determinism, EveryRuleEitherWayARadiusItemAndABigWorldGiveKnownRuns)
{
    constexpr std::uint64_t kRules[2][kRuleCount] = {
        { 2559205503978797876ull, 17474792717211166430ull, 8741252620982067616ull, 13207998042949016574ull, 15764387872797236242ull,
            8997065460548614236ull, 8540477406673608096ull, 9045517686712805334ull, 11890865120788843638ull, 11003981558007810012ull,
            16815192228470171372ull, 7906751826813487702ull, 14145089050297241634ull, 10098696161598689032ull, 11681331320234128998ull,
            47295500011397707ull, 7264947112961621126ull, 11391104459798348716ull, 9493739754528327986ull, 16639635285341234878ull },
        { 5434728398500203956ull, 12364090268983283014ull, 18333291087923134482ull, 4527470596915355238ull, 5237587409041051648ull,
            8997065460548614236ull, 8540477406673608096ull, 9045517686712805334ull, 11890865120788843638ull, 11003981558007810012ull,
            16815192228470171372ull, 7906751826813487702ull, 14145089050297241634ull, 9784492683668442026ull, 14615771836957066312ull,
            11732867333940313315ull, 7264947112961621126ull, 11391104459798348716ull, 2890811477619909602ull, 16639635285341234878ull },
    };
    std::vector<Scene> scenes;
    for (int applyTo = 0; applyTo < 2; ++applyTo)
        for (int rule = 0; rule < kRuleCount; ++rule)
            scenes.push_back({ "rule " + std::to_string(rule) + (applyTo ? ", home" : ", destination"), kWorldSide, 3, rule, applyTo, 0, 12,
                kRules[applyTo][rule] });
    scenes.push_back({ "rule 14 under 7", kWorldSide, 3, 14, 0, 5, 12, 17519123499385875937ull });
    scenes.push_back({ "side 1000, rule 0 under 200", 1000, 0, 0, 0, 0, 3, 82536294094142059ull });
    scenes.push_back({ "side 1000, rule 13 under 5", 1000, 3, 13, 1, 6, 2, 10142980148048476747ull });
    for (const Scene& c : scenes) EXPECT_EQ(SceneHash(c), c.hash) << c.name;
}

} // namespace
} // namespace quorvale
