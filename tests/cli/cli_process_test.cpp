// quorvale-cli run as a program, where only a real process shows the behavior: standard output
// closed, full or cut off, and the signals a shell or a scheduler sends.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/Simulation.h"
#include "support/CliCall.h"
#include "support/Pictures.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "worldfile/WorldFile.h"

namespace quorvale {
namespace {

using testing::Child;

std::vector<std::string> Cli(std::vector<std::string> args)
{
    args.insert(args.begin(), QUORVALE_CLI);
    return args;
}

int Fields(const std::string& line) { return int(std::count(line.begin(), line.end(), ',')) + 1; }

TEST(CliProcess, AnOutputThatFailsEndsWithOneLineNamingItAndItsReason)
{
    testing::TempDir dir;
    const struct {
        const char* name;
        std::vector<std::string> args;
        Child::Options options;
        const char* says;
    } cases[] = {
        { "summary on a full disk", { "--frames", "2", "--summary", "/dev/full" }, {}, "/dev/full: writing failed: No space left on device" },
        { "picture on a full disk", { "--frames", "2", "--png", "/dev/full" }, {}, "/dev/full: writing failed: No space left on device" },
        { "rows to a full disk", { "--frames", "2", "--csv", "-" }, { Child::Output::ToFile, "/dev/full", false },
            "standard output: writing failed: No space left on device" },
        { "rows to a closed output", { "--frames", "2", "--csv", "-" }, { Child::Output::Closed, "", false },
            "standard output: cannot write it: Bad file descriptor" },
        { "sweep rows to a full disk", { "sweep", "--frames", "2", "--quiet", "--out", "/dev/full" }, {},
            "/dev/full: writing failed: No space left on device" },
        { "help to a full disk", { "--help" }, { Child::Output::ToFile, "/dev/full", false },
            "standard output: writing failed: No space left on device" },
    };
    for (const auto& c : cases) {
        Child child(Cli(c.args), c.options);
        child.ReadAllOutput();
        const auto ended = child.Wait();
        EXPECT_EQ(ended.exitCode, 1) << c.name << ": " << ended.err;
        EXPECT_NE(ended.err.find(c.says), std::string::npos) << c.name << ": " << ended.err;
        EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << c.name << ": " << ended.err;
    }
}

TEST(CliProcess, RowsCutOffByTheReaderAreAFailureWhenBrokenPipesAreIgnored)
{
    // `quorvale-cli --csv - | head -1` in a shell that ignores SIGPIPE.
    Child child(Cli({ "--seed", "1", "--frames", "300", "--csv", "-", "--quiet" }), { Child::Output::Captured, "", true });
    EXPECT_EQ(child.ReadLine(), "frame,cyan,magenta,yellow,silver,all");
    child.CloseOutput();
    const auto ended = child.Wait();
    EXPECT_EQ(ended.exitCode, 1) << ended.err;
    EXPECT_NE(ended.err.find("standard output: writing failed: Broken pipe"), std::string::npos) << ended.err;
}

TEST(CliProcess, StopSignalsEndTheRunAtAFrameWithWholeOutputs)
{
    const struct {
        int signal;
        int exitCode;
    } cases[] = { { SIGTERM, 143 }, { SIGHUP, 129 }, { SIGINT, 130 } };
    for (const auto& c : cases) {
        testing::TempDir dir;
        const std::string summary = dir.File("run.json");
        Child child(Cli({ "--seed", "4", "--frames", "1000000", "--csv", "-", "--summary", summary, "--quiet" }));
        EXPECT_EQ(child.ReadLine(), "frame,cyan,magenta,yellow,silver,all");
        // Rows come one by one into a pipe; by the third the Run is well under way.
        for (int i = 0; i < 3; ++i) ASSERT_FALSE(child.ReadLine().empty());
        child.Signal(c.signal);
        std::istringstream rest(child.ReadAllOutput());
        int rows = 0;
        for (std::string line; std::getline(rest, line); ++rows) EXPECT_EQ(Fields(line), 6) << "a whole row: " << line;
        const auto ended = child.Wait();
        EXPECT_EQ(ended.exitCode, c.exitCode) << ended.err;
        std::ifstream in(summary);
        const auto json = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << "signal " << c.signal << ": the summary is valid JSON";
        EXPECT_EQ(json["end"], "stop");
        EXPECT_GE(json["frames"].get<int>(), 3);
    }
}

TEST(CliProcess, AnAnimationCutBySigtermIsClosedWithTheFramesMadeSoFar)
{
    testing::TempDir dir;
    Child child(Cli({ "--seed", "6", "--frames", "1000000", "--csv", "-", "--gif", dir.File("run.gif"), "--gif-every", "2",
        "--gif-scale", "1", "--save", dir.File("end.txt"), "--quiet" }));
    EXPECT_EQ(child.ReadLine(), "frame,cyan,magenta,yellow,silver,all");
    for (int i = 0; i < 5; ++i) ASSERT_FALSE(child.ReadLine().empty());
    child.Signal(SIGTERM);
    const int frames = 5 + int(testing::Lines(child.ReadAllOutput()).size());
    const auto ended = child.Wait();
    EXPECT_EQ(ended.exitCode, 143) << ended.err;
    const auto gif = testing::DecodeGif(dir.File("run.gif"), 1);
    EXPECT_TRUE(gif.wellFormed);
    EXPECT_EQ(gif.frames.size(), testing::KeptFrames(frames, 2).size()) << frames << " frames";
    Simulation end;
    ASSERT_FALSE(OpenWorld(end, dir.File("end.txt")));
    ASSERT_FALSE(gif.frames.empty());
    EXPECT_TRUE(gif.frames.back() == end.World.Grid()) << "the last picture is the World where the Run stopped";
}

TEST(CliProcess, ASweepStoppedBySigtermWritesWholeRows)
{
    Child child(Cli({ "sweep", "--seeds", "1-1000000", "--frames", "5", "--jobs", "2", "--quiet" }));
    EXPECT_EQ(Fields(child.ReadLine()), 14);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Fields(child.ReadLine()), 14);
    child.Signal(SIGTERM);
    std::istringstream rest(child.ReadAllOutput());
    for (std::string line; std::getline(rest, line);) EXPECT_EQ(Fields(line), 14) << line;
    const auto ended = child.Wait();
    EXPECT_EQ(ended.exitCode, 143) << ended.err;
}

} // namespace
} // namespace quorvale
