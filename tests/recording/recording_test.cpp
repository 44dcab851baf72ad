// The pictures of a Run (the animated GIF, the PNG frames), the record of how a Run was made, and
// reading that record back. The GIF is decoded with Qt's reader, which composes each frame over
// the ones before it as a viewer does.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <map>
#include <set>

#include "support/RunObservers.h"
#include "core/Colors.h"
#include "form/FormRun.h"
#include "form/FormSimulation.h"
#include "planes/BitmapPlanes.h"
#include "session/FileDigest.h"
#include "recording/GifAnimation.h"
#include "recording/RunRecord.h"
#include "recording/RunRecorder.h"
#include "session/RunStart.h"
#include "support/BmpFiles.h"
#include "support/Pictures.h"
#include "support/TempDir.h"

namespace quorvale {
namespace {

// One Run's measuring: every K frames, or none.
MeasuredFrames MeasuredOf(std::optional<int> every)
{
    // The 100 is only the frame at which the pretended Run ended. What the settings take from it
    // is the spacing, written as measure_every, or null when no Run was recorded.
    MeasuredFrames measured;
    if (every) measured.RunEnded(100, *every);
    return measured;
}

using nlohmann::json;
using testing::CellsOf;
using testing::DecodedGif;
using testing::DecodeGif;
using testing::KeptFrames;

// What a recording is checked against: the World after each frame as an observer saw it, the frame
// the Run really ended at, and what the recorder's Finish returned, empty when all was written.
struct WatchedRun {
    std::map<long long, WorldGrid> worlds; // by frame number, the start at 0
    long long lastFrame = 0;
    FileError error;
};

// A Run of `start`, recording as `options` say and keeping the World after every frame; stopped
// after `stopAfter` frames when that is positive.
WatchedRun RunRecording(const RunStart& start, const RecordingOptions& options, int stopAfter = 0)
{
    auto state = std::make_unique<SimState>();
    LoadedBitmap bitmap;
    WatchedRun run;
    // StartSimulation returns an error or nothing, so a false result means that the start worked.
    EXPECT_FALSE(StartSimulation(*state, bitmap, start));
    // The start has to be kept by hand, because the observer is called only after a frame is done.
    // It is also the first picture of every recording.
    run.worlds[state->FrameNumber] = state->World.Grid();
    // The recorder has to be made after the simulation is set up and before the first frame, since
    // it takes the starting World from the state.
    auto started = RunRecorder::Start(options, *state);
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<RunRecorder>>(started));
    auto& recorder = *std::get<std::unique_ptr<RunRecorder>>(started);
    // Keeps the World after each frame and stops the Run after `stopAfter` frames.
    class Watcher final : public RunObserver {
    public:
        Watcher(WatchedRun& run, int stopAfter)
            : run_(run)
            , stopAfter_(stopAfter)
        {
        }
        // Keyed by the state's own frame number and not by the count below, so that recorded
        // frames can be looked up by the same number.
        void FrameDone(const SimState& state, const FrameStats&) override
        {
            run_.worlds[state.FrameNumber] = state.World.Grid();
            ++frames_;
        }
        // A stopAfter of 0 makes this false at every call, and the Run ends by its own limit or
        // because nothing moves.
        bool StopRequested() override { return stopAfter_ > 0 && frames_ == stopAfter_; }

    private:
        WatchedRun& run_;
        const int stopAfter_;
        int frames_ = 0;
    } watcher(run, stopAfter);
    // The Run takes one observer, so this passes its calls on to both the watcher and the
    // recorder, which therefore see the same frames.
    testing::RunObservers observers({ &watcher, &recorder });
    RunHeadless(*state, start.run, start.run.frames, observers);
    run.lastFrame = state->FrameNumber;
    // Finish gets the final state because the last frame belongs in the recording even when it is
    // off the step. Write errors are collected here too, so the files may be read only after this
    // call.
    run.error = recorder.Finish(*state);
    return run;
}

// Without percentages the start keeps RunStart's default world, a preset fill. Inside this
// namespace the function's name hides the type of the same name, which is why the type is written
// quorvale::Fill further down.
RunStart Fill(std::int64_t seed, int frames, std::optional<std::array<int, 4>> percent = std::nullopt)
{
    RunStart start;
    start.seed = seed;
    if (percent) start.world = FilledWorld { PercentFill { *percent } };
    start.run.frames = frames;
    return start;
}

// Compares each picture of the GIF, cell by cell, with the World that the watcher kept for the
// same frame, so missing, shifted or badly composed pictures all show.
TEST(GifAnimation, EachFrameIsTheWorldAtARecordedFrame)
{
    // The kept frames are the start, each multiple of the step and the last frame. Ten frames with
    // step 3 give 0, 3, 6, 9 and 10; with step 5 they give 0, 5 and 10, the last not added twice;
    // four frames with step 30 give 0 and 4; a stop at 7 with step 3 gives 0, 3, 6 and 7.
    const struct {
        const char* name;
        RunStart start;
        int every, scale, stopAfter;
    } cases[] = {
        { "every frame of a busy Run", Fill(3, 6), 1, 2, 0 },
        { "every third, the last added", Fill(4, 10), 3, 1, 0 },
        { "every fifth, the last among them", Fill(5, 10), 5, 2, 0 },
        { "fewer frames than the step", Fill(6, 4), 30, 1, 0 },
        // Few agents: few cells change, and the unchanged ones are left transparent.
        { "a calm Run", Fill(7, 25, std::array { 1, 1, 0, 0 }), 2, 2, 0 },
        { "a Run stopped at its seventh frame", Fill(8, 100), 3, 1, 7 },
        // Everyone content: the first frame moves no one and ends the Run, the same World again.
        { "a Run without a move",
            [] {
                // Preference 0 leaves everyone content, so the two pictures are equal; the second
                // still has to be in the file, though not one cell changed.
                auto s = Fill(9, 50);
                s.run.preference = 0;
                return s;
            }(),
            1, 2, 0 },
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        const std::string path = dir.File("run.gif");
        RecordingOptions options;
        options.gifPath = path;
        options.gifEvery = c.every;
        options.gifScale = c.scale;
        const WatchedRun run = RunRecording(c.start, options, c.stopAfter);
        ASSERT_FALSE(run.error) << c.name << ": " << *run.error;
        const DecodedGif gif = DecodeGif(path, c.scale);
        EXPECT_TRUE(gif.wellFormed) << c.name << ": every pixel a cell color, " << 200 * c.scale << " pixels square";
        // Uses the frame the Run really reached, since a stop or a World without moves ends it
        // before the limit that was asked for.
        const auto kept = KeptFrames(run.lastFrame, c.every);
        ASSERT_EQ(gif.frames.size(), kept.size()) << c.name;
        for (std::size_t k = 0; k < kept.size(); ++k)
            EXPECT_TRUE(gif.frames[k] == run.worlds.at(kept[k])) << c.name << ": picture " << k << ", frame " << kept[k];
        // GIF delays are in hundredths of a second and Qt reports milliseconds, hence the factor
        // of ten.
        EXPECT_EQ(gif.delays.back(), GifAnimation::kLastFrameDelay * 10) << c.name << ": the last frame stays a while";
        // With a single picture the first would also be the last and carry the longer delay.
        if (kept.size() > 1) {
            EXPECT_EQ(gif.delays.front(), GifAnimation::kFrameDelay * 10) << c.name;
        }
        // Qt gives -1 as the loop count of an animation that repeats without end.
        EXPECT_EQ(gif.loops, -1) << c.name << ": the animation loops for ever";
    }
}

// A shrunk GIF: each pixel the code most of its block's cells hold, ties going to the one met
// first column by column; the blocks at the right and bottom of a side that the shrink does not
// divide are narrower.
TEST(GifAnimation, AShrunkPictureShowsEachBlocksMostCommonCode)
{
    // Columns of a 5 x 5 World, each listed top down.
    const std::array<std::array<std::uint8_t, 5>, 5> columns { {
        { 1, 2, 5, 5, 4 },
        { 2, 1, 5, 3, 4 },
        { 3, 3, 2, 2, 0 },
        { 3, 0, 2, 1, 0 },
        { 0, 5, 1, 1, 3 },
    } };
    WorldGrid world(5);
    // The table is indexed by column first, so it reads as the transpose of the World on the
    // screen.
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) world[world.Index(x, y)] = columns[std::size_t(x)][std::size_t(y)];
    // Builds the expected picture in the same column-first order. A side of 5 shrunk by 2 gives 3
    // blocks, the last of them one cell wide.
    const auto picture = [](std::array<std::array<std::uint8_t, 3>, 3> blockColumns) {
        WorldGrid blocks(3);
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) blocks[blocks.Index(x, y)] = blockColumns[std::size_t(x)][std::size_t(y)];
        return blocks;
    };
    // Block (0, 0): cyan and magenta twice each, cyan met first; (2, 0): a 1 x 2 block, empty
    // and barrier, empty first; (0, 2): a 2 x 1 block, silver twice; (2, 2): the corner cell.
    const WorldGrid first = picture({ { { 1, 5, 4 }, { 3, 2, 0 }, { 0, 1, 3 } } });
    // Three cells change but only one block's result does, so the second picture differs from the
    // first in a single pixel. That covers both a block that changes inside without changing its
    // color and one that does change color.
    WorldGrid changed = world;
    changed[changed.Index(1, 0)] = 1; // three cyan now
    changed[changed.Index(0, 1)] = 5; // and no magenta: still cyan
    changed[changed.Index(4, 4)] = 2; // the corner turns magenta
    const WorldGrid second = picture({ { { 1, 5, 4 }, { 3, 2, 0 }, { 0, 1, 2 } } });

    testing::TempDir dir;
    const std::string path = dir.File("small.gif");
    // The arguments are a scale of 1, a World side of 5 and a shrink of 2, and the decoder is
    // accordingly told to expect 3 cells a side.
    auto opened = GifAnimation::Open(path, 1, 5, 2);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<GifAnimation>>(opened));
    auto& gif = *std::get<std::unique_ptr<GifAnimation>>(opened);
    gif.Add(world);
    gif.Add(changed);
    // The file has to be finished before it is decoded, as a GIF is complete only with its closing
    // byte.
    ASSERT_EQ(gif.Finish(), std::nullopt);
    const DecodedGif decoded = DecodeGif(path, 1, 3);
    EXPECT_TRUE(decoded.wellFormed) << "3 x 3 pixels of cell colors";
    ASSERT_EQ(decoded.frames.size(), 2u);
    EXPECT_TRUE(decoded.frames[0] == first);
    EXPECT_TRUE(decoded.frames[1] == second);

    RecordingOptions options;
    // An empty string means accepted, any other is the message.
    EXPECT_EQ(ReadGifScale("1/4", options), "");
    EXPECT_EQ(options.gifScale, 1);
    EXPECT_EQ(options.gifShrink, 4);
    // The same options are used again on purpose: a plain scale has to put the shrink back to 1
    // and not leave the 4 of the call before.
    EXPECT_EQ(ReadGifScale("2", options), "");
    EXPECT_EQ(options.gifScale, 2);
    EXPECT_EQ(options.gifShrink, 1);
    // The list has the values on either side of the scales 1 and 2, a shrink one past the limit of
    // 16384, enlarging and shrinking combined, and text that starts well but has something missing
    // or left over.
    for (const char* bad : { "0", "3", "1/", "1/0", "1/16385", "2/4", "1/4x", "1/-2" }) EXPECT_NE(ReadGifScale(bad, options), "") << bad;
}

// Checks the names as well as the contents: the number in a file's name is the frame it shows, not
// its place in the sequence.
TEST(RunRecorder, PngFramesAreNumberedByFrameAndShowTheWorld)
{
    testing::TempDir dir;
    RecordingOptions options;
    options.pngFolder = dir.File("frames/of/the/run"); // made, parents and all
    options.pngEvery = 4;
    const WatchedRun run = RunRecording(Fill(11, 10), options);
    ASSERT_FALSE(run.error) << *run.error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(options.pngFolder)) names.push_back(entry.path().filename());
    // A directory is listed in no particular order. With the numbers padded to six digits, sorting
    // the names also sorts the frames.
    std::sort(names.begin(), names.end());
    // Frame 10 is no multiple of 4 and is there because it is the last.
    EXPECT_EQ(names, (std::vector<std::string> { "frame-000000.png", "frame-000004.png", "frame-000008.png", "frame-000010.png" }));
    for (long long frame : KeptFrames(10, 4)) {
        bool ok = false;
        // The path comes from PngFramePath, the pictures are read at two pixels a cell, and `ok`
        // reports whether the size and all the colors were as expected.
        const WorldGrid cells = CellsOf(QImage(QString::fromStdString(PngFramePath(options.pngFolder, frame))), 2, ok);
        EXPECT_TRUE(ok) << "frame " << frame << ": 400 x 400 in the cell colors";
        EXPECT_TRUE(cells == run.worlds.at(frame)) << "frame " << frame;
    }
}

// Some outputs can be refused before the Run by CanRecord; others open without trouble and fail
// only while being written, which Finish has to report.
TEST(RunRecorder, OutputsThatCannotBeMadeAreSaidBeforeOrAfterTheRun)
{
    testing::TempDir dir;
    const std::string aFile = dir.Write("plain.txt", "x");
    // These two helpers set one output each, so a message can come only from the output under
    // test.
    const auto gif = [](std::string path) {
        RecordingOptions o;
        o.gifPath = std::move(path);
        return o;
    };
    const auto pngs = [](std::string folder) {
        RecordingOptions o;
        o.pngFolder = std::move(folder);
        return o;
    };
    // Each case fills in exactly one of `before` and `after`. /dev/full is a Linux device that
    // opens normally and refuses every write for lack of space, so it gets past the check made
    // beforehand.
    const struct {
        const char* name;
        RecordingOptions options;
        const char* before; // what CanRecord says, or nothing
        const char* after; // what Finish says, or nothing
    } cases[] = {
        { "GIF in a missing folder", gif(dir.File("no/such/run.gif")), "No such file or directory", nullptr },
        { "PNG frames in a file", pngs(aFile + "/frames"), "Not a directory", nullptr },
        { "PNG frames in a file named as the folder", pngs(aFile), "Not a directory", nullptr },
        { "GIF onto a full disk", gif("/dev/full"), nullptr, "/dev/full: writing failed: No space left on device" },
    };
    for (const auto& c : cases) {
        const FileError before = RunRecorder::CanRecord(c.options);
        if (c.before) {
            ASSERT_TRUE(before) << c.name;
            EXPECT_NE(before->find(c.before), std::string::npos) << c.name << ": " << *before;
            // No Run is made for an output that was already refused.
            continue;
        }
        ASSERT_FALSE(before) << c.name << ": " << *before;
        const WatchedRun run = RunRecording(Fill(1, 3), c.options);
        ASSERT_TRUE(run.error) << c.name;
        EXPECT_NE(run.error->find(c.after), std::string::npos) << c.name << ": " << *run.error;
    }
    // The parent folder of the first case must not have been created as a side effect of asking
    // whether recording is possible.
    EXPECT_FALSE(std::filesystem::exists(dir.File("no"))) << "checking made nothing";
}

TEST(FileDigest, IsTheSha256OfTheWholeFileAndNothingForAPipe)
{
    testing::TempDir dir;
    // The digests are the well-known ones for these inputs, so they check the hashing against the
    // standard and not against itself.
    EXPECT_EQ(Sha256OfFile(dir.Write("abc", "abc")).sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256OfFile(dir.Write("empty", "")).sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Longer than a read chunk, so that the chunks are joined right: a million 'a's.
    EXPECT_EQ(
        Sha256OfFile(dir.Write("million", std::string(1000000, 'a'))).sha256, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // Opening a pipe for reading waits until someone opens it for writing. No one does here, so an
    // attempt to read it would hang the test.
    const FileDigest fifo = [&] {
        mkfifo(dir.File("fifo").c_str(), 0600);
        return Sha256OfFile(dir.File("fifo"));
    }();
    // Neither a digest nor an error: a pipe counts as a file without a digest, not as a failure.
    EXPECT_FALSE(fifo.sha256 || fifo.error) << "a pipe is not read to digest it";
    const FileDigest missing = Sha256OfFile(dir.File("missing"));
    EXPECT_FALSE(missing.sha256);
}

// Writes the settings of each kind of start, compares them with the expected JSON, reads them back
// and writes them again. The second writing has to equal the first, which also covers the fields
// that are not compared one by one.
TEST(RunRecord, SettingsSayHowEachKindOfStartWasMadeAndReadBackTheSame)
{
    testing::TempDir dir;
    // An empty file is enough, because only its path and digest are used and it is not opened as a
    // World.
    const std::string world = dir.Write("world.txt", std::string());
    const std::string picture = dir.Write("picture.bmp", testing::SolidBmp(0xFFFFFF));
    const std::string worldSha = *Sha256OfFile(world).sha256, pictureSha = *Sha256OfFile(picture).sha256;
    const auto settings = [](RunStart s) {
        // In order: rule, preference, mobility, shape, what the rule applies to, and frames. All
        // six numbers differ, so two fields swapped in writing or reading would show.
        s.run = { 13, 5, 6, 2, 1, 777 };
        return s;
    };
    RunStart preset = settings({}), percent = settings({}), opened = settings({}), painted = settings({}), replaced = settings({}),
             given = settings({}), givenReplacing = settings({});
    preset.world = FilledWorld { PresetFill { 2 } };
    // The second member is a fill that runs first, after which the opened World takes its place;
    // the record marks this with after_fill.
    replaced.world = OpenedWorld { world, PresetFill { 1 } };
    percent.world = FilledWorld { PercentFill { { 10, 20, 30, 5 } } };
    opened.world = OpenedWorld { world, std::nullopt };
    painted.world = OpenedWorld { world, std::nullopt };
    // The flag says that the World is made from the bitmap, and it is recorded as "world".
    painted.bitmap = BitmapStart { picture, true };
    auto grid = std::make_shared<WorldGrid>(40);
    // 7 leaves 1 when divided by 6, so the codes simply cycle: cells 0 to 5 get 0 to 5, and cell 6
    // gets 42 % 6 = 0. All six codes occur in the grid.
    for (std::size_t k = 0; k < grid->size(); ++k) (*grid)[k] = std::uint8_t(k * 7 % 6);
    const std::shared_ptr<const WorldGrid> cells = grid;
    given.world = GivenWorld { cells, std::nullopt };
    givenReplacing.world = GivenWorld { cells, PercentFill { { 1, 2, 3, 4 } } };
    // Sixty-four hexadecimal digits, the form a SHA-256 has to have to be accepted on reading.
    // SettingsJson writes the digest it is handed.
    const std::string cellsSha(64, 'c');
    const struct {
        const char* name;
        RunStart start;
        StartDigests digests;
        std::optional<int> measureEvery;
        json fields; // beside rule, preference, mobility, shape, apply_to, frames
    } cases[] = {
        { "cells given", given, { cellsSha, std::nullopt }, std::nullopt,
            { { "open", { { "path", nullptr }, { "sha256", cellsSha } } }, { "bitmap", nullptr }, { "measure_every", nullptr } } },
        { "cells put in place after the fill", givenReplacing, { cellsSha, std::nullopt }, std::nullopt,
            { { "percent", { 1, 2, 3, 4 } }, { "open", { { "path", nullptr }, { "sha256", cellsSha }, { "after_fill", true } } },
                { "bitmap", nullptr }, { "measure_every", nullptr } } },
        { "a preset", preset, {}, std::nullopt, { { "preset", 2 }, { "bitmap", nullptr }, { "measure_every", nullptr } } },
        { "percentages", percent, {}, 5, { { "percent", { 10, 20, 30, 5 } }, { "bitmap", nullptr }, { "measure_every", 5 } } },
        { "a world file", opened, { worldSha, std::nullopt }, 1,
            { { "open", { { "path", world }, { "sha256", worldSha } } }, { "bitmap", nullptr }, { "measure_every", 1 } } },
        { "a World put in place after the fill", replaced, { worldSha, std::nullopt }, std::nullopt,
            { { "preset", 1 }, { "open", { { "path", world }, { "sha256", worldSha }, { "after_fill", true } } }, { "bitmap", nullptr },
                { "measure_every", nullptr } } },
        { "a world file and a bitmap", painted, { worldSha, pictureSha }, std::nullopt,
            { { "open", { { "path", world }, { "sha256", worldSha } } },
                { "bitmap", { { "path", picture }, { "sha256", pictureSha }, { "world", true } } }, { "measure_every", nullptr } } },
    };
    for (const auto& c : cases) {
        // The fields that every case shares, including the defaults for how measuring is done; the
        // case's own fields are then merged over them.
        json expected = { { "rule", 13 }, { "preference", 5 }, { "mobility", 6 }, { "shape", "vonneumann" }, { "apply_to", "home" },
            { "frames", 777 }, { "measure_start", false }, { "measure_block", 10 }, { "measures_by_color", false } };
        expected.update(c.fields);
        const json recorded = SettingsJson(c.start, c.digests, MeasuredOf(c.measureEvery));
        EXPECT_EQ(recorded, expected) << c.name << ": " << recorded.dump();

        // Cells are named by their digest alone: they come back with the cells the record keeps beside it.
        const WorldGrid* keptCells = std::holds_alternative<GivenWorld>(c.start.world) ? cells.get() : nullptr;
        // The frames here are those the Run reached, 12, while the limit of 777 stays inside the
        // settings; the two must not be mixed up on reading.
        const auto back = ReadRecordedRun({ { "seed", 42 }, { "frames", 12 }, { "end", "stop" }, { "settings", recorded } }, keptCells);
        ASSERT_TRUE(std::holds_alternative<RecordedRun>(back)) << c.name << ": " << std::get<std::string>(back);
        const RecordedRun& run = std::get<RecordedRun>(back);
        EXPECT_EQ(run.start.world, c.start.world) << c.name;
        EXPECT_EQ(run.start.bitmap, c.start.bitmap) << c.name;
        // Compares digests, rule settings and the measuring step in one go, by writing out what
        // was read.
        EXPECT_EQ(SettingsJson(run.start, run.digests, MeasuredOf(run.measureEvery)), recorded) << c.name;
        EXPECT_EQ(run.start.seed, 42);
        EXPECT_EQ(run.frames, 12);
        EXPECT_TRUE(run.stopped);
        // The same record without its cells has to be refused: it has a digest but neither a path
        // nor any cells to start from.
        if (keptCells) {
            const auto without = ReadRecordedRun({ { "seed", 42 }, { "frames", 12 }, { "end", "stop" }, { "settings", recorded } });
            EXPECT_EQ(std::get<std::string>(without), "settings.open.path: missing") << "a summary names its cells once saved beside it";
        }
    }
    // Every kind of start and every kind of fill is among the cases.
    std::set<std::size_t> kinds, fills;
    // Compares the alternatives met in the cases with the size of each variant, so adding a new
    // kind of start or fill without a case for it makes this test fail.
    for (const auto& c : cases) {
        kinds.insert(c.start.world.index());
        // FillOf gives a null pointer for a start that has no fill, such as a World file opened on
        // its own.
        if (const quorvale::Fill* fill = FillOf(c.start.world)) fills.insert(fill->index());
    }
    EXPECT_EQ(kinds.size(), std::variant_size_v<WorldStart>);
    EXPECT_EQ(fills.size(), std::variant_size_v<quorvale::Fill>);
}

// What was measured and from where is read back as it was written, and summaries written before
// these fields were read as measured the defaults' way.
TEST(RunRecord, TheMeasuresChoiceAndTheStartsAreReadBackTheSame)
{
    // One Run of 30 frames measured every 5, its start included. This is simple enough for
    // measure_every and measure_start to describe it.
    MeasuredFrames fromStart;
    fromStart.RunEnded(30, 5, true);
    // Three Runs in a row: frames 0 to 3 unmeasured, 3 to 53 every 5 with the start, 53 to 60
    // every 2. One step cannot describe these, so they have to be recorded as spans.
    MeasuredFrames spans;
    spans.RunEnded(3, 0);
    spans.RunEnded(53, 5, true);
    spans.RunEnded(60, 2, true); // follows a measured Run: its start is that Run's last frame
    for (const auto& [measured, choice] : { std::pair { fromStart, MeasureChoice { 7, true } }, std::pair { spans, MeasureChoice { 10, false } } }) {
        const json recorded = SettingsJson(RunStart {}, {}, measured, choice);
        // The frame count is taken from the end of the last span, 30 or 60, so the summary agrees
        // with its own measurements.
        const auto back
            = ReadRecordedRun({ { "seed", 1 }, { "frames", measured.Spans().back().through }, { "end", "settled" }, { "settings", recorded } });
        ASSERT_TRUE(std::holds_alternative<RecordedRun>(back)) << std::get<std::string>(back);
        const RecordedRun& run = std::get<RecordedRun>(back);
        EXPECT_EQ(run.measureChoice, choice);
        EXPECT_TRUE(run.settled);
        EXPECT_FALSE(run.stopped);
        // Spans are recorded only when the short form is not enough, so the two histories are read
        // back through different fields.
        if (measured.NeedsSpans()) {
            EXPECT_EQ(run.measuredSpans, measured.Spans());
            // Frame 3 is both the end of the unmeasured Run and the start of the measured one, and
            // it counts as measured; frame 2 lies wholly in the unmeasured part.
            EXPECT_TRUE(MeasuredFrames(run.measuredSpans).Measured(3)) << "the start of the measured Run";
            EXPECT_FALSE(MeasuredFrames(run.measuredSpans).Measured(2));
            EXPECT_EQ(run.measuredSpans.back(), (MeasuredSpan { 60, 2, false, {} })) << "its start was measured as the last frame before";
        } else {
            EXPECT_TRUE(run.measureStart);
            EXPECT_EQ(run.measureEvery, 5);
        }
    }
    json older = SettingsJson(RunStart {}, {}, fromStart, {});
    // Removes the later fields to get a summary of the earlier form. Measuring of the start then
    // reads as false, although this history did measure it, because nothing in the summary says
    // so.
    for (const char* field : { "measure_start", "measure_block", "measures_by_color" }) older.erase(field);
    const auto back = ReadRecordedRun({ { "seed", 1 }, { "frames", 30 }, { "end", "limit" }, { "settings", older } });
    ASSERT_TRUE(std::holds_alternative<RecordedRun>(back));
    EXPECT_FALSE(std::get<RecordedRun>(back).measureStart);
    EXPECT_EQ(std::get<RecordedRun>(back).measureChoice, MeasureChoice {});
    json wrong = SettingsJson(RunStart {}, {}, fromStart, {});
    // Just below the smallest block allowed; the message has to give both the field and its range.
    wrong["measure_block"] = 0;
    EXPECT_EQ(std::get<std::string>(ReadRecordedRun({ { "seed", 1 }, { "frames", 30 }, { "end", "limit" }, { "settings", wrong } })),
        "settings.measure_block: 0 is outside 1..16384");
}

TEST(RunRecord, ASummaryThatCannotRemakeItsRunIsRefusedNamingWhy)
{
    const json good = { { "seed", 1 }, { "frames", 3 }, { "end", "limit" }, { "settings", SettingsJson(RunStart {}, {}, MeasuredFrames()) } };
    // Replaces or adds one value anywhere in a copy of the good summary. A JSON pointer to a
    // missing member creates it, which is how not_replayable and a second start get in.
    const auto with = [&](const json::json_pointer& at, const json& value) {
        json s = good;
        s[at] = value;
        return s;
    };
    // Removes a field from the settings only; the summary's other members stay.
    const auto without = [&](const char* key) {
        json s = good;
        s["settings"].erase(key);
        return s;
    };
    const std::string sha(64, 'a');
    // 18446744073709551615 is 2^64 - 1, which fits an unsigned 64-bit number but not a signed one.
    // 1180591620717411303424.0 is 2^70 held as a double: it is whole, so it has to be refused for
    // its range and not as a fraction.
    const struct {
        const char* name;
        json summary;
        const char* says;
    } cases[] = {
        { "not an object", json::array(), "settings" },
        { "an older summary", json { { "seed", 1 }, { "frames", 3 } }, "holds no \"settings\"" },
        { "no rule", without("rule"), "settings.rule: missing" },
        { "rule out of range", with("/settings/rule"_json_pointer, 20), "settings.rule: 20 is outside 0..19" },
        { "a fractional preference", with("/settings/preference"_json_pointer, 2.5), "settings.preference: 2.5 is not a whole number" },
        { "an unknown shape", with("/settings/shape"_json_pointer, "hex"), "settings.shape: \"hex\"" },
        { "a negative seed", with("/seed"_json_pointer, -1), "seed: -1 is outside" },
        { "a seed past 64 bits", with("/seed"_json_pointer, 18446744073709551615ull), "seed: 18446744073709551615 is outside" },
        { "a whole number past 64 bits", with("/settings/measure_every"_json_pointer, 1180591620717411303424.0),
            "settings.measure_every: 1.1805916207174113e+21 is outside 1..2147483647" },
        { "two starts", with("/settings/percent"_json_pointer, { 1, 2, 3, 4 }), "exactly one of" },
        { "no start", without("preset"), "exactly one of" },
        { "a World put in place after no fill",
            [&] {
                // after_fill promises a fill that ran first, but the preset has been taken out, so
                // the Run could not be repeated.
                json s = without("preset");
                s["settings"]["open"] = { { "path", "/tmp/w.txt" }, { "sha256", sha }, { "after_fill", true } };
                return s;
            }(),
            "a world opened after the fill needs exactly one of" },
        { "not replayable", with("/not_replayable"_json_pointer, "the World was painted at frame 3"), "the World was painted at frame 3" },
        { "three shares",
            [&] {
                // Everything else about this start is valid; only the fourth share is missing.
                json s = without("preset");
                s["settings"]["percent"] = { 1, 2, 3 };
                return s;
            }(),
            "not four numbers" },
        { "a world file read from a pipe",
            [&] {
                // A null digest is what a World read from a pipe leaves behind. Its contents
                // cannot be checked or read again, so the record is refused.
                json s = without("preset");
                s["settings"]["open"] = { { "path", "/dev/stdin" }, { "sha256", nullptr } };
                return s;
            }(),
            "no SHA-256 was recorded for /dev/stdin" },
        { "a digest that is not one",
            [&] {
                // The digest's form is checked while reading the record, before any file is looked
                // for.
                json s = without("preset");
                s["settings"]["open"] = { { "path", "/w" }, { "sha256", "xyz" } };
                return s;
            }(),
            "settings.open.sha256: not a SHA-256" },
        { "a bitmap without its choice", with("/settings/bitmap"_json_pointer, { { "path", "/b.bmp" }, { "sha256", sha } }),
            "settings.bitmap.world" },
        { "an unknown end", with("/end"_json_pointer, "crash"), "end: not" },
    };
    // The unchanged summary has to be accepted first; otherwise every case below could be refused
    // for a fault they all share instead of for its own change.
    ASSERT_TRUE(std::holds_alternative<RecordedRun>(ReadRecordedRun(good)));
    for (const auto& c : cases) {
        const auto read = ReadRecordedRun(c.summary);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.name;
        // Looks for part of the message, enough to show that the refusal names the right field or
        // reason and not merely that there was one.
        EXPECT_NE(std::get<std::string>(read).find(c.says), std::string::npos) << c.name << ": " << std::get<std::string>(read);
    }
}

} // namespace
} // namespace quorvale
