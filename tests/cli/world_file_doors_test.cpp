// World files of every side through every door that opens them: the window's and the page's
// "Open" (one handler), quorvale-cli's single Run and its sweep. A 200 x 200 file opens wherever
// its line breaks fall; a World of another side is taken at its side where a door takes any
// side, and refused naming its side where a door's World is 200 x 200: never read scrambled.
#include <gtest/gtest.h>

#include <random>

#include "form/FormSimulation.h"
#include "support/CliCall.h"
#include "support/TempDir.h"
#include "worldfile/NpyWorld.h"
#include "form/OpenButton.h"
#include "worldfile/WorldFile.h"
#include "worldfile/WorldText.h"

namespace quorvale {
namespace {

WorldGrid RandomWorld(int side, std::uint32_t seed)
{
    std::mt19937 random(seed);
    WorldGrid grid(side);
    for (std::uint8_t& cell : grid) cell = std::uint8_t(random() % kCodeCount);
    return grid;
}

// A World's values in file order, `perLine` to a line ending in `end`.
std::string Lines(const WorldGrid& world, std::size_t perLine, const std::string& end)
{
    std::string text;
    for (std::size_t i = 0; i < world.size(); ++i) text += std::to_string(int(world[i])) + (i % perLine == perLine - 1 ? end : " ");
    return text;
}

TEST(WorldFileDoors, EveryDoorReadsAFileAsTheWorldItIsOrRefusesItNamingItsSide)
{
    testing::TempDir dir;
    const WorldGrid w200 = RandomWorld(200, 1);
    const struct {
        const char* name;
        std::string file; // its name: .npy or text
        std::string bytes;
        int side; // the World the file is
    } files[] = {
        { "200 x 200 on one line", "one-line.txt", Lines(w200, 40000, " "), 200 },
        { "200 x 200, 300 values a line", "odd-breaks.txt", Lines(w200, 300, "\r\n"), 200 },
        { "200 x 200, 17 values a line", "short-lines.txt", Lines(w200, 17, "\n"), 200 },
        { "200 x 200, lines ending in CR alone", "cr-only.txt", Lines(w200, 200, " \r"), 200 },
        { "side 16, text", "side16.txt", WorldText(RandomWorld(16, 2)), 16 },
        { "side 201, text", "side201.txt", WorldText(RandomWorld(201, 3)), 201 },
        { "side 300, text", "side300.txt", WorldText(RandomWorld(300, 4)), 300 },
        { "side 16, .npy", "side16.npy", NpyBytes(RandomWorld(16, 5)), 16 },
        { "side 300, .npy", "side300.npy", NpyBytes(RandomWorld(300, 6)), 300 },
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.Write(f.file, f.bytes);
        const std::string refusal = "a world of side " + std::to_string(f.side) + ", not of side 200";

        // The window and the page: a 200 x 200 World or a refusal that leaves the World alone.
        FormSimulation form;
        form.State.World.Fill(CellCyan);
        const FileError opened = OpenWorld(form, path);
        if (f.side == kWorldSide) {
            ASSERT_FALSE(opened) << *opened;
            EXPECT_EQ(form.State.World.Grid(), w200);
        } else {
            ASSERT_TRUE(opened);
            EXPECT_NE(opened->find(refusal), std::string::npos) << *opened;
            EXPECT_EQ(form.State.World.Grid(), WorldGrid(kWorldSide, CellCyan));
        }

        // quorvale-cli's single Run takes the file's side.
        const std::string saved = dir.File("saved.npy");
        const auto single = testing::RunCliWith({ "--open", path, "--frames", "1", "--quiet", "--save", saved });
        ASSERT_EQ(single.code, 0) << single.err;
        WorldGrid read(0);
        ASSERT_FALSE(ReadWorldFile(saved, read, Waiting::Allowed, WorldSide::FromFile()));
        EXPECT_EQ(read.Side(), f.side);

        // Its sweep takes the file's side as the single Run does, or the side it is told, and
        // refuses a file of another.
        const auto sweep = testing::RunCliWith({ "sweep", "--open", path, "--frames", "1", "--quiet" });
        EXPECT_EQ(sweep.code, 0) << sweep.err;
        const auto rows = testing::Lines(sweep.out);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].rfind(f.side == kWorldSide ? "0," : std::to_string(f.side) + ",0,", 0), 0u) << rows[1] << ": the side column";
        const auto told = testing::RunCliWith({ "sweep", "--open", path, "--frames", "1", "--quiet", "--side", std::to_string(f.side) });
        EXPECT_EQ(told.code, 0) << told.err;
        EXPECT_EQ(told.out, sweep.out);
        if (f.side != kWorldSide) {
            const auto other = testing::RunCliWith({ "sweep", "--open", path, "--frames", "1", "--quiet", "--side", "200" });
            EXPECT_EQ(other.code, 1);
            EXPECT_NE(other.err.find(refusal), std::string::npos) << other.err;
        }
    }
}

// What a single Run says of a file whose first line tells one side and whose values make none.
TEST(WorldFileDoors, AFileThatIsNoWorldOfItsFirstLinesSideSaysWhereTheSideCameFrom)
{
    testing::TempDir dir;
    const WorldGrid w200 = RandomWorld(200, 7);
    std::string text = Lines(w200, 300, "\n");
    text += "1 2 3 ";
    const auto done = testing::RunCliWith({ "--open", dir.Write("more.txt", text), "--frames", "1", "--quiet" });
    EXPECT_EQ(done.code, 1);
    EXPECT_NE(done.err.find("its first line holds 300 values, a world of side 300, but the file ends after 40003 values (a world of side 300 "
                            "needs 90000, one of side 200 needs 40000; say the side to read it as another)"),
        std::string::npos)
        << done.err;
}

} // namespace
} // namespace quorvale
