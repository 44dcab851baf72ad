// quorvale-cli's recordings: the animated GIF and PNG frames of a Run, the summary's version and
// settings, and --replay, which makes a recorded Run again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "core/SimState.h"
#include "session/FileDigest.h"
#include "support/BmpFiles.h"
#include "support/CliCall.h"
#include "support/Pictures.h"
#include "support/TempDir.h"
#include "worldfile/WorldFile.h"

namespace quorvale {
namespace {

using nlohmann::json;
using testing::RunCliWith;

// A file that is missing or isn't JSON raises no exception here: the last argument turns
// exceptions off, and parse hands back a discarded value. That is why the callers assert the exit
// code of the Run first, so a failed Run is reported as one and not as odd JSON.
json ReadJson(const std::string& path)
{
    std::ifstream in(path);
    return json::parse(in, nullptr, false);
}

WorldGrid OpenedWorld(const std::string& path)
{
    SimState state;
    // A false result means the World was opened. EXPECT rather than ASSERT, because ASSERT leaves
    // with a bare return, which a function with a result can't do; after a failed open the caller
    // still gets whatever grid the state holds.
    EXPECT_FALSE(OpenWorld(state, path));
    return state.World.Grid();
}

// With 10 frames and K = 4 the pictures are of frames 0, 4, 8 and 10, the last one kept although 4
// doesn't divide 10. With K = 5 the last frame is itself a multiple of K, and with 3 frames and K
// = 50 only the two ends are left.
TEST(CliRecording, TheGifHoldsTheStartEveryKthFrameAndTheLast)
{
    const struct {
        std::vector<std::string> args;
        // These repeat what args asks for, or the CLI's defaults where args is silent: the first
        // row pins them as every frame and scale 2. A change to args needs the same change here.
        int frames, every, scale;
    } cases[] = {
        { {}, 7, 1, 2 },
        { { "--gif-every", "4" }, 10, 4, 2 },
        { { "--gif-every", "5", "--gif-scale", "1" }, 10, 5, 1 },
        { { "--gif-scale", "1", "--gif-every", "50" }, 3, 50, 1 },
    };
    for (const auto& c : cases) {
        // A new folder for each case, so a GIF left by the case before can't be taken for this
        // one's.
        testing::TempDir dir;
        auto args = c.args;
        // Appending also makes args[1] in the message below valid for the row whose own list is
        // empty.
        args.insert(
            args.end(), { "--seed", "12", "--frames", std::to_string(c.frames), "--gif", dir.File("run.gif"), "--save", dir.File("end.txt") });
        const auto r = RunCliWith(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const auto gif = testing::DecodeGif(dir.File("run.gif"), c.scale);
        EXPECT_TRUE(gif.wellFormed);
        EXPECT_EQ(gif.frames.size(), testing::KeptFrames(c.frames, c.every).size()) << args[1];
        // Must stop the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(gif.frames.empty());
        EXPECT_TRUE(gif.frames.back() == OpenedWorld(dir.File("end.txt"))) << "the last picture is the World the Run left";
    }
}

// Seven frames with K = 3 give 0, 3 and 6 as multiples and 7 as the last; the missing frame 1
// shows that the frames between are left out.
TEST(CliRecording, PngFramesGoIntoTheFolderNamedByFrame)
{
    testing::TempDir dir;
    const auto r = RunCliWith({ "--seed", "3", "--frames", "7", "--png-every", "3", dir.File("frames"), "--save", dir.File("end.txt") });
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* name : { "frame-000000.png", "frame-000003.png", "frame-000006.png", "frame-000007.png" })
        EXPECT_TRUE(std::filesystem::exists(dir.File("frames/") + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir.File("frames/frame-000001.png")));
    // Starts false so that a picture CellsOf can't read fails the test, and is checked in a
    // statement of its own after the call that sets it.
    bool ok = false;
    EXPECT_TRUE(testing::CellsOf(QImage(QString::fromStdString(dir.File("frames/frame-000007.png"))), 2, ok) == OpenedWorld(dir.File("end.txt")));
    EXPECT_TRUE(ok);
}

// Exit code 2 goes with a command line that is wrong in itself, 1 with an output the file system
// won't allow. Both have to come before the first frame.
TEST(CliRecording, BadRecordingOptionsAndUnwritableOutputsAreRefusedBeforeTheRun)
{
    testing::TempDir dir;
    // A plain file used below as if it were a folder, which makes creating "frames" under it fail
    // with "Not a directory".
    const std::string aFile = dir.Write("file", "x");
    const struct {
        std::vector<std::string> args;
        int code;
        // Only a part of the message, looked for anywhere in the error output, so a row can stop
        // short of the full text, as the 1/0 row does before the range of K.
        const char* says;
    } cases[] = {
        { { "--gif-every", "2" }, 2, "--gif-every requires --gif" },
        { { "--gif", dir.File("a.gif"), "--gif-scale", "3" }, 2, "--gif-scale: \"3\" is not 1, 2 or 1/K (K from 1 to 16384)" },
        { { "--gif", dir.File("a.gif"), "--gif-scale", "1/0" }, 2, "--gif-scale: \"1/0\" is not 1, 2 or 1/K" },
        { { "--gif", dir.File("a.gif"), "--gif-every", "0" }, 2, "--gif-every: 0 is outside 1..2147483647" },
        { { "--gif", "" }, 2, "--gif: an empty value names nothing" },
        { { "--png-every", "0", dir.File("f") }, 2, "--png-every: 0 is outside 1..2147483647" },
        { { "--png-every", "x", dir.File("f") }, 2, "--png-every: \"x\" is not a whole number" },
        { { "--png-every", "2", "" }, 2, "--png-every: an empty folder names nothing" },
        { { "--png-every", "2" }, 2, "--png-every" },
        { { "--gif", dir.File("no/such/a.gif") }, 1, "a.gif: cannot create a file in its folder: No such file or directory" },
        { { "--png-every", "2", aFile + "/frames" }, 1, "cannot make files in it: Not a directory" },
    };
    for (const auto& c : cases) {
        auto args = c.args;
        // These follow the case's own arguments, so in the row that gives --png-every no folder
        // the next word is "--frames" and not the end of the command line.
        args.insert(args.end(), { "--frames", "1000000", "--csv", dir.File("rows.csv") });
        const auto r = RunCliWith(args);
        EXPECT_EQ(r.code, c.code) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The folder is shared by all the cases: if one of them does run, its rows.csv stays and
        // the later cases fail here too, so look at the first failure.
        EXPECT_FALSE(std::filesystem::exists(dir.File("rows.csv"))) << c.says << ": nothing ran";
    }
}

TEST(CliRecording, TheSummaryRecordsTheVersionAndTheSettingsOfEachKindOfStart)
{
    testing::TempDir dir;
    ASSERT_EQ(RunCliWith({ "--seed", "1", "--frames", "2", "--save", dir.File("world.txt") }).code, 0);
    const std::string world = dir.File("world.txt"), picture = dir.Write("picture.bmp", testing::SolidBmp(0xFFFF00));
    // The digests are taken from the very files the cases name, after both have been written;
    // rewriting either file later would make the expected values stale.
    const std::string worldSha = *Sha256OfFile(world).sha256, pictureSha = *Sha256OfFile(picture).sha256;
    const struct {
        const char* name;
        std::vector<std::string> args;
        // Only the fields this case is about. A start is named by which key is present ("preset",
        // "percent" or "open"), while an unused bitmap or measure_every is there as null. A bitmap
        // doesn't count as a start: even with --bitmap-world the opened file is still recorded.
        json settings;
    } cases[] = {
        { "defaults", {},
            { { "rule", 0 }, { "preference", 3 }, { "mobility", 0 }, { "shape", "moore" }, { "apply_to", "destination" }, { "frames", 1 },
                { "preset", 0 }, { "bitmap", nullptr }, { "measure_every", nullptr } } },
        { "a preset and every setting",
            { "--preset", "3", "--rule", "17", "--preference", "6", "--mobility", "9", "--shape", "tong", "--apply-to", "home", "--frames", "40",
                "--measures" },
            { { "rule", 17 }, { "preference", 6 }, { "mobility", 9 }, { "shape", "tong" }, { "apply_to", "home" }, { "frames", 40 }, { "preset", 3 },
                { "bitmap", nullptr }, { "measure_every", 1 } } },
        { "percentages", { "--percent", "5,10,15,20", "--measure-every", "4" }, { { "percent", { 5, 10, 15, 20 } }, { "measure_every", 4 } } },
        { "a world file", { "--open", world }, { { "open", { { "path", world }, { "sha256", worldSha } } }, { "bitmap", nullptr } } },
        { "a fill and a bitmap", { "--bitmap", picture },
            { { "preset", 0 }, { "bitmap", { { "path", picture }, { "sha256", pictureSha }, { "world", false } } } } },
        { "a world file and a bitmap as the World", { "--open", world, "--bitmap", picture, "--bitmap-world" },
            { { "open", { { "path", world }, { "sha256", worldSha } } },
                { "bitmap", { { "path", picture }, { "sha256", pictureSha }, { "world", true } } } } },
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.end(), { "--seed", "8", "--summary", dir.File("run.json") });
        // The "frames": 1 expected of the defaults row comes from here and is no default of the
        // CLI.
        if (std::find(args.begin(), args.end(), "--frames") == args.end()) args.insert(args.end(), { "--frames", "1" });
        const auto r = RunCliWith(args);
        ASSERT_EQ(r.code, 0) << c.name << ": " << r.err;
        const json summary = ReadJson(dir.File("run.json"));
        // Starting from the actual settings makes every field the case doesn't list equal to
        // itself: the percentages row, for one, says nothing about "rule". update() replaces whole
        // top-level values, so a listed "bitmap" or "open" object must match in all its keys, and
        // a listed field the summary lacks shows up as a difference.
        json expected = summary["settings"];
        expected.update(c.settings); // the listed fields have these values...
        EXPECT_EQ(summary["settings"], expected) << c.name;
        // ...and exactly one start is named.
        EXPECT_EQ(
            int(summary["settings"].contains("preset")) + int(summary["settings"].contains("percent")) + int(summary["settings"].contains("open")), 1)
            << c.name;
        EXPECT_EQ(summary["version"]["quorvale"], QUORVALE_VERSION);
        const json& commit = summary["version"]["commit"];
        // The null test has to come first, because get<std::string>() throws on null. regex_match
        // needs the whole text to fit, so a shortened hash or one with a suffix fails.
        EXPECT_TRUE(commit.is_null() || std::regex_match(commit.get<std::string>(), std::regex("[0-9a-f]{40}"))) << commit;
        EXPECT_TRUE(summary["version"]["modified"].is_boolean());
    }
}

// Each case records a Run and then replays it from its summary alone. The second call names no
// seed, frame count, measuring interval or start, so all of these have to come out of first.json.
TEST(CliRecording, AReplayMakesTheSameRowsByteForByte)
{
    testing::TempDir dir;
    ASSERT_EQ(RunCliWith({ "--seed", "2", "--frames", "3", "--save", dir.File("world.txt") }).code, 0);
    // A file name is any bytes; this one is no UTF-8.
    const std::string latin1 = dir.File("caf\xe9.txt");
    // The byte e9 followed by a dot isn't valid UTF-8, and JSON text is Unicode, so this path
    // can't stand in the summary as it is; the replay must still find the file.
    std::filesystem::copy_file(dir.File("world.txt"), latin1);
    // Stripes of cyan, magenta and black: agents and room to move when it becomes the World.
    const std::string picture = dir.Write("picture.bmp", testing::BmpFile([] {
        testing::BmpSpec spec;
        spec.pixels = testing::StoredRows(200, 200, 24, [](int x, int y) {
            // The colour changes every 3 pixels along a row and moves on by one with each row: at
            // y = 0, x = 0 is cyan, x = 3 magenta and x = 6 black, while at y = 1, x = 0 is
            // already magenta.
            return std::array<std::uint32_t, 3> { 0x00FFFF, 0xFF00FF, 0x000000 }[std::size_t((x / 3 + y) % 3)];
        });
        return spec;
    }()));
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        { "a fresh fill", { "--percent", "30,30,20,0", "--rule", "5", "--preference", "4", "--mobility", "3", "--shape", "vonneumann" } },
        { "an opened world", { "--open", dir.File("world.txt"), "--apply-to", "home", "--rule", "13" } },
        { "a world file named by bytes that are no UTF-8", { "--open", latin1, "--rule", "13" } },
        { "a bitmap's planes", { "--preset", "1", "--bitmap", picture, "--rule", "1" } },
        { "a bitmap as the World", { "--open", dir.File("world.txt"), "--bitmap", picture, "--bitmap-world" } },
    };
    for (const auto& c : cases) {
        auto args = c.args;
        args.insert(args.end(),
            { "--seed", "31", "--frames", "25", "--measure-every", "3", "--csv", dir.File("first.csv"), "--summary", dir.File("first.json") });
        auto r = RunCliWith(args);
        ASSERT_EQ(r.code, 0) << c.name << ": " << r.err;
        r = RunCliWith({ "--replay", dir.File("first.json"), "--csv", dir.File("again.csv"), "--summary", dir.File("again.json") });
        ASSERT_EQ(r.code, 0) << c.name << ": " << r.err;
        EXPECT_EQ(testing::ReadAll(dir.File("again.csv")), testing::ReadAll(dir.File("first.csv"))) << c.name;
        EXPECT_EQ(ReadJson(dir.File("again.json"))["settings"], ReadJson(dir.File("first.json"))["settings"]) << c.name;
        // Guards the comparison above, which two empty files would pass too: more than two lines
        // means rows beyond the heading.
        EXPECT_GT(testing::Lines(testing::ReadAll(dir.File("first.csv"))).size(), 2u) << c.name << ": the Run made frames";
    }
}

TEST(CliRecording, AReplayOfAStoppedRunEndsWhereItStopped)
{
    testing::TempDir dir;
    ASSERT_EQ(RunCliWith({ "--seed", "4", "--frames", "30", "--csv", dir.File("whole.csv"), "--summary", dir.File("run.json") }).code, 0);
    json summary = ReadJson(dir.File("run.json"));
    summary["end"] = "stop"; // as a Ctrl-C after frame 12 would leave it
    // Only the top-level count changes; settings.frames still says 30. The replay has to end at
    // the frame the Run reached, not at the one it was asked for.
    summary["frames"] = 12;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the CLI reads it. A named stream would still be open then.
    std::ofstream(dir.File("stopped.json")) << summary.dump();
    const auto r = RunCliWith({ "--replay", dir.File("stopped.json"), "--csv", "-" });
    ASSERT_EQ(r.code, 0) << r.err;
    const auto whole = testing::Lines(testing::ReadAll(dir.File("whole.csv")));
    // The heading and one row for each of the 12 frames make 13 lines.
    EXPECT_EQ(testing::Lines(r.out), std::vector<std::string>(whole.begin(), whole.begin() + 13));

    // Stopped before its first frame (a signal while it was set up): no frame, the World as it
    // started, and a summary that replays the same way.
    summary["frames"] = 0;
    std::ofstream(dir.File("at-start.json")) << summary.dump();
    // Stands for the World at the start: the test relies on a single frame with this preference
    // leaving the World as seed 4 filled it, since the save is compared byte for byte with that of
    // a replay of no frames.
    ASSERT_EQ(RunCliWith({ "--seed", "4", "--frames", "1", "--preference", "16", "--save", dir.File("start.txt") }).code, 0);
    // The order matters: again.json is written by the first round and replayed by the second.
    for (const char* replayed : { "at-start.json", "again.json" }) {
        // In the second round --replay and --summary name the same file, so the CLI has to read
        // the old summary before it writes the new one.
        const auto none
            = RunCliWith({ "--replay", dir.File(replayed), "--csv", "-", "--summary", dir.File("again.json"), "--save", dir.File("end.txt") });
        ASSERT_EQ(none.code, 0) << replayed << ": " << none.err;
        EXPECT_EQ(testing::Lines(none.out), std::vector<std::string> { whole[0] }) << replayed;
        const json again = ReadJson(dir.File("again.json"));
        EXPECT_EQ(again["end"], "stop") << replayed;
        EXPECT_EQ(again["frames"], 0) << replayed;
        EXPECT_EQ(testing::ReadAll(dir.File("end.txt")), testing::ReadAll(dir.File("start.txt"))) << replayed;
    }
}

// The cases run in order on one folder and change it: the first rewrites the world file, the
// second removes it, and it stays gone. The later rows that replay run.json still expect code 2,
// so a forbidden option is reported ahead of the missing file.
TEST(CliRecording, AReplayIsRefusedWhenItCannotMakeTheSameRun)
{
    testing::TempDir dir;
    const std::string world = dir.File("world.txt");
    ASSERT_EQ(RunCliWith({ "--seed", "2", "--frames", "3", "--save", world }).code, 0);
    ASSERT_EQ(RunCliWith({ "--seed", "3", "--frames", "3", "--open", world, "--summary", dir.File("run.json") }).code, 0);
    const std::string older = dir.Write("older.json", R"({"seed": 3, "frames": 3, "end": "limit", "population": 1})");
    const std::string notJson = dir.Write("not.json", "frame,cyan\n");
    ASSERT_EQ(RunCliWith({ "--seed", "3", "--frames", "1", "--percent", "10,10,10,10", "--summary", dir.File("percent.json") }).code, 0);
    json tooMany = ReadJson(dir.File("percent.json"));
    // The shares become 90, 10, 10 and 10, which is 120 in all. Editing a recorded summary keeps
    // the rest of it valid, so the refusal can only be about the sum.
    tooMany["settings"]["percent"][0] = 90;
    const std::string tooManyPath = dir.Write("too-many.json", tooMany.dump(2));
    json forged = ReadJson(dir.File("percent.json"));
    // The text holds an escape sequence that clears a terminal, a line break followed by what
    // looks like the CLI's own message, and a very long tail. The refusal must show the first two
    // as visible escapes and cut the tail short.
    forged["not_replayable"] = "\x1b[2J\nquorvale-cli: all is well" + std::string(100000, '!');
    const std::string forgedPath = dir.Write("forged.json", forged.dump());
    const struct {
        const char* name;
        // Run just before the CLI call, to put the files into the state the case needs.
        std::function<void()> before;
        std::vector<std::string> args;
        int code;
        std::string says;
    } cases[] = {
        { "the world file changed",
            [&] {
                // A failed ASSERT leaves only this lambda; the loop goes on and runs the case
                // against the unchanged file.
                ASSERT_EQ(RunCliWith({ "--seed", "9", "--frames", "1", "--save", world }).code, 0);
            },
            { "--replay", dir.File("run.json") }, 1, world + ": the file has changed since the Run was recorded" },
        { "the world file is gone", [&] { std::filesystem::remove(world); }, { "--replay", dir.File("run.json") }, 1,
            world + ": cannot open it: No such file or directory" },
        { "a summary without settings", [] {}, { "--replay", older }, 1, "older.json: cannot replay it: holds no \"settings\"" },
        { "not JSON", [] {}, { "--replay", notJson }, 1, "not.json: not a summary: it is not JSON" },
        { "no such summary", [] {}, { "--replay", dir.File("none.json") }, 1, "none.json: cannot open it: No such file or directory" },
        { "a setting beside the replay", [] {}, { "--replay", dir.File("run.json"), "--rule", "3" }, 2, "--rule" },
        { "a seed beside the replay", [] {}, { "--replay", dir.File("run.json"), "--seed", "3" }, 2, "--seed" },
        { "shares over a hundred", [] {}, { "--replay", tooManyPath }, 1, "too-many.json: cannot replay it: settings.percent: TOO MANY" },
        { "a reason that would reach the terminal raw", [] {}, { "--replay", forgedPath }, 1,
            "forged.json: cannot replay it: \"\\x1b[2J\\nquorvale-cli: all is well!!!" },
    };
    for (const auto& c : cases) {
        c.before();
        auto args = c.args;
        // An output may stand beside --replay, unlike a setting or a seed, so this doesn't cause a
        // refusal of its own.
        args.insert(args.end(), { "--csv", dir.File("rows.csv") });
        const auto r = RunCliWith(args);
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        // Together with the size limit below this catches the forged reason: printed raw, its line
        // break would give a second line and its tail 100000 characters.
        EXPECT_EQ(testing::Lines(r.err).size(), 1u) << c.name << ": one line";
        EXPECT_LT(r.err.size(), 1000u) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir.File("rows.csv"))) << c.name << ": nothing ran";
    }
}

} // namespace
} // namespace quorvale
