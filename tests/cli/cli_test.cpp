/*
 * Runs quorvale-cli through RunCliWith with a list of arguments, then checks the exit code,
 * standard output, standard error and the files written. Code 2 stands for arguments refused
 * before a Run, 1 for a file that cannot be read, understood or written, and 0 for a finished job.
 * Where a result must be exact, a test reopens the saved World or fills one from the same seed,
 * measures it with MeasureWorld and compares the text with the CSV. Many comparisons are of whole
 * outputs, so they rest on a seed giving the same bytes again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <vector>

#include <QImage>

#include "core/Colors.h"
#include "core/SimState.h"
#include "experiments/Measures.h"
#include "planes/BitmapPlanes.h"
#include "session/RunStart.h"
#include "support/CliCall.h"
#include "support/StringSink.h"
#include "support/TempDir.h"
#include "worldfile/WorldFile.h"

namespace quorvale {
namespace {

using Result = testing::CliResult;
using testing::Lines;
using testing::RunCliWith;

// Each case holds one kind of mistake: a number out of range, a word that is no number, an unknown
// name, a list of the wrong length, two options that exclude each other, or an option that does
// not exist.
TEST(Cli, RefusesBadOptionsNamingThemWithoutRunning)
{
    const struct {
        std::vector<std::string> args;
        // The option the message must contain. With two options in a case this tells which one is
        // blamed: --percent with --preset is reported under --preset.
        const char* named;
    } cases[] = {
        { { "--rule", "20" }, "--rule" },
        { { "--rule", "x" }, "--rule" },
        { { "--preference", "17" }, "--preference" },
        { { "--mobility", "-1" }, "--mobility" },
        { { "--shape", "hex" }, "--shape" },
        { { "--apply-to", "nowhere" }, "--apply-to" },
        { { "--frames", "-1" }, "--frames" },
        { { "--preset", "4" }, "--preset" },
        { { "--percent", "10,10" }, "--percent" },
        { { "--percent", "10,10,10,101" }, "--percent" },
        { { "--percent", "10,10,10,10", "--preset", "1" }, "--preset" },
        { { "--seed", "-3" }, "--seed" },
        { { "--frobnicate" }, "--frobnicate" },
    };
    for (const auto& c : cases) {
        const Result r = RunCliWith(c.args);
        EXPECT_EQ(r.code, 2) << c.named;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        // One newline in all means the message is a single line, with no usage text after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        EXPECT_TRUE(r.out.empty()) << "nothing ran";
    }
}

// Unlike the test above, this one pins the wording, so a changed message or bound has to be
// changed here too. Bounds are tested just where 32-bit and 64-bit numbers end: 3000000000 frames
// is over 2147483647 and must be refused, not wrapped to a negative count.
TEST(Cli, RefusesEmptyValuesAndNumbersOutsideTheirRealBounds)
{
    const struct {
        std::vector<std::string> args;
        // A part of the message, not always its start. The sweep of seeds 0-9223372036854775807
        // with three rules counts 3 * 2^63 runs, over the 2^64 - 1 that 64 bits hold, so it needs
        // a message of its own.
        const char* says;
    } cases[] = {
        { { "--open", "" }, "--open: an empty value names nothing" },
        { { "--csv", "" }, "--csv: an empty value names nothing" },
        { { "--summary", "" }, "--summary: an empty value names nothing" },
        { { "--save", "" }, "--save: an empty value names nothing" },
        { { "--png", "" }, "--png: an empty value names nothing" },
        { { "--bitmap", "" }, "--bitmap: an empty value names nothing" },
        { { "sweep", "--out", "" }, "--out: an empty value names nothing" },
        { { "--seed", "99999999999999999999" }, "--seed: 99999999999999999999 is outside 0..9223372036854775807" },
        { { "--seed", "-3" }, "--seed: -3 is outside 0..9223372036854775807" },
        { { "--frames", "3000000000" }, "--frames: 3000000000 is outside 0..2147483647" },
        { { "--preference", "1.5" }, "--preference: \"1.5\" is not a whole number" },
        { { "sweep", "--seeds", "1-99999999999999999999" }, "outside 0..9223372036854775807" },
        { { "sweep", "--seeds", "0-9223372036854775807", "--rules", "0-2" }, "quorvale-cli: sweep has more than 18446744073709551615 runs\n" },
        { { "--measure-block", "5" }, "--measure-block: nothing is measured without --measures, --measure-every or --summary" },
        // Two lists of 2^63 seeds would count 2^64 runs, which wraps to 0 in 64 bits.
        { { "sweep", "--seeds", "0-9223372036854775807,0-9223372036854775807", "--frames", "1" }, "more than 2^63 values" },
        { { "--save", "--csv" }, "\"--csv\" is an option, not a file name" },
        { { "--csv", "--summary", "x.json" }, "\"--summary\" is an option, not a file name" },
        { { "--csv", "out.csv", "--summary", "./out.csv" }, "--csv and --summary name the same file" },
        { { "--save", "w.txt", "--png", "sub/../w.txt" }, "--save and --png name the same file" },
        { { "--gif", "run.gif", "--png-every", "5", "run.gif" }, "--gif and --png-every name the same file" },
        { { "sweep", "--seeds", std::string(200, '7') }, "\"7777777777" },
        { { "sweep", "--side", "100,15" }, "--side: \"100,15\": 15 is outside 16..16384" },
        { { "sweep", "--side", "100,200", "--open", "w.txt" },
            "--side: a sweep that starts from world files runs at their side only, not at 2 sides" },
    };
    for (const auto& c : cases) {
        const Result r = RunCliWith(c.args);
        EXPECT_EQ(r.code, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << c.says;
        // The seed of 200 sevens could not be echoed whole within this bound, since its digits
        // alone are 200 characters. The limit holds for the other messages as well.
        EXPECT_LT(r.err.size(), 200u) << "a long value is cut in its echo: " << r.err;
    }
    // Several outputs may go to standard output or to one device.
    EXPECT_EQ(RunCliWith({ "--frames", "1", "--save", "/dev/null", "--png", "/dev/null", "--csv", "-", "--summary", "-" }).code, 0);
    // 9223372036854775807 is 2^63 - 1, the top of the range in the messages above, so this checks
    // that the bound itself is allowed.
    const Result largest = RunCliWith({ "--seed", "9223372036854775807", "--frames", "1", "--summary", "-" });
    ASSERT_EQ(largest.code, 0) << largest.err;
    // The comparison is between integers. Had the seed passed through a double on its way, it
    // would have come back as 2^63, one too many.
    EXPECT_EQ(nlohmann::json::parse(largest.out)["seed"], 9223372036854775807) << "the largest seed is taken, not clamped";
}

// The input has to be read and accepted before any output is replaced. If outputs were opened for
// writing first, a mistyped input name would cost the user the results of an earlier Run.
TEST(Cli, ARefusedInputLeavesEveryOutputAsItWas)
{
    testing::TempDir dir;
    const std::string notWorld = dir.Write("bad.txt", "1 2 3");
    const std::string notPicture = dir.Write("bad.bmp", "BM not really");
    const std::vector<std::string> outputs { dir.Write("rows.csv", "old rows"), dir.Write("run.json", "old summary"),
        dir.Write("world.png", "old picture"), dir.Write("world.txt", "old world") };
    // Both inputs run against the same four outputs without rewriting them, so the second pass
    // also relies on the first having left them alone.
    for (const auto& input : { std::vector<std::string> { "--open", notWorld }, std::vector<std::string> { "--bitmap", notPicture } }) {
        auto args = input;
        args.insert(args.end(), { "--csv", outputs[0], "--summary", outputs[1], "--png", outputs[2], "--save", outputs[3] });
        const Result r = RunCliWith(args);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(testing::ReadAll(outputs[0]), "old rows");
        EXPECT_EQ(testing::ReadAll(outputs[1]), "old summary");
        EXPECT_EQ(testing::ReadAll(outputs[2]), "old picture");
        EXPECT_EQ(testing::ReadAll(outputs[3]), "old world");
    }
    // Two bad inputs and four outputs make six entries. A seventh would be something the refused
    // runs created in the folder and did not remove.
    int files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.File(""))) ++files;
    EXPECT_EQ(files, 6) << "no temporary file is left behind";
}

// The outputs are tried before the first frame, so a long Run is not lost to a folder that does
// not exist. The bad path is the second output, and the good one before it must not be left behind
// as a new file.
TEST(Cli, AnOutputThatCannotBeWrittenIsSaidBeforeTheRun)
{
    testing::TempDir dir;
    const std::string world = dir.File("world.txt");
    const auto start = std::chrono::steady_clock::now();
    // A million frames is meant to take far longer than the five seconds allowed below, so a check
    // made only at the end of the Run would show up as a late answer.
    const Result r = RunCliWith({ "--frames", "1000000", "--save", world, "--summary", dir.File("no/such/folder/run.json") });
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("run.json: cannot create a file in its folder: No such file or directory"), std::string::npos) << r.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the Run did not start";
    EXPECT_FALSE(std::filesystem::exists(world));
}

// Each number is within 0..100 and only the sum, 50 + 30 + 20 + 10 = 110, is wrong. The text
// looked for is TOO MANY and not the option's name, unlike the other refusals.
TEST(Cli, RefusesPercentagesOverAHundred)
{
    const Result r = RunCliWith({ "--percent", "50,30,20,10", "--csv", "-" });
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("TOO MANY"), std::string::npos);
    EXPECT_TRUE(r.out.empty());
}

TEST(Cli, WritesOneCsvRowPerFrameAndRepeatsForTheSameSeed)
{
    const Result a = RunCliWith({ "--seed", "5", "--frames", "12", "--csv", "-", "--shape", "vonneumann", "--preference", "1", "--mobility", "4" });
    ASSERT_EQ(a.code, 0) << a.err;
    const auto lines = Lines(a.out);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "frame,cyan,magenta,yellow,silver,all");
    EXPECT_EQ(lines[1].substr(0, 2), "1,");
    EXPECT_EQ(lines[12].substr(0, 3), "12,");
    int c, m, y, s, all, frame;
    char sep;
    std::istringstream row(lines[3]);
    // Each read of sep takes the comma between two numbers. Columns must therefore be filled and
    // in the header's order for the sum below to mean anything.
    row >> frame >> sep >> c >> sep >> m >> sep >> y >> sep >> s >> sep >> all;
    EXPECT_EQ(c + m + y + s, all);
    EXPECT_EQ(s, 0) << "preset 0 has no silver";

    // The same arguments must give the same text byte for byte, and another seed must not, which
    // shows that the seed really reaches the Run.
    EXPECT_EQ(
        RunCliWith({ "--seed", "5", "--frames", "12", "--csv", "-", "--shape", "vonneumann", "--preference", "1", "--mobility", "4" }).out, a.out);
    EXPECT_NE(
        RunCliWith({ "--seed", "6", "--frames", "12", "--csv", "-", "--shape", "vonneumann", "--preference", "1", "--mobility", "4" }).out, a.out);
}

// A Run ends by reaching its frame limit or after a frame in which nothing moved. That last frame
// is counted, so a World that cannot move at all still reports 1 frame and not 0.
TEST(Cli, SummaryTellsHowTheRunEnded)
{
    const auto dir = std::filesystem::temp_directory_path() / "quorvale-cli-test";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "summary.json").string();
    const struct {
        std::vector<std::string> args;
        const char* end;
        int frames;
        // Preference 9 ends without a move although agents tried, while a World with no agents or
        // no empty cell offers nothing to try. The rate must be above zero in the first case and
        // not in the other two.
        bool attempts; // whether any attempt was possible
    } cases[] = {
        { { "--frames", "3" }, "limit", 3, true }, { { "--preference", "9" }, "no-move", 1, true },
        { { "--percent", "0,0,0,0" }, "no-move", 1, false }, { { "--percent", "100,0,0,0" }, "no-move", 1, false }, // agents, but no empty cell
    };
    for (const auto& c : cases) {
        auto args = c.args;
        // The cases share one path, so each Run replaces the summary of the one before, and the
        // file is opened anew in each pass.
        args.insert(args.end(), { "--seed", "77", "--summary", path });
        ASSERT_EQ(RunCliWith(args).code, 0);
        std::ifstream in(path);
        const auto summary = nlohmann::json::parse(in);
        EXPECT_EQ(summary["end"], c.end);
        EXPECT_EQ(summary["frames"], c.frames);
        EXPECT_EQ(summary["seed"], 77);
        for (const char* key : { "population", "moves", "seconds", "attempts_per_second" }) EXPECT_TRUE(summary.contains(key)) << key;
        EXPECT_EQ(summary["attempts_per_second"].get<double>() > 0, c.attempts) << "only attempts made are counted";
    }
    std::filesystem::remove_all(dir);
}

// Three runs without --seed must record three different seeds. A seed taken from a clock in whole
// seconds would repeat here, because such short runs can fall within the same second.
TEST(Cli, ASeedNotGivenComesFromTheSystemsEntropyAndIsRecorded)
{
    testing::TempDir dir;
    // Runs started within one second are replicates, not copies, and each says its seed.
    std::set<std::int64_t> seeds;
    for (int k = 0; k < 3; ++k) {
        const std::string summary = dir.File("run" + std::to_string(k) + ".json"), rows = dir.File("rows" + std::to_string(k) + ".csv");
        ASSERT_EQ(RunCliWith({ "--frames", "2", "--csv", rows, "--summary", summary }).code, 0);
        seeds.insert(nlohmann::json::parse(testing::ReadAll(summary))["seed"].get<std::int64_t>());
        // The replay gets only the summary, so the frame count has to come from it along with the
        // seed. Its CSV goes to standard output, which leaves the first Run's rows in place for
        // the comparison.
        const Result again = RunCliWith({ "--replay", summary, "--csv", "-" });
        EXPECT_EQ(again.out, testing::ReadAll(rows)) << "the recorded seed makes the same Run";
    }
    EXPECT_EQ(seeds.size(), 3u);
}

// With --frames 0 the CSV still has one row, for frame 0. The five move columns stay empty since
// no frame has run, and the measures are those of the World as opened.
TEST(Cli, ARunOfNoFramesMeasuresItsStart)
{
    testing::TempDir dir;
    const std::string world = dir.File("world.txt"), summary = dir.File("run.json");
    ASSERT_EQ(RunCliWith({ "--seed", "3", "--frames", "4", "--save", world }).code, 0);
    const Result r = RunCliWith({ "--open", world, "--frames", "0", "--measures", "--csv", "-", "--summary", summary });
    ASSERT_EQ(r.code, 0) << r.err;
    auto opened = std::make_unique<SimState>();
    // OpenWorld returns an error or nothing, so false here means that the World was read.
    ASSERT_FALSE(OpenWorld(*opened, world));
    EXPECT_EQ(Lines(r.out),
        (std::vector<std::string> { "frame,cyan,magenta,yellow,silver,all,similar,interface,clusters,largest,unhappy,dissimilarity,similar_pooled",
            "0,,,,,," + MeasureCsvColumns(MeasureWorld(opened->World.Grid())) }));
    const auto recorded = nlohmann::json::parse(testing::ReadAll(summary));
    EXPECT_EQ(recorded["frames"], 0);
    EXPECT_EQ(recorded["end"], "limit");
    // --measure-start was not given. Zero frames with measures imply it, and the summary records
    // the setting as it took effect, which lets the replay below print the same row.
    EXPECT_EQ(recorded["settings"]["measure_start"], true);
    EXPECT_EQ(RunCliWith({ "--replay", summary, "--csv", "-" }).out, r.out);
}

// The path is far longer than a file system takes, so opening it must fail. The message keeps its
// reason after the shortened path, so cutting must be done on the path and not on the finished
// line.
TEST(Cli, AQuotedPathIsCutAtOneBound)
{
    testing::TempDir dir;
    const std::string longPath = dir.File(std::string(76000, 'x') + ".txt");
    const Result opened = RunCliWith({ "--open", longPath, "--frames", "1" });
    EXPECT_EQ(opened.code, 1);
    EXPECT_LT(opened.err.size(), 400u) << opened.err.substr(0, 400);
    EXPECT_NE(opened.err.find("...: cannot open it"), std::string::npos) << opened.err.substr(0, 400);
    // A summary naming such a file says so in a line of its own size.
    nlohmann::json summary = nlohmann::json::parse(RunCliWith({ "--seed", "1", "--frames", "1", "--summary", "-" }).out);
    // A Run starts from a fill or from a world file, not both, so the recorded preset has to go
    // before an open entry is put in its place.
    summary["settings"].erase("preset");
    // 64 hex digits is the length of a SHA-256 digest, so the entry has the right form and the
    // replay gets as far as the file, which ends in code 1 and not 2.
    summary["settings"]["open"] = { { "path", longPath }, { "sha256", std::string(64, 'a') } };
    const std::string recorded = dir.Write("run.json", summary.dump());
    const Result replayed = RunCliWith({ "--replay", recorded });
    EXPECT_EQ(replayed.code, 1);
    EXPECT_LT(replayed.err.size(), 400u) << replayed.err.substr(0, 400);
}

// Four zeros must give an empty World. If --percent were read but the usual preset still filled
// the World, the population would not be 0. No seed is needed, as nothing is left to chance.
TEST(Cli, PercentFillsInPercentageModeEvenAtTheStartPositions)
{
    const auto dir = std::filesystem::temp_directory_path() / "quorvale-cli-test-pop";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "s.json").string();
    ASSERT_EQ(RunCliWith({ "--percent", "0,0,0,0", "--summary", path, "--frames", "1" }).code, 0);
    std::ifstream in(path);
    EXPECT_EQ(nlohmann::json::parse(in)["population"], 0);
    std::filesystem::remove_all(dir);
}

TEST(Cli, SavesAndOpensWorldsAndImportsBitmaps)
{
    testing::TempDir dir;
    const std::string world = dir.File("world.txt");
    ASSERT_EQ(RunCliWith({ "--seed", "3", "--frames", "2", "--save", world }).code, 0);
    // 200 x 200 one-digit values with a separator each take 80000 bytes, and the other 400 are two
    // more for each of the 200 lines. A change to the line ending or spacing changes this size.
    EXPECT_EQ(testing::ReadAll(world).size(), 80400u);

    // Runs from an opened World repeat for the same seed.
    const auto resumed = RunCliWith({ "--seed", "9", "--open", world, "--frames", "3", "--csv", "-" });
    ASSERT_EQ(resumed.code, 0) << resumed.err;
    EXPECT_EQ(resumed.out, RunCliWith({ "--seed", "9", "--open", world, "--frames", "3", "--csv", "-" }).out);
    EXPECT_EQ(Lines(resumed.out)[1].substr(0, 2), "1,") << "opening restarts the frame count";

    QImage picture(200, 200, QImage::Format_RGB888);
    picture.fill(Qt::black);
    // One row of 200 cyan pixels on black, so black must count as empty for the population below
    // to be 200.
    for (int x = 0; x < 200; ++x) picture.setPixelColor(x, 0, QColor(0, 255, 255));
    const std::string bitmap = dir.File("p.bmp");
    ASSERT_TRUE(picture.save(QString::fromStdString(bitmap), "BMP"));
    const std::string summary = dir.File("s.json");
    ASSERT_EQ(RunCliWith({ "--bitmap", bitmap, "--bitmap-world", "--frames", "1", "--summary", summary }).code, 0);
    std::ifstream in(summary);
    EXPECT_EQ(nlohmann::json::parse(in)["population"], 200) << "the planes' one cyan row became the world";
}

// Failures over files give code 1 and one line with both the path and the reason. An empty name
// passed to dir.File stands for the folder itself, which exists but is no file to read.
TEST(Cli, AFileThatCannotBeUsedIsNamedWithItsReason)
{
    testing::TempDir dir;
    const std::string notWorld = dir.Write("bad.txt", "1 2 3");
    const struct {
        std::vector<std::string> args;
        std::string names;
        const char* says;
    } cases[] = {
        { { "--open", notWorld }, notWorld, "ends after 3 values" },
        { { "--open", dir.File("none.txt") }, dir.File("none.txt"), "No such file" },
        { { "--bitmap", notWorld }, notWorld, "not a readable bitmap" },
        { { "--bitmap", dir.File("") }, dir.File(""), "Is a directory" },
        { { "--open", dir.File("") }, dir.File(""), "Is a directory" },
        { { "--save", dir.File("no/such/folder.txt") }, dir.File("no/such/folder.txt"), "No such file" },
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.end(), { "--frames", "1" });
        const Result r = RunCliWith(args);
        EXPECT_EQ(r.code, 1) << c.names;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // The file is also unreadable as a World, yet the code is 2: the clash of options is found
    // before the file matters.
    EXPECT_EQ(RunCliWith({ "--open", notWorld, "--preset", "2" }).code, 2) << "a world file or a fill, not both";
}

// Of five frames with K = 2, frames 2 and 4 are measured by the count and frame 5 because it is
// the last. The saved World is the one after frame 5, so it can be measured again here and
// compared.
TEST(Cli, MeasuresEveryKFramesAndAPictureOfTheWorld)
{
    testing::TempDir dir;
    const std::string png = dir.File("world.png"), world = dir.File("world.txt");
    const Result r
        = RunCliWith({ "--seed", "8", "--frames", "5", "--measure-every", "2", "--csv", "-", "--png", png, "--save", world, "--preset", "3" });
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "frame,cyan,magenta,yellow,silver,all,similar,interface,clusters,largest,unhappy,dissimilarity,similar_pooled");
    // An unmeasured row keeps its columns: seven empty measures after the move counts leave seven
    // commas at the end, and six are looked at. The total stays 12 commas for 13 columns either
    // way.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 6), ",,,,,,") << "frame 1 is not measured";
    EXPECT_NE(lines[2].substr(lines[2].size() - 6), ",,,,,,") << "frame 2 is";
    EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), ','), 12);
    EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 12);
    EXPECT_EQ(lines[3].substr(lines[3].size() - 6), ",,,,,,") << "frame 3 is not measured";
    // The Run's last frame is measured whatever K, exactly: the saved World's measures.
    auto saved = std::make_unique<SimState>();
    ASSERT_FALSE(OpenWorld(*saved, world));
    // Returns what follows the sixth comma, which skips frame, the four colors and all. For a line
    // such as 5,1,2,3,0,6,rest it gives rest. The line must have six commas, since a failed find
    // plus 1 wraps to 0 and starts again at the front.
    const auto measuresOf = [](const std::string& line) {
        std::size_t at = 0;
        for (int field = 0; field < 6; ++field) at = line.find(',', at) + 1;
        return line.substr(at);
    };
    EXPECT_EQ(measuresOf(lines[5]), MeasureCsvColumns(MeasureWorld(saved->World.Grid())));

    // Asked for, the start comes first, without moves; by color, four more columns follow.
    const Result fromStart = RunCliWith(
        { "--seed", "8", "--frames", "5", "--measure-every", "2", "--measure-start", "--measures-by-color", "--csv", "-", "--preset", "3" });
    ASSERT_EQ(fromStart.code, 0) << fromStart.err;
    const auto started = Lines(fromStart.out);
    // A header, the row of frame 0 and five frames, so every frame now sits one line further down
    // than in the Run above.
    ASSERT_EQ(started.size(), 7u);
    EXPECT_EQ(started[0], lines[0] + ",similar_cyan,similar_magenta,similar_yellow,similar_silver");
    EXPECT_EQ(started[1].substr(0, 7), "0,,,,,,") << started[1];
    MeasureAsk byColor;
    byColor.choice.byColor = true;
    // Fills a World with the same seed and preset but without the command line. Frame 0 must have
    // its measures, so the command line may not draw random numbers before the fill or run a frame
    // before measuring.
    auto filled = std::make_unique<SimState>();
    RunStart start;
    start.seed = 8;
    start.world = FilledWorld { PresetFill { 3 } };
    LoadedBitmap none;
    ASSERT_FALSE(StartSimulation(*filled, none, start));
    // The zero is followed by six commas: five empty move columns and the separator before the
    // first measure.
    EXPECT_EQ(started[1], "0,,,,," + std::string(",") + MeasureCsvColumns(MeasureWorld(filled->World.Grid(), byColor)));
    EXPECT_EQ(started[2].substr(started[2].size() - 10), ",,,,,,,,,,") << "frame 1 is not measured";
    // The World compared with was saved by the first Run, which measured neither the start nor by
    // color. Equal values show that extra measuring does not change how a Run goes.
    EXPECT_EQ(measuresOf(started[6]), MeasureCsvColumns(MeasureWorld(saved->World.Grid(), byColor)));

    // K = 1 is no exception: it too implies the measures.
    const Result everyFrame = RunCliWith({ "--seed", "8", "--frames", "2", "--measure-every", "1", "--csv", "-" });
    ASSERT_EQ(everyFrame.code, 0) << everyFrame.err;
    const auto measured = Lines(everyFrame.out);
    EXPECT_EQ(measured[0], lines[0]);
    EXPECT_NE(measured[1].substr(measured[1].size() - 4), ",,,,") << "frame 1 is measured";

    // The picture shows the saved World, cell by cell, in the window's colors.
    const QImage picture(QString::fromStdString(png));
    // A World of side 200 is drawn at two pixels a cell.
    ASSERT_EQ(picture.size(), QSize(400, 400));
    std::ifstream in(world);
    // The file lists its values with y running fastest, so x has to be the outer loop. With the
    // loops swapped the picture would be compared with a mirrored World.
    for (int x = 0; x < 200; ++x) {
        for (int y = 0; y < 200; ++y) {
            int code;
            in >> code;
            // Samples about one cell in 37, shifted from column to column: y = 0, 37, 74 at x = 0
            // and y = 30, 67, 104 at x = 1. The skip must come after the value is read, or the
            // file and the loop would fall out of step.
            if ((x * 7 + y) % 37 != 0) continue;
            const Rgb expected = kCellColors[std::size_t(code)];
            // The odd coordinates are the far corner of the cell's 2 x 2 block, so a picture
            // shifted by one pixel would show the neighbor's color there.
            ASSERT_EQ(picture.pixel(2 * x + 1, 2 * y + 1), expected) << x << "," << y;
        }
    }
}

// Rows must come out in the order of the sweep and not in the order in which jobs finish. The
// columns hold no times or speeds, which is what lets whole outputs be compared.
TEST(Cli, SweepsWriteOneRowPerRunWhateverTheJobs)
{
    const std::vector<std::string> sweep { "sweep", "--rules", "0,13", "--preference", "2-3", "--mobility", "0,6", "--seeds", "1-3", "--frames", "5",
        "--quiet" };
    auto withJobs = [&](const char* jobs) {
        auto args = sweep;
        args.insert(args.end(), { "--jobs", jobs });
        return RunCliWith(args);
    };
    const Result one = withJobs("1");
    ASSERT_EQ(one.code, 0) << one.err;
    // Two rules, two preferences, two mobilities and three seeds make 24 runs, and the header is
    // one line more.
    EXPECT_EQ(Lines(one.out).size(), 1u + 2 * 2 * 2 * 3);
    EXPECT_EQ(Lines(one.out)[0],
        "rule,preference,mobility,shape,apply_to,preset,seed,end,frames,last_moves,similar,interface,"
        "clusters,largest,unhappy,dissimilarity,similar_pooled,population,agents_cyan,agents_magenta,agents_yellow,agents_silver");
    EXPECT_EQ(withJobs("2").out, one.out);

    // Three shards, their headers dropped but the first, make the whole.
    std::string joined;
    // Each shard is a consecutive stretch of the sweep. If the runs were dealt out in turn,
    // joining the shards would give the same rows in another order and the comparison would fail.
    for (const char* shard : { "1/3", "2/3", "3/3" }) {
        auto args = sweep;
        args.insert(args.end(), { "--shard", shard });
        const std::string out = RunCliWith(args).out;
        // The first output is kept whole, and later ones are cut after their first newline, which
        // removes the repeated header.
        joined += joined.empty() ? out : out.substr(out.find('\n') + 1);
    }
    EXPECT_EQ(joined, one.out);
}

// The faulty option is the second word of each case, because args[1] is what the message must
// name. --measure-every and --frames-out are each refused alone, and together they are still
// refused when the frames are to go to standard output.
TEST(Cli, SweepsRefuseBadListsUpFront)
{
    const std::vector<std::string> bad[] = {
        { "sweep", "--rules", "0-20" },
        { "sweep", "--preference", "17" },
        { "sweep", "--mobility", "x" },
        { "sweep", "--seeds", "9-1" },
        { "sweep", "--shape", "moore,hex" },
        { "sweep", "--apply-to", "both" },
        { "sweep", "--shard", "0/4" },
        { "sweep", "--shard", "2" },
        { "sweep", "--jobs", "0" },
        { "sweep", "--preset", "1,4" },
        { "sweep", "--percent", "60,50,0,0" },
        { "sweep", "--percent", "5,5" },
        { "sweep", "--percent", "5,5,x,5" },
        { "sweep", "--measure-every", "3" },
        { "sweep", "--frames-out", "frames.csv" },
        { "sweep", "--frames-out", "-", "--measure-every", "2" },
        { "sweep", "--bitmap-world" },
    };
    for (const auto& args : bad) {
        const Result r = RunCliWith(args);
        EXPECT_EQ(r.code, 2) << args[1];
        EXPECT_NE(r.err.find(args[1]), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << "nothing ran for " << args[1];
    }
}

// The world file is read before the output is created, so a wrong name cannot leave an empty
// runs.csv that looks like a finished sweep.
TEST(Cli, ASweepsWorldFileThatCannotBeReadStopsItBeforeAnyOutput)
{
    testing::TempDir dir;
    const std::string out = dir.File("runs.csv");
    const Result r = RunCliWith({ "sweep", "--open", dir.File("missing.txt"), "--out", out, "--frames", "1" });
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("missing.txt: cannot open it"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << "no output is made";
}

// The folder must not exist on the machine that runs the test. The message has to carry the full
// path as it was given.
TEST(Cli, AnUnwritableOutputIsReportedWithItsName)
{
    const Result r = RunCliWith({ "--csv", "/nonexistent-dir/out.csv", "--frames", "1" });
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("/nonexistent-dir/out.csv"), std::string::npos) << r.err;
}

} // namespace
} // namespace quorvale
