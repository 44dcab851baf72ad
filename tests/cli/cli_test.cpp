#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "cli/CliRun.h"

namespace quorvale {
namespace {

struct Result {
    int code;
    std::string out, err;
};

Result RunCliWith(std::vector<std::string> args)
{
    args.insert(args.begin(), "quorvale-cli");
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int code = CliMain(int(argv.size()), argv.data(), out, err, false);
    return { code, out.str(), err.str() };
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Cli, RefusesBadOptionsNamingThemWithoutRunning)
{
    const struct {
        std::vector<std::string> args;
        const char* named;
    } cases[] = {
        { { "--rule", "20" }, "--rule" },
        { { "--rule", "x" }, "--rule" },
        { { "--preference", "17" }, "--preference" },
        { { "--mobility", "-1" }, "--mobility" },
        { { "--shape", "hex" }, "--shape" },
        { { "--apply-to", "nowhere" }, "--apply-to" },
        { { "--frames", "0" }, "--frames" },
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
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        EXPECT_TRUE(r.out.empty()) << "nothing ran";
    }
}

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
    row >> frame >> sep >> c >> sep >> m >> sep >> y >> sep >> s >> sep >> all;
    EXPECT_EQ(c + m + y + s, all);
    EXPECT_EQ(s, 0) << "preset 0 has no silver";

    EXPECT_EQ(RunCliWith({ "--seed", "5", "--frames", "12", "--csv", "-", "--shape", "vonneumann", "--preference", "1", "--mobility", "4" }).out, a.out);
    EXPECT_NE(RunCliWith({ "--seed", "6", "--frames", "12", "--csv", "-", "--shape", "vonneumann", "--preference", "1", "--mobility", "4" }).out, a.out);
}

TEST(Cli, SummaryTellsHowTheRunEnded)
{
    const auto dir = std::filesystem::temp_directory_path() / "quorvale-cli-test";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "summary.json").string();
    const struct {
        std::vector<std::string> args;
        const char* end;
        int frames;
    } cases[] = {
        { { "--frames", "3" }, "limit", 3 },
        { { "--preference", "9" }, "no-move", 1 },
        { { "--percent", "0,0,0,0" }, "no-move", 1 },
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.end(), { "--seed", "77", "--summary", path });
        ASSERT_EQ(RunCliWith(args).code, 0);
        std::ifstream in(path);
        const auto summary = nlohmann::json::parse(in);
        EXPECT_EQ(summary["end"], c.end);
        EXPECT_EQ(summary["frames"], c.frames);
        EXPECT_EQ(summary["seed"], 77);
        for (const char* key : { "population", "moves", "seconds", "attempts_per_second" })
            EXPECT_TRUE(summary.contains(key)) << key;
    }
    std::filesystem::remove_all(dir);
}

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

TEST(Cli, AnUnwritableOutputIsReportedWithItsName)
{
    const Result r = RunCliWith({ "--csv", "/nonexistent-dir/out.csv", "--frames", "1" });
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("/nonexistent-dir/out.csv"), std::string::npos) << r.err;
}

} // namespace
} // namespace quorvale
