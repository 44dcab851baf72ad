/*
 * Drives BMP files through import into a simulation's red, green and blue planes, and from the
 * planes into the World, checking pixels, cell codes and messages on the way. Most tests save or
 * build a file in a temporary folder and pass it to ImportBitmap, which fills a LoadedBitmap, the
 * planes and the view. PlanesToWorld is a separate later step that turns the planes into cells, so
 * a test can look at the state between the two. Tests of refused files first import a good picture
 * and plant marker values, so that a partial change would show.
 */
#include <gtest/gtest.h>

#include "core/FrameRun.h"
#include "core/Rules.h"
#include "form/FormRun.h"

#include <QImage>

#include "form/FormHandlers.h"
#include "form/FormRun.h"
#include "form/PlaneButtons.h"
#include "form/FillButtons.h"
#include "support/BmpFiles.h"
#include "support/TempDir.h"
#include "support/Worlds.h"

namespace quorvale {
namespace {

using testing::CellAt;
using testing::NewSimulation;
using testing::TempDir;

// Writes `picture` as a BMP file in the format given.
std::string SaveBmp(const TempDir& dir, const std::string& name, const QImage& picture)
{
    const std::string path = dir.File(name);
    // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
    // value; the path is returned even when the save failed.
    EXPECT_TRUE(picture.save(QString::fromStdString(path), "BMP"));
    return path;
}

// Black, with pure white, cyan, magenta and yellow squares, and the near misses beside them.
QImage TestPicture(int width = 200, int height = 200, QImage::Format format = QImage::Format_RGB888)
{
    QImage picture(width, height, format);
    // A new QImage holds uninitialized pixels, so the background has to be set before the squares
    // are drawn.
    picture.fill(Qt::black);
    // The squares are 5 x 5 and start 20 columns apart, so none overlap. White, cyan, magenta and
    // yellow are each expected to become cells; red 254 instead of 255, the gray of 192 and the
    // dark (1, 2, 3) are each expected to leave empty ones.
    const struct {
        int x, y;
        QColor color;
    } squares[] = {
        { 10, 10, QColor(255, 255, 255) },
        { 30, 10, QColor(0, 255, 255) },
        { 50, 10, QColor(255, 0, 255) },
        { 70, 10, QColor(255, 255, 0) },
        { 90, 10, QColor(254, 255, 255) },
        { 110, 10, QColor(192, 192, 192) },
        { 130, 10, QColor(1, 2, 3) },
    };
    // The last square ends at x 134 and y 14, so any picture of at least 135 x 15 pixels holds
    // them all.
    for (const auto& s : squares)
        for (int dx = 0; dx < 5; ++dx)
            for (int dy = 0; dy < 5; ++dy) picture.setPixelColor(s.x + dx, s.y + dy, s.color);
    return picture;
}

// Import and conversion are checked apart: the first half looks at planes, view and frame number
// with the World still filled, the second at what PlanesToWorld makes of the same planes.
TEST(BitmapPlanes, ImportFillsThePlanesAndBmpToScreenMakesTheWorld)
{
    TempDir dir;
    auto sim = NewSimulation();
    FillWorld(*sim);
    // A nonzero marker: the import has to leave it at 12, and PlanesToWorld has to bring it back
    // to 0.
    sim->State.FrameNumber = 12;
    LoadedBitmap loaded;
    ASSERT_EQ(ImportBitmap(*sim, loaded, SaveBmp(dir, "p.bmp", TestPicture())), std::nullopt);
    // This square has a different value in each channel, so planes filled in the wrong order would
    // be caught here, which a white or black pixel could not do.
    EXPECT_EQ(sim->State.PlaneRed[CellIndex(130, 10)], 1);
    EXPECT_EQ(sim->State.PlaneGreen[CellIndex(130, 10)], 2);
    EXPECT_EQ(sim->State.PlaneBlue[CellIndex(130, 10)], 3);
    EXPECT_EQ(sim->Form.PaintBox.Pixel(30, 10), clAqua) << "drawn at its own size in the view";
    EXPECT_EQ(sim->State.FrameNumber, 12) << "an import leaves the World alone";

    PlanesToWorld(*sim);
    // Cell (34, 14) is the far corner of the cyan square that starts at (30, 10), so the whole 5 x
    // 5 extent is covered and not just its first pixel.
    const struct {
        int x, y, code;
    } expected[] = {
        { 10, 10, CellBarrier },
        { 34, 14, CellCyan },
        { 50, 10, CellMagenta },
        { 70, 10, CellYellow },
        { 90, 10, CellEmpty },
        { 110, 10, CellEmpty },
        { 130, 10, CellEmpty },
        { 0, 0, CellEmpty },
    };
    for (const auto& e : expected) EXPECT_EQ(CellAt(*sim, e.x, e.y), e.code) << e.x << "," << e.y;
    const auto counts = testing::CodeCounts(*sim);
    // One white square gives 5 x 5 = 25 barriers. The population of 75 is the cyan, magenta and
    // yellow squares, 3 x 25, so barriers are not counted in it.
    EXPECT_EQ(counts[CellBarrier], 25);
    EXPECT_EQ(counts[CellSilver], 0);
    EXPECT_EQ(sim->State.Population, 75);
    EXPECT_EQ(sim->Form.EditCyanMoves, "25");
    EXPECT_EQ(sim->State.FrameNumber, 0);
    // The cell at (30, 10) now begins at view pixel (60, 20), while the imported picture showed it
    // at (30, 10).
    EXPECT_EQ(sim->Form.PaintBox.Pixel(2 * 30, 2 * 10), clAqua) << "the World is drawn at 2 x 2 a cell";
}

// The same picture is stored in several pixel layouts, with and without a color table, and has to
// give identical plane values each time.
TEST(BitmapPlanes, EveryBitmapVariantComesThroughUnchanged)
{
    TempDir dir;
    const QImage::Format formats[] = { QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Indexed8 };
    for (QImage::Format format : formats) {
        // The picture has eight colors, black and those of the seven squares, so an indexed
        // format's table can hold each of them exactly and no value needs rounding.
        QImage picture = TestPicture().convertToFormat(format);
        auto sim = NewSimulation();
        LoadedBitmap loaded;
        ASSERT_EQ(ImportBitmap(*sim, loaded, SaveBmp(dir, "v.bmp", picture)), std::nullopt) << format;
        // 254 beside 255 shows that not even one step of intensity is lost; a value rounded up to
        // 255 would turn this near miss into pure white.
        EXPECT_EQ(sim->State.PlaneRed[CellIndex(90, 10)], 254) << format;
        EXPECT_EQ(sim->State.PlaneGreen[CellIndex(90, 10)], 255) << format;
        EXPECT_EQ(sim->State.PlaneRed[CellIndex(130, 12)], 1) << format;
        EXPECT_EQ(sim->State.PlaneBlue[CellIndex(130, 12)], 3) << format;
    }
}

// A 300 x 250 picture whose surplus area is marked in white, the color that becomes barriers, so
// any pixel taken from outside the 200 x 200 corner raises the barrier count.
TEST(BitmapPlanes, OnlyTheTopLeftOfALargerPictureIsUsed)
{
    TempDir dir;
    QImage picture = TestPicture(300, 250);
    // Columns 200 to 299 are white over the full height. If rows were read with a width of 200
    // instead of 300, these pixels would slide into the used area.
    for (int y = 0; y < 250; ++y)
        for (int x = 200; x < 300; ++x) picture.setPixelColor(x, y, Qt::white);
    for (int x = 0; x < 300; ++x) picture.setPixelColor(x, 220, Qt::white);
    auto sim = NewSimulation();
    FillWorld(*sim);
    LoadedBitmap loaded;
    ASSERT_EQ(ImportBitmap(*sim, loaded, SaveBmp(dir, "big.bmp", picture)), std::nullopt);
    const PixelBuffer& view = sim->Form.PaintBox;
    // Column 199 is the last one used and is black in the picture; the next column has to show the
    // form's color although the picture is white there.
    EXPECT_EQ(view.Pixel(199, 5), clBlack);
    EXPECT_EQ(view.Pixel(200, 5), kFormColor) << "the picture's column 200 is not drawn";
    EXPECT_EQ(view.Pixel(5, 220), kFormColor) << "nor its row 220";
    PlanesToWorld(*sim);
    // The 25 barriers are the white square at (10, 10) alone.
    EXPECT_EQ(testing::CodeCounts(*sim)[CellBarrier], 25) << "nothing right of column 199 or below row 199";
}

// A refused file has to leave planes, loaded picture and view as the last good import and the red
// fill left them, and the message has to name both the path and the reason.
TEST(BitmapPlanes, AFileThatIsNoUsablePictureChangesNothing)
{
    TempDir dir;
    // One column short of 200, the nearest width that has to be refused.
    QImage small = TestPicture(199, 200);
    QImage png = TestPicture();
    // A valid picture that Qt itself could read: it is refused for its format, not for being
    // damaged.
    const std::string pngPath = dir.File("p.png");
    ASSERT_TRUE(png.save(QString::fromStdString(pngPath), "PNG"));
    const struct {
        const char* name;
        std::string path;
        const char* says;
    } cases[] = {
        { "too small", SaveBmp(dir, "small.bmp", small), "199 x 200" },
        { "a text file", dir.Write("t.bmp", "not a picture at all"), "not a readable bitmap" },
        { "a PNG", pngPath, "not a readable bitmap" },
        { "missing", dir.File("missing.bmp"), "No such file or directory" },
        { "a folder", dir.File(""), "Is a directory" },
    };
    // Each case gets its own simulation and a good import first, so there is something to lose:
    // without it, empty planes would compare equal whatever the second import did.
    for (const auto& c : cases) {
        auto sim = NewSimulation();
        LoadedBitmap loaded;
        ASSERT_EQ(ImportBitmap(*sim, loaded, SaveBmp(dir, "good.bmp", TestPicture())), std::nullopt);
        // Red is painted over the drawn picture, so a redraw would show as cyan at (30, 10), even
        // a redraw of the old picture.
        sim->Form.PaintBox.FillRect(0, 0, 400, 400, clRed);
        const auto green = sim->State.PlaneGreen;
        const std::vector<std::uint8_t> before = loaded.picture.rgb;
        const FileError error = ImportBitmap(*sim, loaded, c.path);
        ASSERT_TRUE(error) << c.name;
        EXPECT_NE(error->find(c.path), std::string::npos) << *error;
        EXPECT_NE(error->find(c.says), std::string::npos) << c.name << ": " << *error;
        EXPECT_EQ(sim->State.PlaneGreen, green) << c.name;
        EXPECT_EQ(loaded.picture.rgb, before) << c.name;
        EXPECT_EQ(sim->Form.PaintBox.Pixel(30, 10), clRed) << c.name << ": the view is not drawn";
    }
}

// LoadBitmapFile is called directly, with no simulation, because only the decision on the file's
// bytes matters here.
TEST(BitmapPlanes, HeadersQtDoesNotTakeAndFilesThatAreNoBmpAreRefusedEarly)
{
    TempDir dir;
    const auto withHeaderSize = [](std::uint32_t size) {
        std::string file = testing::SolidBmp(0xFF00FF);
        // The file header takes 14 bytes and the header size follows as a little-endian 32-bit
        // number, so 52 is written as the bytes 34 00 00 00 in hex. Nothing else in the file
        // changes.
        for (int i = 0; i < 4; ++i) file[std::size_t(14 + i)] = char((size >> (8 * i)) & 0xFF);
        return file;
    };
    const struct {
        const char* name;
        std::string path;
        std::string says;
    } cases[] = {
        { "a 52-byte header", dir.Write("v2.bmp", withHeaderSize(52)), "its header (52 bytes) is of a kind that is not supported" },
        { "a 56-byte header", dir.Write("v3.bmp", withHeaderSize(56)), "its header (56 bytes) is of a kind that is not supported" },
        // Decoders disagree on what a mask with gaps means.
        { "a mask with gaps",
            dir.Write("gaps.bmp",
                [] {
                    // In binary the red mask 0xDA92 is 1101 1010 1001 0010, with zeros between its
                    // ones. Compression 3 is what makes the file supply its own masks.
                    testing::BmpSpec s;
                    s.bitsPerPixel = 16;
                    s.compression = 3;
                    s.masks = { 0xDA92, 0x07E0, 0x001F };
                    s.pixels = testing::StoredRows(200, 200, 16, [](int x, int y) { return std::uint32_t(x * 200 + y); });
                    return testing::BmpFile(s);
                }()),
            "a color mask's bits are not side by side" },
        // Endless zeros are no BMP from their first bytes on: refused there, not after 256 MB.
        { "endless zeros", "/dev/zero", "/dev/zero: not a readable bitmap: not a BMP picture" },
    };
    for (const auto& c : cases) {
        // The result holds either a picture or a message. The fatal check on the next line has to
        // come first, as std::get throws when the other alternative is held.
        auto decoded = LoadBitmapFile(c.path);
        ASSERT_TRUE(std::holds_alternative<std::string>(decoded)) << c.name;
        EXPECT_NE(std::get<std::string>(decoded).find(c.says), std::string::npos) << c.name << ": " << std::get<std::string>(decoded);
    }
}

TEST(BitmapPlanes, APictureLargerThanQtsDefaultAllowanceIsDecoded)
{
    // 5800 x 5800 decodes to 134 MB, past the 128 MB Qt's reader allows unless told otherwise.
    TempDir dir;
    // At 24 bits a row takes 3 x 5800 = 17400 bytes, already a multiple of four, so the file holds
    // about 101 MB of pixels; four bytes a pixel once decoded make the 134 MB.
    constexpr int kSide = 5800;
    const std::string path = dir.Write("huge.bmp", [&] {
        testing::BmpSpec s;
        s.width = s.height = kSide;
        // One white pixel at (7, 9) on cyan: it appears in the World only if the rows are taken
        // from the picture's top, though a BMP of positive height stores the bottom row first.
        s.pixels = testing::StoredRows(kSide, kSide, 24, [](int x, int y) { return x == 7 && y == 9 ? 0xFFFFFFu : 0x00FFFFu; });
        return testing::BmpFile(s);
    }());
    auto sim = NewSimulation();
    LoadedBitmap loaded;
    ASSERT_EQ(ImportBitmap(*sim, loaded, path), std::nullopt);
    // Only the used corner is kept, 3 x 200 x 200 = 120000 bytes, not the whole decoded picture.
    EXPECT_EQ(loaded.picture.side, 200);
    EXPECT_EQ(loaded.picture.rgb.size(), std::size_t(3 * 200 * 200));
    PlanesToWorld(*sim);
    EXPECT_EQ(testing::CodeCounts(*sim)[CellBarrier], 1);
    EXPECT_EQ(testing::CodeCounts(*sim)[CellCyan], 40000 - 1);
}

// The three planes at a pixel.
std::array<int, 3> PlanesAt(const FormSimulation& sim, int x, int y)
{
    const auto i = std::size_t(CellIndex(x, y));
    return { sim.State.PlaneRed[i], sim.State.PlaneGreen[i], sim.State.PlaneBlue[i] };
}

// Every kind of pixel data that stops short or points outside the picture or file has to be
// refused with its own message, with the planes left as they were.
TEST(BitmapPlanes, PixelDataThatDoesNotCoverThePictureIsRefused)
{
    // Each picture follows a white one: planes filled from memory the file never gave would show.
    TempDir dir;
    std::string rle;
    // Hex C8 is a run of 200 pixels of index 1, and 00 00 ends the line. The length 4 is passed
    // because a plain C string would stop at the first zero byte.
    for (int row = 0; row < 100; ++row) rle += std::string("\xC8\x01\x00\x00", 4); // 100 rows, then nothing
    testing::BmpSpec cutStream { 200, 200, 8, 1, { 0x000000, 0xFFFFFF }, {}, rle };
    // Hex FA asks for 250 pixels in a row of 200.
    testing::BmpSpec longRun { 200, 200, 8, 1, { 0x000000, 0xFFFFFF }, {}, std::string("\xFA\x01\x00\x01", 4) };
    // The delta 00 02 05 C8 moves 5 right and 200 up from the bottom row. The picture has only 199
    // rows above that one, so it lands just past the top.
    testing::BmpSpec farDelta { 200, 200, 8, 1, { 0x000000 }, {}, std::string("\x00\x02\x05\xC8\x00\x01", 6) };
    // 00 40 announces 64 pixels given one by one, which at 4 bits each need 32 bytes, but only two
    // follow.
    testing::BmpSpec cutAbsolute { 200, 200, 4, 2, { 0x000000, 0xFFFFFF }, {}, std::string("\x00\x40\x11\x11", 4) };
    testing::BmpSpec farOffset;
    farOffset.pixels = testing::StoredRows(200, 200, 24, [](int, int) { return 0xFFFFFFu; });
    // The headers and pixels come to 54 + 120000 bytes, so this offset lies far beyond the end.
    farOffset.pixelOffset = 10'000'000;
    // Pixels said to start inside the headers would be the headers' own bytes.
    testing::BmpSpec intoHeaders = farOffset;
    // The headers end at 14 + 40 = 54, so byte 38 is still within them. The pixel data itself is
    // complete, which leaves the offset as the only reason to refuse.
    intoHeaders.pixelOffset = 38;
    testing::BmpSpec intoFirstBytes = farOffset;
    intoFirstBytes.pixelOffset = 1;
    const std::string white = testing::SolidBmp(0xFFFFFF);
    // Cutting 1000 bytes takes one whole row and part of another, which leaves 198. The color
    // table of two four-byte entries runs from byte 54 to 62, so a cut at 60 falls inside it.
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        { "rows cut off", white.substr(0, white.size() - 1000), "holds 198 of 200 rows" },
        { "pixel data past the end", testing::BmpFile(farOffset), "starts past the end of the file" },
        { "pixel data inside the headers", testing::BmpFile(intoHeaders), "said to start at byte 38, inside its headers (which end at byte 54)" },
        { "pixel data at the file's second byte", testing::BmpFile(intoFirstBytes), "said to start at byte 1, inside its headers" },
        { "run-length stream cut off", testing::BmpFile(cutStream), "ends before the picture does" },
        { "a run past its row", testing::BmpFile(longRun), "runs past the end of a row" },
        { "a delta past the picture", testing::BmpFile(farDelta), "delta moves past the picture" },
        { "an absolute run cut off", testing::BmpFile(cutAbsolute), "ends before the picture does" },
        { "header cut off", white.substr(0, 30), "ends inside its header" },
        { "color table cut off", testing::BmpFile(cutStream).substr(0, 60), "ends inside its color table" },
    };
    for (const auto& c : cases) {
        auto sim = NewSimulation();
        LoadedBitmap loaded;
        ASSERT_EQ(ImportBitmap(*sim, loaded, dir.Write("white.bmp", testing::SolidBmp(0xFFFFFF))), std::nullopt);
        // 77 is neither the white of the earlier import nor the black of skipped pixels, so either
        // one written over it would show.
        sim->State.PlaneGreen.fill(77);
        const std::string path = dir.Write("gap.bmp", c.bytes);
        const FileError error = ImportBitmap(*sim, loaded, path);
        ASSERT_TRUE(error) << c.name;
        EXPECT_NE(error->find(path + ": not a readable bitmap: "), std::string::npos) << *error;
        EXPECT_NE(error->find(c.says), std::string::npos) << c.name << ": " << *error;
        // Row 199 is the bottom of the picture and is stored first, so it is the row that a
        // decoder writing straight into the planes would already have overwritten before meeting
        // the fault.
        EXPECT_EQ(sim->State.PlaneGreen[std::size_t(CellIndex(100, 199))], 77) << c.name << ": the planes are unchanged";
    }
}

// Builds one run-length stream by hand that uses runs, a delta, pixels given one by one and an
// early end, then checks both sides of each border between given and skipped pixels.
TEST(BitmapPlanes, PixelsARunLengthPictureSkipsAreBlack)
{
    // Index 0 is not black, so a skipped pixel shown as index 0 would not pass for one.
    std::string stream;
    stream += std::string("\xC8\x01\x00\x00", 4); // bottom row: 200 white, end of line
    stream += std::string("\x32\x02", 2); // next row: 50 cyan ...
    // The position moves from x 50 on row 198 to x 70 on row 197. The rest of row 198 and the
    // first 70 pixels of row 197 are skipped by it.
    stream += std::string("\x00\x02\x14\x01", 4); // ... then a delta 20 right, 1 up
    stream += std::string("\x0A\x01", 2); // 10 white at x 70..79
    // White, cyan and white land at x 80 to 82. Three data bytes are an odd number, so a zero pads
    // them to an even one before the next command.
    stream += std::string("\x00\x03\x01\x02\x01\x00", 6); // 3 given one by one, padded
    stream += std::string("\x00\x01", 2); // end of bitmap: the rest is skipped
    TempDir dir;
    const std::string path = dir.Write("rle.bmp", testing::BmpFile({ 200, 200, 8, 1, { 0x102030, 0xFFFFFF, 0x00FFFF }, {}, stream }));
    auto sim = NewSimulation();
    LoadedBitmap loaded;
    ASSERT_EQ(ImportBitmap(*sim, loaded, path), std::nullopt);
    const std::array<int, 3> white { 255, 255, 255 }, cyan { 0, 255, 255 }, black { 0, 0, 0 };
    // Rows are counted from the top here and from the bottom in the stream, so the first row of
    // the stream is y 199.
    const struct {
        int x, y;
        std::array<int, 3> planes;
    } expected[] = {
        { 0, 199, white },
        { 199, 199, white },
        { 0, 198, cyan },
        { 49, 198, cyan },
        { 50, 198, black },
        { 199, 198, black },
        { 69, 197, black },
        { 70, 197, white },
        { 79, 197, white },
        { 80, 197, white },
        { 81, 197, cyan },
        { 82, 197, white },
        { 83, 197, black },
        { 0, 0, black },
        { 100, 100, black },
    };
    for (const auto& e : expected) EXPECT_EQ(PlanesAt(*sim, e.x, e.y), e.planes) << e.x << "," << e.y;
}

TEST(BitmapPlanes, NarrowChannelsReachFullIntensity)
{
    // Each channel of fewer than 8 bits is widened by repeating its top bits: 5 bits of 31 are
    // 255 and 16 is 132; 6 bits of 32 are 130.
    const struct {
        const char* name;
        int bits;
        std::vector<std::uint32_t> masks;
        std::uint32_t stored;
        std::array<int, 3> planes;
    } cases[] = {
        { "16-bit white (5-5-5)", 16, {}, 0x7FFF, { 255, 255, 255 } },
        { "16-bit red 16 of 31", 16, {}, 16u << 10, { 132, 0, 0 } },
        { "16-bit white (5-6-5)", 16, { 0xF800, 0x07E0, 0x001F }, 0xFFFF, { 255, 255, 255 } },
        { "16-bit green 32 of 63", 16, { 0xF800, 0x07E0, 0x001F }, 32u << 5, { 0, 130, 0 } },
        { "32-bit fields of 8 bits", 32, { 0xFF0000, 0x00FF00, 0x0000FF }, 0xFF8040, { 255, 128, 64 } },
    };
    TempDir dir;
    for (const auto& c : cases) {
        // Compression 3 goes with masks in the file and 0 with the standard layout.
        testing::BmpSpec spec { 200, 200, c.bits, c.masks.empty() ? 0 : 3, {}, c.masks, {} };
        spec.pixels = testing::StoredRows(200, 200, c.bits, [&](int, int) { return c.stored; });
        auto sim = NewSimulation();
        LoadedBitmap loaded;
        ASSERT_EQ(ImportBitmap(*sim, loaded, dir.Write("n.bmp", testing::BmpFile(spec))), std::nullopt) << c.name;
        EXPECT_EQ(PlanesAt(*sim, 7, 150), c.planes) << c.name;
        // Filling the low bits with zeros would turn 31 into 248, which is not pure white, and the
        // whole World would come out without barriers.
        if (c.planes == std::array<int, 3> { 255, 255, 255 }) {
            PlanesToWorld(*sim);
            EXPECT_EQ(testing::CodeCounts(*sim)[CellBarrier], kCellCount) << c.name << ": BMP to Screen makes barriers";
        }
    }
}

TEST(BitmapPlanes, RenderAndACancelledImportNeedALoadedPicture)
{
    TempDir dir;
    auto sim = NewSimulation();
    LoadedBitmap loaded;
    // With nothing loaded both calls return an error, and the view keeps the form's color.
    EXPECT_TRUE(RenderLoadedBitmap(*sim, loaded));
    EXPECT_TRUE(ImportBitmap(*sim, loaded, std::nullopt));
    EXPECT_EQ(sim->Form.PaintBox.Pixel(0, 0), kFormColor);

    ASSERT_EQ(ImportBitmap(*sim, loaded, SaveBmp(dir, "p.bmp", TestPicture())), std::nullopt);
    // The picture is black at (0, 0), so a 7 there tells planes that were left alone from planes
    // that were copied again.
    sim->State.PlaneRed.fill(7);
    sim->Form.PaintBox.FillRect(0, 0, 400, 400, clRed);
    EXPECT_EQ(RenderLoadedBitmap(*sim, loaded), std::nullopt);
    EXPECT_EQ(sim->Form.PaintBox.Pixel(30, 10), clAqua);
    EXPECT_EQ(sim->Form.PaintBox.Pixel(200, 10), clRed) << "only the top-left 200 x 200 pixels";
    EXPECT_EQ(sim->State.PlaneRed[0], 7) << "rendering does not touch the planes";
    // No path stands for a cancelled choice of file. The picture already loaded is copied to the
    // planes once more, so the 7 becomes 0.
    EXPECT_EQ(ImportBitmap(*sim, loaded, std::nullopt), std::nullopt) << "a cancelled import copies what is loaded";
    EXPECT_EQ(sim->State.PlaneRed[0], 0);
}

// The World comes from FillWorld and the planes from the picture: here the planes steer the rules
// and are not turned into cells.
TEST(BitmapPlanes, RulesReadThePlanesInARun)
{
    TempDir dir;
    QImage picture(200, 200, QImage::Format_RGB888);
    // One color everywhere means that any cell an attempt looks at gives the same values, so the
    // result does not depend on which agents are picked.
    picture.fill(QColor(255, 9, 0)); // red 255: threshold 4; green 9: mobility "1"
    const std::string path = SaveBmp(dir, "rules.bmp", picture);
    for (int rule : { 1, 18 }) {
        auto sim = NewSimulation();
        FillWorld(*sim);
        LoadedBitmap loaded;
        ASSERT_EQ(ImportBitmap(*sim, loaded, path), std::nullopt);
        sim->Form.ComboBoxRulesIndex = rule;
        SelectRunTo(*sim, 0);
        // The frame's attempts as the Run makes them, watched from inside.
        FrameRun run(sim->State, FormSettings(*sim));
        ApplyRuleToFoundPairs(run, sim->State.Population);
        // Rule 1 is seen to take its mobility from the green plane, rule 18 its preference from
        // the red one, so each checks only the value it reads.
        if (rule == 1) {
            EXPECT_EQ(run.MobilityIndex, 9);
        } else {
            EXPECT_EQ(run.Preference, 4);
        }
        // Guards the checks above: the values have to come from a frame in which agents did move.
        EXPECT_GT(run.MovesAll, 0) << "rule " << rule;
    }
}

} // namespace
} // namespace quorvale
