#include "BitmapPlanes.h"

#include <QImageReader>

#include "core/Grid.h"

namespace quorvale {
namespace {

const std::string kNothingLoaded = "No bitmap is loaded: import one first.";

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

RgbRows RowsOf(const QImage& picture) { return { picture.constBits(), long(picture.bytesPerLine()) }; }

FileError ImportBitmap(Simulation& sim, LoadedBitmap& loaded, const std::optional<std::string>& path)
{
    if (path) {
        auto result = LoadBitmapFile(*path);
        if (auto* error = std::get_if<std::string>(&result)) return *error;
        loaded.image = std::get<QImage>(std::move(result));
    }
    if (loaded.image.isNull()) return kNothingLoaded;
    CopyBitmapToPlanes(sim, RowsOf(loaded.image));
    RenderBitmap(sim, RowsOf(loaded.image));
    return std::nullopt;
}

FileError RenderLoadedBitmap(Simulation& sim, const LoadedBitmap& loaded)
{
    if (loaded.image.isNull()) return kNothingLoaded;
    RenderBitmap(sim, RowsOf(loaded.image));
    return std::nullopt;
}

} // namespace quorvale
