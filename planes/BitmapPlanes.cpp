#include "BitmapPlanes.h"

#include <QImageReader>

#include "core/Colors.h"
#include "core/Counts.h"
#include "core/Drawing.h"
#include "core/Simulation.h"
#include "population/Fill.h"

namespace quorvale {
namespace {

const std::string kNothingLoaded = "No bitmap is loaded: import one first.";

// Pixel (x, y) of a 24-bit picture as red, green, blue.
const uchar* PixelAt(const QImage& picture, int x, int y) { return picture.constScanLine(y) + 3 * x; }

} // namespace

std::variant<QImage, std::string> LoadBitmapFile(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    QImageReader reader(file, "bmp");
    reader.setDecideFormatFromContent(false);
    QImage picture = reader.read();
    if (picture.isNull()) return path + ": not a readable bitmap: " + reader.errorString().toStdString();
    if (picture.width() < kWorldSide || picture.height() < kWorldSide) {
        return path + ": the picture is " + std::to_string(picture.width()) + " x " + std::to_string(picture.height())
            + " pixels; it must be at least " + std::to_string(kWorldSide) + " x " + std::to_string(kWorldSide);
    }
    // A plain format conversion: the values come through as they are, with no color management.
    return picture.convertToFormat(QImage::Format_RGB888);
}

void CopyBitmapToPlanes(Simulation& sim, const QImage& picture)
{
    for (int y = 0; y < kWorldSide; ++y) {
        for (int x = 0; x < kWorldSide; ++x) {
            const uchar* p = PixelAt(picture, x, y);
            const int i = CellIndex(x, y);
            sim.PlaneRed[i] = p[0];
            sim.PlaneGreen[i] = p[1];
            sim.PlaneBlue[i] = p[2];
        }
    }
}

void RenderBitmap(Simulation& sim, const QImage& picture)
{
    for (int y = 0; y < kWorldSide; ++y) {
        for (int x = 0; x < kWorldSide; ++x) {
            const uchar* p = PixelAt(picture, x, y);
            sim.Form.PaintBox.SetPixel(x, y, MakeRgb(p[0], p[1], p[2]));
        }
    }
}

void PlanesToWorld(Simulation& sim)
{
    EmptyWorld(sim);
    for (int x = 0; x < kWorldSide; ++x) {
        for (int y = 0; y < kWorldSide; ++y) {
            const int i = CellIndex(x, y);
            const Rgb color = MakeRgb(sim.PlaneRed[i], sim.PlaneGreen[i], sim.PlaneBlue[i]);
            // Exact matches only: silver, off-white and every other color stay empty.
            if (color == clWhite) sim.World[i] = CellBarrier;
            else if (color == clAqua) sim.World[i] = CellCyan;
            else if (color == clFuchsia) sim.World[i] = CellMagenta;
            else if (color == clYellow) sim.World[i] = CellYellow;
        }
    }
    RenderWorld(sim);
    CountPopulation(sim);
    ShowAgentCounts(sim);
}

FileError ImportBitmap(Simulation& sim, LoadedBitmap& loaded, const std::optional<std::string>& path)
{
    if (path) {
        auto result = LoadBitmapFile(*path);
        if (auto* error = std::get_if<std::string>(&result)) return *error;
        loaded.image = std::get<QImage>(std::move(result));
    }
    if (loaded.image.isNull()) return kNothingLoaded;
    CopyBitmapToPlanes(sim, loaded.image);
    RenderBitmap(sim, loaded.image);
    return std::nullopt;
}

FileError RenderLoadedBitmap(Simulation& sim, const LoadedBitmap& loaded)
{
    if (loaded.image.isNull()) return kNothingLoaded;
    RenderBitmap(sim, loaded.image);
    return std::nullopt;
}

} // namespace quorvale
