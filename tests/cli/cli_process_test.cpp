// quorvale-cli run as a program, where only a real process shows the behavior: standard output
// closed, full or cut off, and the signals a shell or a scheduler sends.
#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/SimState.h"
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

// Whether some thread of the process waits in a kernel function whose name holds `where`:
// "poll", where every wait on another program is; "pipe_write", a write that blocks.
bool WaitsIn(pid_t pid, const char* where)
{
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
        std::ifstream wchan(task.path() / "wchan");
        std::string function;
        if (std::getline(wchan, function) && function.find(where) != std::string::npos) return true;
    }
    return false;
}
bool WaitsInPoll(pid_t pid) { return WaitsIn(pid, "poll"); }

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

// The files of a folder whose names start with a dot: temporaries left behind.
std::vector<std::string> Hidden(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.') names.push_back(entry.path().filename().string());
    return names;
}

TEST(CliProcess, AReaderThatLeavesOrASizeLimitFailsOnlyTheOutputItCuts)
{
    // `quorvale-cli ... --csv - | head -1`, with SIGPIPE as a shell leaves it, and `ulimit -f`.
    struct Case {
        const char* name;
        Child::Options options;
        bool closeAfterFirstLine;
        std::vector<std::string> args; // beside the outputs of every case
        const char* says;
        bool csvWhole;
    };
    testing::TempDir dir;
    const std::string csv = dir.File("rows.csv"), gif = dir.File("run.gif"), save = dir.File("w.txt");
    const Case cases[] = {
        { "the reader of the rows leaves", {}, true, { "--csv", "-", "--gif", gif, "--save", save }, "standard output: writing failed: Broken pipe",
            false },
        { "the world file passes the size limit", { Child::Output::Captured, "", false, false, 40 * 1024 }, false, { "--csv", csv, "--save", save },
            "w.txt: writing failed: File too large", true },
    };
    for (const Case& c : cases) {
        std::filesystem::remove(save);
        std::vector<std::string> args { "--seed", "3", "--frames", "40", "--quiet" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        Child child(Cli(args), c.options);
        if (c.closeAfterFirstLine) {
            EXPECT_EQ(child.ReadLine(), "frame,cyan,magenta,yellow,silver,all");
            child.CloseOutput();
        } else {
            child.ReadAllOutput();
        }
        const auto ended = child.Wait();
        EXPECT_EQ(ended.signal, 0) << c.name << ": not ended by a signal";
        EXPECT_EQ(ended.exitCode, 1) << c.name << ": " << ended.err;
        EXPECT_NE(ended.err.find(c.says), std::string::npos) << c.name << ": " << ended.err;
        EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << c.name << ": " << ended.err;
        if (c.csvWhole) {
            EXPECT_EQ(testing::Lines(testing::ReadAll(csv)).size(), 41u) << c.name;
        } else {
            EXPECT_TRUE(testing::DecodeGif(gif, 2).wellFormed) << c.name;
        }
        SimState saved;
        EXPECT_EQ(!OpenWorld(saved, save), !c.options.fileSizeLimit) << c.name << ": the world file is whole, or absent";
        EXPECT_TRUE(Hidden(dir.Path()).empty()) << c.name << ": no temporary is left";
    }
}

TEST(CliProcess, StandardOutputNamedByAPathIsWrittenThroughItsDescriptor)
{
    // `echo OLD > log; quorvale-cli --csv /dev/stdout >> log`: the rows follow OLD.
    for (const char* path : { "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1" }) {
        testing::TempDir dir;
        const std::string log = dir.Write("log", "OLD\n");
        Child child(Cli({ "--seed", "2", "--frames", "3", "--csv", path, "--quiet" }), { Child::Output::ToFile, log, false, true });
        const auto ended = child.Wait();
        EXPECT_EQ(ended.exitCode, 0) << path << ": " << ended.err;
        const auto lines = testing::Lines(testing::ReadAll(log));
        ASSERT_EQ(lines.size(), 5u) << path;
        EXPECT_EQ(lines[0], "OLD") << path;
        EXPECT_EQ(lines[1], "frame,cyan,magenta,yellow,silver,all") << path;
        EXPECT_TRUE(Hidden(dir.Path()).empty()) << path;
    }
}

TEST(CliProcess, ASignalAfterTheRunsEndEndsTheWaitItComesInAndNotTheRecord)
{
    // The Run of 3 frames is over when SIGTERM comes: its last row has been written, and the
    // world file waits for a reader of its FIFO. That wait ends; the summary, written after it,
    // still says how the Run ended, and the exit code says that a signal ended the program.
    testing::TempDir dir;
    const std::string fifo = dir.File("world.fifo"), summary = dir.File("run.json");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Child child(Cli({ "--seed", "8", "--frames", "3", "--csv", "-", "--save", fifo, "--summary", summary, "--quiet" }));
    for (int line = 0; line < 4; ++line) ASSERT_FALSE(child.ReadLine().empty()) << "the header and the rows of 3 frames";
    for (int k = 0; k < 1000 && !WaitsInPoll(child.Pid()); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    child.Signal(SIGTERM);
    const auto ended = child.Wait();
    const auto json = nlohmann::json::parse(testing::ReadAll(summary), nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << ended.err;
    EXPECT_EQ(json["end"], "limit");
    EXPECT_EQ(json["frames"], 3);
    EXPECT_EQ(ended.exitCode, 128 + SIGTERM) << ended.err;
    EXPECT_NE(ended.err.find("world.fifo: writing stopped"), std::string::npos) << ended.err;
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

// A stop signal while the program still waits on an input ends it there, with the signal's exit
// code and nothing written: a FIFO no program has opened for writing, and one a program fills
// slowly for as long as it is read (a World of side 16384 takes half a gigabyte of text).
TEST(CliProcess, StopSignalsEndTheWaitOnAnInput)
{
    const struct {
        const char* name;
        bool endlessWriter;
        std::vector<std::string> args;
        int signal;
        int exitCode;
    } cases[] = {
        { "a FIFO without a writer", false, { "--frames", "2" }, SIGTERM, 143 },
        { "a FIFO without a writer, as a sweep's start", false, { "sweep", "--frames", "2" }, SIGINT, 130 },
        { "a FIFO without a writer, as a summary to replay", false, { "--replay" }, SIGHUP, 129 },
        { "an endless stream", true, { "--side", "16384", "--frames", "2" }, SIGINT, 130 },
    };
    // The endless writer's reader goes away.
    const auto brokenPipe = std::signal(SIGPIPE, SIG_IGN);
    for (const auto& c : cases) {
        testing::TempDir dir;
        const std::string fifo = dir.File("fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::vector<std::string> args = c.args;
        if (args.back() == "--replay") args.push_back(fifo);
        else args.insert(args.end(), { "--open", fifo });
        args.insert(args.end(), { "--csv", dir.File("rows.csv"), "--quiet" });
        if (args[0] == "sweep") args[args.size() - 3] = "--out";
        std::atomic<bool> writing { c.endlessWriter };
        std::thread writer([&] {
            if (!writing) return;
            const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            std::string values;
            for (int k = 0; k < 1 << 15; ++k) values += "0 ";
            // 6 MB a second: the World's 537 MB would take a minute and a half.
            while (writing && fd >= 0 && write(fd, values.data(), values.size()) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (fd >= 0) close(fd);
        });
        Child child(Cli(args));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        child.Signal(c.signal);
        // A program that swallowed the signal is killed after 10 seconds, and fails the case.
        std::atomic<bool> over { false };
        std::thread watchdog([&] {
            for (int k = 0; k < 100 && !over; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!over) child.Signal(SIGKILL);
        });
        const auto ended = child.Wait();
        over = true;
        watchdog.join();
        writing = false;
        writer.join();
        EXPECT_EQ(ended.signal, 0) << c.name << ": the signal was swallowed";
        EXPECT_EQ(ended.exitCode, c.exitCode) << c.name << ": " << ended.err;
        EXPECT_NE(ended.err.find(fifo + ": reading stopped"), std::string::npos) << c.name << ": " << ended.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("rows.csv"))) << c.name << ": nothing written";
    }
    std::signal(SIGPIPE, brokenPipe);
}

TEST(CliProcess, AnAnimationCutBySigtermIsClosedWithTheFramesMadeSoFar)
{
    testing::TempDir dir;
    Child child(Cli({ "--seed", "6", "--frames", "1000000", "--csv", "-", "--gif", dir.File("run.gif"), "--gif-every", "2", "--gif-scale", "1",
        "--save", dir.File("end.txt"), "--quiet" }));
    EXPECT_EQ(child.ReadLine(), "frame,cyan,magenta,yellow,silver,all");
    for (int i = 0; i < 5; ++i) ASSERT_FALSE(child.ReadLine().empty());
    child.Signal(SIGTERM);
    const int frames = 5 + int(testing::Lines(child.ReadAllOutput()).size());
    const auto ended = child.Wait();
    EXPECT_EQ(ended.exitCode, 143) << ended.err;
    const auto gif = testing::DecodeGif(dir.File("run.gif"), 1);
    EXPECT_TRUE(gif.wellFormed);
    EXPECT_EQ(gif.frames.size(), testing::KeptFrames(frames, 2).size()) << frames << " frames";
    SimState end;
    ASSERT_FALSE(OpenWorld(end, dir.File("end.txt")));
    ASSERT_FALSE(gif.frames.empty());
    EXPECT_TRUE(gif.frames.back() == end.World.Grid()) << "the last picture is the World where the Run stopped";
}

TEST(CliProcess, ASweepStoppedBySigtermWritesWholeRows)
{
    Child child(Cli({ "sweep", "--seeds", "1-1000000", "--frames", "5", "--jobs", "2", "--quiet" }));
    EXPECT_EQ(Fields(child.ReadLine()), 22);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Fields(child.ReadLine()), 22);
    child.Signal(SIGTERM);
    std::istringstream rest(child.ReadAllOutput());
    int rows = 4;
    for (std::string line; std::getline(rest, line); ++rows) EXPECT_EQ(Fields(line), 22) << line;
    const auto ended = child.Wait();
    EXPECT_EQ(ended.exitCode, 143) << ended.err;
    // How many runs were written, and from which run on the rest is missing.
    EXPECT_NE(
        ended.err.find("sweep stopped: " + std::to_string(rows - 1) + " of 1000000 runs finished and written; missing: runs "), std::string::npos)
        << ended.err;
    EXPECT_NE(ended.err.find("-999999 (counting from 0 in the sweep's order)"), std::string::npos) << ended.err;
}

// A World bigger than the memory the program may take is a failure said in one line, not a
// crash: for a single Run, with its outputs left as they were; for a sweep, after the rows of
// the runs that fit, which stay written, and the runs left out named.
TEST(CliProcess, AWorldBiggerThanTheMemoryLeftIsAFailureSaid)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#endif
    testing::TempDir dir;
    const std::string csv = dir.File("rows.csv");
    Child::Options limited;
    limited.memoryLimit = 300L << 20;
    {
        Child child(Cli({ "--side", "8000", "--frames", "1", "--csv", csv, "--quiet" }), limited);
        child.ReadAllOutput();
        const auto ended = child.Wait();
        EXPECT_EQ(ended.signal, 0) << ended.err;
        EXPECT_EQ(ended.exitCode, 1) << ended.err;
        EXPECT_EQ(ended.err, "quorvale-cli: not enough memory: a World takes 6 to 10 bytes a cell (0.4 to 0.6 GB at side 8000)\n");
        EXPECT_FALSE(std::filesystem::exists(csv));
        EXPECT_TRUE(Hidden(dir.Path()).empty()) << "no temporary is left";
    }
    {
        // One job: a second one's thread might find no room left beside the first job's World
        // under way, which is said as memory running out too, but in other words.
        Child child(Cli({ "sweep", "--side", "32,8000", "--seeds", "1-2", "--frames", "1", "--jobs", "1", "--out", csv, "--quiet" }), limited);
        child.ReadAllOutput();
        const auto ended = child.Wait();
        EXPECT_EQ(ended.signal, 0) << ended.err;
        EXPECT_EQ(ended.exitCode, 1) << ended.err;
        EXPECT_NE(ended.err.find("sweep stopped: 2 of 4 runs finished and written; missing: runs 2 and 3"), std::string::npos) << ended.err;
        EXPECT_NE(ended.err.find("quorvale-cli: not enough memory: a World takes 6 to 10 bytes a cell (0.4 to 0.6 GB at side 8000), and each of a "
                                 "sweep's jobs holds one"),
            std::string::npos)
            << ended.err;
        const auto rows = testing::Lines(testing::ReadAll(csv));
        ASSERT_EQ(rows.size(), 3u) << "the header and the side-32 rows";
        EXPECT_EQ(rows[1].rfind("32,", 0), 0u) << rows[1];
    }
}

// A thread that cannot be started (each would take a stack of 1 GB, more than the memory the
// program may take) is memory running out, said so: for the animation's writer, for a sweep's
// jobs. Nothing is half-written and the program ends by itself.
TEST(CliProcess, AThreadThatCannotBeStartedIsMemoryRunningOutSaid)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#endif
    testing::TempDir dir;
    Child::Options limited;
    limited.stackLimit = 1L << 30;
    limited.memoryLimit = 700L << 20;
    const std::string csv = dir.File("rows.csv");
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        { "an animation", { "--frames", "3", "--gif", dir.File("run.gif"), "--csv", csv, "--quiet" }, "" },
        { "a sweep", { "sweep", "--seeds", "1-6", "--frames", "3", "--jobs", "2", "--out", csv, "--quiet" },
            "quorvale-cli: sweep stopped: 0 of 6 runs finished and written; missing: runs 0-5 (counting from 0 in the sweep's order)\n" },
    };
    for (const auto& c : cases) {
        Child child(Cli(c.args), limited);
        child.ReadAllOutput();
        const auto ended = child.Wait();
        EXPECT_EQ(ended.signal, 0) << c.name << ": " << ended.err;
        EXPECT_EQ(ended.exitCode, 1) << c.name << ": " << ended.err;
        EXPECT_EQ(ended.err,
            std::string(c.says)
                + "quorvale-cli: not enough memory: a thread could not be started (the system has no memory or threads left for one)\n")
            << c.name;
        EXPECT_TRUE(Hidden(dir.Path()).empty()) << c.name << ": no temporary is left";
        EXPECT_FALSE(std::filesystem::exists(dir.File("run.gif"))) << c.name;
    }
    // The same limits leave a Run without threads as it was.
    Child plain(Cli({ "--frames", "3", "--csv", csv, "--quiet" }), limited);
    EXPECT_EQ(plain.Wait().exitCode, 0);
    EXPECT_EQ(testing::Lines(testing::ReadAll(csv)).size(), 4u);
}

// After a Run that finished, a picture that finds no memory is that output's failure: the rows
// and the summary are still written, and the World is not blamed.
TEST(CliProcess, APictureWithoutMemoryFailsAloneAfterTheRun)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#endif
    testing::TempDir dir;
    Child::Options limited;
    limited.memoryLimit = 330L << 20; // a side-6000 World fits; its picture (16 bytes a cell) does not
    const std::string png = dir.File("end.png");
    Child child(Cli({ "--side", "6000", "--frames", "1", "--csv", dir.File("rows.csv"), "--summary", dir.File("run.json"), "--png", png, "--quiet" }),
        limited);
    const auto ended = child.Wait();
    EXPECT_EQ(ended.signal, 0) << ended.err;
    EXPECT_EQ(ended.exitCode, 1) << ended.err;
    EXPECT_EQ(ended.err, "quorvale-cli: " + png + ": not enough memory to make it (the World is of side 6000)\n");
    EXPECT_EQ(testing::Lines(testing::ReadAll(dir.File("rows.csv"))).size(), 2u);
    EXPECT_FALSE(nlohmann::json::parse(testing::ReadAll(dir.File("run.json")), nullptr, false).is_discarded());
    EXPECT_FALSE(std::filesystem::exists(png));
    EXPECT_TRUE(Hidden(dir.Path()).empty()) << "no temporary is left";
}

// Standard output reached two ways ("-" and /dev/stdout, or two links to it) would mix two
// outputs' bytes in one stream: refused before anything runs, whatever standard output is.
TEST(CliProcess, TwoOutputsIntoStandardOutputByDifferentWaysAreRefused)
{
    testing::TempDir dir;
    const struct {
        const char* name;
        std::vector<std::string> args;
        Child::Options options;
        const char* says; // empty: allowed
    } cases[] = {
        { "- and /dev/stdout into a pipe", { "--csv", "-", "--summary", "/dev/stdout" }, {}, "--csv and --summary name the same file: /dev/stdout" },
        { "two links into a pipe", { "--csv", "/dev/stdout", "--summary", "/proc/self/fd/1" }, {},
            "--csv and --summary name the same file: /proc/self/fd/1" },
        { "- and /dev/stdout into a file", { "--csv", "-", "--summary", "/dev/stdout" }, { Child::Output::ToFile, dir.File("out.txt") },
            "--csv and --summary name the same file: /dev/stdout" },
        { "- twice, one after the other", { "--csv", "-", "--summary", "-" }, {}, "" },
        { "/dev/null twice", { "--csv", "/dev/null", "--summary", "/dev/null" }, {}, "" },
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.end(), { "--frames", "2", "--quiet" });
        Child child(Cli(args), c.options);
        const std::string out = child.ReadAllOutput();
        const auto ended = child.Wait();
        if (*c.says) {
            EXPECT_EQ(ended.exitCode, 2) << c.name;
            EXPECT_NE(ended.err.find(c.says), std::string::npos) << c.name << ": " << ended.err;
            EXPECT_EQ(out, "") << c.name;
        } else {
            EXPECT_EQ(ended.exitCode, 0) << c.name << ": " << ended.err;
        }
    }
}

// The progress bar, on a terminal (`script` gives one), of a sweep too long to finish in a
// lifetime: its time left stays a time, never a count of seconds past what a number holds.
TEST(CliProcess, TheProgressOfAnEndlessSweepSaysSo)
{
    const std::string command = std::string(QUORVALE_CLI) + " sweep --seeds 0-9223372036854775806 --frames 1 --out /dev/null";
    Child child({ "/usr/bin/timeout", "-s", "INT", "2", "/usr/bin/script", "-qec", command, "/dev/null" });
    std::string shown = child.ReadAllOutput();
    child.Wait();
    std::replace(shown.begin(), shown.end(), '\r', '\n');
    std::string last;
    for (const std::string& line : testing::Lines(shown))
        if (line.find("runs/s") != std::string::npos) last = line;
    EXPECT_NE(last.find("/9223372036854775807 runs"), std::string::npos) << shown;
    EXPECT_NE(last.find("over 100 years left"), std::string::npos) << last;
}

// A second stop ends the program at once, by the signal, without finishing what it does: here a
// write into standard output, a pipe nobody reads, which the first stop leaves waiting.
TEST(CliProcess, ASecondStopSignalEndsTheProgramAtOnce)
{
    Child child(Cli({ "--side", "16", "--preference", "0", "--frames", "100000000", "--csv", "-", "--quiet" }));
    for (int k = 0; k < 1000 && !WaitsIn(child.Pid(), "pipe_write"); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(WaitsIn(child.Pid(), "pipe_write")) << "the rows fill the pipe";
    child.Signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    siginfo_t info {};
    ASSERT_EQ(waitid(P_PID, id_t(child.Pid()), &info, WEXITED | WNOHANG | WNOWAIT), 0);
    EXPECT_EQ(info.si_pid, 0) << "the first stop waits for the write to finish";
    child.Signal(SIGINT);
    const auto ended = child.Wait();
    EXPECT_EQ(ended.signal, SIGINT) << ended.err;
}

// An output that is a FIFO nobody opens, or whose reader takes nothing, holds the program only
// until the first stop: it ends with 128 + the signal, and says that writing stopped.
struct FifoOutput {
    const char* name;
    std::vector<std::string> args; // FIFO stands for the FIFO's path
    bool biggerThanAPipe; // so that a reader that takes nothing holds the writer up
};

void PrintTo(const FifoOutput& output, std::ostream* os) { *os << output.name; }

class CliFifoOutputs : public ::testing::TestWithParam<FifoOutput> { };

TEST_P(CliFifoOutputs, TheFirstStopSignalEndsTheWaitOnTheReader)
{
    const FifoOutput& c = GetParam();
    for (const bool reader : { false, true }) {
        if (reader && !c.biggerThanAPipe) continue;
        for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
            const std::string name
                = std::string(c.name) + (reader ? ", a reader that takes nothing" : ", no reader") + ", signal " + std::to_string(signal);
            testing::TempDir dir;
            const std::string fifo = dir.File("fifo");
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            // The reader holds the FIFO open and reads nothing, through a pipe of one page.
            const int held = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
            if (reader) fcntl(held, F_SETPIPE_SZ, 4096);
            std::vector<std::string> args = c.args;
            for (std::string& arg : args)
                if (arg == "FIFO") arg = fifo;
            args.insert(args.end(), { "--quiet" });
            Child child(Cli(args));
            for (int k = 0; k < 1000 && !WaitsInPoll(child.Pid()); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(WaitsInPoll(child.Pid())) << name << ": it waits on the FIFO";
            child.Signal(signal);
            // A program that swallowed the signal is killed after 10 seconds, and fails the case.
            std::atomic<bool> over { false };
            std::thread watchdog([&] {
                for (int k = 0; k < 100 && !over; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (!over) child.Signal(SIGKILL);
            });
            child.ReadAllOutput();
            const auto ended = child.Wait();
            over = true;
            watchdog.join();
            if (held >= 0) close(held);
            EXPECT_EQ(ended.signal, 0) << name << ": the signal was swallowed";
            EXPECT_EQ(ended.exitCode, 128 + signal) << name << ": " << ended.err;
            EXPECT_NE(ended.err.find(fifo + ": writing stopped"), std::string::npos) << name << ": " << ended.err;
            // Nothing else is left half-written: only the FIFO is in the folder.
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) left.push_back(entry.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string> { "fifo" }) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, CliFifoOutputs,
    ::testing::Values(FifoOutput { "rows", { "--side", "16", "--preference", "0", "--frames", "100000000", "--csv", "FIFO" }, true },
        FifoOutput { "summary", { "--frames", "2", "--summary", "FIFO" }, false },
        FifoOutput { "animation", { "--frames", "30", "--gif", "FIFO" }, true },
        FifoOutput { "world file", { "--frames", "2", "--save", "FIFO" }, true },
        FifoOutput { "picture", { "--frames", "2", "--png", "FIFO" }, true },
        FifoOutput { "sweep rows", { "sweep", "--side", "16", "--frames", "1", "--seeds", "1-100000", "--jobs", "2", "--out", "FIFO" }, true },
        FifoOutput { "sweep frames",
            { "sweep", "--side", "16", "--frames", "3", "--seeds", "1-100000", "--jobs", "2", "--measure-every", "1", "--out", "/dev/null",
                "--frames-out", "FIFO" },
            true }),
    [](const ::testing::TestParamInfo<FifoOutput>& param) {
        std::string name = param.param.name;
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

// A World of side 4000 (16 million cells) under mobility "5", which also keeps the table of list
// places: its peak memory beyond a 16 x 16 World's Run (the program itself) stays within 12
// bytes a cell, the measures of every frame included.
TEST(CliProcess, AWorldOfSide4000RunsInAtMost12BytesACell)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory is no measure of the program's";
#endif
    const auto run = [](const std::string& side) {
        Child child(Cli({ "--side", side, "--seed", "2", "--frames", "1", "--mobility", "6", "--measures", "--csv", "-", "--quiet" }));
        const std::string rows = child.ReadAllOutput();
        const Child::Ended ended = child.Wait();
        EXPECT_EQ(ended.exitCode, 0) << ended.err;
        return std::pair { rows, ended.peakKilobytes };
    };
    const auto [smallRows, programKb] = run("16");
    const auto [rows, peakKb] = run("4000");
    std::istringstream row(rows.substr(rows.find('\n') + 1));
    std::vector<std::string> fields;
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 13u) << "frame, moves, measures: " << rows;
    EXPECT_EQ(fields[0], "1");
    EXPECT_GT(std::stol(fields[5]), 1000000) << "a million moves and more: " << rows;
    const double bytesACell = double(peakKb - programKb) * 1024.0 / (4000.0 * 4000.0);
    EXPECT_LE(bytesACell, 12.0) << peakKb << " kB at side 4000, " << programKb << " kB at side 16";
    EXPECT_GT(bytesACell, 1.0) << "a byte a cell at least: the World itself";
}

} // namespace
} // namespace quorvale
