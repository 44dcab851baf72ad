// How a Run starts: the door's starts checked together, the shares read from text, and a start's
// files held to the digests a record keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/SimState.h"
#include "planes/BitmapPlanes.h"
#include "session/FileDigest.h"
#include "session/RunStart.h"
#include "support/BmpFiles.h"
#include "support/TempDir.h"

namespace quorvale {
namespace {

// A door's starts, each under its name.
GivenStart Given(std::vector<std::pair<std::string, Fill>> fills, std::vector<std::pair<std::string, WorldStart>> worlds = {}, bool bitmap = false,
    bool toWorld = false)
{
    GivenStart given;
    given.fills = std::move(fills);
    given.worlds = std::move(worlds);
    // The bitmap is entered with its flag false and `toWorld` is set apart from it, by name, so
    // that StartFrom has to join the two.
    if (bitmap) given.bitmap.emplace("bitmap", BitmapStart { "b.bmp", false });
    if (toWorld) given.toWorld = "bitmap_world";
    return given;
}

TEST(StartFrom, TheStartsADoorWasGivenGoTogetherOrAreRefusedByTheirNames)
{
    const auto cells = std::make_shared<const WorldGrid>(20);
    const OpenedWorld file { "w.txt", std::nullopt };
    const struct {
        const char* name;
        GivenStart given;
        const char* refused; // nullptr: taken
        WorldStart world;
    } cases[] = {
        { "nothing: preset 0", Given({}), nullptr, FilledWorld {} },
        { "a preset", Given({ { "preset", PresetFill { 2 } } }), nullptr, FilledWorld { PresetFill { 2 } } },
        { "a file", Given({}, { { "open", file } }), nullptr, file },
        { "two fills", Given({ { "--preset", PresetFill { 2 } }, { "--percent", PercentFill { { 1, 2, 3, 4 } } } }), "--preset excludes --percent",
            {} },
        { "a file and a fill", Given({ { "preset", PresetFill { 1 } } }, { { "open", file } }), "open excludes preset", {} },
        { "two Worlds", Given({}, { { "open", file }, { "world", GivenWorld { cells, std::nullopt } } }), "open excludes world", {} },
        { "planes made the World without planes", Given({}, {}, false, true), "bitmap_world needs bitmap", {} },
        { "planes made the World", Given({}, {}, true, true), nullptr, FilledWorld {} },
    };
    for (const auto& c : cases) {
        const auto parts = StartFrom(c.given);
        if (c.refused) {
            ASSERT_TRUE(std::holds_alternative<std::string>(parts)) << c.name;
            // A refusal names the two starts that clash: two of a kind in the order given, but a
            // World before a fill, even though Given takes the fills first.
            EXPECT_EQ(std::get<std::string>(parts), c.refused) << c.name;
            continue;
        }
        // The message is streamed only when the assertion fails; otherwise std::get<std::string>
        // would throw on a variant holding StartParts.
        ASSERT_TRUE(std::holds_alternative<StartParts>(parts)) << c.name << ": " << std::get<std::string>(parts);
        const StartParts& made = std::get<StartParts>(parts);
        EXPECT_EQ(made.world, c.world) << c.name;
        EXPECT_EQ(made.bitmap.has_value(), c.given.bitmap.has_value()) << c.name;
        if (made.bitmap) {
            EXPECT_EQ(made.bitmap->toWorld, c.given.toWorld.has_value()) << c.name;
        }
    }
}

TEST(ReadShares, FourSharesOfAtMostAHundredInAll)
{
    using Shares = std::array<int, 4>;
    // 10 + 20 + 30 + 40 is exactly 100, the largest sum that is taken.
    EXPECT_EQ(std::get<Shares>(ReadShares("10,20,30,40")), (Shares { 10, 20, 30, 40 }));
    // A share out of range is reported before the sum: "10,101,0,0" adds up to 111 but is refused
    // for its 101, while "60,50,0,0" has its shares in range and fails on 110.
    const struct {
        const char* text;
        const char* says;
    } refused[] = {
        { "10,20,30", "\"10,20,30\" is not four shares C,M,Y,S" },
        { "10,20,30,40,0", "\"10,20,30,40,0\" is not four shares C,M,Y,S" },
        { "10,x,30,40", "\"10,x,30,40\": \"x\" is not a whole number" },
        { "10,101,0,0", "\"10,101,0,0\": 101 is outside 0..100" },
        { "60,50,0,0", "TOO MANY: the shares add up to 110, more than 100" },
    };
    // An accepted text would make std::get throw, which GoogleTest reports as a failure.
    for (const auto& r : refused) EXPECT_EQ(std::get<std::string>(ReadShares(r.text)), r.says) << r.text;
}

// The picture is started from three times: the first start records its digest, the second accepts
// the unchanged file, and the third refuses it after it is overwritten. A last start without the
// picture shows what World the refused one had reached.
TEST(RunStart, AFileThatChangedSinceTheRecordIsRefusedBeforeItIsUsed)
{
    testing::TempDir dir;
    const std::string picture = dir.Write("picture.bmp", testing::SolidBmp(0xFFFFFF));
    RunStart start;
    start.seed = 3;
    start.bitmap = BitmapStart { picture, true };
    StartDigests digests;
    SimState first;
    LoadedBitmap bitmap;
    ASSERT_FALSE(StartSimulation(first, bitmap, start, { true, nullptr }, &digests));
    EXPECT_EQ(digests.bitmap, Sha256OfFile(picture).sha256);
    // The start opens no World file, so there is no digest for one.
    EXPECT_FALSE(digests.open);

    SimState same;
    // The digests go in this time instead of coming out; the same bytes must lead to the same
    // World.
    EXPECT_FALSE(StartSimulation(same, bitmap, start, { false, &digests }));
    EXPECT_TRUE(same.World == first.World.Grid());

    // Same path, other color: the start itself stays as it was and only the file's contents
    // differ.
    dir.Write("picture.bmp", testing::SolidBmp(0x00FFFF));
    SimState changed;
    const auto failure = StartSimulation(changed, bitmap, start, { false, &digests });
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->message.find(picture + ": the file has changed since the Run was recorded"), std::string::npos) << failure->message;
    SimState fillOnly;
    RunStart fill = start;
    // Without the bitmap, the same seed and fill give the World as it is before a picture is
    // turned into it, which is where the refused start must have stopped.
    fill.bitmap.reset();
    ASSERT_FALSE(StartSimulation(fillOnly, bitmap, fill));
    EXPECT_TRUE(changed.World == fillOnly.World.Grid()) << "the changed picture was never turned into the World";
    // The picture does replace the whole fill when it is used; without that the comparison above
    // would prove nothing.
    EXPECT_EQ(std::count(first.World.begin(), first.World.end(), CellBarrier), kCellCount) << "white pixels are barriers";
}

} // namespace
} // namespace quorvale
