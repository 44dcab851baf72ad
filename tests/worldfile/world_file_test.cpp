/*
 * Checks that Worlds survive being written and read as text and as .npy arrays, and that bad input
 * is refused with a precise message and without side effects on the cells. A test builds a World
 * or a run of hand-made bytes, sends it through SaveWorld, OpenWorld or ReadWorldFile, or straight
 * into ParseWorldText or ParseNpy, and compares cells, messages or raw bytes. The tests through a
 * simulation also pin what opening does to the form: the frame number and the population box.
 * Tests that touch the disk work in a TempDir of their own; what they share is the process itself,
 * whose peak memory, bytes read and SIGPIPE setting are looked at or changed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

#include "form/Drawing.h"
#include "form/FillButtons.h"
#include "support/BytesRead.h"
#include "support/TempDir.h"
#include "support/Worlds.h"
#include "form/OpenButton.h"
#include "form/PlaneButtons.h"
#include "worldfile/WorldFile.h"
#include "worldfile/NpyWorld.h"
#include "worldfile/WorldText.h"

namespace quorvale {
namespace {

using testing::NewSimulation;
using testing::ReadAll;
using testing::TempDir;

// A World holding every code, with barriers: cell (x, y) = (x + 2y) mod 6.
std::unique_ptr<FormSimulation> PatternedWorld()
{
    auto sim = NewSimulation();
    // The two axes have different weights, so a World read with x and y swapped shows at once:
    // cell (1, 0) holds 1, cell (0, 1) holds 2.
    for (int x = 0; x < kWorldSide; ++x)
        for (int y = 0; y < kWorldSide; ++y) testing::SetCell(*sim, x, y, (x + 2 * y) % kCodeCount);
    return sim;
}

// The values of a World in file order, joined by `separator`.
std::string Values(const WorldGrid& world, const std::string& separator, std::size_t count = kCellCount)
{
    // The separator also follows the last value. Codes are single digits, so with a one-character
    // separator the value k, counted from 1, sits at offset 2(k - 1); the tests below patch and
    // cut the text by such offsets.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += std::to_string(int(world[i])) + separator;
    return text;
}

TEST(WorldFile, SavedBytesAreColumnLinesEndingInCrLf)
{
    TempDir dir;
    auto sim = PatternedWorld();
    ASSERT_EQ(SaveWorld(sim->State.World, dir.File("w.txt")), std::nullopt);
    const std::string bytes = ReadAll(dir.File("w.txt"));
    // 200 lines of 402 bytes each: 200 values of a digit and a blank, then CR LF. The assertion
    // stops the test here on a shorter file, because substr below throws when its start lies past
    // the end.
    ASSERT_EQ(bytes.size(), 80400u);
    for (int x = 0; x < kWorldSide; ++x) {
        const std::string line = bytes.substr(std::size_t(x) * 402, 402);
        // Offset 398 = 2 * 199 is the digit of the line's last cell, (x, 199). For x = 0 that is
        // 398 mod 6 = 2, so the line ends in "2 \r\n".
        EXPECT_EQ(line.substr(398), std::to_string((x + 2 * 199) % 6) + " \r\n") << "line " << x;
        EXPECT_EQ(line[0], char('0' + x % 6)) << "line " << x << " begins with cell (x, 0)";
        EXPECT_EQ(line[2], char('0' + (x + 2) % 6)) << "then cell (x, 1)";
    }
}

TEST(WorldFile, SaveThenOpenRestoresEveryCell)
{
    TempDir dir;
    auto saved = PatternedWorld();
    ASSERT_EQ(SaveWorld(saved->State.World, dir.File("w.txt")), std::nullopt);
    auto sim = NewSimulation();
    FillWorld(*sim);
    RenderWorld(*sim);
    // Taken after rendering the old World, so that the last check can tell a view left alone from
    // one drawn anew.
    const Rgb shownBefore = sim->Form.PaintBox.Pixel(1, 1);
    // A number other than 0, or the reset to frame 0 checked below would pass without any reset.
    sim->State.FrameNumber = 33;
    EXPECT_EQ(OpenWorld(*sim, dir.File("w.txt")), std::nullopt);
    EXPECT_EQ(sim->State.World, saved->State.World);
    EXPECT_EQ(sim->State.FrameNumber, 0);
    EXPECT_EQ(sim->Form.EditFrame, "0");
    const auto counts = testing::CodeCounts(*sim);
    // Population counts the cells that are neither empty nor barriers. The expected numbers are
    // counted from the opened World, so they hold only if opening refreshed the totals as well as
    // the cells.
    EXPECT_EQ(sim->State.Population, kCellCount - counts[CellEmpty] - counts[CellBarrier]);
    EXPECT_EQ(sim->Form.EditYellowMoves, std::to_string(counts[CellYellow]));
    EXPECT_EQ(sim->Form.GroupBoxTotalNumbers, " Current Population ");
    EXPECT_EQ(sim->Form.PaintBox.Pixel(1, 1), shownBefore) << "opening does not redraw the view";
}

TEST(WorldFile, AnyWhitespaceLayoutOpensToTheSameWorld)
{
    TempDir dir;
    auto saved = PatternedWorld();
    const WorldGrid& w = saved->State.World.Grid();
    // The layout with plus signs ends in a lone "+", left over by the separator; it does no harm
    // since reading ends with the 40000th value, just as for the garbage after it. The last layout
    // joins two literals because the "a" of "anything" is a hex digit and would be taken into the
    // \x1A escape.
    const std::string layouts[] = {
        Values(w, " "), // one line
        Values(w, "\n"), // one value a line
        Values(w, "\t\r\n\v\f  "),
        "\n\n  " + Values(w, " ") + "\r\n",
        Values(w, "\r\r "), // CR bytes are dropped
        "+" + Values(w, " +"), // plus signs
        Values(w, " ") + "garbage after the last value",
        Values(w, " ") + "\x1A" + "anything",
    };
    for (const std::string& text : layouts) {
        auto sim = NewSimulation();
        EXPECT_EQ(OpenWorld(*sim, dir.Write("layout.txt", text)), std::nullopt);
        EXPECT_EQ(sim->State.World, saved->State.World);
    }
    // Leading zeros do not split a number.
    std::string zeros = Values(w, " ");
    // The first cell is 0, so the text now begins with "0000 ". Were each zero taken as a value,
    // all later cells would shift by three places and the comparison would fail.
    zeros.replace(0, 1, "000" + std::to_string(int(w[0])));
    auto sim = NewSimulation();
    EXPECT_EQ(OpenWorld(*sim, dir.Write("zeros.txt", zeros)), std::nullopt);
    EXPECT_EQ(sim->State.World, saved->State.World);
}

TEST(WorldFile, AFileThatHoldsNoWholeWorldChangesNoCell)
{
    TempDir dir;
    // A copy, because the simulation returned by PatternedWorld is destroyed at the end of this
    // statement.
    const WorldGrid pattern = PatternedWorld()->State.World.Grid();
    std::string seventhLetter = Values(pattern, " ");
    // Offset 12 = 2 * 6. Messages count values from 1, so this is value 7 there; in the same way
    // offset 8 in the next string is value 5.
    seventhLetter[12] = 'x'; // the 7th value
    std::string six = Values(pattern, " ");
    six[8] = '6';
    std::string minusOne = "-1 " + Values(pattern, " ").substr(2);
    // Ten values take 20 characters, so the huge number is put in as value 11 and the usual values
    // go on after it.
    std::string huge = Values(pattern, " ", 10) + "99999999999 " + Values(pattern, " ").substr(20);
    // The byte 0x1A ends the text wherever it stands: 40000 good values follow it here, yet only
    // the 500 before it count.
    std::string eofMark = Values(pattern, " ", 500) + "\x1A" + Values(pattern, " ");
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        { "empty", "", "ends after 0 values" },
        { "300 values", Values(pattern, " ", 300), "ends after 300 values" },
        { "a letter at the 7th value", seventhLetter, "value 7: 'x' is not a number" },
        { "a code of 6", six, "value 5: 6 is not a cell code" },
        { "a code of -1", minusOne, "value 1: -1 is not a cell code" },
        { "past 32 bits", huge, "value 11: the number does not fit in 32 bits" },
        { "2147483648", "2147483648 " + Values(pattern, " "), "value 1: the number does not fit" },
        { "0x1A in the middle", eofMark, "ends after 500 values" },
        { "a lone sign", "- 1 2", "value 1: a sign without digits" },
        { "a sign before a letter", "1 +x 2", "value 2: a sign without digits" },
        { "a sign at the end", "1 2 -", "value 3: a sign without digits at the end of the file" },
    };
    for (const auto& c : cases) {
        auto sim = NewSimulation();
        FillWorld(*sim);
        // Compared after the failed open. Several cases fail after good values have been read,
        // value 11 or value 501 for example, so this catches a reader that writes cells into the
        // World as it goes.
        const WorldGrid before = sim->State.World.Grid();
        const std::string path = dir.Write("bad.txt", c.text);
        sim->State.FrameNumber = 9;
        const FileError error = OpenWorld(*sim, path);
        ASSERT_TRUE(error.has_value()) << c.name;
        EXPECT_NE(error->find(path), std::string::npos) << *error;
        EXPECT_NE(error->find(c.says), std::string::npos) << c.name << ": " << *error;
        EXPECT_EQ(sim->State.World, before) << c.name;
        // A failed open leaves the cells but still goes back to frame 0 and shows the population,
        // the same as a successful one.
        EXPECT_EQ(sim->State.FrameNumber, 0) << c.name;
        EXPECT_EQ(sim->Form.GroupBoxTotalNumbers, " Current Population ") << c.name;
    }
}

// The peak memory of this process so far, in megabytes.
long PeakMegabytes()
{
    // Linux gives ru_maxrss in kilobytes. It is a high-water mark that does not go down when
    // memory is freed, so the difference of two calls tells how far the peak rose between them.
    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

TEST(WorldFile, ReadingStopsAtTheLastValueAndEveryFailureIsNamed)
{
    // An endless pipe or a huge tail is read no further than the 40000th value; a folder, a
    // read error or bytes that are no number end the read with the system's reason.
    std::signal(SIGPIPE, SIG_IGN); // the endless writer learns of the reader's end from EPIPE
    TempDir dir;
    auto saved = PatternedWorld();
    const std::string withTail = dir.File("tail.txt");
    ASSERT_EQ(SaveWorld(saved->State.World, withTail), std::nullopt);
    // The file grows by 1 GiB that reads as zero bytes. A zero byte is refused as no number, as
    // the /dev/zero case shows, so the World opens only if reading ends at its last value.
    std::filesystem::resize_file(withTail, std::filesystem::file_size(withTail) + (std::uintmax_t(1) << 30));

    int endless[2];
    ASSERT_EQ(pipe(endless), 0);
    // The thread gets the write end by value and closes it itself. Its loop ends when write fails,
    // which happens once no read end of the pipe is open any more.
    std::thread writer([fd = endless[1]] {
        std::string chunk;
        // 2048 times two bytes is 4096, the size up to which Linux writes to a pipe in one piece.
        for (int i = 0; i < 2048; ++i) chunk += "3 ";
        while (write(fd, chunk.data(), chunk.size()) > 0) { }
        close(fd);
    });
    const struct {
        const char* name;
        std::string path;
        const char* says; // empty: a World is read
    } cases[] = {
        { "a folder", dir.File(""), "cannot open it: Is a directory" },
        { "a read error", "/proc/self/mem", "reading failed: Input/output error" },
        { "a world and 1 GB after it", withTail, "" },
        { "/dev/zero", "/dev/zero", "the byte 0x00 is not a number" },
        { "an endless pipe of values", "/dev/fd/" + std::to_string(endless[0]), "" },
    };
    for (const auto& c : cases) {
        auto sim = NewSimulation();
        FillWorld(*sim);
        const WorldGrid before = sim->State.World.Grid();
        // Measured anew for each case, so that one case's memory is not charged to the next.
        const long peakBefore = PeakMegabytes();
        const auto start = std::chrono::steady_clock::now();
        const FileError error = OpenWorld(*sim, c.path);
        // A reader that wants the whole input would run through a gigabyte, or never come back
        // from the endless pipe.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
        EXPECT_LT(PeakMegabytes() - peakBefore, 32) << c.name << ": read no further than needed";
        // An empty string begins with its end mark, 0, and so picks the branch that expects a
        // World.
        if (*c.says) {
            ASSERT_TRUE(error) << c.name;
            EXPECT_NE(error->find(c.path), std::string::npos) << *error;
            EXPECT_NE(error->find(c.says), std::string::npos) << c.name << ": " << *error;
            EXPECT_EQ(sim->State.World, before) << c.name;
        } else {
            EXPECT_EQ(error, std::nullopt) << c.name << ": " << error.value_or("");
        }
    }
    // This must come before the join: the writer sits in write on a full pipe and wakes with EPIPE
    // only when the last read end is closed. Joining first would wait forever.
    close(endless[0]);
    writer.join();
}

TEST(WorldFile, FitsInt32AtTheEdgesButIsNoCode)
{
    // The lowest and highest 32-bit numbers are named in full as no cell code, whereas 2147483648,
    // one higher, gets the message that it does not fit. The lone number is also judged before the
    // text is found too short for a World.
    auto parsed = ParseWorldText("-2147483648");
    ASSERT_TRUE(std::holds_alternative<WorldTextError>(parsed));
    EXPECT_EQ(std::get<WorldTextError>(parsed).reason, "-2147483648 is not a cell code (0 to 5)");
    parsed = ParseWorldText("2147483647");
    EXPECT_EQ(std::get<WorldTextError>(parsed).reason, "2147483647 is not a cell code (0 to 5)");
}

TEST(WorldFile, ACancelledOrMissingOpenStillResetsTheFrameAndShowsTheCounts)
{
    TempDir dir;
    auto sim = NewSimulation();
    FillWorld(*sim);
    const WorldGrid before = sim->State.World.Grid();
    sim->State.FrameNumber = 4;
    sim->Form.GroupBoxTotalNumbers = " Moves per Frame ";
    // No path stands for a cancelled dialog. That is no error, so nothing is returned, yet the
    // frame and the population box change as on a real open.
    EXPECT_EQ(OpenWorld(*sim, std::nullopt), std::nullopt);
    EXPECT_EQ(sim->State.FrameNumber, 0);
    EXPECT_EQ(sim->Form.GroupBoxTotalNumbers, " Current Population ");

    const FileError missing = OpenWorld(*sim, dir.File("missing.txt"));
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("missing.txt"), std::string::npos);
    EXPECT_NE(missing->find("No such file"), std::string::npos) << *missing;
    EXPECT_EQ(sim->State.World, before);
}

TEST(WorldFile, AFailedSaveLeavesTheOldFile)
{
    TempDir dir;
    auto sim = PatternedWorld();
    // The target is a folder: the new file cannot replace it.
    const std::string folder = dir.File("a-folder");
    std::filesystem::create_directory(folder);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the save is tried.
    std::ofstream(folder + "/inside.txt") << "kept";
    const FileError error = SaveWorld(sim->State.World, folder);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(folder), std::string::npos) << *error;
    EXPECT_EQ(ReadAll(folder + "/inside.txt"), "kept");
    // No temporary file is left behind.
    int entries = 0;
    // The iterator does not go into subfolders, so the one entry expected is a-folder itself; a
    // leftover temporary file beside it would make two.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.File(""))) ++entries;
    EXPECT_EQ(entries, 1);

    // The message must name the path the caller asked for, not that of some temporary file.
    const FileError noFolder = SaveWorld(sim->State.World, dir.File("no-such-folder/w.txt"));
    ASSERT_TRUE(noFolder);
    EXPECT_NE(noFolder->find("no-such-folder/w.txt"), std::string::npos);
}

TEST(WorldFile, SavingReplacesAnOldFileWhole)
{
    TempDir dir;
    // Longer than the 80400 bytes of the new text, so writing over the old file without cutting it
    // would leave a tail of nines.
    const std::string path = dir.Write("w.txt", std::string(100000, '9'));
    // Set by chmod and not at creation, so the umask has no say. A new file put in the old one's
    // place would not have this mode unless the save carries it over.
    chmod(path.c_str(), 0640);
    auto sim = PatternedWorld();
    ASSERT_EQ(SaveWorld(sim->State.World, path), std::nullopt);
    EXPECT_EQ(ReadAll(path), WorldText(sim->State.World.Grid()));
    struct stat st { };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";
}

// PatternedWorld repeats every six columns and has a fixed side. Random codes also show a shift by
// a whole period, and the side is free.
WorldGrid RandomGrid(int side, std::uint64_t seed)
{
    RandomSource random(seed);
    WorldGrid grid(side);
    for (std::uint8_t& code : grid) code = std::uint8_t(random.RandomBelow(kCodeCount));
    return grid;
}

TEST(WorldFile, WorldsOfAnySideRoundTripAsTextAndAsNpy)
{
    TempDir dir;
    // 16 is the smallest side allowed, 17 an odd one, 201 one more than the window's 200, and 1000
    // a large one.
    for (const int side : { 16, 17, 201, 1000 }) {
        const WorldGrid grid = RandomGrid(side, std::uint64_t(side));
        const std::string text = WorldText(grid);
        ASSERT_EQ(std::count(text.begin(), text.begin() + std::ptrdiff_t(text.find('\n')), ' '), side) << "a line a column";
        auto parsed = ParseWorldText(text, WorldSide::FromFile());
        ASSERT_TRUE(std::holds_alternative<WorldGrid>(parsed)) << side;
        EXPECT_EQ(std::get<WorldGrid>(parsed), grid) << side;

        auto world = std::make_unique<SimState>(side);
        world->World.Assign(grid);
        // The extension is told case-blind: "W.NPY" is an .npy file as "w.npy" is.
        for (const std::string name : { "w.txt", "w.npy", "W.NPY" }) {
            const std::string path = dir.File(std::to_string(side) + name);
            ASSERT_FALSE(SaveWorld(world->World, path));
            // IsNpy looks at the bytes written, so this checks that the extension chose the format
            // and not merely the name.
            EXPECT_EQ(IsNpy(testing::ReadAll(path)), name != "w.txt") << path;
            // Starts with side 0: the side must come from the file and not from the grid handed
            // in.
            WorldGrid read(0);
            ASSERT_FALSE(ReadWorldFile(path, read, Waiting::Allowed, WorldSide::FromFile())) << path;
            EXPECT_EQ(read, grid) << path;
        }
        // numpy's layout: rows of the picture one after another, [row, column].
        const std::string npy = NpyBytes(grid);
        // The whole size and the cells alone leave the same remainder by 64 only if the header's
        // length is a multiple of 64. For side 17 both give 289 mod 64 = 33.
        ASSERT_EQ(npy.size() % 64, std::size_t(side) * std::size_t(side) % 64) << "the data starts at a multiple of 64";
        const std::size_t data = npy.size() - grid.size();
        // One byte on is the next column of the same row, cell (1, 0); one side on is the next
        // row, cell (0, 1). The text format runs the other way, one column of cells to a line.
        EXPECT_EQ(std::uint8_t(npy[data + 1]), grid.At({ 1, 0 }));
        EXPECT_EQ(std::uint8_t(npy[data + std::size_t(side)]), grid.At({ 0, 1 }));
        EXPECT_NE(npy.substr(0, data).find("'shape': (" + std::to_string(side) + ", " + std::to_string(side) + ")"), std::string::npos);
    }
}

TEST(WorldFile, TheSideIsTheFilesOrTheOneGivenAndAMismatchIsRefusedNamingBoth)
{
    const std::string side17 = WorldText(RandomGrid(17, 3)), side200 = WorldText(RandomGrid(200, 4));
    // A 200 x 200 file laid out loosely: ten values a line, which tells no side, and forty, which would
    // tell side 40 but for the values that follow.
    std::string loose, loose40, loose300;
    // Ten is below the smallest side, 16, so such a first line names no side. Forty would be a
    // World of 1600 values, but 40000 come. Three hundred would need 90000; the text ends after
    // 133 full lines and 100 values more.
    for (int k = 0; k < kCellCount; ++k) {
        loose += (k % 10 == 9) ? "1\n" : "1 ";
        loose40 += (k % 40 == 39) ? "1\n" : "1 ";
        loose300 += (k % 300 == 299) ? "1\n" : "1 ";
    }
    // 290 values fit neither the 289 of side 17 nor the 40000 of side 200, so the message has to
    // give both counts.
    const std::string side17More = side17 + "1 ";
    const struct {
        const char* name;
        // A reference, to spare copies of the long texts. One case passes a temporary, loose300 +
        // "1 ", which lives as long as the array because the array is initialized with braces.
        const std::string& text;
        WorldSide side;
        int expectedSide; // 0: refused
        const char* message;
    } cases[] = {
        { "a side-17 file, side from the file", side17, WorldSide::FromFile(), 17, "" },
        { "a side-17 file, side 17 given", side17, WorldSide::Given(17), 17, "" },
        { "a side-17 file, side 200 given", side17, WorldSide::Given(200), 0, "its first line holds 17 values, a world of side 17, not of side 200" },
        { "a side-200 file, side 17 given", side200, WorldSide::Given(17), 0,
            "its first line holds 200 values, a world of side 200, not of side 17" },
        { "a side-200 file in the window", side200, WorldSide::Window(), 200, "" },
        { "the loose file, side from the file", loose, WorldSide::FromFile(), 200, "" },
        { "forty a line, side from the file", loose40, WorldSide::FromFile(), 200, "" },
        { "300 a line, side from the file", loose300, WorldSide::FromFile(), 200, "" },
        { "a side-17 file and one value more, side from the file", side17More, WorldSide::FromFile(), 0,
            "its first line holds 17 values, a world of side 17, but the file ends after 290 values (a world of side 17 needs 289, one of "
            "side 200 needs 40000; say the side to read it as another)" },
        { "300 a line, side 200 given", loose300, WorldSide::Given(200), 200, "" },
        { "300 a line and one value more, side 200 given", loose300 + "1 ", WorldSide::Given(200), 0,
            "its first line holds 300 values, a world of side 300, not of side 200" },
        { "forty a line, side 200 given", loose40, WorldSide::Given(200), 200, "" },
        { "the loose file, side 200 given", loose, WorldSide::Given(200), 200, "" },
        { "the loose file in the window", loose, WorldSide::Window(), 200, "" },
        { "a side-17 file in the window", side17, WorldSide::Window(), 0, "the file ends after 289 values; a world needs 40000" },
    };
    // With a side given, the number of values decides first: 40000 values laid out 300 a line are
    // a World of side 200. The first line's count is brought up only when the total does not fit,
    // as with 40001 values.
    for (const auto& c : cases) {
        auto parsed = ParseWorldText(c.text, c.side);
        if (c.expectedSide) {
            // The message text is built only when the assertion fails, so std::get is not reached
            // while parsed holds a grid, where it would throw.
            ASSERT_TRUE(std::holds_alternative<WorldGrid>(parsed)) << c.name << ": " << std::get<WorldTextError>(parsed).Describe();
            EXPECT_EQ(std::get<WorldGrid>(parsed).Side(), c.expectedSide) << c.name;
        } else {
            ASSERT_TRUE(std::holds_alternative<WorldTextError>(parsed)) << c.name;
            EXPECT_EQ(std::get<WorldTextError>(parsed).Describe(), c.message) << c.name;
        }
    }
}

// A wider World than the side given is refused once its values run past the given side's: the
// rest of a big file is never read.
TEST(WorldFile, AWiderWorldIsRefusedWithoutReadingItsRest)
{
    const std::string text = WorldText(RandomGrid(1000, 5));
    constexpr std::size_t kChunk = 4096;
    std::size_t at = 0;
    const auto parsed = ParseWorldText(
        [&]() -> std::string_view {
            // Hands out the text in pieces of 4096 bytes, the way a file is read, and empty views
            // once it is used up. The views point into text, which outlives the parse.
            const std::string_view next = std::string_view(text).substr(std::min(at, text.size()), kChunk);
            at += next.size();
            return next;
        },
        WorldSide::Given(200));
    ASSERT_TRUE(std::holds_alternative<WorldTextError>(parsed));
    EXPECT_EQ(std::get<WorldTextError>(parsed).Describe(), "its first line holds 1000 values, a world of side 1000, not of side 200");
    EXPECT_LT(at, 40001 * 2 + kChunk) << "read on past the 40001st value";
}

// An .npy file's first bytes with `header` in format 2.0, whose header may be of any length.
std::string NpyHeaderBytes(const std::string& header)
{
    // The magic bytes and major version 2; the minor version 0 is added by itself because a zero
    // inside the literal would end the string there.
    std::string bytes = "\x93NUMPY\x02";
    bytes += '\0';
    // The header's length as four bytes, lowest first: 300 is 0x12C and becomes 2C 01 00 00.
    // Nothing is padded, so the data need not start at a multiple of 64.
    for (int k = 0; k < 4; ++k) bytes += char((header.size() >> (8 * k)) & 0xFF);
    return bytes + header;
}

TEST(WorldFile, AnNpyFileIsReadInEitherOrderAndAnythingButASquareOfCodesIsRefused)
{
    const WorldGrid grid = RandomGrid(20, 9);
    const std::string rows = NpyBytes(grid);
    const std::size_t data = rows.size() - grid.size();
    // The same array stored column by column, as numpy writes a Fortran-ordered one.
    std::string columns = rows.substr(0, data);
    // "True " has a blank to match the five letters of "False", so the length stored before the
    // header stays right and the data stays in place.
    columns.replace(columns.find("False"), 5, "True ");
    // The grid keeps its cells column by column in memory, which is just the Fortran order of an
    // array indexed [row, column], so its bytes can be appended as they are.
    columns.append(reinterpret_cast<const char*>(grid.data()), grid.size());
    for (const std::string* bytes : std::initializer_list<const std::string*> { &rows, &columns }) {
        auto parsed = ParseNpy(*bytes);
        ASSERT_TRUE(std::holds_alternative<WorldGrid>(parsed)) << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<WorldGrid>(parsed), grid);
    }
    // Changes the header's text but not its stored length. Replacements that must leave the data
    // in place are of equal length: "(400,)  " has two blanks to fill the eight characters of
    // "(20, 20)".
    const auto withHeader = [&](const std::string& from, const std::string& to) {
        std::string bytes = rows;
        bytes.replace(bytes.find(from), from.size(), to);
        return bytes;
    };
    std::string badCode = rows;
    // 21 = 1 * 20 + 1, so with sides of 20 the bad byte lies in row 1, column 1.
    badCode[data + 21] = 6; // row 1, column 1
    std::string minusOne = withHeader("'|u1'", "'|i1'");
    // The header now says signed bytes, in which 0xFF is -1; the message must show that and not
    // 255.
    minusOne[data + 2] = char(0xFF); // row 0, column 2
    const auto withWholeHeader = [&](const std::string& header) { return NpyHeaderBytes(header) + rows.substr(data); };
    const std::string dictionary = "{'descr': '|u1', 'fortran_order': False, 'shape': (20, 20), }";
    // 30000 brackets deep, 60000 characters in all, which stays under the header limit of 65536. A
    // reader that calls itself for each bracket would go that deep; here the header must end in a
    // plain refusal, closed brackets or not.
    const std::string deep = std::string(30000, '(') + std::string(30000, ')');
    // Headers numpy reads, written otherwise than this program writes them.
    for (const std::string& header : {
             "{'descr': '|u1', " + std::string(16000, ' ') + "'fortran_order': False, 'shape': (20, 20), }\n",
             std::string("{\"shape\": (20L, 20L), \"fortran_order\": False, \"descr\": \"<u1\"}"),
             "{'descr': 'u1', 'fortran_order': False, 'shape': (20,20)}" + std::string(3000, ' ') + "\n",
         }) {
        // The headers differ from NpyBytes' own in ways that do not change their meaning: long
        // runs of blanks, double quotes, another order of keys, the L that Python 2 put after long
        // integers, and a byte-order mark that says nothing for single bytes.
        auto parsed = ParseNpy(withWholeHeader(header));
        ASSERT_TRUE(std::holds_alternative<WorldGrid>(parsed)) << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<WorldGrid>(parsed), grid);
    }
    // The version cases pass a length to std::string because their bytes include zeros, which
    // would otherwise end the string early. The version is shown as two decimal numbers: the bytes
    // 01 10 give 1.16. A shape of (10, 10) is refused for its side before the 400 bytes of data
    // are held against it.
    const struct {
        std::string bytes;
        const char* message;
    } refused[] = {
        { withHeader("'shape': (20, 20)", "'shape': (20, 20), 'shape': (30, 30)"), "the .npy header gives shape twice" },
        { minusOne, "row 0, column 2: -1 is not a cell code (0 to 5)" },
        { withWholeHeader(dictionary + std::string(kMostNpyHeader, ' ')), "the .npy header is longer than 65536 bytes" },
        { withWholeHeader("{'descr': '|u1', 'x': " + deep + ", 'fortran_order': False, 'shape': (20, 20)}"),
            "the .npy header holds x, a key numpy does not write" },
        { withWholeHeader("{'descr': '|u1', 'x': " + deep.substr(0, 30000) + ", 'fortran_order': False, 'shape': (20, 20)}"),
            "the .npy header is not a dictionary" },
        { withWholeHeader("{'descr': '|u1', 'fortran_order': False, 'shape': (20, 20)} junk"), "the .npy header goes on after its dictionary" },
        { withWholeHeader("{'descr': '|u1', 'fortran_order': False, 'shape': (123456789012, 123456789012)}"),
            "the array's shape holds a number too long for a side" },
        { withWholeHeader("{'descr': '|u1', 'fortran_order': 'no', 'shape': (20, 20)}"), "the .npy header does not say the array's order" },
        { withWholeHeader("{'descr': [('a', '|u1')], 'fortran_order': False, 'shape': (20, 20)}"), "the array is not of bytes (uint8)" },
        { rows.substr(0, rows.size() - 1), "the array holds 399 bytes, not the 400 of a 20 x 20 world" },
        { withHeader("'|u1'", "'<f8'"), "the array is not of bytes (uint8)" },
        { withHeader("(20, 20)", "(20, 21)"), "the array is 20 x 21, not square" },
        { withHeader("(20, 20)", "(10, 10)"), "a side of 10: a world's side is 16 to 16384" },
        { withHeader("(20, 20)", "(400,)  "), "the array is not two-dimensional" },
        { badCode, "row 1, column 1: 6 is not a cell code (0 to 5)" },
        { std::string("\x93NUMPY\x09\x00\x00\x00", 10), "an .npy format version (9.0) this program does not read" },
        // numpy reads the versions 1.0, 2.0 and 3.0 only, and a side as Python reads a number.
        { std::string("\x93NUMPY\x01\x10\x00\x00", 10), "an .npy format version (1.16) this program does not read" },
        { std::string("\x93NUMPY\x03\x04\x00\x00\x00\x00", 12), "an .npy format version (3.4) this program does not read" },
        { withHeader("(20, 20)", "(20,020)"), "the array is not two-dimensional" },
    };
    for (const auto& r : refused) {
        auto parsed = ParseNpy(r.bytes);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << r.message;
        // Only the beginning is compared, so a message may go on with more detail, such as the
        // header's text.
        EXPECT_EQ(std::get<std::string>(parsed).substr(0, std::string(r.message).size()), r.message);
    }
}

TEST(WorldFile, AnNpyHeaderReachesAMessageEscapedAndCutShort)
{
    // A header that is no dictionary, with a terminal's escape sequence, a line feed that would
    // forge a second line, and a megabyte of text.
    auto parsed = ParseNpy(
        NpyHeaderBytes("{'descr': '\x1b[2J\nerror: forged', 'shape': (20, 20), 'fortran_order': False, 'x': '" + std::string(60000, 'a') + "'"));
    // The header lacks its closing brace and so is no dictionary. At some 60000 characters it is
    // still under the length limit, so the refusal quotes it and does not just call it too long.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    const std::string& message = std::get<std::string>(parsed);
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_NE(message.find("\\x1b[2J\\nerror: forged"), std::string::npos) << message;
    EXPECT_LT(message.size(), 400u);
    // Bytes that each take four characters to show are cut as short.
    auto controls = ParseNpy(NpyHeaderBytes(std::string(3000, '\x01')));
    ASSERT_TRUE(std::holds_alternative<std::string>(controls));
    EXPECT_NE(std::get<std::string>(controls).find("\\x01\\x01"), std::string::npos);
    // Each \x01 byte is shown as the four characters \x01, so a cut that counted the header's
    // bytes could let through a message four times as long. The same limit of 400 holds as for
    // plain text.
    EXPECT_LT(std::get<std::string>(controls).size(), 400u) << std::get<std::string>(controls);
}

TEST(WorldFile, AFileOfAnotherSideOrOfNothingButPaddingIsGivenUpOnEarly)
{
    TempDir dir;
    // The .npy file of a side-16384 World, 268 MB (sparse on disk): its header tells the side.
    const std::string big = NpyHeaderBytes("{'descr': '|u1', 'fortran_order': False, 'shape': (16384, 16384), }\n");
    const std::string npy = dir.Write("big.npy", big);
    // Extends the file by 16384 * 16384 zero bytes, so it has the full size its header promises
    // without the cells being written.
    ASSERT_EQ(truncate(npy.c_str(), off_t(big.size()) + off_t(16384) * 16384), 0);
    // The header alone must be accepted. That shows 16384 is a side allowed, and that the refusal
    // below comes from the side asked for, 200.
    ASSERT_TRUE(std::holds_alternative<NpyLayout>(ParseNpyHeader(big))) << std::get<std::string>(ParseNpyHeader(big));
    const struct {
        const char* name;
        std::string path;
        const char* says;
    } cases[] = {
        { "an .npy file of another side", npy, "a world of side 16384, not of side 200" },
        { "blanks only", dir.Write("blanks.txt", std::string(8 << 20, ' ')),
            "reading gave up after 0 values, at more than 1048576 blanks in a row; a world needs 40000" },
        { "one number of leading zeros", dir.Write("zeros.txt", std::string(8 << 20, '0')), "value 1: a number of more than 20 digits" },
    };
    for (const auto& c : cases) {
        WorldGrid world(200);
        // The counter runs on through the test, so only the difference around the call belongs to
        // this read.
        const long long before = testing::BytesReadSoFar();
        const FileError error = ReadWorldFile(c.path, world, Waiting::Never, WorldSide::Given(200));
        const long long read = testing::BytesReadSoFar() - before;
        ASSERT_TRUE(error) << c.name;
        EXPECT_NE(error->find(c.says), std::string::npos) << c.name << ": " << *error;
        // 2 MiB leaves room for the 1048576 blanks that are put up with in a row, plus some
        // buffering, but is far less than the 8 MiB or 268 MB the files hold.
        EXPECT_LT(read, 2 << 20) << c.name << ": read on";
    }
    // A World followed by a long run of blanks is that World; reading stops in the blanks.
    const WorldGrid grid = RandomGrid(200, 4);
    const std::string padded = dir.Write("padded.txt", WorldText(grid) + std::string(8 << 20, ' '));
    // With either kind of side the reader has to look past value 40000, since one value more would
    // change the answer. The blanks after the World therefore are read, but only up to the limit
    // on a run of them, and that limit is no error here because the World is whole.
    for (const WorldSide side : { WorldSide::Given(200), WorldSide::FromFile() }) {
        WorldGrid world(0);
        const long long before = testing::BytesReadSoFar();
        EXPECT_EQ(ReadWorldFile(padded, world, Waiting::Never, side), std::nullopt);
        EXPECT_EQ(world, grid);
        EXPECT_LT(testing::BytesReadSoFar() - before, 2 << 20);
    }
}

} // namespace
} // namespace quorvale
